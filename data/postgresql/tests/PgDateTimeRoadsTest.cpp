// One date-time stores one instant on every road a value can take to the server: a parameter on
// the one-exchange, prepared and unprepared roads (the first two also with parameter types sent), a
// parameter under protocol 2.0 (its text, as a scripted 2.0 server receives it, run on the test
// cluster), the loader in text and in binary form, and the 2.0 loader's text. Into a timestamp the
// wall-clock time goes as it stands; into a timestamptz the instant that wall-clock time names in
// the client's zone. Client zone (Korea, UTC+9), session zone (New York, UTC-4 on the day) and UTC
// all differ, so a value read in the wrong one of them shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/TestPeer.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace pg_date_time_roads_test {
namespace {

using namespace tervane::testing;

// A protocol 2.0 server that takes the connection's start and answers one query with a command
// completion; what the client sent is left in `query` (a COPY's data lines in `copyData`).
struct TServer20 {
  std::string query;
  std::string copyData;
  TTestPeer peer{[this](TSocketHandle& connection) {
    auto receiveText = [&](std::string& out) {
      std::string type;
      if (!ReceiveExactly(connection, type, 1) || type != "Q") return false;
      out.clear();
      for (std::string c; ReceiveExactly(connection, c, 1) && c[0] != '\0';) out += c;
      return true;
    };
    ReceiveStartup(connection);
    SendAll(connection, std::string("R") + Int32(0) + 'K' + Int32(4242) + Int32(777) + "Z");
    std::string version;
    receiveText(version);
    SendAll(connection, "P" + Str("blank") + "T" + Int16(1) + Str("version") + Int32(25) + Int16(-1) + Int32(-1) +
                            "D" + std::string(1, '\x80') + Int32(4 + 17) + "PostgreSQL 7.3.4 " + "C" +
                            Str("SELECT") + "Z");
    if (!receiveText(query)) return;
    if (query.starts_with("COPY")) {
      SendAll(connection, "G");
      for (std::string c; !copyData.ends_with("\\.\n") && ReceiveExactly(connection, c, 1);) copyData += c;
    }
    SendAll(connection, "C" + Str("INSERT 0 1") + "Z");
    TTestPeer::Silent(connection);
  }};
};

class PgDateTimeRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    ExecText(connection_, "SET TIME ZONE 'America/New_York'");
    ExecText(connection_, "CREATE TEMP TABLE stamps (road text, ts timestamp, tz timestamptz)");
  }

  // Inserts the row through a command on the given road.
  void InsertByCommand(TPgSQLConnection& connection, const AnsiString& road, TDateTime value, bool prepare,
                       bool unprepared, bool typed = false) {
    TPgSQLCommand command;
    command.SetConnection(&connection);
    command.SetProp(prUnpreparedExecute, unprepared);
    command.SetProp(prUseParamTypes, typed);
    command.SetSQL("INSERT INTO stamps (road, ts, tz) VALUES ('" + road + "', :ts, :tz)");
    for (Integer i = 0; i < 2; ++i) {
      command.GetParam(i)->SetDataType(dtDateTime);
      command.GetParam(i)->SetValue(VarFromDateTime(value));
    }
    if (prepare) command.Prepare();
    command.Execute(1);
  }

  // Loads the row with a loader whose date-time columns say no more than dtDateTime.
  static void Load(TPgSQLConnection& connection, const AnsiString& road, TDateTime value, bool textMode) {
    TPgSQLLoader loader;
    loader.SetConnection(&connection);
    loader.SetTableName("stamps");
    loader.SetProp(prTextMode, textMode);
    for (const auto& [name, dataType] : {std::pair<const char*, Word>{"road", dtString}, {"ts", dtDateTime},
                                         {"tz", dtDateTime}}) {
      auto column = std::make_unique<TPgSQLLoaderColumn>();
      column->SetName(name);
      column->SetDataType(dataType);
      loader.Columns().Add(std::move(column));
    }
    loader.Prepare();
    loader.PutColumnData(0, 1, Variant(road));
    loader.PutColumnData(1, 1, VarFromDateTime(value));
    loader.PutColumnData(2, 1, VarFromDateTime(value));
    loader.DoLoad();
    loader.Finish();
  }

  // A connection under protocol 2.0 to a scripted server: what it sends, run here.
  void Through20(const std::function<void(TPgSQLConnection&)>& send) {
    TServer20 server;
    TPgSQLConnection old;
    old.SetServer("127.0.0.1");
    old.SetProp(prPort, server.peer.Port());
    old.SetProp(prProtocolVersion, static_cast<Integer>(pv20));
    old.Connect("");
    send(old);
    old.Disconnect();
    server.peer.Join();
    if (server.copyData.empty()) {
      ExecText(connection_, server.query);
      return;
    }
    // A COPY text field goes through the column type's input as a literal does.
    std::string line = server.copyData.substr(0, server.copyData.find('\n'));
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    ASSERT_EQ(fields.size(), 3u) << server.copyData;
    ExecText(connection_, "INSERT INTO stamps VALUES ('" + fields[0] + "', '" + fields[1] + "', '" + fields[2] + "')");
  }

  TRecordingPgConnection connection_;
};

