// Values in the server's binary form: reads into record slots by data type, parameter values
// written with their length, and the numeric conversions. Every read must consume exactly its
// value, also when it refuses it, so the stream stays in step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptedTransport.h"
#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/tests/GuardedSlots.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/text/NumberText.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace {

using testing::Int16;
using testing::Int32;
using testing::RaisedMessage;
using BC = TPgBinaryConverter;
using TS = TCustomPgTimeStamp;

// Follows each value in the scripted input. A converter that reads too little leaves a value byte
// in its place, and one that reads too much has already taken it.
constexpr Byte kBinSentinel = 0x7E;
// As a time stamp this bit pattern means infinity and the smallest one means minus infinity, so
// both limits serve as ordinary integers and as special dates below.
constexpr Int64 kMaxInt64 = std::numeric_limits<Int64>::max();
constexpr Int64 kMinInt64 = std::numeric_limits<Int64>::min();

// Network byte order, filled from the last byte back to the first: 1234 is 0x04D2, so the eight
// bytes end in 04 D2. The cast to unsigned makes the right shift bring in zeros, so negative
// values come out in two's complement.
std::string Int64Bytes(Int64 value) {
  std::string bytes(8, '\0');
  auto bits = static_cast<UInt64>(value);
  for (int i = 7; i >= 0; --i, bits >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
  return bytes;
}
// Sends the bit pattern of the double, not its numeric value: memcpy moves the eight bytes into an
// integer unchanged, and Int64Bytes puts them in network order. NaN and the infinities pass
// through the same way.
std::string DoubleBytes(double value) {
  Int64 bits = 0;
  std::memcpy(&bits, &value, 8);
  return Int64Bytes(bits);
}
// The four-byte counterpart of DoubleBytes, for values with the single-precision sub type.
std::string SingleBytes(float value) {
  Integer bits = 0;
  std::memcpy(&bits, &value, 4);
  return Int32(bits);
}
// A binary numeric: digit count, weight, sign, display scale, digits.
std::string NumericBytes(Integer weight, Integer sign, Integer scale, const std::vector<Integer>& digits) {
  // Digits are in base 10000 and the weight is the power of 10000 of the first one. 12345.678 is
  // 1*10000 + 2345 + 6780/10000, hence weight 1, scale 3 and digits 1, 2345, 6780. The count comes
  // from the list, so a test that needs a wrong count has to cut or extend the result.
  std::string bytes = Int16(static_cast<Integer>(digits.size())) + Int16(weight) + Int16(sign) + Int16(scale);
  for (Integer digit : digits) bytes += Int16(digit);
  return bytes;
}
// A value as a parameter: its length, then its bytes.
std::string Framed(const std::string& bytes) { return Int32(static_cast<Integer>(bytes.size())) + bytes; }

// Two of these settings change the wire form. IntegerDateTimes chooses between eight-byte
// microseconds and doubles in seconds, and the version sets the width of money: eight bytes for
// 8.3 and 15, four for 8.2.
TPgConnectionSettings BinSettings(bool integerDateTimes = true, Integer major = 15, Integer minor = 0) {
  TPgConnectionSettings s;
  s.IntegerDateTimes = integerDateTimes;
  s.MajorVersion = major;
  s.MinorVersion = minor;
  s.UseUnicode = true;
  s.ClientEncoding = "UTF8";
  return s;
}

// Reads `value` into `slot` and checks that exactly the value was taken, also when the read
// raises (the exception passes on).
void BinRead(const std::string& value, Word dataType, void* slot, Integer slotSize,
             const TPgConnectionSettings& settings = BinSettings(), Word subType = 0, bool trim = false) {
  TPgSQLNet net;
  auto transport = std::make_unique<testing::TScriptedTransport>();
  // Value and sentinel arrive together, so the byte after the value is there to be read at once,
  // whether or not the converter accepted the value.
  transport->Incoming.push_back(value + static_cast<char>(kBinSentinel));
  net.SetVio(std::move(transport));
  // The check sits in a destructor so that it also runs while an exception from ReadValue unwinds.
  // It is declared after net and therefore destroyed before it, which keeps the reference valid.
  struct InStep {
    TPgSQLNet& net;
    ~InStep() { EXPECT_EQ(net.ReadByte(), kBinSentinel) << "value not consumed exactly"; }
  } inStep{net};
  // The length given is that of the value alone. The sentinel is outside it, and a converter that
  // keeps to its length never sees it.
  BC::ReadValue(net, static_cast<Integer>(value.size()), settings, trim, subType, dataType, slot, slotSize);
}

// What WriteValue sends for one value.
std::string BinWritten(const Variant& value, Word dataType, Word subType = 0,
                       const TPgConnectionSettings& settings = BinSettings()) {
  TPgSQLNet net;
  auto transport = std::make_unique<testing::TScriptedTransport>();
  transport->SendAnswers.push_back(1 << 20);
  // SetVio takes over the transport, so a plain pointer is kept to look at what was sent. It stays
  // valid because net lives until the function returns.
  testing::TScriptedTransport* sent = transport.get();
  net.SetVio(std::move(transport));
  BC::WriteValue(value, net, settings, nullptr, subType, dataType);
  // The sent bytes are looked at only after the flush, since the net buffers what is written to
  // it.
  net.Flush();
  return sent->Sent;
}

using BinSlot = testing::GuardedSlot;
using BinObjectSlot = testing::ObjectSlot;

std::string DoubleText(double value) {
  // The special values get fixed names before FloatToStr is asked, so the expected texts in the
  // tables do not hang on how it spells them.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return FloatToStr(value, TFormatSettings());
}

// The value a fixed slot of `dataType` holds, as text.
std::string SlotText(const BinSlot& slot, Word dataType) {
  // The data type decides how many bytes of the slot are looked at. Currency appears as its raw
  // count of ten-thousandths, so "1235" stands for 0.1235. Money, dates, times and date-times are
  // held as doubles and take the default branch.
  switch (dataType) {
    case dtInt16: return std::to_string(slot.As<SmallInt>());
    case dtInt32: return std::to_string(slot.As<Integer>());
    case dtInt64:
    case dtCurrency: return std::to_string(slot.As<Int64>());
    case dtBoolean: return std::to_string(slot.As<Word>());
    case dtBcd: return BcdToStr(slot.As<TBcd>(), TFormatSettings());
    default: return DoubleText(slot.As<double>());
  }
}

// Reads into a fixed slot: the value as text, or the message raised.
std::string ReadFixed(const std::string& bytes, Word dataType, Word subType = 0,
                      const TPgConnectionSettings& settings = BinSettings()) {
  // A BCD gets 34 bytes and every other type 8. Narrower values use only the front of the slot,
  // and SlotText reads no more than that.
  BinSlot slot(dataType == dtBcd ? 34 : 8);
  // An exception becomes its message here, which lets one expected string in a table stand for
  // either a value or a refusal.
  std::string result = RaisedMessage([&] { BinRead(bytes, dataType, slot.Data(), slot.Size(), settings, subType); });
  // Checked after a refusal too: a converter that raises must not have written outside the slot
  // first.
  EXPECT_TRUE(slot.GuardsIntact());
  return result == "(no exception)" ? SlotText(slot, dataType) : result;
}

// ---- Numerics --------------------------------------------------------------------------------

TEST(PgBinaryNumeric, WrittenFromEveryVariantKind) {
  // In the expected values sign 0x4000 is negative, 0xC000 NaN and 0xF000 minus infinity. 0.005 is
  // digit 50 at weight -1, which is 50/10000 with scale 3. 1e20 is the single digit 1 at weight 5,
  // its zero digits left out. "-0.00" loses its sign but keeps its scale of 2.
  const struct Case {
    Variant value;
    std::string expected;
  } cases[] = {
      {Variant("12345.678"), NumericBytes(1, 0, 3, {1, 2345, 6780})},
      {Variant("-0.00"), NumericBytes(0, 0, 2, {})},
      {Variant(0.005), NumericBytes(-1, 0, 3, {50})},
      {Variant(1e20), NumericBytes(5, 0, 0, {1})},
      {Variant(Int64{-10000}), NumericBytes(1, 0x4000, 0, {1})},
      {Variant(kMinInt64), NumericBytes(4, 0x4000, 0, {922, 3372, 368, 5477, 5808})},
      {Variant(std::numeric_limits<UInt64>::max()), NumericBytes(4, 0, 0, {1844, 6744, 737, 955, 1615})},
      {Variant(Integer{0}), NumericBytes(0, 0, 0, {})},
      {Variant(Currency::FromRaw(123400)), NumericBytes(0, 0, 2, {12, 3400})},
      {Variant(StrToBcd("-0.0012", TFormatSettings())), NumericBytes(-1, 0x4000, 4, {12})},
      {Variant(StrToBcd("123456789.5", TFormatSettings())), NumericBytes(2, 0, 1, {1, 2345, 6789, 5000})},
      {Variant(u"  1.5e3 "), NumericBytes(0, 0, 0, {1500})},
      {Variant("1e-3"), NumericBytes(-1, 0, 3, {10})},
      {Variant("+.5"), NumericBytes(-1, 0, 1, {5000})},
      {Variant(-1.5), NumericBytes(0, 0x4000, 1, {1, 5000})},
      // The shortest decimal of the double, as its text goes.
      {Variant(0.1 + 0.2), NumericBytes(-1, 0, 17, {3000, 0, 0, 0, 4000})},
      {Variant(1234567890.1234567), NumericBytes(2, 0, 7, {12, 3456, 7890, 1234, 5670})},
      {Variant(0.0), NumericBytes(0, 0, 0, {})},
      {Variant(std::numeric_limits<double>::quiet_NaN()), NumericBytes(0, 0xC000, 0, {})},
      {Variant(-std::numeric_limits<double>::infinity()), NumericBytes(0, 0xF000, 0, {})},
  };
  for (const Case& c : cases) {
    std::string got;
    // The message is caught for each case, so one variant kind that raises is reported by its
    // value and the rest of the table still runs.
    std::string raised = RaisedMessage([&] { got = BinWritten(c.value, dtFloat, dtPgNumeric); });
    EXPECT_EQ(raised, "(no exception)") << VarToStr(c.value);
    EXPECT_EQ(got, Framed(c.expected)) << VarToStr(c.value);
  }
  // As a provider code, 105 is a numeric written from any of the three number types.
  EXPECT_EQ(BinWritten(Variant("1.5"), dtPgNumeric), Framed(NumericBytes(0, 0, 1, {1, 5000})));
  EXPECT_EQ(BinWritten(Variant("1.5"), dtBcd, dtPgNumeric), Framed(NumericBytes(0, 0, 1, {1, 5000})));
  // A boolean is not taken as 0 or 1: it is refused like any other variant that has no number in
  // it.
  EXPECT_EQ(RaisedMessage([] { BinWritten(Variant(true), dtFloat, dtPgNumeric); }), "Cannot convert type");
}

TEST(PgBinaryNumeric, TextsThatAreNoNumberAreRefused) {
  // 996 decimal digits are exactly 249 base-10000 digits, the largest number that still parses.
  const std::string longest(996, '7');
  const char* texts[] = {"", "  ", "-", ".", "+.", "1..2", "1.2.3", "1e", "1e+", "12a", "1 2", "e5", "1e2000000",
                         "0x10", "1,5"};
  // The whole text must be one number. Signs or points without digits, an exponent without digits,
  // inner blanks, hexadecimal, a decimal comma and an exponent as large as 2000000 all fail with
  // the same message.
  for (const char* text : texts) {
    NumericValue numeric;
    EXPECT_EQ(RaisedMessage([&] { BC::ParseNumericText(text, numeric); }),
              "Invalid NUMERIC string: '" + std::string(text) + "'");
  }
  // The digit buffer holds 996 digits after its four leading zeros; one more is refused, and the
  // error quotes only the start of the text.
  NumericValue numeric;
  BC::ParseNumericText(longest, numeric);
  EXPECT_EQ(numeric.DigitCount, 249);
  // 997 digits fail, and the message shows the first 64 characters followed by three dots.
  EXPECT_EQ(RaisedMessage([&] { BC::ParseNumericText(longest + "7", numeric); }),
            "Invalid NUMERIC string: '" + (longest + "7").substr(0, 64) + "...'");
  // RaisedMessage compares only the text, so the exception's type is checked by a call of its own.
  EXPECT_THROW(BC::ParseNumericText(longest + "7", numeric), EConvertError);
  // Zeros before the first significant digit and after the last take none of that room.
  const std::string zeros(2000, '0');
  // The 2000 zeros in front vanish. Those behind count only for the scale, which is 1 + 2000 =
  // 2001, while the digits stay 12 and 5000.
  EXPECT_EQ(BinWritten(Variant(zeros + "12.5" + zeros), dtFloat, dtPgNumeric),
            Framed(NumericBytes(0, 0, 2001, {12, 5000})));
  // The 1 is decimal place 1501. The 1500 zeros before it fill 375 groups of four, so it opens
  // group 376: weight -376, and as the first of its four places it makes the digit 1000.
  EXPECT_EQ(BinWritten(Variant("-0." + std::string(1500, '0') + "1"), dtFloat, dtPgNumeric),
            Framed(NumericBytes(-376, 0x4000, 1501, {1000})));
  // Only the size is compared: 4 bytes of length, 8 of header and 2 for each of the 249 digits.
  // The 2000 zeros behind the sevens are whole groups and are expressed by the weight alone.
  EXPECT_EQ(BinWritten(Variant(longest + zeros + ".0"), dtFloat, dtPgNumeric).size(), 4u + 8u + 2u * 249u);
}

TEST(PgBinaryNumeric, StripDropsZeroDigitsAtBothEnds) {
  NumericValue numeric;
  numeric.DigitCount = 5;
  numeric.Weight = 3;
  numeric.Sign = NumericValue::NegativeSign;
  // Two zero digits on each side of 12. At weight 3 the 12 stands two places lower, at weight 1,
  // and that is the weight it must have once it comes first.
  Word digits[] = {0, 0, 12, 0, 0};
  std::memcpy(numeric.Digits, digits, sizeof digits);
  BC::StripNumeric(numeric);
  EXPECT_EQ(numeric.DigitCount, 1);
  // Stripping moves no digits: FirstDigit skips the leading zeros and DigitCount leaves off the
  // trailing ones. Only the leading ones change the weight, from 3 to 1.
  EXPECT_EQ(numeric.FirstDigit, 2);
  EXPECT_EQ(numeric.Weight, 1);
  EXPECT_EQ(numeric.Digit(0), 12);
  EXPECT_EQ(numeric.Sign, NumericValue::NegativeSign);
  // Digits indexes the raw buffer while Digit counts from FirstDigit, so raw element 2 is the 12
  // that Digit(0) returned above.
  numeric.Digits[2] = 0;
  BC::StripNumeric(numeric);
  // With no digit left the value is zero, and count, weight and sign are all reset. The negative
  // sign goes as well, so a negative zero cannot remain.
  EXPECT_EQ(numeric.DigitCount, 0);
  EXPECT_EQ(numeric.Weight, 0);
  EXPECT_EQ(numeric.Sign, 0);
}

TEST(PgBinaryNumeric, ReadIntoEveryNumberSlot) {
  const std::string nan = NumericBytes(0, 0xC000, 0, {});
  const std::string plusInf = NumericBytes(0, 0xD000, 0, {});
  const std::string minusInf = NumericBytes(0, 0xF000, 0, {});
  // One more than the largest Int64. The same digits with a negative sign are the smallest Int64
  // and must be accepted, so the range check has to take the sign into account.
  const std::string twoPow63 = NumericBytes(4, 0, 0, {922, 3372, 368, 5477, 5808});
  // Integer slots refuse a fraction instead of rounding it, while currency rounds to four places.
  // The digit 18 at weight 77 is 18*10^308, or 1.8E309, just past the largest double of about
  // 1.8E308.
  const struct Case {
    std::string bytes;
    Word dataType;
    const char* expected;
  } cases[] = {
      {NumericBytes(0, 0, 1, {1, 5000}), dtInt32, "Invalid class typecast"},
      {NumericBytes(-1, 0, 1, {5000}), dtInt64, "Invalid class typecast"},
      {NumericBytes(2, 0, 0, {1}), dtInt32, "100000000"},  // the server omits the zero digits
      {NumericBytes(0, 0, 0, {}), dtInt16, "0"},
      {NumericBytes(1, 0, 0, {3, 2767}), dtInt16, "32767"},
      {NumericBytes(1, 0x4000, 0, {3, 2768}), dtInt16, "-32768"},
      {NumericBytes(1, 0, 0, {4}), dtInt16, "value \"40000\": NUMERIC value out of range"},
      {NumericBytes(2, 0, 0, {21, 4748, 3648}), dtInt32, "value \"2147483648\": NUMERIC value out of range"},
      // 1e20: not its last digits
      {NumericBytes(5, 0, 0, {1}), dtInt64, "value \"100000000000000000000\": NUMERIC value out of range"},
      {twoPow63, dtInt64, "value \"9223372036854775808\": NUMERIC value out of range"},
      {NumericBytes(4, 0x4000, 0, {922, 3372, 368, 5477, 5808}), dtInt64, "-9223372036854775808"},
      {nan, dtInt32, "value \"NaN\": NUMERIC NaN has no value of this type"},
      {plusInf, dtInt64, "value \"Infinity\": NUMERIC value out of range"},
      {NumericBytes(1, 0x4000, 3, {1, 2345, 6780}), dtFloat, "-12345.678"},
      {NumericBytes(-2, 0, 8, {1}), dtFloat, "1E-8"},
      {nan, dtFloat, "NaN"},
      {plusInf, dtFloat, "Inf"},
      {minusInf, dtFloat, "-Inf"},
      {NumericBytes(77, 0, 0, {18}), dtFloat,  // beyond a double
       "value \"1800000000000000000000000000000000000000000000000000000000000000...\": NUMERIC value out of range"},
      {NumericBytes(-1, 0, 5, {1234, 5000}), dtCurrency, "1235"},  // 0.12345, half away from zero
      {NumericBytes(3, 0x4000, 4, {922, 3372, 368, 5477, 5808}), dtCurrency, "-9223372036854775808"},
      {NumericBytes(3, 0, 4, {922, 3372, 368, 5477, 5808}), dtCurrency,
       "value \"922337203685477.5808\": NUMERIC value out of range"},
      {minusInf, dtCurrency, "value \"-Infinity\": NUMERIC value out of range"},
      {NumericBytes(1, 0, 3, {1, 2345, 6780}), dtBcd, "12345.678"},
      {NumericBytes(-2, 0x4000, 8, {12}), dtBcd, "-0.00000012"},
      {NumericBytes(0, 0, 0, {}), dtBcd, "0"},
      {NumericBytes(16, 0, 0, {1}), dtBcd,  // 65 digits
       "value \"1000000000000000000000000000000000000000000000000000000000000000...\": NUMERIC value out of range"},
      {nan, dtBcd, "value \"NaN\": NUMERIC NaN has no value of this type"},
  };
  for (const Case& c : cases) {
    // Currency and BCD slots are read as numerics without a sub type. Integer and float slots have
    // wire forms of their own and need the sub type to say that a numeric is coming.
    Word subType = c.dataType == dtCurrency || c.dataType == dtBcd ? 0 : dtPgNumeric;
    EXPECT_EQ(ReadFixed(c.bytes, c.dataType, subType), c.expected) << "data type " << c.dataType;
  }
  // Fraction digits beyond the 64 a decimal holds are dropped.
  std::vector<Integer> digits(20, 1111);
  // Twenty digits of 1111 make 4 decimal digits before the point and 76 after it. With 64 kept in
  // all, 60 remain for the fraction, which is the scale expected below.
  BinSlot slot(34);
  BinRead(NumericBytes(0, 0, 76, digits), dtBcd, slot.Data(), slot.Size());
  EXPECT_EQ(slot.As<TBcd>().Precision, 64);
  EXPECT_EQ(BcdScale(slot.As<TBcd>()), 60);
}

TEST(PgBinaryNumeric, MalformedValuesAreRefusedInStep) {
  // The first case claims two digits but is cut after 10 bytes: 8 of header and one digit. The
  // count and the length have to agree in both directions.
  const std::string cases[] = {
      NumericBytes(0, 0, 0, {1, 2}).substr(0, 10),           // a digit count beyond the length
      NumericBytes(0, 0, 0, {1}) + Int16(7),                  // a digit count short of it
      NumericBytes(0, 0, 0, {10000}),                         // a digit out of base 10000
      Int16(-1) + Int16(0) + Int16(0) + Int16(0),            // a negative count
      NumericBytes(0, 0xC000, 0, {1}),                        // NaN with digits
      Int16(0) + Int16(0),                                    // shorter than the header
  };
  // BinRead looks for the sentinel each time, so every refusal must still consume the whole value,
  // even one shorter than the header.
  for (const std::string& bytes : cases)
    for (Word dataType : {dtInt32, dtFloat, dtCurrency, dtBcd})
      EXPECT_EQ(ReadFixed(bytes, dataType, dtPgNumeric), "Invalid binary value") << "data type " << dataType;
}

// ---- Reads -----------------------------------------------------------------------------------

TEST(PgBinaryRead, FixedWidthValues) {
  // Fixes the local zone at UTC+9, because values with a time zone are turned into local time.
  // Without it the expected texts would depend on the machine that runs the test.
  TLocalTimeZoneScope zone(testing::KoreaZone());
  const TPgConnectionSettings floatTimes = BinSettings(false);
  // Server dates count from 2000-01-01, and a double date-time counts from its own day zero 36526
  // days earlier, so day -36526 reads as 0. The time with zone is 06:00 at -32400 seconds west,
  // already Korean time, and stays 0.25 of a day. Infinities become the latest or earliest
  // date-time, but NaN is refused.
  const struct Case {
    std::string bytes;
    Word dataType;
    Word subType;
    TPgConnectionSettings settings;
    std::string expected;
  } cases[] = {
      {Int16(-2), dtInt16, 0, BinSettings(), "-2"},
      {Int32(-2147483647 - 1), dtInt32, 0, BinSettings(), "-2147483648"},
      {Int32(-1), dtInt32, dtOID, BinSettings(), "-1"},
      {Int64Bytes(kMaxInt64), dtInt64, 0, BinSettings(), "9223372036854775807"},
      {SingleBytes(1.5f), dtFloat, dtPgSingle, BinSettings(), "1.5"},
      {DoubleBytes(-2.25e-300), dtFloat, 0, BinSettings(), "-2.25E-300"},
      {DoubleBytes(std::numeric_limits<double>::quiet_NaN()), dtFloat, 0, BinSettings(), "NaN"},
      {std::string(1, '\x01'), dtBoolean, 0, BinSettings(), "1"},
      {std::string(1, '\x00'), dtBoolean, 0, BinSettings(), "0"},
      {Int64Bytes(1234), dtMoney, 0, BinSettings(true, 8, 3), "12.34"},
      {Int32(-1234), dtMoney, 0, BinSettings(true, 8, 2), "-12.34"},
      {Int64Bytes(kMinInt64), dtMoney, 0, BinSettings(), "-9.22337203685478E16"},
      {Int32(0), dtDate, 0, BinSettings(), DoubleText(EncodeDate(2000, 1, 1))},
      {Int32(-36526), dtDate, 0, BinSettings(), "0"},
      {Int32(2147483647), dtDate, 0, BinSettings(), DoubleText(std::trunc(MaxDateTime))},  // infinity
      {Int32(-2147483647 - 1), dtDate, 0, BinSettings(), DoubleText(MinDateTime)},
      {Int64Bytes(43'200'000'000), dtTime, 0, BinSettings(), "0.5"},
      {DoubleBytes(43200.0), dtTime, 0, floatTimes, "0.5"},
      {Int64Bytes(21'600'000'000) + Int32(-32400), dtTime, dtPgTimeTZ, BinSettings(), "0.25"},
      {Int64Bytes(0), dtDateTime, 0, BinSettings(), DoubleText(EncodeDate(2000, 1, 1))},
      {Int64Bytes(-1'000'000), dtDateTime, 0, BinSettings(), DoubleText(EncodeDateTime(1999, 12, 31, 23, 59, 59, 0))},
      {DoubleBytes(-1.0), dtDateTime, 0, floatTimes, DoubleText(EncodeDateTime(1999, 12, 31, 23, 59, 59, 0))},
      {Int64Bytes(0), dtDateTime, dtPgTimeStampTZ, BinSettings(), DoubleText(EncodeDateTime(2000, 1, 1, 9, 0, 0, 0))},
      {DoubleBytes(0.0), dtDateTime, dtPgTimeStampTZ, floatTimes, DoubleText(EncodeDateTime(2000, 1, 1, 9, 0, 0, 0))},
      {Int64Bytes(kMaxInt64), dtDateTime, dtPgTimeStampTZ, BinSettings(), DoubleText(TS::LastDateTime())},
      {Int64Bytes(kMinInt64), dtDateTime, 0, BinSettings(), DoubleText(MinDateTime)},
      {Int64Bytes(kMinInt64 + 1), dtDateTime, 0, BinSettings(), DoubleText(MinDateTime)},  // not infinity
      {DoubleBytes(std::numeric_limits<double>::infinity()), dtDateTime, 0, floatTimes,
       DoubleText(TS::LastDateTime())},
      {DoubleBytes(-std::numeric_limits<double>::infinity()), dtDateTime, 0, floatTimes, DoubleText(MinDateTime)},
      {DoubleBytes(std::numeric_limits<double>::quiet_NaN()), dtDateTime, 0, floatTimes, "Invalid binary value"},
  };
  // The settings are part of each case, because the same type arrives as an integer or a double,
  // or in four or eight bytes, depending on them.
  for (const Case& c : cases)
    EXPECT_EQ(ReadFixed(c.bytes, c.dataType, c.subType, c.settings), c.expected)
        << "data type " << c.dataType << " sub type " << c.subType;
}

TEST(PgBinaryRead, WrongLengthsAreRefusedInStep) {
  // The length has to be exact for the type and sub type, and a longer value is refused like a
  // shorter one. The default settings are those of version 15, where money takes eight bytes.
  const struct Case {
    std::string bytes;
    Word dataType;
    Word subType;
  } cases[] = {
      {Int16(7), dtInt32, 0},  // an int4 sent with length 2
      {Int32(7), dtInt16, 0},
      {Int32(7), dtInt64, 0},
      {Int32(7), dtFloat, 0},
      {Int64Bytes(7), dtFloat, dtPgSingle},
      {"", dtBoolean, 0},
      {Int64Bytes(7), dtDate, 0},
      {Int32(1234), dtMoney, 0},  // a 15 server sends 8 bytes
      {Int32(7), dtTime, 0},
      {Int64Bytes(7), dtTime, dtPgTimeTZ},  // without its zone
      {Int32(7), dtDateTime, 0},
      {std::string(15, 'x'), dtGuid, 0},
  };
  // ReadFixed gives the GUID case only 8 bytes of room, less than a GUID's text needs, so the
  // intact guards also show that the length is refused before anything is written.
  for (const Case& c : cases)
    EXPECT_EQ(ReadFixed(c.bytes, c.dataType, c.subType), "Invalid binary value")
        << "data type " << c.dataType << " length " << c.bytes.size();
}

TEST(PgBinaryRead, DateTimeObjects) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  // Everything below runs with both wire forms. The objects must hold the same days and ticks
  // either way, since only the bytes differ.
  for (bool integerTimes : {true, false}) {
    SCOPED_TRACE(integerTimes ? "integer date-times" : "float date-times");
    const TPgConnectionSettings settings = BinSettings(integerTimes);
    // Takes microseconds and encodes them as the server would: -500000 goes out as that integer or
    // as the double -0.5.
    auto stampBytes = [&](Int64 micro) {
      return integerTimes ? Int64Bytes(micro) : DoubleBytes(static_cast<double>(micro) / 1e6);
    };
    // A time of day is encoded like a time stamp, only counted from midnight.
    auto timeBytes = stampBytes;

    TSharedRef<TPgTimeStamp> stamp = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
    // The slot holds just the object's address, and the read fills the object behind it. The stamp
    // must therefore outlive its slot.
    BinObjectSlot slot(stamp.Get());
    // Time stamps with time zone are held in local time: UTC midnight is 09:00 in Korea.
    BinRead(stampBytes(0), dtPgTimeStamp, slot.Data(), slot.Size(), settings, dtPgTimeStampTZ);
    EXPECT_EQ(stamp->Days(), 0);
    // A tick is a microsecond: nine hours are 9 * 3600 * 1000000 of them.
    EXPECT_EQ(stamp->Ticks(), 9 * 3'600'000'000LL);
    EXPECT_TRUE(stamp->HasTimeZone());
    // ... and written back in UTC.
    EXPECT_EQ(BinWritten(VarFromObject(stamp.Get()), dtPgTimeStamp, dtPgTimeStampTZ, settings), Framed(stampBytes(0)));

    BinRead(stampBytes(-500'000), dtPgTimeStamp, slot.Data(), slot.Size(), settings);
    // Days round down, not towards zero, so the ticks are never negative here: half a second
    // before 2000-01-01 is day -1 with all but 500000 of that day's ticks.
    EXPECT_EQ(stamp->Days(), -1);
    EXPECT_EQ(stamp->Ticks(), TS::TicksPerDay - 500'000);

    TSharedRef<TPgDate> date = TSharedRef<TPgDate>::Adopt(new TPgDate());
    BinObjectSlot dateSlot(date.Get());
    // A date is a four-byte day count under both settings, and the object keeps it as it came,
    // with no clamping to what a double date-time can hold.
    BinRead(Int32(-2451545), dtPgDate, dateSlot.Data(), dateSlot.Size(), settings);
    EXPECT_EQ(date->Days(), -2451545);

    TSharedRef<TPgTime> time = TSharedRef<TPgTime>::Adopt(new TPgTime());
    BinObjectSlot timeSlot(time.Get());
    BinRead(timeBytes(43'200'000'000), dtPgTime, timeSlot.Data(), timeSlot.Size(), settings);
    EXPECT_EQ(time->Ticks(), 43'200'000'000);
    EXPECT_FALSE(time->HasTimeZone());
    // 12:00 at UTC+1 (sent as 3600 seconds west) is 20:00 in Korea.
    BinRead(timeBytes(43'200'000'000) + Int32(-3600), dtPgTime, timeSlot.Data(), timeSlot.Size(), settings,
            dtPgTimeTZ);
    // 12:00 at UTC+1 is 11:00 UTC and 20:00 at UTC+9, which is 20 * 3600 seconds or 72000000000
    // ticks. The offset kept is the local one, in seconds east.
    EXPECT_EQ(time->Ticks(), 72'000'000'000);
    EXPECT_EQ(time->TimeZoneOffset(), 9 * 3600);
    EXPECT_TRUE(time->HasTimeZone());
    // The zone changes its sign again on the wire: nine hours east are sent as -32400 seconds
    // west. The value goes back in the local zone, not in the one it arrived with.
    EXPECT_EQ(BinWritten(VarFromObject(time.Get()), dtPgTime, dtPgTimeTZ, settings),
              Framed(timeBytes(72'000'000'000) + Int32(-9 * 3600)));
  }
}

TEST(PgBinaryRead, InfinityTimeStampsStayInfinity) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  TSharedRef<TPgTimeStamp> stamp = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  BinObjectSlot slot(stamp.Get());
  // With the time zone sub type a normal value is moved by nine hours on reading and back on
  // writing. Infinity must skip both moves: adding nine hours to the largest Int64 would overflow,
  // and any shifted value would no longer mean infinity.
  for (Word subType : {Word{0}, dtPgTimeStampTZ}) {
    BinRead(Int64Bytes(kMaxInt64), dtPgTimeStamp, slot.Data(), slot.Size(), BinSettings(), subType);
    EXPECT_EQ(stamp->Ticks(), TS::InfinityTicks);
    EXPECT_EQ(BinWritten(VarFromObject(stamp.Get()), dtPgTimeStamp, subType), Framed(Int64Bytes(kMaxInt64)));
    // The object holds its own mark for infinity and not the bytes it was read from, so a value
    // read as an integer can be written in the floating form.
    EXPECT_EQ(BinWritten(VarFromObject(stamp.Get()), dtPgTimeStamp, subType, BinSettings(false)),
              Framed(DoubleBytes(std::numeric_limits<double>::infinity())));
    // The same crossing the other way: minus infinity arrives as a double and is written below as
    // the smallest Int64.
    BinRead(DoubleBytes(-std::numeric_limits<double>::infinity()), dtPgTimeStamp, slot.Data(), slot.Size(),
            BinSettings(false), subType);
    EXPECT_EQ(stamp->Ticks(), TS::MinusInfinityTicks);
    EXPECT_EQ(BinWritten(VarFromObject(stamp.Get()), dtPgTimeStamp, subType), Framed(Int64Bytes(kMinInt64)));
  }
}

TEST(PgBinaryRead, IntervalsAndGeometricObjects) {
  TSharedRef<TPgInterval> interval = TSharedRef<TPgInterval>::Adopt(new TPgInterval());
  BinObjectSlot intervalSlot(interval.Get());
  // Days come before months. The 14 months show as 1 year 2 mons, and the -3 days keep their own
  // sign beside the positive time.
  const std::string intervalTail = Int32(-3) + Int32(14);
  // 14706.5 seconds are 4 * 3600 + 5 * 60 + 6.5, hence 04:05:06.5. The other settings change only
  // these first eight bytes, and the tail stays the same.
  BinRead(Int64Bytes(14'706'500'000) + intervalTail, dtPgInterval, intervalSlot.Data(), intervalSlot.Size());
  EXPECT_EQ(interval->GetAsString(), "1 years 2 mons -3 days +04:05:06.5");
  EXPECT_EQ(BinWritten(VarFromObject(interval.Get()), dtPgInterval),
            Framed(Int64Bytes(14'706'500'000) + intervalTail));
  BinRead(DoubleBytes(14706.5) + intervalTail, dtPgInterval, intervalSlot.Data(), intervalSlot.Size(),
          BinSettings(false));
  EXPECT_EQ(interval->GetAsString(), "1 years 2 mons -3 days +04:05:06.5");
  EXPECT_EQ(BinWritten(VarFromObject(interval.Get()), dtPgInterval, 0, BinSettings(false)),
            Framed(DoubleBytes(14706.5) + intervalTail));

  auto point = [](double x, double y) { return DoubleBytes(x) + DoubleBytes(y); };
  // A path starts with a byte that is 0 for an open one, shown in square brackets, and 1 for a
  // closed one, shown in parentheses. Its point count follows. A polygon has the count but no such
  // byte, and the other shapes have a fixed size.
  const struct Case {
    Word dataType;
    // A factory and not an object, so each case fills a fresh object and nothing is left over from
    // the case before.
    std::function<TSharedObject*()> make;
    std::string bytes;
    const char* text;
  } cases[] = {
      {dtPgPoint, [] { return new TPgPoint(); }, point(1.5, -2), "(1.5,-2)"},
      {dtPgLSeg, [] { return new TPgLSeg(); }, point(0, 0) + point(1, 1), "((0,0),(1,1))"},
      {dtPgBox, [] { return new TPgBox(); }, point(3, 4) + point(1, 2), "((3,4),(1,2))"},
      {dtPgPath, [] { return new TPgPath(); }, std::string(1, '\0') + Int32(2) + point(0, 0) + point(1, 1),
       "[(0,0),(1,1)]"},
      {dtPgPath, [] { return new TPgPath(); }, std::string(1, '\1') + Int32(1) + point(5, 6), "((5,6))"},
      {dtPgPolygon, [] { return new TPgPolygon(); }, Int32(3) + point(0, 0) + point(1, 1) + point(2, 0),
       "((0,0),(1,1),(2,0))"},
      {dtPgPolygon, [] { return new TPgPolygon(); }, Int32(0), "()"},
      {dtPgCircle, [] { return new TPgCircle(); }, point(1, 2) + DoubleBytes(3), "<(1,2),3>"},
  };
  for (const Case& c : cases) {
    TSharedRef<TSharedObject> object = TSharedRef<TSharedObject>::Adopt(c.make());
    BinObjectSlot slot(object.Get());
    BinRead(c.bytes, c.dataType, slot.Data(), slot.Size());
    // The cast holds because every type in this table is a geometric one. An interval has to be
    // tested apart, as above.
    EXPECT_EQ(static_cast<TPgGeometric&>(*object.Get()).GetAsString(), c.text);
    // Written back, from the object and from its text.
    EXPECT_EQ(BinWritten(VarFromObject(object.Get()), c.dataType), Framed(c.bytes)) << c.text;
    // Writing from text goes through the parser, so its result is compared with the very bytes the
    // server sent.
    EXPECT_EQ(BinWritten(Variant(c.text), c.dataType), Framed(c.bytes)) << c.text;
  }
}

TEST(PgBinaryRead, CountsThatDisagreeWithTheLengthAreRefusedInStep) {
  auto point = DoubleBytes(1) + DoubleBytes(2);
  // A count of 0x7FFFFFFF points at 16 bytes each does not fit in 32 bits, so the count has to be
  // held against the length before any multiplication or allocation relies on it. Zero points with
  // a point behind them are refused too, as the length must be used up exactly.
  const struct Case {
    Word dataType;
    std::function<TSharedObject*()> make;
    std::string bytes;
  } cases[] = {
      {dtPgPath, [] { return new TPgPath(); }, std::string(1, '\1') + Int32(0x7FFFFFFF) + point},
      {dtPgPath, [] { return new TPgPath(); }, std::string(1, '\1') + Int32(-1)},
      {dtPgPolygon, [] { return new TPgPolygon(); }, Int32(2) + point},
      {dtPgPolygon, [] { return new TPgPolygon(); }, Int32(0) + point},
      {dtPgPoint, [] { return new TPgPoint(); }, point + "x"},
      {dtPgCircle, [] { return new TPgCircle(); }, point},
      {dtPgInterval, [] { return new TPgInterval(); }, Int64Bytes(1) + Int32(1)},
      {dtPgTimeStamp, [] { return new TPgTimeStamp(); }, Int32(1)},
  };
  for (const Case& c : cases) {
    TSharedRef<TSharedObject> object = TSharedRef<TSharedObject>::Adopt(c.make());
    BinObjectSlot slot(object.Get());
    EXPECT_EQ(RaisedMessage([&] { BinRead(c.bytes, c.dataType, slot.Data(), slot.Size()); }), "Invalid binary value")
        << "data type " << c.dataType;
  }
}

TEST(PgBinaryRead, TextsGuidsAndBlobs) {
  BinSlot text(8);
  // The last argument asks for trimming, which takes off the two trailing blanks.
  BinRead("abc  ", dtString, text.Data(), text.Size(), BinSettings(), 0, true);
  EXPECT_EQ(text.Text(), "abc");
  BinSlot wide(8);
  // Three UTF-8 bytes become the single UTF-16 unit D55C, so the length on the wire says nothing
  // about the number of characters stored.
  BinRead("\xED\x95\x9C!", dtWideString, wide.Data(), wide.Size());
  EXPECT_EQ(wide.As<char16_t>(), u'\xD55C');
  EXPECT_TRUE(wide.GuardsIntact());

  BinSlot guid(39);
  // Sixteen raw bytes in, lower-case text with hyphens and no braces out. The write below takes
  // braces and capitals and gives the same sixteen bytes.
  BinRead("\xA0\xEE\xBC\x99\x9C\x0B\x4E\xF8\xBB\x6D\x6B\xB9\xBD\x38\x0A\x11", dtGuid, guid.Data(), guid.Size());
  EXPECT_EQ(guid.Text(), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
  EXPECT_EQ(BinWritten(Variant("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"), dtGuid),
            Framed("\xA0\xEE\xBC\x99\x9C\x0B\x4E\xF8\xBB\x6D\x6B\xB9\xBD\x38\x0A\x11"));
  EXPECT_EQ(RaisedMessage([] { BinWritten(Variant("a0eebc99"), dtGuid); }), "Invalid GUID string");

  TSharedRef<TBlob> blob = TSharedRef<TBlob>::Adopt(new TBlob(false));
  BinObjectSlot blobSlot(blob.Get());
  // The length is spelled out because the second byte is zero, and a plain literal would end
  // there. The backslash and the quote would change if any escape decoding took place.
  const std::string bytes("A\0\\'\xFF", 5);
  BinRead(bytes, dtBlob, blobSlot.Data(), blobSlot.Size());
  EXPECT_EQ(blob->GetAsBytes().ToString(), bytes);  // raw: no escape form to decode
  // A value of length zero leaves the blob as it was, so the five bytes of the read before are
  // still there.
  BinRead("", dtBlob, blobSlot.Data(), blobSlot.Size());
  EXPECT_EQ(blob->GetSize(), 5u);
  TSharedRef<TBlob> wideBlob = TSharedRef<TBlob>::Adopt(new TBlob(true));
  BinObjectSlot wideSlot(wideBlob.Get());
  BinRead("\xED\x95\x9C", dtWideMemo, wideSlot.Data(), wideSlot.Size());
  EXPECT_EQ(wideBlob->GetAsWideString(), u"\xD55C");
}

// ---- Writes ----------------------------------------------------------------------------------

TEST(PgBinaryWrite, ScalarsAndFraming) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  // A null is the length -1 with no bytes after it, unlike an empty value, whose length is 0.
  const std::string null = Int32(-1);
  // A cursor parameter goes out as null even with a name in it, and an unknown type as an empty
  // value. Money is sent in cents and rounds halves to even: raw 1250 is 12.5 cents and gives 12,
  // raw -1350 is -13.5 and gives -14. With default settings the narrow text goes out byte for
  // byte.
  const struct Case {
    Variant value;
    Word dataType;
    Word subType;
    TPgConnectionSettings settings;
    std::string expected;  // with its length
  } cases[] = {
      {Null(), dtInt32, 0, BinSettings(), null},
      {Unassigned(), dtString, 0, BinSettings(), null},
      {Variant("portal"), dtCursor, 0, BinSettings(), null},
      {Variant(Integer{-2}), dtInt16, 0, BinSettings(), Framed(Int16(-2))},
      {Variant(Integer{-2}), dtInt32, 0, BinSettings(), Framed(Int32(-2))},
      {Variant(Integer{77}), dtInt32, dtOID, BinSettings(), Framed(Int32(77))},
      {Variant(kMinInt64), dtInt64, 0, BinSettings(), Framed(Int64Bytes(kMinInt64))},
      {Variant(1.5), dtFloat, dtPgSingle, BinSettings(), Framed(SingleBytes(1.5f))},
      {Variant(-0.1), dtFloat, 0, BinSettings(), Framed(DoubleBytes(-0.1))},
      {Variant(true), dtBoolean, 0, BinSettings(), Framed(std::string(1, '\1'))},
      {Variant(12.34), dtMoney, 0, BinSettings(true, 8, 3), Framed(Int64Bytes(1234))},
      {Variant(12.34), dtMoney, 0, BinSettings(true, 8, 2), Framed(Int32(1234))},
      {Variant(Currency::FromRaw(1250)), dtMoney, 0, BinSettings(), Framed(Int64Bytes(12))},  // halves to even
      {Variant(Currency::FromRaw(-1350)), dtMoney, 0, BinSettings(), Framed(Int64Bytes(-14))},
      {VarFromDateTime(EncodeDate(2000, 1, 2)), dtDate, 0, BinSettings(), Framed(Int32(1))},
      {VarFromDateTime(0.5), dtTime, 0, BinSettings(), Framed(Int64Bytes(43'200'000'000))},
      {VarFromDateTime(0.5), dtTime, 0, BinSettings(false), Framed(DoubleBytes(43200))},
      {VarFromDateTime(EncodeDate(2000, 1, 1) + 0.5), dtDateTime, 0, BinSettings(),
       Framed(Int64Bytes(43'200'000'000))},
      {VarFromDateTime(EncodeDate(2000, 1, 1) + 0.5), dtDateTime, 0, BinSettings(false), Framed(DoubleBytes(43200))},
      {VarFromDateTime(EncodeDateTime(2000, 1, 1, 9, 0, 0, 0)), dtPgTimeStampTZ, 0, BinSettings(),
       Framed(Int64Bytes(0))},
      {Variant("1 day 00:00:01.5"), dtPgInterval, 0, BinSettings(),
       Framed(Int64Bytes(1'500'000) + Int32(1) + Int32(0))},
      {Variant(u"\xD55C"), dtWideString, 0, BinSettings(), Framed("\xED\x95\x9C")},
      {Variant(u"\xD55C"), dtString, 0, BinSettings(), Framed("\xED\x95\x9C")},
      {Variant("\xC7\xD1"), dtString, 0, TPgConnectionSettings(), Framed("\xC7\xD1")},
      {Variant(TBytes::FromString(std::string("a\0b", 3))), dtBlob, 0, BinSettings(), Framed(std::string("a\0b", 3))},
      {Variant(Integer{5}), dtUnknown, 0, BinSettings(), Framed("")},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string raised = RaisedMessage([&] { got = BinWritten(c.value, c.dataType, c.subType, c.settings); });
    EXPECT_EQ(raised, "(no exception)") << VarToStr(c.value) << " as " << c.dataType;
    EXPECT_EQ(got, c.expected) << VarToStr(c.value) << " as " << c.dataType;
  }
  // 40000 is above 32767, and the write raises instead of sending the low 16 bits.
  EXPECT_THROW(BinWritten(Variant(Integer{40000}), dtInt16), Exception);
}

TEST(PgBinaryWrite, BlobsAsBytesAndAsUtf8) {
  TSharedRef<TBlob> blob = TSharedRef<TBlob>::Adopt(new TBlob(false));
  blob->SetAsBytes(TBytes::FromString(std::string("\0\xFF", 2)));
  EXPECT_EQ(BinWritten(VarFromObject(blob.Get()), dtBlob), Framed(std::string("\0\xFF", 2)));
  TSharedRef<TBlob> wide = TSharedRef<TBlob>::Adopt(new TBlob(true));
  // The last character takes two UTF-16 units but must become one four-byte UTF-8 sequence.
  // Converting each unit by itself would give two invalid ones.
  wide->SetAsWideString(u"a\xD55C\U0001F600");
  EXPECT_EQ(BinWritten(VarFromObject(wide.Get()), dtWideMemo), Framed("a\xED\x95\x9C\xF0\x9F\x98\x80"));
  // Being an object is not enough for a blob parameter: a point is refused with a conversion
  // error.
  EXPECT_EQ(RaisedMessage([] {
              TSharedRef<TPgPoint> point = TSharedRef<TPgPoint>::Adopt(new TPgPoint());
              BinWritten(VarFromObject(point.Get()), dtBlob);
            }),
            "Cannot convert type");
}

TEST(PgBinaryWrite, AFailedValueLeavesItsLengthPatched) {
  TPgSQLNet net;
  auto transport = std::make_unique<testing::TScriptedTransport>();
  transport->SendAnswers.push_back(1 << 20);
  testing::TScriptedTransport* sent = transport.get();
  net.SetVio(std::move(transport));
  // The type letter goes out before BeginMessage and is not counted in the message's length.
  net.WriteChar('B');
  net.BeginMessage();
  net.WriteInt16(1);
  // The text breaks off after the comma, so the parse fails when the value's length field is
  // already open inside the caller's message.
  EXPECT_THROW(BC::WriteValue(Variant("(1,"), net, BinSettings(), nullptr, 0, dtPgPoint), EConvertError);
  // The caller's own message still closes where it began.
  net.EndMessage(true);
  net.Flush();
  // The outer length is 10: its own 4 bytes, 2 for the number and 4 for the value's length field.
  // That inner field holds 0 because no byte of the failed value follows it.
  EXPECT_EQ(sent->Sent, "B" + Int32(10) + Int16(1) + Int32(0));
}

TEST(PgBinaryConverter, LargeObjectTakesTheOID) {
  // No connection is needed: reading the value only stores the OID and does not open the object on
  // the server.
  auto object = TSharedRef<TPgSQLLargeObject>::Adopt(new TPgSQLLargeObject(nullptr));
  BinObjectSlot slot(object.Get());
  BinRead(Int32(16385), dtPgLargeObject, slot.Data(), slot.Size());
  EXPECT_EQ(object->OID(), 16385);
  BinRead(Int32(-1), dtPgLargeObject, slot.Data(), slot.Size());
  // An OID is an unsigned 32-bit number held in a signed Integer, so the upper half of its range
  // appears negative. The bits are unchanged.
  EXPECT_EQ(object->OID(), -1);  // 4294967295
  // A length that is not an OID's is refused in step; the object keeps its OID.
  EXPECT_THROW(BinRead(Int16(7), dtPgLargeObject, slot.Data(), slot.Size()), EConvertError);
  // The length is checked before the object is touched, so a refused read does not leave it with
  // half an OID.
  EXPECT_EQ(object->OID(), -1);
  // Written back as its number.
  EXPECT_EQ(BinWritten(Variant(16385), dtPgLargeObject), Int32(4) + Int32(16385));
}

}  // namespace
}  // namespace tervane
