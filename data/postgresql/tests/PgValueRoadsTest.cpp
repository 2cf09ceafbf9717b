// A value stores the same thing on every road it can take to the server: a parameter in one
// exchange, prepared or unprepared (the first two also with parameter types sent), and the loader
// in text and in binary form; and a value read in text form is the value read in binary form.
// Client zone (Korea, UTC+9), session zone (New York) and UTC all differ, so a zone that goes
// astray shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/numbers/Currency.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace pg_value_roads_test {
namespace {

using namespace tervane::testing;
using TS = TCustomPgTimeStamp;

// A parameter as the program sets it: data type, sub type, value.
struct TParamValue {
  Word dataType;
  Word subType;
  Variant value;
};

struct TCommandRoad {
  const char* name;
  bool prepare;
  bool unprepared;
  bool typed;
};

constexpr TCommandRoad kCommandRoads[] = {
    {"one exchange", false, false, false},
    {"prepared", true, false, false},
    {"unprepared", false, true, false},
    {"one exchange, typed parameters", false, false, true},
    {"prepared, typed parameters", true, false, true},
};

class PgValueRoads : public ::testing::Test {
 protected:
  PgValueRoads() : zone_(KoreaZone()) {}

  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    ExecText(connection_, "SET TIME ZONE 'America/New_York'");
  }

  // A table of one column `v` of `type`, made again empty.
  void Table(const char* type) {
    ExecText(connection_, AnsiString("DROP TABLE IF EXISTS pg_value_roads; CREATE TEMP TABLE pg_value_roads (v ") +
                              type + ")");
  }

  // Inserts the parameter on the road; the error's message, or empty.
  std::string Insert(const TCommandRoad& road, const TParamValue& param) {
    ExecText(connection_, "DELETE FROM pg_value_roads");
    return Outcome([&] {
      TPgSQLCommand command;
      command.SetConnection(&connection_);
      command.SetProp(prUnpreparedExecute, road.unprepared);
      command.SetProp(prUseParamTypes, road.typed);
      command.SetSQL("INSERT INTO pg_value_roads (v) VALUES (:v)");
      command.GetParam(0)->SetDataType(param.dataType);
      command.GetParam(0)->SetSubDataType(param.subType);
      command.GetParam(0)->SetValue(param.value);
      if (road.prepare) command.Prepare();
      command.Execute(1);
    });
  }

  // Loads one row with a loader column of the given kind; the error's message, or empty.
  std::string Load(bool textMode, const TParamValue& column) {
    ExecText(connection_, "DELETE FROM pg_value_roads");
    return Outcome([&] {
      TPgSQLLoader loader;
      loader.SetConnection(&connection_);
      loader.SetTableName("pg_value_roads");
      loader.SetProp(prTextMode, textMode);
      auto v = std::make_unique<TPgSQLLoaderColumn>();
      v->SetName("v");
      v->SetDataType(column.dataType);
      v->SetSubDataType(column.subType);
      loader.Columns().Add(std::move(v));
      loader.Prepare();
      loader.PutColumnData(0, 1, column.value);
      loader.DoLoad();
      loader.Finish();
    });
  }

  // What the server stores, by `expression` over the column.
  AnsiString Stored(const char* expression = "v::text") {
    return QueryText(connection_, AnsiString("SELECT ") + expression + " FROM pg_value_roads");
  }

  static std::string Outcome(const std::function<void()>& run) {
    const std::string message = RaisedMessage(run);
    return message == "(no exception)" ? std::string() : message;
  }

  TPgSQLConnection connection_;

 private:
  TLocalTimeZoneScope zone_;
};

// One column type, the parameter set into it, and what the server must then hold.
struct TStoreCase {
  const char* type;
  TParamValue param;
  const char* expression;  // over the column v
  const char* stored;
  const char* storedTyped = nullptr;  // with parameter types sent, when it differs
};

