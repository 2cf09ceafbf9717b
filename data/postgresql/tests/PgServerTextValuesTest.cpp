// Every scalar type of the type map against the test cluster (PostgreSQL 15), through the
// protocol: the server is given a value, mostly as our own literal text, and the text it sends back
// is read into a slot of the type the map chooses, which must hold the value the server was given.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgProtocol30.h"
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
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Row {
  TPgConnectionSettings* settings;
  TPgSQLTypes* types;
  TPgSQLStatement* statement;
  TPgMapSwitches switches;
  std::vector<Column> columns;

  static void Read(void* target, TPgSQLNet& net, Integer length, Integer field, Integer, void*) {
    auto& row = *static_cast<Row*>(target);
    if (field == 0) row.columns.assign(static_cast<std::size_t>(row.statement->FieldCount), {});
    Column& column = row.columns[static_cast<std::size_t>(field)];
    column.Prepare(*row.types, row.statement->FieldDescs[static_cast<std::size_t>(field)], row.switches);
    column.isNull = length < 0;
    if (length >= 0)
      TPgTextConverter::ReadValue(net, length, *row.settings, column.map.Fixed, column.map.SubDataType,
                                  column.map.DataType, column.slot.data(), static_cast<Integer>(column.slot.size()));
  }
};

class PgServerTextValues : public PgServerSession {
 protected:
  // One row of one column.
  Column Select(const AnsiString& sql, const TPgMapSwitches& switches) {
    TPgSQLTypes types(settings_);
    TPgSQLStatement statement;
    statement.FetchAll = true;
    Row row{&settings_, &types, &statement, switches, {}};
    protocol_.ExecuteQuery(statement, sql, 0);
    while (!statement.Eof) protocol_.FetchRows(statement, 10, &Row::Read, &row, nullptr);
    EXPECT_EQ(row.columns.size(), 1u) << sql;
    return row.columns.empty() ? Column() : std::move(row.columns[0]);
  }

};

struct Case {
  const char* type;
  Variant value;        // what the server is given, and what must be read back
  Word writeType = 0;   // written by ValueToText as this type ...
  Word writeSub = 0;
  const char* literal = nullptr;  // ... or given as this literal
  const char* flags = "";
};


