// The universal connection over the test provider: the provider lookup, how a new server
// connection is configured, settings that reach an existing one, errors as EUniError, and the
// connection macros.

#include "data/access/universal/UniConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniTransaction.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives each test a closed connection that is set up for the test provider and the scripted server
// but has not logged in, so a test can change settings before its first Open.
class UniConnectionTest : public ::testing::Test {
 protected:
  UniConnectionTest() {
    InitializeUniProviders();
    RegisterTestProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName(TTestUniProvider::Name);
    connection->SetServer(TTestServer::DefaultName);
    connection->SetUsername("scott");
    connection->SetLoginPrompt(false);
  }
  ~UniConnectionTest() override {
    // The connection goes first, while its provider is still registered. Left to the member's own
    // destruction it would outlive this body, and with it the provider registration.
    connection.reset();
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }

  // Usable once an Open has created the server connection. Close keeps that object, so its log can
  // still be read then, but changing the provider name releases it.
  TTestConnection& Server() {
    auto* test = dynamic_cast<TTestConnection*>(connection->ServerConnection());
    EXPECT_NE(test, nullptr);
    return *test;
  }

  TTestServer server;
  std::unique_ptr<TUniConnection> connection;
};

TEST_F(UniConnectionTest, ANewServerConnectionIsConfiguredInOrderBeforeTheLogin) {
  connection->SetDatabase(" main ");
  connection->SetPort(5506);
  connection->SpecificOptions().Add("Test.ConvertEOL=True");
  connection->Open();

  EXPECT_EQ(connection->Database(), "main");
  std::vector<AnsiString> calls;
  // The log holds calls of other kinds too. Filtering by prefix keeps the logged order, which is
  // what the list below checks.
  for (const AnsiString& call : Server().Log().Texts())
    if (call.rfind("SetProp", 0) == 0 || call.rfind("SetUsername", 0) == 0 || call.rfind("SetServer", 0) == 0 ||
        call.rfind("Connect", 0) == 0)
      calls.push_back(call);
  // The database arrives trimmed, as property 38, and the port follows as 39. The option line
  // added above shows up as SetProp(28, True), the last of the properties. User name and server
  // come next, and Connect has to be last, since the login needs everything before it.
  EXPECT_THAT(calls, ElementsAre("SetProp(38, main)", "SetProp(39, 5506)", "SetProp(31, False)", "SetProp(41, False)",
                                 "SetProp(42, False)", "SetProp(28, True)", "SetUsername(scott)", "SetServer(test)",
                                 "Connect()"));
  EXPECT_TRUE(Server().ConvertEOL());
  // The connect has applied the option lines, so they no longer count as modified.
  EXPECT_FALSE(connection->SpecificOptionsHolder().IsModified());
}

