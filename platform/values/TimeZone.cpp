/*
 * Keeps one process-wide time zone record behind a mutex and hands out copies of it. A zone chosen
 * by the program wins over the system's, which is read by the first request that finds none chosen
 * and is then kept. Reading differs between Windows and other hosts, but both ways end in Checked,
 * which drops daylight rules the record cannot use. Scopes save the chosen zone and put it back,
 * so nested ones must end in reverse order.
 */
#include "platform/values/TimeZone.h"

#include <mutex>

#include "platform/core/Exceptions.h"
#include "platform/values/DateTime.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <ctime>
#endif

namespace tervane {

namespace {

bool IsValidTransition(const TTimeZoneTransition& rule) {
  if (rule.Month == 0) return true;
  return rule.Month <= 12 && rule.DayOfWeek <= 6 && rule.Occurrence >= 1 && rule.Occurrence <= 5 &&
         rule.Hour <= 23 && rule.Minute <= 59 && rule.Second <= 59 && rule.Milliseconds <= 999;
}

TTimeZoneInformation WithoutDaylight(TTimeZoneInformation zone) {
  zone.DaylightBias = 0;
  zone.DaylightDate = {};
  zone.StandardDate = {};
  return zone;
}

// Keeps the standard bias of a record whose rules cannot be used.
TTimeZoneInformation Checked(TTimeZoneInformation zone) {
  if (!IsValidTimeZoneInformation(zone) || !zone.HasDaylightTime()) zone = WithoutDaylight(zone);
  // A zone still invalid without its rules has a bias out of range; it becomes the all-zero
  // record, UTC without daylight time.
  if (!IsValidTimeZoneInformation(zone)) zone = {};
  return zone;
}

#ifdef _WIN32

TTimeZoneTransition FromSystemTime(const SYSTEMTIME& time) {
  TTimeZoneTransition rule;
  rule.Month = time.wMonth;
  rule.DayOfWeek = time.wDayOfWeek;
  // In a yearly rule (wYear 0) wDay holds the weekday's occurrence, 1 to 5, not a day of the
  // month.
  rule.Occurrence = time.wDay;
  rule.Hour = time.wHour;
  rule.Minute = time.wMinute;
  rule.Second = time.wSecond;
  rule.Milliseconds = time.wMilliseconds;
  return rule;
}

TTimeZoneInformation ReadFromSystem() {
  TIME_ZONE_INFORMATION info{};
  if (::GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return {};
  TTimeZoneInformation zone;
  zone.Bias = info.Bias + info.StandardBias;
  // A year in the dates makes them absolute dates of that year only, which a yearly rule cannot
  // describe.
  if (info.DaylightDate.wMonth != 0 && info.DaylightDate.wYear == 0 && info.StandardDate.wYear == 0) {
    // zone.Bias already contains StandardBias, so it is taken out here: 0 and -60 give -60.
    zone.DaylightBias = info.DaylightBias - info.StandardBias;
    zone.DaylightDate = FromSystemTime(info.DaylightDate);
    zone.StandardDate = FromSystemTime(info.StandardDate);
  }
  return Checked(zone);
}

#else

struct ZoneAt {
  bool daylight = false;
  long offset = 0;  // seconds east of UTC
};

ZoneAt LocalZoneAt(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return {local.tm_isdst > 0, local.tm_gmtoff};
}

// The first second at or before `to` whose daylight flag differs from the one at `from`.
std::time_t FindChange(std::time_t from, std::time_t to) {
  bool before = LocalZoneAt(from).daylight;
  // Keeps `from` on the old side and `to` on the new one; an hour's span needs at most 12
  // halvings.
  while (to - from > 1) {
    std::time_t middle = from + (to - from) / 2;
    if (LocalZoneAt(middle).daylight == before)
      from = middle;
    else
      to = middle;
  }
  return to;
}

// The rule that names the local clock reading `clock` (seconds, as if UTC).
TTimeZoneTransition RuleAt(std::time_t clock) {
  std::tm fields{};
  gmtime_r(&clock, &fields);
  TTimeZoneTransition rule;
  rule.Month = static_cast<Word>(fields.tm_mon + 1);
  rule.DayOfWeek = static_cast<Word>(fields.tm_wday);
  int year = fields.tm_year + 1900;
  // A weekday with no successor a week later is the month's last: the 22nd of a 28-day February
  // gives 29 > 28, hence 5 and not 4.
  rule.Occurrence = fields.tm_mday + 7 > DaysInAMonth(year, rule.Month) ? 5 : static_cast<Word>((fields.tm_mday - 1) / 7 + 1);
  rule.Hour = static_cast<Word>(fields.tm_hour);
  rule.Minute = static_cast<Word>(fields.tm_min);
  rule.Second = static_cast<Word>(fields.tm_sec);
  return rule;
}

// This year's zone from the C library: its standard offset, and the two changes of daylight time
// when there are exactly two.
TTimeZoneInformation ReadFromSystem() {
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  std::tm newYear{};
  newYear.tm_year = today.tm_year;
  newYear.tm_mday = 1;
  std::time_t begin = timegm(&newYear);
  newYear.tm_year += 1;
  std::time_t end = timegm(&newYear);

  constexpr std::time_t hour = 3600;
  ZoneAt first = LocalZoneAt(begin);
  std::optional<long> standardOffset, daylightOffset;
  std::time_t toDaylight = 0, toStandard = 0;
  int changes = 0;
  ZoneAt previous = first;
  // The first step compares the year's start with itself, so t - hour never reaches back before
  // `begin`.
  for (std::time_t t = begin; t < end; t += hour) {
    ZoneAt current = LocalZoneAt(t);
    (current.daylight ? daylightOffset : standardOffset) = current.offset;
    if (current.daylight != previous.daylight) {
      ++changes;
      (current.daylight ? toDaylight : toStandard) = FindChange(t - hour, t);
    }
    previous = current;
  }

  TTimeZoneInformation zone;
  // Turns seconds east into minutes west: 32400 gives -540.
  zone.Bias = static_cast<Integer>(-(standardOffset ? *standardOffset : first.offset) / 60);
  if (changes == 2 && standardOffset && daylightOffset && toDaylight != 0 && toStandard != 0) {
    zone.DaylightBias = static_cast<Integer>(-(*daylightOffset - *standardOffset) / 60);
    // Each rule is the clock reading just before its change, hence the offset in force until then:
    // 01:00 UTC with 3600 reads 02:00.
    zone.DaylightDate = RuleAt(toDaylight + *standardOffset);
    zone.StandardDate = RuleAt(toStandard + *daylightOffset);
  }
  return Checked(zone);
}

#endif

struct ZoneState {
  std::mutex lock;
  std::optional<TTimeZoneInformation> chosen;
  std::optional<TTimeZoneInformation> system;
};

ZoneState& State() {
  // Never destroyed, as the format settings: threads read the zone too.
  static ZoneState* const state = new ZoneState;
  return *state;
}

std::optional<TTimeZoneInformation> Chosen() {
  ZoneState& state = State();
  std::lock_guard guard(state.lock);
  return state.chosen;
}

}  // namespace

bool IsValidTimeZoneInformation(const TTimeZoneInformation& zone) {
  constexpr Integer day = MinsPerDay;
  // Both rules must be present or both absent; a lone one is refused.
  return zone.Bias > -day && zone.Bias < day && zone.DaylightBias > -day && zone.DaylightBias < day &&
         (zone.DaylightDate.Month == 0) == (zone.StandardDate.Month == 0) && IsValidTransition(zone.DaylightDate) &&
         IsValidTransition(zone.StandardDate);
}

TTimeZoneInformation ReadSystemTimeZoneInformation() { return ReadFromSystem(); }

TTimeZoneInformation LocalTimeZone() {
  ZoneState& state = State();
  std::lock_guard guard(state.lock);
  if (state.chosen) return *state.chosen;
  // Read while the lock is held, so threads arriving together wait for one reading.
  if (!state.system) state.system = ReadFromSystem();
  return *state.system;
}

void SetLocalTimeZone(std::optional<TTimeZoneInformation> zone) {
  if (zone && !IsValidTimeZoneInformation(*zone)) throw EConvertError("Invalid time zone information");
  ZoneState& state = State();
  std::lock_guard guard(state.lock);
  state.chosen = zone;
}

// The previous zone is saved before the new one is set; it is std::nullopt when the system's was
// in use.
TLocalTimeZoneScope::TLocalTimeZoneScope(const TTimeZoneInformation& zone) : previous_(Chosen()) {
  SetLocalTimeZone(zone);
}

TLocalTimeZoneScope::~TLocalTimeZoneScope() {
  ZoneState& state = State();
  std::lock_guard guard(state.lock);
  // Stored directly, since SetLocalTimeZone may throw and this value was accepted before.
  state.chosen = previous_;
}

}  // namespace tervane