TEST_F(PgValueRoads, EveryParameterRoadStoresTheValueGiven) {
  const TBytes bytes = TBytes::FromString(AnsiString("\x00\x01\xff\\'", 5));
  const TStoreCase cases[] = {
      // A double into a numeric: the shortest decimal of the double, whichever road; described as
      // a float8, the server's cast keeps 15 digits.
      {"numeric", {dtFloat, 0, Variant(0.1 + 0.2)}, "v::text", "0.30000000000000004", "0.3"},
      {"numeric", {dtFloat, 0, Variant(1234567890.1234567)}, "v::text", "1234567890.1234567", "1234567890.12346"},
      {"numeric", {dtFloat, dtPgNumeric, Variant(0.1 + 0.2)}, "v::text", "0.30000000000000004"},
      {"numeric", {dtFloat, dtPgNumeric, Variant(1234567890.1234567)}, "v::text", "1234567890.1234567"},
      // A currency keeps its four decimals; a money column takes it rounded to its two.
      {"numeric", {dtMoney, 0, Variant(Currency::FromRaw(12345))}, "v::text", "1.2345"},
      {"money", {dtMoney, 0, Variant(Currency::FromRaw(12300))}, "v::numeric::text", "1.23"},
      {"money", {dtMoney, dtMoney, Variant(Currency::FromRaw(12300))}, "v::numeric::text", "1.23"},
      // Byte arrays and SQL time stamps.
      {"bytea", {dtBytes, 0, Variant(bytes)}, "v::text", "\\x0001ff5c27"},
      {"bytea", {dtVarBytes, 0, Variant(bytes)}, "v::text", "\\x0001ff5c27"},
      {"timestamp", {dtSQLTimeStamp, 0, Variant(TSQLTimeStamp{2026, 3, 15, 12, 34, 56, 789})}, "v::text",
       "2026-03-15 12:34:56.789"},
      {"timestamptz", {dtSQLTimeStamp, 0, Variant(TSQLTimeStamp{2026, 3, 15, 12, 34, 56, 789})},
       "(v AT TIME ZONE 'UTC')::text", "2026-03-15 03:34:56.789"},
      // A time with time zone keeps the zone it was given, and a client time takes the local one.
      {"timetz", {dtTime, dtPgTimeTZ, Variant("10:00:00+05")}, "(v AT TIME ZONE 'UTC')::text", "05:00:00+00"},
      {"timetz", {dtTime, 0, Variant("10:00:00+05")}, "(v AT TIME ZONE 'UTC')::text", "05:00:00+00"},
      {"timetz", {dtTime, dtPgTimeTZ, VarFromDateTime(0.5)}, "(v AT TIME ZONE 'UTC')::text", "03:00:00+00"},
      {"timetz", {dtTime, 0, VarFromDateTime(0.5)}, "(v AT TIME ZONE 'UTC')::text", "03:00:00+00"},
      // A plain time ignores a zone.
      {"time", {dtTime, 0, Variant("10:00:00+05")}, "v::text", "10:00:00"},
  };
  for (const TStoreCase& c : cases) {
    Table(c.type);
    for (const TCommandRoad& road : kCommandRoads) {
      SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.param.dataType) + "/" +
                   std::to_string(c.param.subType) + " | " + road.name);
      const std::string error = Insert(road, c.param);
      EXPECT_EQ(error, "");
      if (error.empty()) {
        EXPECT_EQ(Stored(c.expression), road.typed && c.storedTyped ? c.storedTyped : c.stored);
      }
    }
  }
}

// The loader writes a float column as the table's column takes it, in text and binary form.
TEST_F(PgValueRoads, TheLoaderStoresAFloatInEveryKindOfColumn) {
  const TStoreCase cases[] = {
      {"numeric", {dtFloat, 0, Variant(0.1 + 0.2)}, "v::text", "0.30000000000000004"},
      {"numeric(10,2)", {dtFloat, 0, Variant(12.5)}, "v::text", "12.50"},
      {"real", {dtFloat, 0, Variant(0.5)}, "v::text", "0.5"},
      {"float8", {dtFloat, 0, Variant(0.1)}, "v::text", "0.1"},
  };
  for (const TStoreCase& c : cases) {
    Table(c.type);
    for (bool textMode : {true, false}) {
      SCOPED_TRACE(std::string(c.type) + (textMode ? " | text load" : " | binary load"));
      const std::string error = Load(textMode, c.param);
      EXPECT_EQ(error, "");
      if (error.empty()) {
        EXPECT_EQ(Stored(c.expression), c.stored);
      }
    }
  }
}