TEST_F(PgServerTextValues, EveryScalarTypeReadsBackAsGiven) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  const double noon = EncodeDate(2024, 3, 15) + 0.5;
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8";
  const Case cases[] = {
      // Texts.
      {"varchar(20)", Variant(Utf8ToWide(korean)), dtWideString},
      {"varchar(40)", Variant(Utf8ToWide(korean + " it's \\ done")), dtWideString, 0, nullptr, "h"},
      {"text", Variant(Utf8ToWide(korean + "\ttab\nline")), dtWideMemo},
      {"varchar", Variant(u"no length"), dtWideString},
      {"bpchar(6)", Variant(u"ab"), 0, 0, "'ab'"},  // trailing blanks of fixed-length text are trimmed
      {"\"char\"", Variant(u"x"), 0, 0, "'x'"},
      {"name", Variant(u"pg_catalog"), 0, 0, "'pg_catalog'"},
      {"uuid", Variant("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), dtGuid},
      {"bytea", Variant(TBytes::FromString(std::string("A\0\\'\xFF\x7F", 6))), dtBlob},
      {"bytea", Variant(TBytes::FromString("")), dtBlob},
      {"refcursor", Variant(u"portal 1"), 0, 0, "'portal 1'", "C"},
      {"json", Variant(Utf8ToWide("{\"k\": \"" + korean + "\"}")), dtWideString},
      // Integers at their ends.
      {"int2", Variant(SmallInt{-32768}), dtInt16},
      {"int2", Variant(SmallInt{32767}), dtInt16},
      {"int4", Variant(Integer{-2147483647 - 1}), dtInt32},
      {"int4", Variant(Integer{2147483647}), dtInt32},
      {"int8", Variant(Int64{-9223372036854775807LL - 1}), dtInt64},
      {"int8", Variant(Int64{9223372036854775807LL}), dtInt64},
      {"oid", Variant(Integer{-1}), 0, 0, "4294967295", "O"},
      {"bool", Variant(true), dtBoolean},
      {"bool", Variant(false), dtBoolean},
      // Floating point at its ends and beyond.
      {"float8", Variant(-1.25e-300), dtFloat},
      {"float8", Variant(1.7976931348623157e308), 0, 0, "1.7976931348623157e308"},
      {"float8", Variant(-2.2250738585072014e-308), 0, 0, "-2.2250738585072014e-308"},
      {"float8", Variant(4.9406564584124654e-324), 0, 0, "'4.9406564584124654e-324'"},
      {"float8", Variant(kInf), 0, 0, "'Infinity'"},
      {"float8", Variant(-kInf), 0, 0, "'-Infinity'"},
      {"float8", Variant(kNaN), 0, 0, "'NaN'"},
      {"float4", Variant(3.4028235e38), 0, 0, "'3.4028235e38'"},
      {"float4", Variant(-1e-45), 0, 0, "'-1e-45'"},
      {"float4", Variant(-kInf), 0, 0, "'-Infinity'"},
      // Money and numerics.
      {"money", Variant(92233720368547758.07), 0, 0, "'92233720368547758.07'"},
      {"money", Variant(-92233720368547758.08), 0, 0, "'-92233720368547758.08'"},
      {"money", Variant(-1234.56), dtMoney},
      {"money", Variant(0.0), dtMoney},
      {"numeric(10,2)", Variant(-12345678.91), dtFloat},
      {"numeric", Variant(1.7976931348623157e308), 0, 0, "1.7976931348623157e308"},
      {"numeric", Variant(kNaN), 0, 0, "'NaN'"},
      {"numeric(19,4)", Variant(MaxCurrency), dtCurrency, 0, nullptr, "B"},
      {"numeric(19,4)", Variant(MinCurrency), dtCurrency, 0, nullptr, "B"},
      {"numeric(32,4)", Variant(StrToBcd("-9999999999999999999999999999.9999")), dtBcd, 0, nullptr, "F"},
      {"numeric(32,0)", Variant(StrToBcd("99999999999999999999999999999999")), dtBcd, 0, nullptr, "F"},
      // Dates and times.
      {"date", VarFromDateTime(EncodeDate(2024, 3, 15)), dtDate},
      {"date", VarFromDateTime(EncodeDate(100, 1, 1)), dtDate},
      {"date", VarFromDateTime(EncodeDate(9999, 12, 31)), dtDate},
      {"date", VarFromDateTime(std::trunc(MaxDateTime)), 0, 0, "'infinity'"},
      {"date", VarFromDateTime(MinDateTime), 0, 0, "'-infinity'"},
      {"date", Variant(Integer{-2451545}), 0, 0, "'4714-11-24 BC'", "d"},
      {"date", Variant(Integer{2145031948}), 0, 0, "'5874897-12-31'", "d"},
      {"date", Variant(Integer{2147483647}), 0, 0, "'infinity'", "d"},
      {"time", VarFromDateTime(0.75), dtTime},
      // To the millisecond, the date-time's unit, and never on to the next day.
      {"time", Variant(86399999.0 / 86400000.0), 0, 0, "'23:59:59.999999'"},
      {"time", Variant(Int64{86399999999}), 0, 0, "'23:59:59.999999'", "d"},
      {"timetz", VarFromDateTime(0.5), dtTime},  // the zone is not kept in a date-time
      {"timestamp", VarFromDateTime(noon), dtDateTime, dtPgTimeStamp},
      {"timestamp(3)", VarFromDateTime(noon + 0.25), dtDateTime, dtPgTimeStamp},
      {"timestamptz", VarFromDateTime(noon), dtDateTime, dtPgTimeStampTZ},
      {"timestamp", VarFromDateTime(TS::LastDateTime()), 0, 0, "'infinity'"},
      {"timestamptz", Variant("0 -9223372036854775808"), 0, 0, "'-infinity'", "d"},
      {"timestamp", Variant("-2451545 0"), 0, 0, "'4714-11-24 00:00:00 BC'", "d"},
      {"timestamp", Variant("106741 86399999999"), 0, 0, "'2292-03-31 23:59:59.999999'", "d"},
      // Intervals and geometry.
      {"interval", Variant("1 years 2 mons -3 days +04:05:06.5"), dtPgInterval},
      {"interval", Variant("-178000000 years "), dtPgInterval},
      {"interval", Variant("00:00:00.000001"), dtPgInterval},
      {"point", Variant("(1.5,-2)"), dtPgPoint, 0, nullptr, "g"},
      {"lseg", Variant("((0,0),(1,1))"), dtPgLSeg, 0, nullptr, "g"},  // the server's form has brackets
      {"box", Variant("((3,4),(1,2))"), dtPgBox, 0, nullptr, "g"},
      {"path", Variant("[(0,0),(1,1),(2,0)]"), dtPgPath, 0, nullptr, "g"},
      {"polygon", Variant("((0,0),(1,1),(2,0))"), dtPgPolygon, 0, nullptr, "g"},
      {"circle", Variant("<(1,2),3>"), dtPgCircle, 0, nullptr, "g"},
      {"point", Variant(u"(1.5,-2)"), 0, 0, "'(1.5,-2)'"},  // as text without geometric objects
  };
  for (const Case& c : cases) {
    TPgMapSwitches switches;
    ApplyFlags(c.flags, switches, settings_);
    AnsiString literal = c.literal ? AnsiString(c.literal)
                                   : TPgTextConverter::ValueToText(c.value, c.writeType, true, false, true, true,
                                                                   c.writeSub ? c.writeSub : c.writeType);
    // In parentheses: a cast binds closer than a minus sign.
    AnsiString sql = "SELECT (" + literal + ")::" + c.type;
    Column column;
    try {
      column = Select(sql, switches);
    } catch (const Exception& e) {
      ADD_FAILURE() << sql << ": " << e.Message();
      continue;
    }
    EXPECT_FALSE(column.isNull) << sql;
    EXPECT_EQ(Mismatch(column, c.value), "") << sql << " as data type " << column.map.DataType;
  }
}

// A date object read from the server's infinity keeps the day number at the end of the range;
// written back it is the server's infinity again, not a day the calendar cannot name.
TEST_F(PgServerTextValues, InfiniteDateObjectsGoBackAsInfinity) {
  TPgMapSwitches switches;
  ApplyFlags("d", switches, settings_);
  for (const char* text : {"infinity", "-infinity"}) {
    Column read = Select(AnsiString("SELECT '") + text + "'::date", switches);
    auto date = TSharedRef<TPgDate>::Adopt(new TPgDate());
    date->SetDays(std::strcmp(text, "infinity") == 0 ? std::numeric_limits<Integer>::max()
                                                     : std::numeric_limits<Integer>::min());
    EXPECT_EQ(Mismatch(read, Variant(date->Days())), "") << text;
    EXPECT_EQ(date->GetAsString(), text);
    AnsiString literal;
    try {
      literal = TPgTextConverter::ValueToText(VarFromObject(date.Get()), dtPgDate, true, false, true, true, dtPgDate);
    } catch (const Exception& e) {
      ADD_FAILURE() << text << ": " << e.Message();
      continue;
    }
    EXPECT_EQ(literal, AnsiString("'") + text + "'");
    Column back = Select("SELECT (" + literal + ")::date = '" + text + "'::date", switches);
    EXPECT_EQ(Mismatch(back, Variant(true)), "") << literal;
  }
}

// varchar(n) counts characters; a character beyond the first plane takes two UTF-16 units, so the
// slot of n + 1 units cannot hold n of them: the value is cut between two characters.
TEST_F(PgServerTextValues, PairsInAShortVarcharAreCutBetweenCharacters) {
  TPgMapSwitches switches;
  ApplyFlags("", switches, settings_);
  Column column = Select("SELECT 'a\xF0\x9F\x98\x80\xF0\x9F\x98\x80'::varchar(3)", switches);
  EXPECT_EQ(column.slot.size(), 8u);
  EXPECT_EQ(WideSlotText(column), u"a\U0001F600");
}

TEST_F(PgServerTextValues, EscapeModeBytea) {
  Execute("SET bytea_output = 'escape'");
  settings_.ByteaHex = false;
  TPgMapSwitches switches;
  std::string bytes("A\0\\'\x01\xFF\x7F z", 9);
  AnsiString literal = TPgTextConverter::ValueToText(Variant(TBytes::FromString(bytes)), dtBlob, true, false, true,
                                                     true, dtBlob);
  Column column = Select("SELECT " + literal + "::bytea", switches);
  EXPECT_EQ(Mismatch(column, Variant(TBytes::FromString(bytes))), "");
}

}  // namespace
}  // namespace tervane