TEST_F(PgDateTimeRoads, EveryRoadStoresTheWallClockTimeAndTheInstantItNamesInTheClientsZone) {
  TLocalTimeZoneScope korea(KoreaZone());
  struct TValue {
    TDateTime value;
    const char* wallClock;  // the timestamp's text
    const char* utc;        // the timestamptz's instant, in UTC
  };
  const TValue values[] = {
      {EncodeDateTime(2026, 3, 15, 12, 0, 0, 0), "2026-03-15 12:00:00", "2026-03-15 03:00:00"},
      {EncodeDateTime(2026, 1, 1, 3, 30, 15, 250), "2026-01-01 03:30:15.25", "2025-12-31 18:30:15.25"},
  };
  struct TRoad {
    const char* name;
    std::function<void(const AnsiString&, TDateTime)> store;
  };
  const TRoad roads[] = {
      {"one exchange", [&](const AnsiString& r, TDateTime v) { InsertByCommand(connection_, r, v, false, false); }},
      {"prepared", [&](const AnsiString& r, TDateTime v) { InsertByCommand(connection_, r, v, true, false); }},
      {"unprepared", [&](const AnsiString& r, TDateTime v) { InsertByCommand(connection_, r, v, false, true); }},
      {"one exchange, typed parameters",
       [&](const AnsiString& r, TDateTime v) { InsertByCommand(connection_, r, v, false, false, true); }},
      {"prepared, typed parameters",
       [&](const AnsiString& r, TDateTime v) { InsertByCommand(connection_, r, v, true, false, true); }},
      {"protocol 2.0",
       [&](const AnsiString& r, TDateTime v) {
         Through20([&](TPgSQLConnection& old) { InsertByCommand(old, r, v, false, false); });
       }},
      {"loader text", [&](const AnsiString& r, TDateTime v) { Load(connection_, r, v, true); }},
      {"loader binary", [&](const AnsiString& r, TDateTime v) { Load(connection_, r, v, false); }},
      {"protocol 2.0 loader",
       [&](const AnsiString& r, TDateTime v) {
         Through20([&](TPgSQLConnection& old) { Load(old, r, v, false); });
       }},
  };
  for (const TValue& value : values) {
    for (const TRoad& road : roads) {
      SCOPED_TRACE(std::string(road.name) + " | " + value.wallClock);
      ExecText(connection_, "DELETE FROM stamps");
      road.store(road.name, value.value);
      EXPECT_EQ(QueryText(connection_, "SELECT ts::text FROM stamps"), value.wallClock);
      EXPECT_EQ(QueryText(connection_, "SELECT (tz AT TIME ZONE 'UTC')::text FROM stamps"), value.utc);
    }
  }
}

}  // namespace
}  // namespace pg_date_time_roads_test
}  // namespace tervane
