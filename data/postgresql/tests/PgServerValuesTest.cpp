// The value texts against the test cluster: the server reads what we write and we read what it
// writes, for dates across the calendar, time stamps around the daylight-time changes of three
// zones (ours injected, the server's from its zone database), intervals and geometric values.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "data/postgresql/tests/LibpqSession.h"
#include "data/postgresql/tests/PgTestZones.h"

namespace tervane {
namespace {

using TS = TCustomPgTimeStamp;
using namespace tervane::testing;
// Ticks are microseconds, so a quarter hour is 15 * 60'000'000 = 900'000'000 of them. The constant
// is 64-bit because 143 quarter hours come to 128'700'000'000, far beyond 32 bits.
constexpr Int64 kServerMinute = 60'000'000;
constexpr const char* Iso = "YYYY-MM-DD HH:NN:SS.ZZZZZZ";

using Result = LibpqResult;

// Returning the base reference whatever T is gives every instantiation the same function type,
// which lets the case table below keep them as plain function pointers.
template <class T>
TSharedRef<TPgGeometric> New() {
  return TSharedRef<TPgGeometric>::Adopt(new T());
}

// Each test runs on a session of its own, so a SET made by one test is gone for the next. Command
// and Query check the server's status themselves, while Cast hands a refusal back as text for the
// test to judge.
class PgServerValues : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = ConnectToTestDatabase();
    // A fatal failure in SetUp keeps the test body from running, so nothing below is tried on a
    // dead connection.
    ASSERT_EQ(PQstatus(connection_.get()), CONNECTION_OK)
        << PQerrorMessage(connection_.get()) << "(is the cluster of tools/services running?)";
    // The two styles fix how the server writes its texts for the whole session. Without them the
    // comparisons would depend on the cluster's configuration.
    Command("SET DateStyle = 'ISO, YMD'");
    Command("SET IntervalStyle = 'postgres'");
  }

  void Command(const std::string& sql) {
    Result result(PQexec(connection_.get(), sql.c_str()));
    // ASSERT leaves this helper, not the calling test: after a failed command the test is marked
    // failed but runs on.
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(connection_.get());
  }

  Result Query(const std::string& sql) {
    Result result(PQexec(connection_.get(), sql.c_str()));
    // EXPECT is used because ASSERT needs a function returning void. A failed query still returns
    // a result, which has no rows, so the row loops of the callers do nothing.
    EXPECT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(connection_.get());
    return result;
  }

