// Interval texts: the server's form both ways, the unit words of an application, and malformed
// texts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/postgresql/values/PgInterval.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

// Checks how intervals are formatted and parsed, first through the static functions with tables of
// values, then through objects. An interval has three parts: years count into months, weeks into
// days, and hours and minutes into seconds. The tables test each direction separately because the
// parser accepts more spellings than the formatter writes. The refusal tests also check that a
// failed parse changes neither the caller's variables nor an object's value.
TEST(PgInterval, FormatTable) {
  struct Case {
    Integer months, days;
    double seconds;
    // In the first row 14 months split into 1 year 2 mons, and 14706.5 is 4 * 3600 + 5 * 60 + 6.5.
    // A positive part right after a negative one gets an explicit plus. When there is no time to
    // write, the text keeps the space after its last unit.
    const char* expected;
  } cases[] = {
      {14, 3, 14706.5, "1 years 2 mons 3 days 04:05:06.5"},
      {-14, 3, 0, "-1 years -2 mons +3 days "},
      {0, -1, 3600, "-1 days +01:00:00"},
      {0, 0, -90, "-00:01:30"},
      {-1, 0, 5, "-1 mons +00:00:05"},
      {12, 0, 0, "1 years "},
      {0, 0, 0.000001, "00:00:00.000001"},
      {0, 0, 0.1234565, "00:00:00.123457"},
      {0, 0, 59.9999999, "00:01:00"},  // the fraction's rounding carries into the seconds
      {0, 0, 360000, "100:00:00"},
      {0, 0, 0, "00:00:00"},  // the server reads no empty interval
      {0, 7, -0.5, "7 days -00:00:00.5"},
      {0, 4, 4e-7, "4 days "},  // less than half a microsecond is no time
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPgInterval::FormatInterval(c.months, c.days, c.seconds), c.expected) << c.expected;
  // NaN cannot be split into hours, minutes and seconds, so it is refused with an exception.
  EXPECT_THROW(TPgInterval::FormatInterval(0, 0, std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(PgInterval, ParseTable) {
  struct Case {
    const char* text;
    Integer months, days;
    // A bare whole number counts as seconds, and "2:30" is hours and minutes: 7200 + 1800 = 9000.
    // The fraction of a day moves into seconds, so 1.5 days is 1 day and 43200 seconds. A fraction
    // of a year stops at whole months: 1.26 * 12 = 15.12 gives 15. The largest month count is
    // 178956970 * 12 + 7 = 2147483647, the top of a 32-bit integer.
    double seconds;
  } cases[] = {
      {"1 year 2 mons 3 days 04:05:06.5", 14, 3, 14706.5},
      {"1 years 2 mons 3 days 04:05:06.5", 14, 3, 14706.5},
      {"-1 days -02:03:04", 0, -1, -7384},
      {"-1 years -2 mons +3 days -04:05:06.5", -14, 3, -14706.5},
      {"5", 0, 0, 5},
      {"-5", 0, 0, -5},
      {"1 day 2:30", 0, 1, 9000},
      {"3 weeks", 0, 21, 0},
      {"2 hours 30 mins 10 secs", 0, 0, 9010},
      {"1 min", 0, 0, 60},
      {"1 mon", 1, 0, 0},
      {"250 millisecond", 0, 0, 0.25},
      {"7 microseconds", 0, 0, 0.000007},
      {"-00:01:30", 0, 0, -90},
      {"00:00:00.000001", 0, 0, 0.000001},
      {"100:00:00", 0, 0, 360000},
      {"00:00:00", 0, 0, 0},
      {"", 0, 0, 0},
      {"178956970 years 7 mons", 2147483647, 0, 0},
      // The server's unit words: "m" is a minute, "ms" a millisecond, "mil" a millennium.
      {"500 ms", 0, 0, 0.5},
      {"5 m", 0, 0, 300},
      {"2 MSEC 3 us", 0, 0, 0.002003},
      {"1 dec 2 c 1 mil", 12000 + 2400 + 120, 0, 0},
      {"1 day 2 hours ago", 0, -1, -7200},
      {"1.5 days", 0, 1, 43200},
      {"1.26 years", 15, 0, 0},
      {"-1.5 days", 0, -1, -43200},
      {"1 day hour", 0, 1, 0},
  };
  for (const Case& c : cases) {
    // No row expects -99, so an output the parser left unset would fail even where zero is
    // expected.
    Integer months = -99, days = -99;
    double seconds = -99;
    TPgInterval::ParseInterval(c.text, months, days, seconds);
    EXPECT_EQ(months, c.months) << c.text;
    EXPECT_EQ(days, c.days) << c.text;
    // Fractions such as 0.000007 have no exact double; the tolerance is still far below one
    // microsecond.
    EXPECT_NEAR(seconds, c.seconds, 1e-9) << c.text;
  }
}

TEST(PgInterval, MalformedTextsAreRefused) {
  // Some texts fail by range alone. 178956971 years would be 2147483652 months, above the 32-bit
  // limit, and 4611686018427387904 hours fits 64 bits until it is multiplied into seconds.
  for (const char* text : {"1-2", "01:-02:03", "1:2:3:4", "--5", "-1.5", "1 day -1.5", "1:2.-5",
                           "178956971 years", "99999999999 days", "4611686018427387904 hours", "5 x", "5 mi",
                           "2 hoursx", "1.-5 days", "foo", "2 hours and 30 minutes", "5 days garbage",
                           "1 day x 2 hours"}) {
    Integer months = 1, days = 2;
    double seconds = 3;
    try {
      TPgInterval::ParseInterval(text, months, days, seconds);
      ADD_FAILURE() << "accepted " << text;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid interval string") << text;
    }
    // Texts such as "5 days garbage" begin with a valid part, so these checks show that the
    // outputs are written only once the whole text is accepted.
    EXPECT_EQ(months, 1);
    EXPECT_EQ(days, 2);
    EXPECT_EQ(seconds, 3);
  }
  // A number too long for 64 bits carries the integer conversion's own error.
  Integer months = 0, days = 0;
  double seconds = 0;
  EXPECT_THROW(TPgInterval::ParseInterval("99999999999999999999 days", months, days, seconds), EConvertError);
  // A sign without digits also fails; as above, only the exception type is checked.
  EXPECT_THROW(TPgInterval::ParseInterval("+ days", months, days, seconds), EConvertError);
}

TEST(PgInterval, ObjectsKeepTheirPartsApart) {
  auto month = MakeSharedObject<TPgInterval>();
  month->SetAsString("1 mon");
  auto thirtyDays = MakeSharedObject<TPgInterval>();
  thirtyDays->SetAsString("30 days");
  // An order that counted a month as 30 days would call these two equal. Here the month ranks
  // higher, and the reversed call must give the opposite sign.
  EXPECT_EQ(month->Compare(*thirtyDays.Get()), 1);
  EXPECT_EQ(thirtyDays->Compare(*month.Get()), -1);
  auto copy = MakeSharedObject<TPgInterval>();
  copy->Assign(*thirtyDays.Get());
  EXPECT_EQ(copy->Compare(*thirtyDays.Get()), 0);
  copy->SetSeconds(0.5);
  // Months and days are equal now, so the half second alone decides.
  EXPECT_EQ(copy->Compare(*thirtyDays.Get()), 1);
  EXPECT_EQ(copy->GetAsString(), "30 days 00:00:00.5");
  EXPECT_THROW(copy->SetAsString("1-2"), EConvertError);
  EXPECT_EQ(copy->GetAsString(), "30 days 00:00:00.5");
}

}  // namespace
}  // namespace tervane