TEST_F(UniConnectionTest, TheProviderNameIsTrimmedAndCheckedWhenFirstNeeded) {
  struct Case {
    const char* name;
    const char* stored;
    std::string message;  // of Open; empty: it connects
  };
  // Names are stored trimmed but otherwise as typed, while the lookup ignores case: " postgresql "
  // is kept as "postgresql" and reported as "PostgreSQL". An unknown name and a known one whose
  // provider is not registered give different messages.
  const std::vector<Case> cases = {
      {"", "", "Provider is not defined"},
      {"Foo", "Foo", "Foo is not a valid provider name"},
      {"MySQL", "MySQL", "MySQL provider is not registered"},
      {" postgresql ", "postgresql", "PostgreSQL provider is not registered"},
      {"  test ", "test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto uni = std::make_unique<TUniConnection>(nullptr);
    uni->SetServer(TTestServer::DefaultName);
    uni->SetLoginPrompt(false);
    uni->SetProviderName(c.name);
    EXPECT_EQ(uni->ProviderName(), c.stored);
    // SetProviderName has accepted even the wrong names; the error comes only here, when Open
    // needs the provider.
    const AnsiString raised = RaisedMessage([&] { uni->Open(); });
    if (c.message.empty())
      EXPECT_EQ(raised, "(no exception)");
    else
      EXPECT_THAT(raised, HasSubstr(c.message));
    EXPECT_EQ(uni->Connected(), c.message.empty());
  }
  // A name without prefix needs the provider too.
  auto uni = std::make_unique<TUniConnection>(nullptr);
  EXPECT_EQ(RaisedMessage([&] { uni->SpecificOptions().Add("ConvertEOL=True"); }), "Provider is not defined");
}

TEST_F(UniConnectionTest, TheProviderCannotChangeWhileOpenAndAChangeReleasesTheServerConnection) {
  connection->Open();
  EXPECT_EQ(RaisedMessage([&] { connection->SetProviderName("Foo"); }),
            "This operation is not allowed on active connection");
  EXPECT_EQ(connection->ProviderName(), "Test");
  connection->SetProviderName("TEST");  // the same name: nothing happens
  EXPECT_TRUE(connection->Connected());

  connection->Close();
  // Closing keeps the server connection for the next Open. A different provider name has to drop
  // it, as it belongs to the old provider, and also marks the macros as changed.
  ASSERT_NE(connection->ServerConnection(), nullptr);
  connection->SetProviderName("Foo");
  EXPECT_EQ(connection->ServerConnection(), nullptr);
  EXPECT_TRUE(connection->MacrosChanged());
}

TEST_F(UniConnectionTest, ChangedOptionLinesDisconnectAndReachTheSameServerConnectionAtTheNextConnect) {
  connection->Open();
  // Kept to show that the second Open reuses this object and does not build another.
  TCRConnection* first = connection->ServerConnection();
  Server().Log().Clear();

  // Adding a line closes an open connection at once, but the setting waits for the next Open. That
  // Open sends the changed property 28 alone, not the whole list a new server connection gets.
  connection->SpecificOptions().Add("ConvertEOL=True");
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(connection->SpecificOptionsHolder().IsModified());
  connection->Open();
  EXPECT_EQ(connection->ServerConnection(), first);
  EXPECT_THAT(Server().Log().Texts("SetProp"), ElementsAre("SetProp(28, True)"));
  EXPECT_FALSE(connection->SpecificOptionsHolder().IsModified());

  // Unchanged lines are not applied again.
  connection->Close();
  // Cleared after the Close, so the count covers the last Open alone.
  Server().Log().Clear();
  connection->Open();
  EXPECT_EQ(Server().Log().Count("SetProp"), 0);
}

TEST_F(UniConnectionTest, PortAndDatabaseReachAnExistingServerConnection) {
  connection->SetPort(7);
  connection->Open();
  Server().Log().Clear();

  // Port 7 is already set, so the session survives; going from 7 to 8 ends it.
  connection->SetPort(7);
  EXPECT_TRUE(connection->Connected());
  connection->SetPort(8);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->Port(), 8);

  connection->Open();
  // The test connection can change its database while connected.
  connection->SetDatabase("other ");
  EXPECT_TRUE(connection->Connected());
  // The earlier "other " was trimmed to "other", so this is the same name and adds no second entry
  // for property 38.
  connection->SetDatabase("other");
  // The log was last cleared after the first Open and runs on across the reconnect: the repeated
  // port 7 left nothing, and port 8 and the new database left one entry each.
  EXPECT_THAT(Server().Log().Texts("SetProp"), ElementsAre("SetProp(39, 8)", "SetProp(38, other)"));
}

TEST_F(UniConnectionTest, AnEmptyDatabaseIsReadBackAfterConnecting) {
  connection->Open();
  EXPECT_EQ(connection->Database(), TTestServer::DefaultName);
  // The single GetProp is the question for the database name. The log is not cleared afterwards,
  // so a count still at 1 after the second Open proves that nothing was asked again.
  EXPECT_EQ(Server().Log().Count("GetProp"), 1);
  connection->Close();
  connection->Open();  // a database is known now: nothing is asked
  EXPECT_EQ(Server().Log().Count("GetProp"), 1);
}

TEST_F(UniConnectionTest, AServerErrorOnConnectLeavesAsEUniErrorAroundTheProvidersError) {
  std::vector<std::string> seen;
  // Records the class of the error the event receives and of the one inside it, which shows that
  // the handler already sees the wrapped form.
  struct Handler {
    std::vector<std::string>* seen;
    void OnError(TObject*, EDAError& error, bool&) {
      seen->push_back(error.ClassName());
      const Exception* inner = error.InnerException();
      seen->push_back(inner ? inner->ClassName() : "none");
    }
  } handler{&seen};
  connection->OnError = TDAConnectionErrorEvent(&handler, &Handler::OnError);
  // Refuses one connect only, so the Open at the end of the test succeeds on the same connection.
  server.RefuseConnects(1);

  try {
    connection->Open();
    ADD_FAILURE() << "no error";
  } catch (const EUniError& error) {
    // The wrapper repeats the code and message of the provider's error and keeps that error
    // inside. ASSERT is used because the following lines dereference the pointer.
    ASSERT_NE(error.InnerError(), nullptr);
    EXPECT_STREQ(error.InnerError()->ClassName(), "ETestServerError");
    EXPECT_EQ(error.ErrorCode(), error.InnerError()->ErrorCode());
    EXPECT_EQ(error.Message(), error.InnerError()->Message());
    EXPECT_TRUE(error.IsFatal());
  }
  EXPECT_THAT(seen, ElementsAre("EUniError", "ETestServerError"));
  EXPECT_FALSE(connection->Connected());
  connection->Open();
  EXPECT_TRUE(connection->Connected());
}

