// Zone rules with the three injected zones: offsets on both sides of each transition, the skipped
// and the repeated local hour, and the moves between UTC, local time and a text's zone.

#include <gtest/gtest.h>

#include "data/postgresql/values/PgTimeStamp.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "data/postgresql/tests/PgTestZones.h"

namespace tervane {
namespace {

using TS = TCustomPgTimeStamp;
using namespace tervane::testing;
constexpr Int64 kZoneMinute = 60'000'000;
constexpr Int64 kZoneHour = 60 * kZoneMinute;

struct Moment {
  Integer year, month, day, hour, minute;
  Integer Days() const { return TS::DateToDays(year, month, day); }
  Int64 Ticks() const { return hour * kZoneHour + minute * kZoneMinute; }
};

TEST(PgTimeZone, TransitionsFollowTheirRules) {
  TTimeZoneInformation north = NorthernZone(), south = SouthernZone();
  constexpr Int64 day = 86'400'000;
  // 2026: second Sunday of March is the 8th, first Sunday of November the 1st, of October the 4th,
  // of April the 5th.
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, north.DaylightDate), TS::DateToDays(2026, 3, 8) * day + 7'200'000);
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, north.StandardDate), TS::DateToDays(2026, 11, 1) * day + 7'200'000);
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, south.DaylightDate), TS::DateToDays(2026, 10, 4) * day + 7'200'000);
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, south.StandardDate), TS::DateToDays(2026, 4, 5) * day + 10'800'000);
  TTimeZoneTransition lastSunday{10, 0, 5, 1, 0, 0, 0};
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, lastSunday), TS::DateToDays(2026, 10, 25) * day + 3'600'000);
  TTimeZoneTransition lastSaturdayOfFebruary{2, 6, 5, 0, 0, 0, 0};
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2024, lastSaturdayOfFebruary), TS::DateToDays(2024, 2, 24) * day);
  TTimeZoneTransition fourthThursday{11, 4, 4, 0, 0, 0, 0};
  EXPECT_EQ(TPgTimeZoneRules::TransitionMoment(2026, fourthThursday), TS::DateToDays(2026, 11, 26) * day);
}

TEST(PgTimeZone, OffsetsOnTheUtcAndTheLocalClock) {
  constexpr Integer est = -5 * 3600, edt = -4 * 3600, aest = 10 * 3600, aedt = 11 * 3600, kst = 9 * 3600;
  struct Case {
    TTimeZoneInformation zone;
    Moment moment;
    Integer utcOffset;    // the moment read on the UTC clock
    Integer localOffset;  // the moment read on the local clock
  } cases[] = {
      {KoreaZone(), {2026, 3, 8, 7, 0}, kst, kst},
      {KoreaZone(), {-44, 3, 15, 0, 0}, kst, kst},
      {NorthernZone(), {2026, 1, 15, 12, 0}, est, est},
      {NorthernZone(), {2026, 7, 1, 12, 0}, edt, edt},
      // Daylight time starts at 07:00 UTC, 02:00 local standard time: 02:00-02:59 never shows.
      {NorthernZone(), {2026, 3, 8, 1, 59}, est, est},
      {NorthernZone(), {2026, 3, 8, 2, 30}, est, est},  // the skipped hour counts as standard time
      {NorthernZone(), {2026, 3, 8, 3, 0}, est, edt},
      {NorthernZone(), {2026, 3, 8, 6, 59}, est, edt},
      {NorthernZone(), {2026, 3, 8, 7, 0}, edt, edt},
      // It ends at 06:00 UTC, 02:00 local daylight time: 01:00-01:59 shows twice.
      {NorthernZone(), {2026, 11, 1, 0, 59}, edt, edt},
      {NorthernZone(), {2026, 11, 1, 1, 30}, edt, edt},  // the repeated hour: its first, daylight pass
      {NorthernZone(), {2026, 11, 1, 2, 0}, edt, est},
      {NorthernZone(), {2026, 11, 1, 5, 59}, edt, est},
      {NorthernZone(), {2026, 11, 1, 6, 0}, est, est},
      // Southern: daylight time from October to April, across the turn of the year.
      {SouthernZone(), {2026, 1, 15, 12, 0}, aedt, aedt},
      {SouthernZone(), {2026, 7, 1, 12, 0}, aest, aest},
      {SouthernZone(), {2026, 12, 31, 23, 59}, aedt, aedt},
      // Ends 2026-04-05 03:00 local daylight time = 04-04 16:00 UTC: 02:00-02:59 shows twice.
      {SouthernZone(), {2026, 4, 4, 15, 59}, aedt, aedt},
      {SouthernZone(), {2026, 4, 4, 16, 0}, aest, aedt},
      {SouthernZone(), {2026, 4, 5, 2, 30}, aest, aedt},
      {SouthernZone(), {2026, 4, 5, 3, 0}, aest, aest},
      // Starts 2026-10-04 02:00 local standard time = 10-03 16:00 UTC: 02:00-02:59 never shows.
      {SouthernZone(), {2026, 10, 3, 15, 59}, aest, aest},
      {SouthernZone(), {2026, 10, 3, 16, 0}, aedt, aest},
      {SouthernZone(), {2026, 10, 4, 2, 30}, aedt, aest},
      {SouthernZone(), {2026, 10, 4, 3, 0}, aedt, aedt},
  };
  for (const Case& c : cases) {
    TPgTimeZoneRules rules(c.zone);
    const Moment& m = c.moment;
    SCOPED_TRACE(::testing::Message() << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute
                                    << " bias " << c.zone.Bias);
    EXPECT_EQ(rules.UtcOffset(m.Days(), m.Ticks()), c.utcOffset);
    EXPECT_EQ(rules.LocalOffset(m.Days(), m.Ticks()), c.localOffset);

    // The same through the routines on platform date-times and the process's zone.
    TLocalTimeZoneScope zone(c.zone);
    TDateTime dateTime = TS::PgTimeStampToDateTime(m.Days(), m.Ticks());
    if (m.year > 0) {
      EXPECT_EQ(TS::GetUtcOffset(dateTime), c.utcOffset);
      EXPECT_EQ(TS::GetLocalOffset(dateTime), c.localOffset);
    }
  }
}

