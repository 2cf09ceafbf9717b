// The PostgreSQL date-time and interval parsers over any text, with any flags: nothing is read past
// the text, every accepted value lies in its ranges, and the server's form of an accepted value reads
// back to the same value. Formats of any text format any value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/values/TimeZone.h"

using namespace tervane;

namespace {

using TS = TCustomPgTimeStamp;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Fixes the local zone, so the local and UTC conversions give the same result on whatever machine
// replays an input.
void SetNorthernZone() {
  TTimeZoneInformation zone;
  zone.Bias = 300;
  zone.DaylightBias = -60;
  zone.DaylightDate = {3, 0, 2, 2, 0, 0, 0};
  zone.StandardDate = {11, 0, 1, 2, 0, 0, 0};
  SetLocalTimeZone(zone);
}

void ExerciseDateTime(const std::string& text, const std::string& format, std::uint8_t flags) {
  const TFormatSettings settings = flags & 8 ? KoreanFormatSettings() : TFormatSettings();
  bool strict = flags & 1;
  // Bits 1 and 2 choose the parts: 2 allows only a time, 4 only a date, 0 and 6 both.
  bool timeAllowed = (flags & 6) != 4, dateAllowed = (flags & 6) != 2;
  Integer days = 0, zone = TS::NoTimeZone;
  Int64 ticks = 0;
  try {
    TS::ParseDateTimeText(text, strict, timeAllowed, dateAllowed, days, zone, ticks, settings);
  } catch (const EConvertError&) {
    return;
  }
  // An infinite value is marked by its ticks alone and lies outside a day's range, so it must
  // leave before the checks below.
  if (ticks == TS::InfinityTicks || ticks == TS::MinusInfinityTicks) {
    Check(timeAllowed && dateAllowed);
    return;
  }
  Check(ticks >= 0 && ticks < TS::TicksPerDay);
  Check(days >= -2451545 && days <= 2145031948);
  Check(zone == TS::NoTimeZone || (zone > -86400 && zone < 86400));

  // The server's form reads back exactly.
  bool withZone = zone != TS::NoTimeZone;
  // NoTimeZone is a marker and no offset, so 0 stands in when no zone was read.
  AnsiString iso = TS::FormatPgDateTime(days, withZone, "YYYY-MM-DD HH:NN:SS.ZZZZZZ", withZone ? zone : 0, ticks);
  Integer days2 = 0, zone2 = TS::NoTimeZone;
  Int64 ticks2 = 0;
  // Outside any try block: a refusal of the formatted text escapes and ends the run as a failure.
  TS::ParseDateTimeText(iso, true, true, true, days2, zone2, ticks2, TFormatSettings());
  Check(days2 == days && ticks2 == ticks && zone2 == zone);

  TS::FormatPgDateTime(days, flags & 16, format, zone, ticks, settings);
  TS::PgTimeStampToDateTime(days, ticks);
  Integer localDays = days;
  Int64 localTicks = ticks;
  TS::ZoneToLocal(localDays, localTicks, zone2);
  Check(localTicks >= 0 && localTicks < TS::TicksPerDay);
  // Only the range is checked after the round trip, since a local time skipped or repeated at a
  // clock change need not come back unchanged.
  TS::LocalToUtc(localDays, localTicks);
  TS::UtcToLocal(localDays, localTicks);
  Check(localTicks >= 0 && localTicks < TS::TicksPerDay);
}

void ExerciseInterval(const std::string& text) {
  Integer months = 0, days = 0;
  double seconds = 0;
  try {
    TPgInterval::ParseInterval(text, months, days, seconds);
  } catch (const EConvertError&) {
    return;
  }
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e12) return;
  AnsiString formatted = TPgInterval::FormatInterval(months, days, seconds);
  Integer months2 = 0, days2 = 0;
  double seconds2 = 0;
  TPgInterval::ParseInterval(formatted, months2, days2, seconds2);
  // The tolerance grows with the value: at 1e9 seconds it is 1e-6 + 1e-6, or 2 microseconds.
  Check(months2 == months && days2 == days && std::fabs(seconds2 - seconds) <= 1e-6 + std::fabs(seconds) * 1e-15);
  Check(TPgInterval::FormatInterval(months2, days2, seconds2) == formatted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initialiser runs once, before the first input is parsed.
  static bool initialised = (SetNorthernZone(), true);
  (void)initialised;
  if (size < 1) return 0;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t split = input.find('\n');
  std::string text = input.substr(0, split);
  // Only the first newline splits: "a\nb\nc" gives text "a" and format "b\nc". Without one, the
  // whole input is the text.
  std::string format = split == std::string::npos ? std::string("C") : input.substr(split + 1);
  ExerciseDateTime(text, format, data[0]);
  ExerciseInterval(text);
  return 0;
}