TEST_F(UniConnectionTest, AnEUniErrorIsNeverWrappedAgainAndOtherErrorsPassUnchanged) {
  // Wrapped by hand around a provider error. If RaiseUniErrors wrapped it again, the inner class
  // seen below would be EUniError.
  const EUniError outer(ETestServerError(3, "boom"));
  try {
    RaiseUniErrors([&] { outer.Raise(); });
  } catch (const EUniError& error) {
    ASSERT_NE(error.InnerError(), nullptr);
    EXPECT_STREQ(error.InnerError()->ClassName(), "ETestServerError");
  }
  EXPECT_THROW(RaiseUniErrors([] { throw Exception("plain"); }), Exception);
  // EXPECT_THROW also accepts descendants of Exception, so the class name is compared to prove
  // that the plain error came through as it was.
  try {
    RaiseUniErrors([] { throw Exception("plain"); });
  } catch (const Exception& error) {
    EXPECT_STREQ(error.ClassName(), "Exception");
  }
}

TEST_F(UniConnectionTest, TheConnectionsTransactionsAreUniversal) {
  auto* internal = dynamic_cast<TUniTransaction*>(connection->DefaultTransaction());
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(connection->SecondTransaction().DefaultConnection(), connection.get());
  // The test provider has one transaction at a time: the default one is used.
  EXPECT_EQ(connection->UsedTransaction(), internal);

  connection->Open();
  // StartTransaction on the connection does not keep a read-only setting left on the default
  // transaction: it is true here and false once the transaction runs.
  internal->SetReadOnly(true);
  connection->StartTransaction();
  EXPECT_FALSE(internal->ReadOnly());
  EXPECT_TRUE(connection->InTransaction());
  connection->Commit();
  EXPECT_FALSE(connection->InTransaction());
}

TEST_F(UniConnectionTest, AssignConnectCopiesTheProviderSettings) {
  connection->SetDatabase("db");
  connection->SetPort(9);
  connection->SpecificOptions().Add("ConvertEOL=True");
  TUniConnection copy(nullptr);
  copy.AssignConnect(connection.get());
  EXPECT_EQ(copy.ProviderName(), "Test");
  EXPECT_EQ(copy.Database(), "db");
  EXPECT_EQ(copy.Port(), 9);
  EXPECT_EQ(copy.Server(), TTestServer::DefaultName);
  ASSERT_EQ(copy.SpecificOptions().Count(), 1);
  // The line was added without a prefix and comes out with the provider's name in front:
  // "ConvertEOL=True" has become "Test.ConvertEOL=True".
  EXPECT_EQ(copy.SpecificOptions().Strings(0), "Test.ConvertEOL=True");
}

// Macros ---------------------------------------------------------------------------------------------

AnsiString Expanded(TUniConnection& connection, AnsiString sql) {
  // ExpandMacros rewrites its argument in place; taking sql by value lets the tests pass literals
  // and compare the result.
  connection.ExpandMacros(sql);
  return sql;
}