  // The server's text of `text` read as `type`; the server's error text after "!" when it refuses.
  std::string Cast(const std::string& text, const std::string& type) {
    // A type name cannot be a parameter, so it is joined into the SQL. The value travels as $1 and
    // needs no quoting, whatever quotes or backslashes it holds.
    std::string sql = "SELECT $1::" + type + "::text";
    const char* values[] = {text.c_str()};
    // With no parameter types given, the server takes $1 as the type it is cast to, so the text
    // goes through that type's own input routine. The null formats and the final 0 mean text in
    // both directions.
    Result result(PQexecParams(connection_.get(), sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return "!" + std::string(PQerrorMessage(connection_.get()));
    return PQgetvalue(result.get(), 0, 0);
  }

  LibpqConnection connection_;
};

TEST_F(PgServerValues, CalendarAgreesWithTheServerAcrossItsRange) {
  // Every 9973rd day from 4714-11-24 BC to 5874897 AD, and every day around 1 BC / 1 AD.
  Result result = Query(
      "SELECT d, ('2000-01-01'::date + d)::text FROM generate_series(-2451545, 2145031948, 9973) d "
      "UNION ALL SELECT d, ('2000-01-01'::date + d)::text FROM generate_series(-731000, -729000) d");
  // The first series gives 215'330 rows and the second 2'001. The lower bound keeps the test from
  // passing on a short or empty result, where the loop would check little or nothing.
  ASSERT_GT(PQntuples(result.get()), 200000);
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    Integer days = std::atoi(PQgetvalue(result.get(), row, 0));
    std::string text = PQgetvalue(result.get(), row, 1);
    Integer parsed = 0, zone = 0;
    Int64 ticks = 0;
    TS::ParseDateTimeText(text, true, false, true, parsed, zone, ticks);
    // ASSERT stops at the first differing day; a calendar error would otherwise print many
    // thousands of failures.
    ASSERT_EQ(parsed, days) << text;
    ASSERT_EQ(TS::FormatPgDateTime(days, false, "YYYY-MM-DD", 0, 0), text);
  }
}

TEST_F(PgServerValues, TimeStampTextsBothWays) {
  // The ticks count from midnight: 45'045'500'000 is 12:30:45.5, since 12 * 3600 + 30 * 60 + 45 =
  // 45'045 seconds. TicksPerDay - 1 is the last microsecond of its day, where any rounding up
  // would move the date. The infinities are held in the ticks, with a day of 0.
  struct Case {
    Integer days;
    Int64 ticks;
  } cases[] = {
      {TS::DateToDays(2024, 3, 15), 45'045'500'000},
      {TS::DateToDays(-44, 3, 15), 1},
      {TS::DateToDays(-4713, 11, 24), 0},
      {TS::DateToDays(294276, 12, 31), TS::TicksPerDay - 1},
      {TS::DateToDays(1, 1, 1), 0},
      {0, TS::InfinityTicks},
      {0, TS::MinusInfinityTicks},
  };
  for (const Case& c : cases) {
    AnsiString ours = TS::FormatPgDateTime(c.days, false, Iso, 0, c.ticks);
    std::string theirs = Cast(ours, "timestamp");
    ASSERT_NE(theirs[0], '!') << ours << theirs;
    Integer days = 0;
    Int64 ticks = 0;
    TS::ParsePgTimeStamp(theirs, true, days, ticks);
    EXPECT_EQ(ticks, c.ticks) << ours << " -> " << theirs;
    // For an infinity the tick value says everything, so the day that comes with it is not
    // compared.
    if (c.ticks != TS::InfinityTicks && c.ticks != TS::MinusInfinityTicks) {
      EXPECT_EQ(days, c.days) << theirs;
    }
  }
  Integer days = 0, zone = 0;
  Int64 ticks = 0;
  // The server accepts the word allballs as a time and writes it back as 00:00:00.
  TS::ParseDateTimeText(Cast("allballs", "time"), true, true, false, days, zone, ticks);
  EXPECT_EQ(ticks, 0);
  TS::ParseDateTimeText(Cast("12:30:45.123456-03:30", "timetz"), true, true, false, days, zone, ticks);
  EXPECT_EQ(ticks, 45'045'123'456);
  // The minus sign covers hours and minutes alike: -03:30 is -12600 seconds, not -3 hours plus 30
  // minutes. The ticks above stay at the written clock time and are not moved by the offset.
  EXPECT_EQ(zone, -(3 * 3600 + 1800));
}

TEST_F(PgServerValues, ZoneShiftsMatchTheServersZoneDatabase) {
  // The days are those on which the change falls in UTC. Sydney leaves daylight time on 5 April at
  // 03:00 local, which is 16:00 UTC on 4 April, so its window starts on the 4th. Seoul has no
  // changes and borrows New York's days.
  struct Zone {
    const char* name;
    TTimeZoneInformation rules;
    int month1, day1, month2, day2;  // the 2026 transition days
  } zones[] = {
      {"Asia/Seoul", KoreaZone(), 3, 8, 11, 1},
      {"America/New_York", NorthernZone(), 3, 8, 11, 1},
      {"Australia/Sydney", SouthernZone(), 4, 4, 10, 3},
  };
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.name);
    // The server's session and our local zone must be switched together, because the comparisons
    // below set one's local clock against the other's. The scope object lasts for one turn of the
    // loop.
    Command(std::string("SET TimeZone = '") + zone.name + "'");
    TLocalTimeZoneScope scope(zone.rules);
    for (auto [month, day] : {std::pair{zone.month1, zone.day1}, std::pair{zone.month2, zone.day2}}) {
      // Every quarter hour of 36 hours from midnight UTC, as the server shows it in its zone.
      char sql[200];
      std::snprintf(sql, sizeof sql,
                    "SELECT n, (timestamptz '2026-%02d-%02d 00:00:00+00' + n * interval '15 minutes')::text "
                    "FROM generate_series(0, 143) n",
                    month, day);
      Result result = Query(sql);
      for (int row = 0; row < PQntuples(result.get()); ++row) {
        Int64 n = std::atoi(PQgetvalue(result.get(), row, 0));
        std::string text = PQgetvalue(result.get(), row, 1);
        Integer utcDays = TS::DateToDays(2026, month, day);
        Int64 utcTicks = 0;
        // Whole days are carried from the ticks into the day: n = 143 is 35 h 45 min, which
        // becomes the next day at 11:45.
        TS::NormalizeTicks(utcDays, utcTicks, n * 15 * kServerMinute);
        Integer localDays = utcDays;
        Int64 localTicks = utcTicks;
        TS::UtcToLocal(localDays, localTicks);
        // Our local clock agrees with the server's, for its text and for ours.
        Integer days = 0;
        Int64 ticks = 0;
        TS::ParsePgTimeStamp(text, true, days, ticks);
        EXPECT_EQ(days, localDays) << text;
        EXPECT_EQ(ticks, localTicks) << text;
        Integer offset = TS::GetLocalOffset(TS::PgTimeStampToDateTime(localDays, localTicks));
        // A repeated local hour has two offsets but one clock reading. In New York on 1 November
        // 2026, 05:30 and 06:30 UTC both read 01:30, and GetLocalOffset, which sees just the
        // reading, gives the first pass's -4 hours for both. At 06:30 the rules say -5 for the
        // instant, so the two differ and the row is marked.
        bool secondPass = offset != TPgTimeZoneRules(zone.rules).UtcOffset(utcDays, utcTicks);
        AnsiString ours = TS::FormatPgDateTime(localDays, true, "YYYY-MM-DD HH:NN:SS", offset, localTicks);
        if (!secondPass) {
          EXPECT_EQ(ours, text);
        }
        // And the instant goes back to the server unchanged (the repeated hour's second pass
        // comes back as its first).
        Integer backDays = localDays;
        Int64 backTicks = localTicks;
        TS::LocalToUtc(backDays, backTicks);
        // The offset passed is 0, so the text names the instant in UTC and the server does the
        // conversion to its own zone when it shows it.
        AnsiString utcText = TS::FormatPgDateTime(backDays, true, "YYYY-MM-DD HH:NN:SS", 0, backTicks);
        std::string shown = Cast(utcText, "timestamptz");
        if (!secondPass) {
          EXPECT_EQ(shown, text) << utcText;
        }
      }
    }
  }
}

TEST_F(PgServerValues, IntervalTextsBothWays) {
  // Months, days and seconds are independent parts and must not spill into one another: 360000
  // seconds stay 100 hours instead of becoming days, and -1 day with +3600 seconds keeps both
  // signs. 14706.5 is 04:05:06.5.
  struct Case {
    Integer months, days;
    double seconds;
  } cases[] = {
      {14, 3, 14706.5}, {-14, 3, 0}, {0, -1, 3600}, {0, 0, -90}, {0, 0, 0},           {0, 0, 0.000001},
      {-1, 0, 5},       {0, 7, -0.5}, {0, 0, 360000}, {2147483647, -2147483647, 1e9}, {12, 0, 0},
  };
  for (const Case& c : cases) {
    AnsiString ours = TPgInterval::FormatInterval(c.months, c.days, c.seconds);
    std::string theirs = Cast(ours, "interval");
    ASSERT_NE(theirs[0], '!') << ours << theirs;
    Integer months = 0, days = 0;
    double seconds = 0;
    TPgInterval::ParseInterval(theirs, months, days, seconds);
    EXPECT_EQ(months, c.months) << ours << " -> " << theirs;
    EXPECT_EQ(days, c.days) << ours << " -> " << theirs;
    EXPECT_DOUBLE_EQ(seconds, c.seconds) << ours << " -> " << theirs;
  }
  // What an application writes means to us what it means to the server.
  for (const char* text : {"-1 days -02:03:04", "3 weeks", "1 day 2:30", "1 year 2 mons 3 days 04:05:06.5", "5",
                           "2 hours 30 mins 10 secs", "7 microseconds", "250 milliseconds", "-00:01:30"}) {
    // The server rewrites the text in its own form, such as 21 days for 3 weeks. Our reader then
    // takes both the original and the rewritten text, and the parts have to match.
    std::string theirs = Cast(text, "interval");
    ASSERT_NE(theirs[0], '!') << text << theirs;
    Integer m1 = 0, d1 = 0, m2 = 0, d2 = 0;
    double s1 = 0, s2 = 0;
    TPgInterval::ParseInterval(text, m1, d1, s1);
    TPgInterval::ParseInterval(theirs, m2, d2, s2);
    EXPECT_EQ(m1, m2) << text << " -> " << theirs;
    EXPECT_EQ(d1, d2) << text << " -> " << theirs;
    EXPECT_DOUBLE_EQ(s1, s2) << text << " -> " << theirs;
  }
  // The server refuses the empty text, hence "00:00:00" for a zero interval.
  EXPECT_EQ(Cast("", "interval")[0], '!');
}

// Unit words and fractions of units as the server reads them, compared part by part.
TEST_F(PgServerValues, IntervalUnitWordsAsTheServerReadsThem) {
  // Abbreviations are the trap here: m is minutes even after a year, so "1 y 2 m" is 12 months and
  // 120 seconds, while mil is a millennium of 12000 months. A trailing ago negates every part
  // before it, and fractions of a unit pass into smaller ones, as 1.5 days does into 1 day and 12
  // hours.
  const char* texts[] = {
      "500 ms", "5 m", "5 msec", "3 us", "2 usecs", "7 microseconds", "1 millisecond", "1 dec", "2 c", "1 mil",
      "2 millennia", "3 centuries", "1 y 2 m", "5MIN", "@ 3 hours", "1 hr 2 mins 3 secs", "1 day ago",
      "1 day 2 hours ago", "1.5 days", "1.5 weeks", "1.33 mons", "1.26 years", "1.05 years", "-1.5 days",
      "1.5 ms", "1.5 mins 10 secs", "0.1 centuries", "2.5", "1 year 2 mons 3 days 04:05:06.5",
      "-1 days -02:03:04", "3 weeks", "2 millisecondsxyz",
  };
  for (const char* text : texts) {
    const char* values[] = {text};
    // Extracting the parts avoids going through the server's interval text, so our reader is
    // tested on the original words alone. Years are folded into months, and hours and minutes into
    // seconds, to match the three parts ParseInterval returns.
    Result result(PQexecParams(connection_.get(),
                               "SELECT (extract(year FROM i) * 12 + extract(month FROM i))::text, "
                               "extract(day FROM i)::text, "
                               "(extract(hour FROM i) * 3600 + extract(minute FROM i) * 60 + extract(second FROM i))::text "
                               "FROM (SELECT $1::interval i) s",
                               1, nullptr, values, nullptr, nullptr, 0));
    ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << text << PQerrorMessage(connection_.get());
    Integer months = 0, days = 0;
    double seconds = 0;
    TPgInterval::ParseInterval(text, months, days, seconds);
    EXPECT_EQ(months, std::atoi(PQgetvalue(result.get(), 0, 0))) << text;
    EXPECT_EQ(days, std::atoi(PQgetvalue(result.get(), 0, 1))) << text;
    // The tolerance lies well below the server's resolution of one microsecond, so a difference of
    // a single microsecond still fails.
    EXPECT_NEAR(seconds, std::atof(PQgetvalue(result.get(), 0, 2)), 1e-9) << text;
  }
}

TEST_F(PgServerValues, GeometricTextsBothWays) {
  struct Case {
    const char* type;
    TSharedRef<TPgGeometric> (*make)();
    const char* text;
  } cases[] = {
      {"point", New<TPgPoint>, "(1.5,-2)"},
      {"point", New<TPgPoint>, "(1E-7,1.23456789012346E17)"},
      {"lseg", New<TPgLSeg>, "[(1,2),(3,4)]"},
      {"box", New<TPgBox>, "(3,4),(1,2)"},
      {"path", New<TPgPath>, "[(0,0),(1,1),(2,0)]"},
      {"path", New<TPgPath>, "((0,0),(1,1),(2,0))"},
      {"polygon", New<TPgPolygon>, "((0,0),(1,1),(2,0.25))"},
      {"circle", New<TPgCircle>, "<(1,2),3>"},
  };
  for (const Case& c : cases) {
    // The text makes a full round: read by us, written by us, read and written by the server, read
    // by us again. Our own two writings are compared because the server may spell a number
    // differently, as 1e-07 for 1E-7.
    auto value = c.make();
    value->SetAsString(c.text);
    AnsiString ours = value->GetAsString();
    std::string theirs = Cast(ours, c.type);
    ASSERT_NE(theirs[0], '!') << ours << theirs;
    auto back = c.make();
    back->SetAsString(theirs);
    EXPECT_EQ(back->GetAsString(), ours) << c.type << " " << ours << " -> " << theirs;
  }
}

}  // namespace
}  // namespace tervane
