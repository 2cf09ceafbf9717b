// Values written and read through a TUniQuery as the launcher connects (UseUnicode), on each road a
// statement can take: the default one, forward-only fetching, prepared on the server, and the
// simple query road (UnpreparedExecute). Each case is compared with the value intended, never with
// what another road gives: a write with the server's own text of the stored value, a read with
// the client value the server's text stands for. The client runs in UTC and the server's session
// in Asia/Seoul, so a zone that goes astray shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/Params.h"
#include "platform/numbers/Currency.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane::testing {
namespace {

enum class TRoad { Default, ForwardOnly, Prepared, Unprepared };

const char* RoadName(TRoad road) {
  switch (road) {
    case TRoad::Default:
      return "default";
    case TRoad::ForwardOnly:
      return "forward-only";
    case TRoad::Prepared:
      return "prepared";
    case TRoad::Unprepared:
      return "unprepared";
  }
  return "?";
}

// "Müller 😀" as the server's own text: the statement's text is 8-bit text of the code page, which
// has neither character.
const AnsiString kExotic = "U&'M\\00FCller \\+01F600'";

constexpr TRoad kRoads[] = {TRoad::Default, TRoad::ForwardOnly, TRoad::Prepared, TRoad::Unprepared};

class PgUniValueRoadsTest : public ::testing::Test {
 protected:
  PgUniValueRoadsTest() : zone_(UtcZone()) {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    ConfigureLauncherConnection(*connection);
    connection->Open();
    Exec("SET TIME ZONE 'Asia/Seoul'; SET DateStyle = 'ISO, YMD'");
    suffix = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
  }
  ~PgUniValueRoadsTest() override {
    for (const AnsiString& drop : drops) Exec(drop);
    connection.reset();
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }

  TPgSQLConnection& Server() { return dynamic_cast<TPgSQLConnection&>(*connection->ServerConnection()); }
  void Exec(const AnsiString& sql) { ExecText(Server(), sql); }
  // The server's own text of a value, as UTF-8.
  std::string ServerText(const AnsiString& sql) { return WideToUtf8(QueryValue(Server(), sql).AsWideString()); }
  AnsiString Own(const char* prefix, const char* kind) {
    AnsiString name = AnsiString(prefix) + suffix;
    drops.push_back("DROP " + AnsiString(kind) + " IF EXISTS " + name + " CASCADE");
    return name;
  }

  // A query on `road` for `sql`, ready to open or execute.
  std::unique_ptr<TUniQuery> Query(TRoad road, const AnsiString& sql, bool enableBCD = false) {
    auto query = std::make_unique<TUniQuery>(nullptr);
    query->SetConnection(connection.get());
    query->Options().SetEnableBCD(enableBCD);
    if (road == TRoad::Unprepared) query->SpecificOptions().SetValue("PostgreSQL.UnpreparedExecute", "True");
    if (road == TRoad::ForwardOnly) {
      query->SetUniDirectional(true);
      query->SetFetchRows(1);
    }
    query->SQL().SetText(sql);
    return query;
  }

  std::unique_ptr<TUniConnection> connection;
  std::string suffix;
  std::vector<AnsiString> drops;

