/*
 * Checks conversions between integer, boolean, floating, currency, BCD and date-time forms by
 * running one converter at a time and reading back the bytes it wrote. Most tests are tables: a
 * row gives a source value, a destination type and the ignore flag, with either the expected
 * result or the exact error text. The same value often appears twice, first raising an error and
 * then, with ignore set, giving a repaired value. RunConverter returns the destination and any
 * error together, so no row depends on the one before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/mapping/tests/ConverterTestSupport.h"
#include "data/memory/store/DataTypes.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {
namespace {

using test::As;
using test::RunConverter;

// A value in the little-endian form of its type, in 8 bytes.
std::array<Byte, 8> IntegerForm(Int64 value) {
  std::array<Byte, 8> bytes{};
  std::memcpy(bytes.data(), &value, 8);  // little-endian: the low bytes are the narrow forms
  return bytes;
}

// Widens the written result to Int64 so that one expected column serves destinations of different
// widths. The type read must match both width and sign: the byte 0xFF is 255 for dtUInt8 but -1
// for dtInt8. The default branch reads 8 bytes, which fits dtInt64 and also dtCurrency, whose
// result is then in stored units.
Int64 ReadBack(Word type, const test::ConvertResult& r) {
  switch (type) {
    case dtInt8: return As<ShortInt>(r);
    case dtUInt8: return As<Byte>(r);
    case dtInt16:
    case dtBoolean: return As<SmallInt>(r);
    case dtUInt16: return As<Word>(r);
    case dtInt32: return As<Integer>(r);
    case dtUInt32: return As<LongWord>(r);
    default: return As<Int64>(r);
  }
}

struct IntCase {
  Word source;
  Int64 value;
  Word dest;
  bool ignore;
  Int64 expected;
  const char* error;  // null: written
};

TEST(NumericConverters, IntegerAndBooleanTable) {
  // A value outside the destination's range raises an error that quotes it. With ignore it becomes
  // the nearest limit instead: in dtInt8, 300 gives 127 and -300 gives -128, and in dtUInt16, -1
  // gives 0. The exact limit -128 still passes.
  const std::vector<IntCase> cases = {
      {dtInt32, 300, dtInt8, false, 0, "Value is out of range: 300"},
      {dtInt32, 300, dtInt8, true, 127, nullptr},
      {dtInt32, -300, dtInt8, true, -128, nullptr},
      {dtInt32, -128, dtInt8, false, -128, nullptr},
      {dtUInt32, 4000000000LL, dtInt32, false, 0, "Value is out of range: 4000000000"},
      {dtUInt32, 4000000000LL, dtInt32, true, 2147483647, nullptr},
      {dtUInt32, 4294967295LL, dtInt64, false, 4294967295LL, nullptr},  // unsigned read as unsigned
      {dtInt16, -1, dtUInt16, false, 0, "Value is out of range: -1"},
      {dtInt16, -1, dtUInt16, true, 0, nullptr},
      {dtInt16, -32768, dtInt32, false, -32768, nullptr},
      {dtUInt16, 65535, dtUInt32, false, 65535, nullptr},
      {dtInt64, 4294967296LL, dtUInt32, true, 4294967295LL, nullptr},
      {dtInt64, -9223372036854775807LL - 1, dtInt16, false, 0, "Value is out of range: -9223372036854775808"},
      {dtInt8, -1, dtUInt8, true, 0, nullptr},
      {dtUInt8, 255, dtInt8, false, 0, "Value is out of range: 255"},
      // Any non-zero value is true (all bits set); 65536 must not wrap to false.
      {dtInt32, 65536, dtBoolean, false, -1, nullptr},
      {dtInt64, 1LL << 40, dtBoolean, false, -1, nullptr},
      {dtInt8, 1, dtBoolean, false, -1, nullptr},
      {dtUInt32, 0, dtBoolean, false, 0, nullptr},
      // Boolean to integers: the signed word, true being all bits set in every width.
      {dtBoolean, -1, dtUInt8, false, 255, nullptr},
      {dtBoolean, -1, dtInt32, false, -1, nullptr},
      {dtBoolean, -1, dtUInt32, false, 4294967295LL, nullptr},
      {dtBoolean, 1, dtUInt16, false, 1, nullptr},
      {dtBoolean, 0, dtInt64, false, 0, nullptr},
      {dtBoolean, 256, dtInt8, false, -1, nullptr},  // does not fit: stays true, never wraps to 0
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << ":" << c.value << " -> " << c.dest << (c.ignore ? " ignore" : ""));
    auto form = IntegerForm(c.value);
    auto r = RunConverter(c.source, c.dest, form.data(), 0, 0, 0, c.ignore);
    if (c.error) {
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.message, c.error);
      EXPECT_EQ(r.dest[0], 0xCC);  // nothing written
    } else {
      // ASSERT ends the whole test at the first unexpected error, since the bytes read next would
      // mean nothing; a failed EXPECT lets the remaining rows run.
      ASSERT_FALSE(r.raised) << r.message;
      EXPECT_EQ(ReadBack(c.dest, r), c.expected);
    }
  }
}

struct FloatCase {
  double value;
  Word dest;
  bool ignore;
  Int64 expected;
  const char* error;
};

TEST(NumericConverters, DoubleToWholeNumbers) {
  // For an integer destination a fraction is an error, or with ignore is cut toward zero, so 2.5
  // gives 2 and -2.5 gives -2. Boolean differs: 0.5 gives false without an error. 1E19 lies above
  // the Int64 maximum of about 9.22E18, so with ignore it gives that maximum.
  const std::vector<FloatCase> cases = {
      {2.5, dtInt32, false, 0, "Value cannot be converted: 2.5"},
      {2.5, dtInt32, true, 2, nullptr},
      {-2.5, dtInt32, true, -2, nullptr},
      {300.0, dtInt8, false, 0, "Value is out of range: 300"},
      {1e19, dtInt64, false, 0, "Value is out of range: 1E19"},
      {1e19, dtInt64, true, 9223372036854775807LL, nullptr},
      {-1e19, dtInt64, true, -9223372036854775807LL - 1, nullptr},
      {0.5, dtBoolean, false, 0, nullptr},      // truncated toward zero
      {65536.0, dtBoolean, false, -1, nullptr},  // no 16-bit wrap
      {-3.0, dtInt16, false, -3, nullptr},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " -> " << c.dest);
    // Both types hold a plain double, unlike dtCurrency with its scaled integer, so the same 8
    // bytes must give the same result through either.
    for (Word source : {dtFloat, dtMoney}) {
      auto r = RunConverter(source, c.dest, &c.value, 0, 0, 0, c.ignore);
      if (c.error) {
        EXPECT_EQ(r.message, c.error);
      } else {
        ASSERT_FALSE(r.raised) << r.message;
        EXPECT_EQ(ReadBack(c.dest, r), c.expected);
      }
    }
  }
  // NaN compares false with both range limits, so clamping by comparison cannot repair it. It
  // needs a rule of its own, which with ignore gives 0.
  const double nan = std::nan("");
  EXPECT_TRUE(RunConverter(dtFloat, dtInt32, &nan, 0, 0, 0, false).raised);
  EXPECT_EQ(As<Integer>(RunConverter(dtFloat, dtInt32, &nan, 0, 0, 0, true)), 0);
}

TEST(NumericConverters, CurrencyTable) {
  // Currency is an Int64 that counts ten-thousandths: 12.3456 is stored as 123456, and the integer
  // -7 becomes -70000.
  struct Case {
    Word source;
    Int64 raw;  // the source as an 8-byte form (currency: stored units)
    Word dest;
    Integer length, scale;
    bool ignore;
    Int64 expected;
    const char* error;
  };
  // Scale is the number of decimals kept of the four stored. With scale 2 the last two digits of
  // 123456 must be zero, or with ignore are cleared to give 123400; 123450 passes scale 3 because
  // the one digit beyond it is zero. Scale 0 counts only when a length comes with it: (5, 0) gives
  // 120000, while (0, 0) changes nothing. An integer that is too large is clamped to
  // 922337203685477, the largest whole number that still fits Int64 after multiplying by 10000.
  const std::vector<Case> cases = {
      {dtCurrency, 123456, dtInt16, 0, 0, false, 0, "Value cannot be converted: 12.3456"},
      {dtCurrency, 123456, dtInt16, 0, 0, true, 12, nullptr},
      {dtCurrency, -123456, dtInt32, 0, 0, true, -12, nullptr},
      {dtCurrency, 123456, dtBoolean, 0, 0, false, 0, "Value cannot be converted: 12.3456"},
      {dtCurrency, 5000, dtBoolean, 0, 0, true, 0, nullptr},
      {dtCurrency, 65536 * 10000LL, dtBoolean, 0, 0, false, -1, nullptr},
      {dtCurrency, 123456, dtCurrency, 10, 2, false, 0, "12.3456 has invalid scale"},
      {dtCurrency, 123456, dtCurrency, 10, 2, true, 123400, nullptr},
      {dtCurrency, -123456, dtCurrency, 10, 2, false, 0, "-12.3456 has invalid scale"},
      {dtCurrency, -123456, dtCurrency, 10, 2, true, -123400, nullptr},
      {dtCurrency, 123456, dtCurrency, 0, 0, false, 123456, nullptr},  // no rule values: unchanged
      {dtCurrency, 123456, dtCurrency, 10, 4, false, 123456, nullptr},
      {dtCurrency, 123450, dtCurrency, 0, 3, false, 123450, nullptr},
      {dtCurrency, 123456, dtCurrency, 5, 0, true, 120000, nullptr},
      {dtInt32, -7, dtCurrency, 0, 0, false, -70000, nullptr},
      {dtInt32, 2147483647, dtCurrency, 0, 0, false, 21474836470000LL, nullptr},
      {dtInt64, 922337203685477LL, dtCurrency, 0, 0, false, 9223372036854770000LL, nullptr},
      // Beyond the currency range: an error, not a silent clamp.
      {dtInt64, 1000000000000000000LL, dtCurrency, 0, 0, false, 0, "Value is out of range: 1000000000000000000"},
      {dtInt64, 1000000000000000000LL, dtCurrency, 0, 0, true, 9223372036854770000LL, nullptr},
      {dtInt64, -1000000000000000000LL, dtCurrency, 0, 0, true, -9223372036854770000LL, nullptr},
      {dtBoolean, -1, dtCurrency, 0, 0, false, -10000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << ":" << c.raw << " -> " << c.dest << " (" << c.length << ","
                                    << c.scale << ")" << (c.ignore ? " ignore" : ""));
    auto r = RunConverter(c.source, c.dest, &c.raw, 0, c.length, c.scale, c.ignore);
    if (c.error) {
      EXPECT_EQ(r.message, c.error);
    } else {
      ASSERT_FALSE(r.raised) << r.message;
      EXPECT_EQ(ReadBack(c.dest, r), c.expected);
    }
  }
}

TEST(NumericConverters, DoubleToCurrency) {
  struct Case {
    double value;
    bool ignore;
    Int64 expected;
    const char* error;
  };
  // In units of a ten-thousandth, 0.00015 is 1.5 and is cut to 1, while 0.00001 is a tenth of a
  // unit and raises an error. 1E15 would need 1E19 units, so ignore gives the Int64 maximum
  // itself, not the whole-number limit that integers get in CurrencyTable.
  const std::vector<Case> cases = {
      {12.5, false, 125000, nullptr},
      {0.00001, false, 0, "Value cannot be converted: 0.00001"},
      {0.00015, true, 1, nullptr},
      {-1.25, false, -12500, nullptr},
      {1e15, false, 0, "Value is out of range: 1E15"},
      {1e15, true, 9223372036854775807LL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto r = RunConverter(dtFloat, dtCurrency, &c.value, 0, 0, 0, c.ignore);
    if (c.error) {
      EXPECT_EQ(r.message, c.error);
    } else {
      ASSERT_FALSE(r.raised) << r.message;
      EXPECT_EQ(As<Int64>(r), c.expected);
    }
  }
  const Int64 units = 123456;
  EXPECT_DOUBLE_EQ(As<double>(RunConverter(dtCurrency, dtMoney, &units, 0, 0, 0, false)), 12.3456);
}

TEST(NumericConverters, BcdTable) {
  struct Case {
    const char* source;
    Word dest;
    Integer length, scale;
    bool ignore;
    const char* expected;  // BCD text, or the integer in decimal
    const char* error;
  };
  // Length is the total number of digits and scale the part of them after the point. (4, 1) leaves
  // three whole digits, so 12345.6 is out of range and is repaired to 999.9; (4, 2) leaves two, so
  // 123.4 fails though it has only four digits; (3, 3) leaves none, and 0.001 fits. Excess
  // decimals are cut, not rounded: -12.349 gives -12.34.
  const std::vector<Case> cases = {
      {"12.345", dtBcd, 10, 2, false, nullptr, "12.345 has invalid scale"},
      {"12.345", dtBcd, 10, 2, true, "12.34", nullptr},
      {"-12.349", dtBcd, 10, 2, true, "-12.34", nullptr},
      {"12345.6", dtBcd, 4, 1, false, nullptr, "Value is out of range: 12345.6"},
      {"12345.6", dtBcd, 4, 1, true, "999.9", nullptr},
      {"-12345.6", dtBcd, 4, 1, true, "-999.9", nullptr},
      {"1200", dtBcd, 3, 0, false, nullptr, "Value is out of range: 1200"},  // trailing zeros count
      {"123.4", dtBcd, 4, 2, false, nullptr, "Value is out of range: 123.4"},
      {"12.34", dtBcd, 4, 2, false, "12.34", nullptr},
      {"0.001", dtBcd, 3, 3, false, "0.001", nullptr},
      {"123.45", dtBcd, 0, 0, false, "123.45", nullptr},  // no rule values: unchanged
      {"123.45", dtBcd, 0, 1, true, "123.4", nullptr},   // a scale alone sets no precision
      {"42", dtInt8, 0, 0, false, "42", nullptr},
      {"12.5", dtInt32, 0, 0, false, nullptr, "Value cannot be converted: 12.5"},
      {"-12.5", dtInt32, 0, 0, true, "-12", nullptr},
      {"300", dtUInt8, 0, 0, true, "255", nullptr},
      {"99999999999999999999", dtInt64, 0, 0, false, nullptr, "Value is out of range: 99999999999999999999"},
      {"99999999999999999999", dtInt64, 0, 0, true, "9223372036854775807", nullptr},
      {"0.5", dtBoolean, 0, 0, false, nullptr, "Value cannot be converted: 0.5"},
      {"65536", dtBoolean, 0, 0, false, "-1", nullptr},
      {"12.00", dtCurrency, 0, 0, false, "120000", nullptr},
      {"12.5", dtCurrency, 0, 0, false, "125000", nullptr},  // exact in four decimals
      {"1.23456", dtCurrency, 0, 0, false, nullptr, "Value cannot be converted: 1.23456"},
      {"1.23456", dtCurrency, 0, 0, true, "12345", nullptr},
      {"-1.23456", dtCurrency, 0, 0, true, "-12345", nullptr},
      {"1000000000000000", dtCurrency, 0, 0, false, nullptr, "Value is out of range: 1000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.dest << " (" << c.length << "," << c.scale << ")"
                                    << (c.ignore ? " ignore" : ""));
    const TBcd source = StrToBcd(c.source);
    auto r = RunConverter(dtBcd, c.dest, &source, 0, c.length, c.scale, c.ignore);
    if (c.error) {
      EXPECT_EQ(r.message, c.error);
    } else {
      ASSERT_FALSE(r.raised) << r.message;
      if (c.dest == dtBcd) {
        EXPECT_EQ(BcdToStr(As<TBcd>(r)), c.expected);
      } else {
        // A currency result prints as stored units, so 12.5 is expected as 125000.
        EXPECT_EQ(std::to_string(ReadBack(c.dest, r)), c.expected);
      }
    }
  }
}

TEST(NumericConverters, ToBcdAndDouble) {
  const Int64 units = -123456;
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtCurrency, dtBcd, &units, 0, 0, 0, false))), "-12.3456");
  // The lowest Int64 has no positive counterpart in that type, so a conversion that simply negated
  // it before taking its digits would overflow. The constant is built by subtraction for the same
  // reason.
  const Int64 big = -9223372036854775807LL - 1;
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtInt64, dtBcd, &big, 0, 0, 0, false))), "-9223372036854775808");
  const LongWord u = 4294967295U;
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtUInt32, dtBcd, &u, 0, 0, 0, false))), "4294967295");
  const SmallInt yes = -1;
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtBoolean, dtBcd, &yes, 0, 0, 0, false))), "-1");
  // The double nearest to 0.1 is slightly above it; the result must be the short decimal, not the
  // full binary expansion.
  const double d = 0.1;
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtFloat, dtBcd, &d, 0, 0, 0, false))), "0.1");
  const TBcd bcd = StrToBcd("-2.75");
  EXPECT_DOUBLE_EQ(As<double>(RunConverter(dtBcd, dtFloat, &bcd, 0, 0, 0, false)), -2.75);
  const Integer i = -5;
  EXPECT_DOUBLE_EQ(As<double>(RunConverter(dtInt32, dtMoney, &i, 0, 0, 0, false)), -5.0);
  const double m = 1.0 / 3;
  EXPECT_EQ(As<double>(RunConverter(dtMoney, dtFloat, &m, 0, 0, 0, false)), m);  // 8-byte copy
}

TEST(NumericConverters, DateTimeTable) {
  // Expected values: Python datetime (date(1899,12,30).toordinal() == 693594, ...).
  const Integer day = 693594;
  // dtDate counts days with 0001-01-01 as 1, dtDateTime counts milliseconds on the same scale in a
  // double, and dtTime counts milliseconds since midnight. Day 693594 times 86400000 is
  // 59926521600000.
  EXPECT_EQ(As<double>(RunConverter(dtDate, dtDateTime, &day, 0, 0, 0, false)), 59926521600000.0);
  const double dt = 59926521600000.0;
  EXPECT_EQ(As<Integer>(RunConverter(dtDateTime, dtDate, &dt, 0, 0, 0, false)), 693594);

  // A time alone is placed on 1899-12-30, so 43200001 milliseconds are added to the start of that
  // day.
  const Integer noon = 12 * 3600000 + 1;
  EXPECT_EQ(As<double>(RunConverter(dtTime, dtDateTime, &noon, 0, 0, 0, false)), 59926521600000.0 + noon);

  // 2024-02-29 13:45:30.250: ordinal 738945.
  const double leap = 738945.0 * 86400000 + ((13 * 60 + 45) * 60 + 30) * 1000.0 + 250;
  // The time part is 49530 seconds and 250 milliseconds, hence 49530250 below. The result sql is
  // also the source of the next three conversions.
  TSQLTimeStamp sql = As<TSQLTimeStamp>(RunConverter(dtDateTime, dtSQLTimeStamp, &leap, 0, 0, 0, false));
  EXPECT_EQ(sql, (TSQLTimeStamp{2024, 2, 29, 13, 45, 30, 250}));
  EXPECT_EQ(As<double>(RunConverter(dtSQLTimeStamp, dtDateTime, &sql, 0, 0, 0, false)), leap);
  EXPECT_EQ(As<Integer>(RunConverter(dtSQLTimeStamp, dtTime, &sql, 0, 0, 0, false)), 49530250);
  EXPECT_EQ(As<Integer>(RunConverter(dtSQLTimeStamp, dtDate, &sql, 0, 0, 0, false)), 738945);
  EXPECT_EQ(As<Integer>(RunConverter(dtDateTime, dtTime, &leap, 0, 0, 0, false)), 49530250);

  const Integer firstDay = 1;  // 0001-01-01
  EXPECT_EQ(As<TSQLTimeStamp>(RunConverter(dtDate, dtSQLTimeStamp, &firstDay, 0, 0, 0, false)),
            (TSQLTimeStamp{1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(As<TSQLTimeStamp>(RunConverter(dtTime, dtSQLTimeStamp, &noon, 0, 0, 0, false)),
            (TSQLTimeStamp{1899, 12, 30, 12, 0, 0, 1}));
  // A zeroed timestamp has month 0 and day 0, which is no calendar date; it is read as the base
  // day 1899-12-30.
  const TSQLTimeStamp blank{};
  EXPECT_EQ(As<Integer>(RunConverter(dtSQLTimeStamp, dtDate, &blank, 0, 0, 0, false)), 693594);

  // Whole milliseconds, halves to even.
  for (auto [msecs, expected] : {std::pair{day * 86400000.0 + 1.5, 2}, {day * 86400000.0 + 2.5, 2},
                                 {day * 86400000.0 + 2.4999, 2}, {day * 86400000.0 + 3.5, 4}}) {
    // Near 6E13 a double steps by 1/128, so the halves are exact and really test the tie: 1.5 and
    // 2.5 both give 2, and 3.5 gives 4.
    EXPECT_EQ(As<Integer>(RunConverter(dtDateTime, dtTime, &msecs, 0, 0, 0, false)), expected) << msecs;
  }
  // Find gives null where a pair has no converter, so a caller must test the result before calling
  // it.
  EXPECT_EQ(TDataConverters::Find(dtDate, dtTime), nullptr);
  EXPECT_EQ(TDataConverters::Find(dtTime, dtDate), nullptr);
  EXPECT_EQ(TDataConverters::Find(dtDate, dtInt32), nullptr);
  EXPECT_EQ(TDataConverters::Find(dtFloat, dtFloat), nullptr);
  // Currency to itself does have a converter, because length and scale can change or refuse the
  // value.
  EXPECT_NE(TDataConverters::Find(dtCurrency, dtCurrency), nullptr);
}

}  // namespace
}  // namespace tervane