TEST(PgTimeZone, UtcToLocalAndBackAcrossTransitionDays) {
  for (TTimeZoneInformation zone : {NorthernZone(), SouthernZone(), KoreaZone()}) {
    TLocalTimeZoneScope scope(zone);
    TPgTimeZoneRules rules(zone);
    for (auto [month, day] : {std::pair{3, 7}, {3, 8}, {4, 4}, {4, 5}, {10, 3}, {10, 4}, {10, 31}, {11, 1}}) {
      for (Int64 ticks = 0; ticks < TS::TicksPerDay; ticks += 15 * kZoneMinute) {
        Integer days = TS::DateToDays(2026, month, day), localDays = days;
        Int64 localTicks = ticks;
        TS::UtcToLocal(localDays, localTicks);
        Int64 shift = (Int64{localDays} - days) * TS::TicksPerDay + localTicks - ticks;
        EXPECT_EQ(shift, rules.UtcOffset(days, ticks) * Int64{1'000'000});
        Integer backDays = localDays;
        Int64 backTicks = localTicks;
        TS::LocalToUtc(backDays, backTicks);
        // Only the second pass of a repeated hour comes back as its first pass, an hour earlier.
        Int64 error = (Int64{backDays} - days) * TS::TicksPerDay + backTicks - ticks;
        bool secondPass = rules.UtcOffset(days, ticks) != rules.LocalOffset(localDays, localTicks);
        EXPECT_EQ(error, secondPass ? -kZoneHour : 0) << month << "-" << day << " " << ticks / kZoneMinute << " min UTC";
      }
    }
  }
}

TEST(PgTimeZone, TextZonesMoveToLocalTime) {
  constexpr Int64 halfPast12 = 12 * kZoneHour + 30 * kZoneMinute;
  struct Case {
    TTimeZoneInformation zone;
    const char* text;
    Moment local;
  } cases[] = {
      {KoreaZone(), "2024-03-15 12:30:00+09", {2024, 3, 15, 12, 30}},
      {UtcZone(), "2024-03-15 12:30:00+09", {2024, 3, 15, 3, 30}},
      {NorthernZone(), "2024-03-15 01:30:00+09", {2024, 3, 14, 12, 30}},  // daylight time since 03-10
      {SouthernZone(), "2024-03-15 22:30:00-03", {2024, 3, 16, 12, 30}},
      // 06:30 UTC on the morning daylight time starts is still 01:30 standard time.
      {NorthernZone(), "2026-03-08 06:30:00+00", {2026, 3, 8, 1, 30}},
      {NorthernZone(), "2026-03-08 07:30:00+00", {2026, 3, 8, 3, 30}},
      // Both passes of the repeated hour.
      {NorthernZone(), "2026-11-01 05:30:00+00", {2026, 11, 1, 1, 30}},
      {NorthernZone(), "2026-11-01 06:30:00+00", {2026, 11, 1, 1, 30}},
      // No zone in the text: the clock reading as it is.
      {NorthernZone(), "2026-03-08 02:30:00", {2026, 3, 8, 2, 30}},
  };
  for (const Case& c : cases) {
    TLocalTimeZoneScope scope(c.zone);
    Integer days = 0;
    Int64 ticks = 0;
    TS::ParsePgTimeStamp(c.text, true, days, ticks);
    EXPECT_EQ(days, c.local.Days()) << c.text;
    EXPECT_EQ(ticks, c.local.Ticks()) << c.text;
  }

  TLocalTimeZoneScope scope(NorthernZone());
  Integer days = TS::DateToDays(2026, 7, 1), zone = 9 * 3600;
  Int64 ticks = halfPast12;
  TS::ZoneToLocal(days, ticks, zone);
  EXPECT_EQ(days, TS::DateToDays(2026, 6, 30));
  EXPECT_EQ(ticks, 23 * kZoneHour + 30 * kZoneMinute);
  EXPECT_EQ(zone, -4 * 3600);

  // Infinities stay where they are.
  Int64 infinity = TS::InfinityTicks;
  TS::UtcToLocal(days, infinity);
  TS::LocalToUtc(days, infinity);
  EXPECT_EQ(infinity, TS::InfinityTicks);

  // Platform date-times: 2026-07-01 12:00 UTC is 08:00 local; the result never leaves the range.
  TDateTime noonUtc = TS::PgTimeStampToDateTime(TS::DateToDays(2026, 7, 1), 12 * kZoneHour);
  EXPECT_DOUBLE_EQ(TS::UtcDateTimeToLocal(noonUtc), TS::PgTimeStampToDateTime(TS::DateToDays(2026, 7, 1), 8 * kZoneHour));
  EXPECT_DOUBLE_EQ(TS::UtcDateTimeToLocal(MinDateTime), MinDateTime);
  TLocalTimeZoneScope korea(KoreaZone());
  EXPECT_DOUBLE_EQ(TS::UtcDateTimeToLocal(MaxDateTime), TS::LastDateTime());
}

}  // namespace
}  // namespace tervane
