// A query of the universal components against a scripted server whose answer to the query lacks
// what every answer of its kind holds: the open fails with an error that says the answer is
// broken, on the prepared road and on the one-exchange road, never as an empty result or another
// statement's error. A flood of notices before a whole answer changes nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/universal/PgUniProvider.h"

namespace tervane::testing {
namespace {

// What the server sends where the answer to the query's execution has its rows and completion.
using TTailMaker = std::function<std::string(const std::string& rowsAndCompletion)>;

std::string NoticeFlood(int count) {
  std::string flood;
  const std::string notice = Notice("chatter");
  flood.reserve(notice.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) flood += notice;
  return flood;
}

// Logs the client in and answers every request as a server would, from the messages of each batch
// up to its Sync (or each Query); the execution of "SELECT a FROM t" gets the tail of the case.
class TShapeServer {
 public:
  TShapeServer(TTailMaker tail, bool keepsBind)
      : tail_(std::move(tail)), keepsBind_(keepsBind), peer_([this](TSocketHandle& connection) { Serve(connection); }) {}
  Word Port() const { return peer_.Port(); }

 private:
  static bool IsOurQuery(const std::string& text) { return text.rfind("SELECT a FROM t", 0) == 0; }

  // The query under test has one column; the catalog queries the dataset asks about it find no
  // rows (their columns by name, all text).
  static std::string Described(bool ours) {
    return ours ? RowDesc({"a"}) : RowDesc({"attname", "idx", "attnotnull", "adsrc", "oid", "attnum"});
  }

  static std::string SimpleAnswer(const std::string& text) {
    if (text.rfind("SELECT VERSION()", 0) == 0) return VersionAnswer();
    if (text.rfind("show ", 0) == 0)
      return RowDesc({"s"}) + DataRow({text == "show integer_datetimes" ? "on" : "hex"}) + Complete("SHOW") + Ready();
    return Complete("SET") + Ready();
  }

  void Serve(TSocketHandle& connection) {
    if (ReceiveStartup(connection).empty()) return;
    SendAll(connection, StartupTail());
    std::string batch;  // the types of the extended messages since the last Sync
    bool ours = false;  // the statement parsed or bound last is the query under test
    std::map<std::string, bool> oursByName;
    for (;;) {
      const std::string message = ReceiveMessage(connection);
      if (message.empty() || message[0] == 'X') return;
      const char type = message[0];
      if (type == 'Q') {
        const std::string text(message.c_str() + 5);
        const std::string rows = DataRow({"1"}) + DataRow({"2"}) + Complete("SELECT 2");
        SendAll(connection, IsOurQuery(text) ? RowDesc({"a"}) + tail_(rows) + Ready() : SimpleAnswer(text));
        continue;
      }
      if (type == 'P') {
        const char* name = message.c_str() + 5;
        ours = IsOurQuery(name + std::strlen(name) + 1);
        oursByName[name] = ours;
      } else if (type == 'B') {
        const char* portal = message.c_str() + 5;
        ours = oursByName[portal + std::strlen(portal) + 1];
      }
      if (type == 'D')
        batch += message[5] == 'S' ? 'd' : 'D';
      else if (type != 'S')
        batch += type;
      if (type != 'S') continue;
      const std::string rows = DataRow({"1"}) + DataRow({"2"}) + Complete("SELECT 2");
      std::string answer;
      for (char part : batch) {
        switch (part) {
          case 'P': answer += Msg('1', ""); break;
          case 'C': answer += Msg('3', ""); break;
          case 'B': answer += ours && !keepsBind_ ? "" : Msg('2', ""); break;
          case 'd': answer += Msg('t', Int16(0)) + Described(ours); break;
          case 'D': answer += Described(ours); break;
          case 'E': answer += ours ? tail_(rows) : Complete("SELECT 0"); break;
          default: break;
        }
      }
      SendAll(connection, answer + Ready());
      batch.clear();
    }
  }

  TTailMaker tail_;
  bool keepsBind_;
  TTestPeer peer_;
};

class PgBrokenAnswerTest : public ::testing::Test {
 protected:
  PgBrokenAnswerTest() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
  }
  ~PgBrokenAnswerTest() override {
    UnRegisterPostgreSQLProvider();
    FinalizeUniProviders();
  }
};

TEST_F(PgBrokenAnswerTest, AnAnswerWithoutItsCompletionIsABrokenAnswer) {
  const struct {
    const char* name;
    TTailMaker tail;
    bool whole;
  } cases[] = {
      {"ready alone", [](const std::string&) { return std::string(); }, false},
      {"rows without bind or command completion", [](const std::string&) { return DataRow({"1"}); }, false},
      {"a notice flood and nothing else", [](const std::string&) { return NoticeFlood(100000); }, false},
      {"a notice flood before a whole answer", [](const std::string& whole) { return NoticeFlood(100000) + whole; },
       true},
  };
  for (const bool unprepared : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unprepared ? ", one exchange" : ", prepared"));
      TShapeServer server(c.tail, c.whole);
      TUniConnection connection(nullptr);
      connection.SetProviderName("PostgreSQL");
      connection.SetServer("127.0.0.1");
      connection.SetPort(server.Port());
      connection.SetDatabase("shop");
      connection.SetUsername("alice");
      connection.SetLoginPrompt(false);
      connection.SpecificOptions().Add("PostgreSQL.ConnectionTimeout=5");
      connection.Open();
      TUniQuery query(nullptr);
      query.SetConnection(&connection);
      query.SpecificOptions().Add(unprepared ? "PostgreSQL.UnpreparedExecute=True" : "PostgreSQL.UnpreparedExecute=False");
      query.SQL().SetText("SELECT a FROM t");
      const AnsiString raised = RaisedMessage([&] {
        if (!unprepared) query.Prepare();
        query.Open();
      });
      if (c.whole) {
        EXPECT_EQ(raised, "(no exception)");
        EXPECT_EQ(query.RecordCount(), 2);
      } else {
        EXPECT_NE(raised.find("The server's answer is broken"), AnsiString::npos) << raised;
      }
    }
  }
}

}  // namespace
}  // namespace tervane::testing