TEST_F(UniConnectionTest, MacroDefinitionsFollowTheirConditions) {
  struct Definition {
    const char* name;
    const char* value;
    const char* condition;
  };
  struct Case {
    const char* title;
    std::vector<Definition> macros;
    const char* expected;  // of "{M}"
  };
  // Names match without regard to case, and a condition holds when it names a defined macro,
  // wherever in the list that one stands. An unconditional value gives way to the first later one
  // whose condition holds, and a conditional value stays once taken. In "only once", x is defined,
  // so b replaces a, and c comes too late although its condition holds as well.
  const std::vector<Case> cases = {
      {"first unconditional holds", {{"m", "a", ""}, {"M", "b", ""}}, "a"},
      {"a true condition replaces it", {{"x", "1", ""}, {"m", "a", ""}, {"m", "b", " x "}}, "b"},
      {"a false condition does not", {{"m", "a", ""}, {"m", "b", "nothing"}}, "a"},
      {"only once", {{"x", "1", ""}, {"m", "a", ""}, {"m", "b", "x"}, {"m", "c", "x"}}, "b"},
      {"a conditional first stays", {{"x", "1", ""}, {"m", "b", "x"}, {"m", "a", ""}}, "b"},
      {"a condition on a later macro", {{"m", "a", ""}, {"m", "b", "y"}, {"y", "1", ""}}, "b"},
      {"a chain of conditions", {{"m", "b", "y"}, {"y", "1", "z"}, {"z", "1", ""}}, "b"},
      {"nothing defined", {{"m", "b", "y"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The cases share one connection, so definitions left from the previous case would take part
    // in this one.
    connection->Macros().Clear();
    for (const Definition& d : c.macros) connection->Macros().AddMacro(d.name, d.value, d.condition);
    EXPECT_EQ(Expanded(*connection, "{M}"), c.expected);
  }
}

TEST_F(UniConnectionTest, MacroConditionsThatReferToEachOtherRaise) {
  // The shortest cycle: m is defined only if m is. The pair below needs one step more, from a to b
  // and back to a.
  connection->Macros().AddMacro("m", "a", "m");
  EXPECT_EQ(RaisedMessage([&] { Expanded(*connection, "{m}"); }), "Cyclic macros conditions");
  connection->Macros().Clear();
  connection->Macros().AddMacro("a", "1", "b");
  connection->Macros().AddMacro("b", "1", "a");
  EXPECT_EQ(RaisedMessage([&] { Expanded(*connection, "{a}"); }), "Cyclic macros conditions");
}

TEST_F(UniConnectionTest, EveryMacroChangeMovesTheVersionAndTheNextExpansionSeesIt) {
  const Cardinal start = connection->MacroVersion();
  TUniMacro* macro = connection->Macros().AddMacro("tbl", "orders");
  EXPECT_GT(connection->MacroVersion(), start);
  EXPECT_EQ(Expanded(*connection, "select * from {tbl}"), "select * from orders");
  // Expanding brings the macros up to date, which takes the changed mark off until the next edit.
  EXPECT_FALSE(connection->MacrosChanged());

  Cardinal version = connection->MacroVersion();
  macro->SetValue("orders");  // the same text: no change
  EXPECT_EQ(connection->MacroVersion(), version);
  macro->SetValue("archive");
  EXPECT_GT(connection->MacroVersion(), version);
  EXPECT_EQ(Expanded(*connection, "select * from {tbl}"), "select * from archive");

  version = connection->MacroVersion();
  connection->Macros().BeginUpdate();
  // Between BeginUpdate and EndUpdate the edit is held back, and the version moves only when the
  // update ends.
  macro->SetCondition("never");
  EXPECT_EQ(connection->MacroVersion(), version);
  connection->Macros().EndUpdate();
  EXPECT_GT(connection->MacroVersion(), version);
  // No macro is called "never", so tbl now counts as undefined and {tbl} becomes an empty text.
  EXPECT_EQ(Expanded(*connection, "select * from {tbl}"), "select * from ");

  // Without a provider nothing is expanded.
  connection->SetProviderName("");
  // With no provider the braces stay in the text, unlike the undefined macro above.
  EXPECT_EQ(Expanded(*connection, "{tbl}"), "{tbl}");
}

TEST_F(UniConnectionTest, AssigningAMacroCopiesItsThreeTexts) {
  TUniMacro* source = connection->Macros().AddMacro("n", "v", "c");
  // Starts with three empty texts, so the values checked below can only have come from Assign.
  TUniMacro* target = connection->Macros().AddMacro("", "", "");
  target->Assign(source);
  EXPECT_EQ(target->Name(), "n");
  EXPECT_EQ(target->Value(), "v");
  EXPECT_EQ(target->Condition(), "c");
}

TEST_F(UniConnectionTest, TheFirstUniversalMonitorIsTheCurrentOne) {
  EXPECT_FALSE(connection->SQLMonitorClass().HasMonitor());
  {
    // Both monitors live at once and the one created first stays current. Leaving the block
    // destroys both, after which the class reports no monitor.
    TUniSQLMonitor first(nullptr);
    TUniSQLMonitor second(nullptr);
    EXPECT_EQ(connection->SQLMonitorClass().GetMonitor(), &first);
  }
  EXPECT_FALSE(connection->SQLMonitorClass().HasMonitor());
}

}  // namespace
}  // namespace tervane::testing
