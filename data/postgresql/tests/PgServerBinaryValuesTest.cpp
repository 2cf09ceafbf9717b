// Every scalar type of the type map against the test cluster (PostgreSQL 15) in binary form: the
// server is given a value as a binary parameter and sends it back twice, in binary and in text;
// both are read into a slot of the type the map chooses and must hold the value given, so the
// binary read equals what the server's own text gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgSQLTypes.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/tests/PgServerValueColumns.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace {

using namespace pg_server_values;
using TS = TCustomPgTimeStamp;
constexpr double kBinInf = std::numeric_limits<double>::infinity();
constexpr double kBinNaN = std::numeric_limits<double>::quiet_NaN();

// The parameter and the two columns of one round trip.
struct RoundTrip {
  // The three pointers are borrowed from Trip and its fixture, and must stay valid until the last
  // row has been fetched.
  TPgConnectionSettings* settings;
  TPgSQLTypes* types;
  TPgSQLStatement* statement;
  TPgMapSwitches switches;
  Variant value;
  // These two decide how the parameter is encoded. The reading side does not use them: it takes
  // its types from the type map, so a value can be written as one type and read as another.
  Word writeType = 0;
  Word writeSub = 0;
  std::vector<Column> columns;

  // The protocol takes a plain function and an untyped target, so the RoundTrip travels as that
  // target. The parameter index is ignored because the statement has a single parameter.
  static void Write(void* target, TPgSQLNet& net, Integer, const TPgSQLItemDesc&) {
    auto& trip = *static_cast<RoundTrip*>(target);
    TPgBinaryConverter::WriteValue(trip.value, net, *trip.settings, nullptr, trip.writeSub, trip.writeType);
  }
  // Runs once for each field of a row and counts on field 0 coming first, since that call sizes
  // the columns the later ones index.
  static void Read(void* target, TPgSQLNet& net, Integer length, Integer field, Integer, void*) {
    auto& trip = *static_cast<RoundTrip*>(target);
    // Starting afresh at field 0 means the columns hold the latest row only.
    if (field == 0) trip.columns.assign(static_cast<std::size_t>(trip.statement->FieldCount), {});
    Column& column = trip.columns[static_cast<std::size_t>(field)];
    const TPgSQLItemDesc& desc = trip.statement->FieldDescs[static_cast<std::size_t>(field)];
    // Has to come before the reads below, which use the map and the slot it prepares. It also runs
    // for a null, so a null column has its map too.
    column.Prepare(*trip.types, desc, trip.switches);
    // A null arrives as length -1 with no bytes behind it, so nothing may be read from the net. An
    // empty value has length 0 and goes on to the converter.
    column.isNull = length < 0;
    if (length < 0) return;
    // Format code 1 is binary and 0 is text. Both converters get the same kind of map and slot, so
    // the two results can be compared with one expected value.
    if (desc.FormatCode == 1)
      TPgBinaryConverter::ReadValue(net, length, *trip.settings, column.map.Fixed, column.map.SubDataType,
                                    column.map.DataType, column.slot.data(), static_cast<Integer>(column.slot.size()));
    else
      TPgTextConverter::ReadValue(net, length, *trip.settings, column.map.Fixed, column.map.SubDataType,
                                  column.map.DataType, column.slot.data(), static_cast<Integer>(column.slot.size()));
  }
};

// Runs each value over the inherited protocol_ and settings_: Trip prepares a statement,
// BindExecuteStatement calls RoundTrip::Write for the parameter, and FetchRows calls
// RoundTrip::Read for each field that comes back.
class PgServerBinaryValues : public PgServerSession {
 protected:
  // The value as a binary parameter of `type`, read back in binary (column 0) and text (column 1).
  std::vector<Column> Trip(const char* type, const Variant& value, Word writeType, Word writeSub,
                           const TPgMapSwitches& switches) {
    TPgSQLTypes types(settings_);
    TPgSQLStatement statement;
    statement.FetchAll = true;
    // No parameter types are passed to the prepare, so the cast is what tells the server the type.
    // For int4 the text is "SELECT $1::int4, $1::int4": both columns use the same parameter, hence
    // one parameter and two fields.
    AnsiString cast = AnsiString("$1::") + type;
    protocol_.PrepareStatement(statement, "SELECT " + cast + ", " + cast, {}, 0);
    EXPECT_EQ(statement.ParamCount, 1);
    EXPECT_EQ(statement.FieldCount, 2);
    // The descriptions exist only after the prepare, and the formats must be chosen before the
    // bind, whose message carries them to the server.
    statement.ParamDescs[0].FormatCode = 1;
    statement.FieldDescs[0].FormatCode = 1;
    statement.FieldDescs[1].FormatCode = 0;
    RoundTrip trip{&settings_, &types, &statement, switches, value, writeType, writeSub, {}};
    try {
      protocol_.BindExecuteStatement(statement, &RoundTrip::Write, &trip);
      while (!statement.Eof) protocol_.FetchRows(statement, 10, &RoundTrip::Read, &trip, nullptr);
    } catch (...) {
      // The session goes on to serve later trips, so the server's statement is dropped on failure
      // as well before the error is passed on.
      protocol_.UnprepareStatement(statement);
      throw;
    }
    protocol_.UnprepareStatement(statement);
    // The statement selects one row, so this is that row. Had no row arrived the vector would be
    // empty, which is why callers check its size before indexing.
    return trip.columns;
  }

};