// A time stamp that names no day of the calendar is refused with the range error on every road,
// never with an internal assertion.
TEST_F(PgValueRoads, ATimeStampBeyondTheCalendarIsARangeErrorOnEveryRoad) {
  auto dateOf = [](Integer days) {
    auto date = TSharedRef<TPgDate>::Adopt(new TPgDate());
    date->SetDays(days);
    return date;
  };
  const auto minusInfinity = dateOf(TS::MinusInfinityDays), infinity = dateOf(TS::InfinityDays);
  const Variant values[] = {VarFromObject(minusInfinity.Get()), VarFromObject(infinity.Get())};
  for (const char* type : {"timestamp", "timestamptz"}) {
    Table(type);
    for (const Variant& value : values) {
      for (Word subType : {Word{0}, Word{dtPgTimeStampTZ}}) {
        for (const TCommandRoad& road : kCommandRoads) {
          SCOPED_TRACE(std::string(type) + " " + std::to_string(subType) + " | " + road.name);
          EXPECT_EQ(Insert(road, {dtDateTime, subType, value}),
                    "Value is either too large or too small for PgTimeStamp");
        }
      }
    }
  }
}

// A time with time zone read in text form names the instant it names read in binary form: both
// are held in local time, and written back they store what the server gave.
TEST_F(PgValueRoads, ATimeWithTimeZoneReadsAsOneInstantInEitherForm) {
  TPgSQLConnection objects;
  SetUpTestConnection(objects, "rqvt", "wfxo3962");
  objects.SetProp(prUseDateTimeObjects, true);
  objects.Connect("");
  ExecText(objects, "SET TIME ZONE 'America/New_York'");
  ExecText(objects, "CREATE TEMP TABLE pg_value_roads_back (v timetz)");
  for (bool unprepared : {true, false}) {
    SCOPED_TRACE(unprepared ? "text" : "binary");
    TPgSQLRecordSet recordSet;
    recordSet.SetConnection(&objects);
    recordSet.SetProp(prUnpreparedExecute, unprepared);
    recordSet.SetSQL("SELECT '10:00:00+05'::timetz AS v");
    recordSet.Open();
    TFieldDesc* field = recordSet.FieldByName("v");
    ASSERT_EQ(field->DataType(), dtPgTime);
    Byte* buffer = recordSet.AllocRecBuf();
    recordSet.SetToBegin();
    recordSet.GetNextRecord(buffer);
    auto* time = dynamic_cast<TPgTime*>(recordSet.GetObject(field->FieldNo(), buffer));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->Ticks(), TS::TimeToTicks(14, 0, 0, 0));
    EXPECT_EQ(time->GetTimeZoneOffset(), 9 * 3600);
    // Written back on the text and the binary road.
    for (bool back : {true, false}) {
      ExecText(objects, "DELETE FROM pg_value_roads_back");
      TPgSQLCommand command;
      command.SetConnection(&objects);
      command.SetProp(prUnpreparedExecute, back);
      command.SetSQL("INSERT INTO pg_value_roads_back (v) VALUES (:v)");
      command.GetParam(0)->SetDataType(dtPgTime);
      command.GetParam(0)->SetSubDataType(dtPgTimeTZ);
      command.GetParam(0)->SetValue(VarFromObject(time));
      command.Execute(1);
      EXPECT_EQ(QueryText(objects, "SELECT (v AT TIME ZONE 'UTC')::text FROM pg_value_roads_back"), "05:00:00+00")
          << (back ? "written back as text" : "written back in binary");
    }
    recordSet.FreeRecBuf(buffer);
    recordSet.Close();
  }
}

// A word the server does not know in an interval parameter is refused on the client, as the
// server would refuse it, rather than sent as another interval.
TEST_F(PgValueRoads, AnIntervalWithAWordTheServerDoesNotKnowIsRefused) {
  Table("interval");
  for (const char* text : {"5 days garbage", "2 hours and 30 minutes", "foo"}) {
    for (const TCommandRoad& road : kCommandRoads) {
      SCOPED_TRACE(std::string(text) + " | " + road.name);
      EXPECT_EQ(Insert(road, {dtPgInterval, 0, Variant(text)}), "Invalid interval string");
    }
  }
  Insert(kCommandRoads[0], {dtPgInterval, 0, Variant("1 day 2 hours")});
  EXPECT_EQ(Stored(), "1 day 02:00:00");
}

}  // namespace
}  // namespace pg_value_roads_test
}  // namespace tervane