 private:
  TLocalTimeZoneScope zone_;
};

// A parameter set as the client does, into a column of `type`; `stored` is the server's text of
// the column afterwards.
struct TWriteCase {
  const char* name;
  const char* type;
  std::function<void(TParam&)> set;
  const char* stored;
};

TEST_F(PgUniValueRoadsTest, EveryRoadStoresTheValueIntended) {
  const TBytes bytes = TBytes::FromString(AnsiString("\x00\x01\xff\\'", 5));
  const std::vector<TWriteCase> cases = {
      {"timestamptz from SetAsDateTime", "timestamptz",
       [](TParam& p) { p.SetAsDateTime(EncodeDateTime(2026, 3, 15, 12, 0, 0, 0)); }, "2026-03-15 21:00:00+09"},
      {"float8 pi", "float8", [](TParam& p) { p.SetAsFloat(3.141592653589793); }, "3.141592653589793"},
      {"float8 -0", "float8", [](TParam& p) { p.SetAsFloat(-0.0); }, "-0"},
      {"float8 0.1", "float8", [](TParam& p) { p.SetAsFloat(0.1); }, "0.1"},
      {"float8 max", "float8", [](TParam& p) { p.SetAsFloat(std::numeric_limits<double>::max()); },
       "1.7976931348623157e+308"},
      {"float8 smallest", "float8", [](TParam& p) { p.SetAsFloat(std::numeric_limits<double>::denorm_min()); },
       "5e-324"},
      {"float8 NaN", "float8", [](TParam& p) { p.SetAsFloat(std::numeric_limits<double>::quiet_NaN()); }, "NaN"},
      {"float8 Infinity", "float8", [](TParam& p) { p.SetAsFloat(std::numeric_limits<double>::infinity()); },
       "Infinity"},
      {"float8 -Infinity", "float8", [](TParam& p) { p.SetAsFloat(-std::numeric_limits<double>::infinity()); },
       "-Infinity"},
      {"numeric MinCurrency", "numeric", [](TParam& p) { p.SetAsCurrency(MinCurrency); }, "-922337203685477.5808"},
      {"numeric MaxCurrency", "numeric", [](TParam& p) { p.SetAsCurrency(MaxCurrency); }, "922337203685477.5807"},
      {"numeric currency 0.0001", "numeric", [](TParam& p) { p.SetAsCurrency(Currency::FromRaw(1)); }, "0.0001"},
      {"bytea SetAsBytes", "bytea", [&](TParam& p) { p.SetAsBytes(bytes); }, "\\x0001ff5c27"},
      {"bytea SetAsBytes empty", "bytea", [](TParam& p) { p.SetAsBytes(TBytes()); }, "\\x"},
      {"timestamp SetAsSQLTimeStamp", "timestamp",
       [](TParam& p) { p.SetAsSQLTimeStamp(TSQLTimeStamp{2026, 3, 15, 12, 34, 56, 789}); },
       "2026-03-15 12:34:56.789"},
      {"timestamp last millisecond", "timestamp",
       [](TParam& p) { p.SetAsDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)); }, "9999-12-31 23:59:59.999"},
      {"timestamp a millisecond", "timestamp",
       [](TParam& p) { p.SetAsDateTime(EncodeDateTime(2026, 3, 15, 12, 0, 0, 7)); }, "2026-03-15 12:00:00.007"},
      {"bool from 't'", "bool", [](TParam& p) { p.SetAsString("t"); }, "true"},
      {"bool from ' Yes '", "bool", [](TParam& p) { p.SetAsString(" Yes "); }, "true"},
      {"bool from 'off'", "bool", [](TParam& p) { p.SetAsString("off"); }, "false"},
      {"bool from '0'", "bool", [](TParam& p) { p.SetAsString("0"); }, "false"},
  };
  const AnsiString table = Own("uni_roads_w_", "TABLE");
  for (const TWriteCase& c : cases) {
    Exec("DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (road text, v " + c.type + ")");
    for (TRoad road : kRoads) {
      SCOPED_TRACE(std::string(c.name) + " | " + RoadName(road));
      auto query = Query(road, "INSERT INTO " + table + " (road, v) VALUES ('" + RoadName(road) + "', :v)");
      c.set(*query->ParamByName("v"));
      if (road == TRoad::Prepared) query->Prepare();
      const AnsiString message = RaisedMessage([&] { query->Execute(); });
      EXPECT_EQ(message, "(no exception)");
      if (message != "(no exception)") continue;
      EXPECT_EQ(ServerText("SELECT v::text FROM " + table + " WHERE road = '" + RoadName(road) + "'"), c.stored);
    }
  }
}

// A value the server gives for `expression`, read back on every road; `check` compares the field
// with the value intended.
struct TReadCase {
  const char* name;
  AnsiString expression;
  std::function<void(TField&)> check;
  bool enableBCD = false;
};

void ExpectWide(TField& field, const char* utf8) { EXPECT_EQ(WideToUtf8(field.AsWideString()), utf8); }