// An aggregate whose rows may stop early: {"int2", value, dtInt16} leaves the sub type 0, the
// flags empty and the expected value unassigned.
struct BinaryCase {
  const char* type;
  Variant value;       // the parameter
  Word writeType;      // written as this data type
  Word writeSub = 0;   // and sub type
  // Letters that ApplyFlags turns into map switches and settings.
  const char* flags = "";
  Variant expected = Unassigned();  // what must be read back, when not the parameter itself
};

// A float4 read in text is the double of its shortest text, in binary the float widened: the same
// single.
std::string BinaryMismatch(const Column& c, const Variant& expected) {
  // An empty result means a match. Narrowing both sides to float removes the difference between
  // the two readings: 3.4028235e38 from text and 3.4028234663852886e38 from binary are different
  // doubles but the same largest single.
  if (c.map.DataType == dtFloat && c.map.SubDataType == dtPgSingle) {
    double got = 0;
    // The slot is raw bytes, so the double is copied out and not read through a cast pointer.
    std::memcpy(&got, c.slot.data(), sizeof got);
    return SameDouble(static_cast<float>(got), static_cast<float>(expected.AsDouble())) ? ""
                                                                                        : "read " + std::to_string(got);
  }
  return Mismatch(c, expected);
}

TEST_F(PgServerBinaryValues, EveryScalarTypeRoundTrips) {
  // A timestamptz is an instant whose date-time reading depends on the zone, so the zone is fixed
  // for this scope and not taken from the machine.
  TLocalTimeZoneScope zone(testing::KoreaZone());
  // A date-time counts days, so 0.5 is 12:00, and the later noon + 0.25 is 18:00. Both fractions
  // are exact in binary.
  const double noon = EncodeDate(2024, 3, 15) + 0.5;
  // UTF-8 bytes written as escapes, so the text does not depend on the encoding the compiler
  // assumes for the source.
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8";
  auto infinity = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  infinity->SetTicks(TS::InfinityTicks);
  auto minusInfinity = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  minusInfinity->SetTicks(TS::MinusInfinityTicks);
  // Makes a date from its raw day number, counted from 2000-01-01, which also reaches values a
  // date-time cannot hold.
  auto dateOf = [](Integer days) {
    auto date = TSharedRef<TPgDate>::Adopt(new TPgDate());
    date->SetDays(days);
    return date;
  };
  // PostgreSQL keeps infinity and -infinity of a date as the two ends of a 32-bit integer.
  // 2145031948 is the last finite day, 5874897-12-31. The lowest value is written as a subtraction
  // because 2147483648 does not fit an int.
  auto infinityDate = dateOf(2147483647), minusInfinityDate = dateOf(-2147483647 - 1), lastDate = dateOf(2145031948);
  // The last field is filled where the reading differs from the parameter. numeric(4,0) is sent as
  // an Int64 but read as a SmallInt, and numeric(9,0) as an Integer. An infinite date without
  // flags reads as the last whole day of a date-time, but with "d" as its raw day number.
  // Timestamps with "d" read as days from 2000-01-01 and microseconds of the day: 2292-03-31
  // 23:59:59.999999 is day 106741 and 86399999999. The oid -1 has the same 32 bits as 4294967295.
  const BinaryCase cases[] = {
      // Texts.
      {"varchar(20)", Variant(Utf8ToWide(korean)), dtWideString},
      {"varchar(40)", Variant(Utf8ToWide(korean + " it's \\ done")), dtWideString, 0, "h"},
      {"text", Variant(Utf8ToWide(korean + "\ttab\nline")), dtWideMemo},
      {"varchar", Variant(u"no length"), dtWideString},
      {"bpchar(6)", Variant(u"ab"), dtWideString},  // trailing blanks of fixed-length text are trimmed
      {"\"char\"", Variant(u"x"), dtWideString},
      {"name", Variant(u"pg_catalog"), dtWideString},
      {"uuid", Variant("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), dtGuid},
      {"bytea", Variant(TBytes::FromString(std::string("A\0\\'\xFF\x7F", 6))), dtBlob},
      {"bytea", Variant(TBytes::FromString("")), dtBlob},
      {"refcursor", Variant(u"portal 1"), dtWideString, 0, "C"},
      {"json", Variant(Utf8ToWide("{\"k\": \"" + korean + "\"}")), dtWideString},
      // Integers at their ends.
      {"int2", Variant(SmallInt{-32768}), dtInt16},
      {"int2", Variant(SmallInt{32767}), dtInt16},
      {"int4", Variant(Integer{-2147483647 - 1}), dtInt32},
      {"int4", Variant(Integer{2147483647}), dtInt32},
      {"int8", Variant(Int64{-9223372036854775807LL - 1}), dtInt64},
      {"int8", Variant(Int64{9223372036854775807LL}), dtInt64},
      {"oid", Variant(Integer{-1}), dtInt32, dtOID, "O"},
      {"bool", Variant(true), dtBoolean},
      {"bool", Variant(false), dtBoolean},
      // Floating point at its ends and beyond.
      {"float8", Variant(-1.25e-300), dtFloat},
      {"float8", Variant(1.7976931348623157e308), dtFloat},
      {"float8", Variant(-2.2250738585072014e-308), dtFloat},
      {"float8", Variant(4.9406564584124654e-324), dtFloat},
      {"float8", Variant(kBinInf), dtFloat},
      {"float8", Variant(-kBinInf), dtFloat},
      {"float8", Variant(kBinNaN), dtFloat},
      {"float4", Variant(3.4028235e38), dtFloat, dtPgSingle},
      {"float4", Variant(-1e-45), dtFloat, dtPgSingle},
      {"float4", Variant(-kBinInf), dtFloat, dtPgSingle},
      // Money and numerics.
      {"money", Variant(-1234.56), dtMoney},
      {"money", Variant(92233720368547.75), dtMoney},
      {"money", Variant(0.0), dtMoney},
      {"numeric(10,2)", Variant(-12345678.91), dtFloat, dtPgNumeric},
      {"numeric", Variant(1.5e308), dtFloat, dtPgNumeric},
      {"numeric", Variant(0.005), dtFloat, dtPgNumeric},
      {"numeric", Variant(kBinNaN), dtFloat, dtPgNumeric},
      {"numeric", Variant(kBinInf), dtFloat, dtPgNumeric},
      {"numeric", Variant(-kBinInf), dtFloat, dtPgNumeric},
      {"numeric(4,0)", Variant(Int64{-9999}), dtFloat, dtPgNumeric, "", Variant(SmallInt{-9999})},
      {"numeric(9,0)", Variant(Int64{100000000}), dtFloat, dtPgNumeric, "", Variant(Integer{100000000})},
      {"numeric(18,0)", Variant(Int64{-999999999999999999}), dtFloat, dtPgNumeric},
      {"numeric(19,4)", Variant(MaxCurrency), dtCurrency, dtPgNumeric, "B"},
      {"numeric(19,4)", Variant(MinCurrency), dtCurrency, dtPgNumeric, "B"},
      {"numeric(32,4)", Variant(StrToBcd("-9999999999999999999999999999.9999")), dtBcd, dtPgNumeric, "F"},
      {"numeric(32,0)", Variant(StrToBcd("99999999999999999999999999999999")), dtBcd, dtPgNumeric, "F"},
      {"numeric(20,10)", Variant("-0.0000000001"), dtBcd, dtPgNumeric, "F", Variant(StrToBcd("-0.0000000001"))},
      // Dates and times.
      {"date", VarFromDateTime(EncodeDate(2024, 3, 15)), dtDate},
      {"date", VarFromDateTime(EncodeDate(100, 1, 1)), dtDate},
      {"date", VarFromDateTime(EncodeDate(9999, 12, 31)), dtDate},
      {"date", VarFromObject(infinityDate.Get()), dtPgDate, 0, "", VarFromDateTime(std::trunc(MaxDateTime))},
      {"date", VarFromObject(minusInfinityDate.Get()), dtPgDate, 0, "", VarFromDateTime(MinDateTime)},
      {"date", Variant("4714-11-24 BC"), dtPgDate, 0, "d", Variant(Integer{-2451545})},
      {"date", VarFromObject(lastDate.Get()), dtPgDate, 0, "d", Variant(Integer{2145031948})},
      {"date", VarFromObject(infinityDate.Get()), dtPgDate, 0, "d", Variant(Integer{2147483647})},
      {"time", VarFromDateTime(0.75), dtTime},
      {"time", Variant("23:59:59.999999"), dtPgTime, 0, "d", Variant(Int64{86399999999})},
      {"timetz", VarFromDateTime(0.5), dtTime, dtPgTimeTZ},  // the zone is not kept in a date-time
      {"timestamp", VarFromDateTime(noon), dtDateTime},
      {"timestamp(3)", VarFromDateTime(noon + 0.25), dtDateTime},
      {"timestamptz", VarFromDateTime(noon), dtDateTime, dtPgTimeStampTZ},
      {"timestamptz", VarFromDateTime(noon), dtPgTimeStampTZ},
      {"timestamp", VarFromObject(infinity.Get()), dtPgTimeStamp, 0, "", VarFromDateTime(TS::LastDateTime())},
      {"timestamptz", VarFromObject(minusInfinity.Get()), dtPgTimeStamp, dtPgTimeStampTZ, "d",
       Variant("0 -9223372036854775808")},
      {"timestamp", Variant("4714-11-24 00:00:00 BC"), dtPgTimeStamp, 0, "d", Variant("-2451545 0")},
      {"timestamp", Variant("2292-03-31 23:59:59.999999"), dtPgTimeStamp, 0, "d", Variant("106741 86399999999")},
      // Intervals and geometry.
      {"interval", Variant("1 years 2 mons -3 days +04:05:06.5"), dtPgInterval},
      {"interval", Variant("-178000000 years "), dtPgInterval},
      {"interval", Variant("00:00:00.000001"), dtPgInterval},
      {"point", Variant("(1.5,-2)"), dtPgPoint, 0, "g"},
      {"lseg", Variant("((0,0),(1,1))"), dtPgLSeg, 0, "g"},
      {"box", Variant("((3,4),(1,2))"), dtPgBox, 0, "g"},
      {"path", Variant("[(0,0),(1,1),(2,0)]"), dtPgPath, 0, "g"},
      {"path", Variant("((0,0),(1,1),(2,0))"), dtPgPath, 0, "g"},
      {"polygon", Variant("((0,0),(1,1),(2,0))"), dtPgPolygon, 0, "g"},
      {"circle", Variant("<(1,2),3>"), dtPgCircle, 0, "g"},
  };
  for (const BinaryCase& c : cases) {
    TPgMapSwitches switches;
    // The switches are new for each case, but settings_ belongs to the fixture and carries over,
    // so the call is made for empty flags too.
    ApplyFlags(c.flags, switches, settings_);
    std::string label = std::string(c.type) + " [" + c.flags + "] ";
    // Objects and byte arrays are named by kind instead of being turned into text. An int2 case
    // gives a label such as "int2 [] -32768".
    label += c.value.VType() == varByRef ? std::string("object") : VarIsArray(c.value) ? std::string("bytes")
                                                                                       : VarToStr(c.value);
    std::vector<Column> columns;
    try {
      columns = Trip(c.type, c.value, c.writeType, c.writeSub, switches);
    } catch (const Exception& e) {
      // A failure is recorded without ending the test, so one bad type does not hide the results
      // of those after it.
      ADD_FAILURE() << label << ": " << e.Message();
      continue;
    }
    // Guards the indexing of columns 0 and 1 below.
    if (columns.size() != 2) {
      ADD_FAILURE() << label << ": " << columns.size() << " columns";
      continue;
    }
    // Unassigned means the parameter itself is expected. For numeric(4,0) the given SmallInt -9999
    // replaces the Int64 that was sent.
    const Variant& expected = VarIsEmpty(c.expected) ? c.value : c.expected;
    EXPECT_FALSE(columns[0].isNull) << label;
    EXPECT_EQ(BinaryMismatch(columns[0], expected), "")
        << label << " in binary as data type " << columns[0].map.DataType;
    EXPECT_EQ(BinaryMismatch(columns[1], expected), "") << label << " in text as data type " << columns[1].map.DataType;
  }
}

// All three trips share one session: a null, a text that is refused, and a good value that shows
// the session still works after the refusal.
TEST_F(PgServerBinaryValues, NullsAndMalformedNumericTextsKeepTheConnection) {
  TPgMapSwitches switches;
  ApplyFlags("", switches, settings_);
  std::vector<Column> columns = Trip("int4", Null(), dtInt32, 0, switches);
  // Fatal, unlike the EXPECT checks, because the lines below index the vector.
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_TRUE(columns[0].isNull);
  EXPECT_TRUE(columns[1].isNull);
  // The comma makes the text no number. The error is raised while the parameter is being written,
  // and Trip drops its prepared statement before the exception gets here.
  EXPECT_THROW(Trip("numeric", Variant("12,5"), dtFloat, dtPgNumeric, switches), EConvertError);
  // The refused value sent nothing: the next one goes through.
  columns = Trip("numeric", Variant("12.5"), dtFloat, dtPgNumeric, switches);
  ASSERT_EQ(columns.size(), 2u);
  // The text "12.5" was sent as a numeric, and the binary column must read as the number 12.5.
  EXPECT_EQ(Mismatch(columns[0], Variant(12.5)), "");
}

}  // namespace
}  // namespace tervane