void ExpectDateTime(TField& field, int year, int month, int day, int hour, int minute, int second, int msec) {
  Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(field.AsDateTime(), y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
            (std::vector<int>{year, month, day, hour, minute, second, msec}));
}

void ExpectTime(TField& field, int hour, int minute, int second, int msec) {
  const double value = field.AsDateTime();
  EXPECT_LT(value, 1.0) << "a time of day never wraps to the next day";
  Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::vector<int>{h, mi, s, ms}), (std::vector<int>{hour, minute, second, msec}));
}

void ExpectCurrency(TField& field, Int64 raw) { EXPECT_EQ(field.AsCurrency().Raw(), raw); }

TEST_F(PgUniValueRoadsTest, EveryRoadReadsTheValueIntended) {
  const AnsiString mood = Own("uni_roads_mood_", "TYPE");
  const AnsiString pair = Own("uni_roads_pair_", "TYPE");
  Exec("CREATE TYPE " + mood + " AS ENUM (" + kExotic + ", 'plain')");
  Exec("CREATE TYPE " + pair + " AS (name text, n integer)");
  const std::vector<TReadCase> cases = {
      {"text", kExotic + "::text", [](TField& f) { ExpectWide(f, "Müller 😀"); }},
      {"varchar", kExotic + "::varchar", [](TField& f) { ExpectWide(f, "Müller 😀"); }},
      {"varchar(20)", kExotic + "::varchar(20)", [](TField& f) { ExpectWide(f, "Müller 😀"); }},
      {"char(10)", kExotic + "::char(10)", [](TField& f) { ExpectWide(f, "Müller 😀"); }},  // blanks trimmed
      {"json", "U&'{\"a\": \"M\\00FCller \\+01F600\"}'::json",
       [](TField& f) { ExpectWide(f, "{\"a\": \"Müller 😀\"}"); }},
      {"jsonb", "U&'{\"a\":\"M\\00FCller \\+01F600\"}'::jsonb",
       [](TField& f) { ExpectWide(f, "{\"a\": \"Müller 😀\"}"); }},
      {"xml", "U&'<a>M\\00FCller \\+01F600</a>'::xml", [](TField& f) { ExpectWide(f, "<a>Müller 😀</a>"); }},
      {"array", "ARRAY[U&'M\\00FCller', U&'\\+01F600']", [](TField& f) { ExpectWide(f, "{Müller,😀}"); }},
      {"enum", kExotic + "::" + mood, [](TField& f) { ExpectWide(f, "Müller 😀"); }},
      {"composite", "ROW(" + kExotic + ", 1)::" + pair, [](TField& f) { ExpectWide(f, "(\"Müller 😀\",1)"); }},
      {"timestamp last microsecond", "'9999-12-31 23:59:59.999999'::timestamp",
       [](TField& f) { ExpectDateTime(f, 9999, 12, 31, 23, 59, 59, 999); }},
      {"timestamp rounding half up", "'2026-03-15 12:00:00.0125'::timestamp",
       [](TField& f) { ExpectDateTime(f, 2026, 3, 15, 12, 0, 0, 13); }},
      {"time last microsecond", "'23:59:59.999999'::time", [](TField& f) { ExpectTime(f, 23, 59, 59, 999); }},
      // The end of the day: the last millisecond a time of day holds.
      {"time 24:00", "'24:00:00'::time", [](TField& f) { ExpectTime(f, 23, 59, 59, 999); }},
      // Beyond the range: its last millisecond (its last day for a date).
      {"timestamp infinity", "'infinity'::timestamp",
       [](TField& f) { ExpectDateTime(f, 9999, 12, 31, 23, 59, 59, 999); }},
      {"timestamp after 9999", "'10000-01-01 12:00'::timestamp",
       [](TField& f) { ExpectDateTime(f, 9999, 12, 31, 23, 59, 59, 999); }},
      {"timestamptz infinity", "'infinity'::timestamptz",
       [](TField& f) { ExpectDateTime(f, 9999, 12, 31, 23, 59, 59, 999); }},
      {"date infinity", "'infinity'::date", [](TField& f) { ExpectDateTime(f, 9999, 12, 31, 0, 0, 0, 0); }},
      // A float4 reads as the double its shortest text names, sign of zero kept.
      {"float4 0.1", "'0.1'::float4", [](TField& f) { EXPECT_EQ(f.AsFloat(), 0.1); }},
      {"float4 -0", "'-0'::float4",
       [](TField& f) {
         EXPECT_EQ(f.AsFloat(), 0.0);
         EXPECT_TRUE(std::signbit(f.AsFloat()));
       }},
      {"float4 max", "'3.4028235e38'::float4", [](TField& f) { EXPECT_EQ(f.AsFloat(), 3.4028235e38); }},
      // A function of no result gives one row of an empty value.
      {"void", "pg_sleep(0)", [](TField& f) { EXPECT_EQ(f.AsString(), ""); }},
      {"numeric 3/7 with BCD", "(3::numeric / 7)", [](TField& f) { ExpectCurrency(f, 4286); }, true},
      {"numeric half with BCD", "0.00005::numeric", [](TField& f) { ExpectCurrency(f, 1); }, true},
      {"numeric minus half with BCD", "-0.00015::numeric", [](TField& f) { ExpectCurrency(f, -2); }, true},
  };
  for (const TReadCase& c : cases) {
    for (TRoad road : kRoads) {
      SCOPED_TRACE(std::string(c.name) + " | " + RoadName(road));
      auto query = Query(road, "SELECT " + c.expression + " AS v", c.enableBCD);
      if (road == TRoad::Prepared) query->Prepare();
      const AnsiString message = RaisedMessage([&] { query->Open(); });
      EXPECT_EQ(message, "(no exception)");
      if (message != "(no exception)") continue;
      c.check(*query->FieldByName("v"));
    }
  }
}

// A memo field keeps the text the record holds, whatever the code page.
TEST_F(PgUniValueRoadsTest, AMemoKeepsEveryCharacter) {
  for (TRoad road : kRoads) {
    SCOPED_TRACE(RoadName(road));
    auto query = Query(road, "SELECT repeat(" + kExotic + " || ' ', 3000) AS v");
    if (road == TRoad::Prepared) query->Prepare();
    query->Open();
    TField& field = *query->FieldByName("v");
    ASSERT_TRUE(field.IsBlob());
    const WideString text = field.AsWideString();
    EXPECT_EQ(text.size(), 3000u * 10u);
    EXPECT_EQ(WideToUtf8(text.substr(0, 10)), "Müller 😀 ");
    EXPECT_EQ(WideToUtf8(text.substr(text.size() - 10)), "Müller 😀 ");
    // The 8-bit text is that text through the code page, converted once.
    EXPECT_EQ(field.AsString(), WideToAnsi(text));
  }
}

// A value the client type cannot hold fails with the column and the value named.
struct TRefusedCase {
  const char* name;
  const char* expression;
  const char* value;
  bool enableBCD = false;
};

TEST_F(PgUniValueRoadsTest, AValueTheClientCannotHoldNamesTheColumnAndTheValue) {
  const std::vector<TRefusedCase> cases = {
      {"numeric 1e400", "1e400::numeric", "1"},
      {"numeric NaN with BCD", "'NaN'::numeric", "NaN", true},
      {"numeric(19,0) with BCD", "9999999999999999999::numeric(19,0)", "9999999999999999999", true},
  };
  for (const TRefusedCase& c : cases) {
    for (TRoad road : kRoads) {
      SCOPED_TRACE(std::string(c.name) + " | " + RoadName(road));
      auto query = Query(road, AnsiString("SELECT 1 AS first, ") + c.expression + " AS refused_value", c.enableBCD);
      if (road == TRoad::Prepared) query->Prepare();
      const std::string message = RaisedMessage([&] {
        query->Open();
        query->FieldByName("refused_value")->AsString();
      });
      EXPECT_NE(message.find("\"refused_value\""), std::string::npos) << message;
      EXPECT_NE(message.find(c.value), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace tervane::testing
