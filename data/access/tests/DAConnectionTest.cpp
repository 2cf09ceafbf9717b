// The connection component over the test provider: event order with the server's calls, the
// counting of connection users, settings, loading, the login prompt, destruction and the pool.

#include "data/access/components/DAConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/server/ConnectionPool.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestServer.h"
#include "platform/classes/Component.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// A server connection that writes its connect and disconnect into an event log, and can fail its
// disconnect with a fatal error (after disconnecting, as a lost server does).
class TJournalingConnection : public TTestConnection {
 public:
  // The log is not owned and may be null, in which case nothing is written but the disconnect can
  // still be made to fail. A log that is given must outlive this connection.
  explicit TJournalingConnection(TConnectionEventLog* events) : events_(events) {}

  void Connect(const AnsiString& connectString) override {
    // Written before the base connects, so an attempt that fails is in the log as well.
    if (events_) events_->Add("server Connect");
    TTestConnection::Connect(connectString);
  }
  void Disconnect() override {
    // Read before the base call, after which it would be false. Disconnecting a connection that is
    // not connected therefore writes nothing and leaves failNextDisconnect set for a later, real
    // disconnect.
    const bool wasConnected = GetConnected();
    if (events_ && wasConnected) events_->Add("server Disconnect");
    TTestConnection::Disconnect();
    if (wasConnected && failNextDisconnect) {
      // Cleared before the throw, so one setting gives one failure and a later disconnect during
      // cleanup does not raise again.
      failNextDisconnect = false;
      throw ETestServerError(TTestServer::ConnectionLost, "lost while disconnecting", true);
    }
  }

  // Set by a test just before the disconnect that should fail; Disconnect resets it.
  bool failNextDisconnect = false;

 private:
  TConnectionEventLog* events_;
};

// A test starts with a closed connection that has the provider's login settings, does not prompt
// and reports its events to the log. Tests that need to see the server's calls ask for
// JournalServerCalls before the first Open.
class DAConnectionTest : public ::testing::Test {
 protected:
  DAConnectionTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
    events.Attach(*connection);
  }

  TTestServer& Server() { return provider.Server(); }
  // Server connections made from now on journal into `events`; the last one made is `journaling`.
  void JournalServerCalls() {
    // The factory takes effect when a server connection is next created, so this has to run before
    // Open. One that exists already would not be replaced.
    connection->ServerConnectionFactory = [this] {
      auto made = std::make_unique<TJournalingConnection>(&events);
      // Only a borrowed pointer: ownership goes to the connection with the returned value, so the
      // pointer is good for as long as the connection keeps that server connection.
      journaling = made.get();
      return made;
    };
  }

  // Members are destroyed in reverse order, so the connection goes first, while the provider it
  // uses and the log its events write to still exist. Keep both declared above it.
  TTestScenarioProvider provider;
  TConnectionEventLog events;
  std::unique_ptr<TScenarioConnection> connection;
  TJournalingConnection* journaling = nullptr;
};

// A connection taken from its owner closes; one that stays with its owner stays open.
TEST_F(DAConnectionTest, AConnectionRemovedFromItsOwnerCloses) {
  TComponent owner(nullptr);
  auto* owned = new TScenarioConnection(&owner, provider);  // owned by `owner`, which frees it
  owned->SetLoginPrompt(false);
  provider.Configure(*owned);
  auto* sibling = new TScenarioConnection(&owner, provider);
  sibling->SetLoginPrompt(false);
  provider.Configure(*sibling);
  owned->Open();
  sibling->Open();
  // Removal ends the owner's duty to free the connection, so the unique pointer below takes it
  // over. The sibling is still freed by the owner.
  owner.RemoveComponent(owned);
  std::unique_ptr<TScenarioConnection> removed(owned);
  EXPECT_FALSE(removed->Connected());
  EXPECT_TRUE(sibling->Connected());
}

// The owner's removal runs through to the end even when the disconnect it causes fails: the
// connection leaves its owner, which would otherwise free it a second time.
TEST_F(DAConnectionTest, AConnectionWhoseDisconnectFailsStillLeavesItsOwner) {
  TComponent owner(nullptr);
  auto* owned = new TScenarioConnection(&owner, provider);  // owned by `owner` until removed
  owned->SetLoginPrompt(false);
  provider.Configure(*owned);
  TJournalingConnection* server = nullptr;
  // The connection makes its server connection itself, so the factory is the way to get hold of
  // the one to fail. It is given no log, as only the failure matters here.
  owned->ServerConnectionFactory = [&server] {
    auto made = std::make_unique<TJournalingConnection>(nullptr);
    server = made.get();
    return made;
  };
  owned->Open();
  ASSERT_NE(server, nullptr);
  server->failNextDisconnect = true;
  EXPECT_NO_THROW(owner.RemoveComponent(owned));
  EXPECT_EQ(owned->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  // Had the removal not gone through, the owner would still free the connection, and deleting it
  // here as well would free it twice.
  if (owned->Owner() == nullptr) delete owned;
}

// The base connection traces through the base monitor class: no active monitor, the caption
// "DataAccess".
TEST_F(DAConnectionTest, TheBaseConnectionsMonitorClassIsTheBaseMonitor) {
  // The qualified name bypasses virtual dispatch, so the base's own answer is tested whatever a
  // derived connection returns.
  const TDASQLMonitorClass monitorClass = connection->TCustomDAConnection::SQLMonitorClass();
  ASSERT_TRUE(static_cast<bool>(monitorClass));
  // Compares addresses: it must be the very same class description, not one that looks equal.
  EXPECT_EQ(&monitorClass.Info(), &TCustomDASQLMonitor::StaticClass());
  EXPECT_EQ(monitorClass.GetCaption(), "DataAccess");
  EXPECT_FALSE(monitorClass.HasMonitor());
}

// The order of the connect and disconnect roads, with the server's calls, a dataset's and a
// transaction's events in between.
TEST_F(DAConnectionTest, ConnectAndDisconnectRunInTheirOrder) {
  // Needed before Open so that the server connection is a journaling one. The dataset's log is
  // then cleared to drop what attaching it wrote.
  JournalServerCalls();
  TDataSetClient dataSet(nullptr, connection.get());
  dataSet.log.clear();
  TStatementClient statement(nullptr, connection.get());
  // Writes the rollback into the same log as the connection's events and the server's calls;
  // separate logs could not show their order relative to each other.
  struct TTransactionProbe {
    TConnectionEventLog& events;
    void Rolledback(TObject*) { events.Add("OnRollback"); }
  } probe{events};
  connection->DefaultTransaction()->OnRollback = TNotifyEvent(&probe, &TTransactionProbe::Rolledback);

  connection->Open();
  // Take also empties the log, which is why the list after Close starts at BeforeDisconnect.
  EXPECT_THAT(events.Take(), ElementsAre("BeforeConnect", "server Connect", "AfterConnect"));
  EXPECT_THAT(dataSet.log, ElementsAre("SetServerConnection", "Connected"));
  // The login settings reach the server connection before Connect, which needs them.
  EXPECT_THAT(journaling->Log().Texts(),
              ElementsAre("SetUsername(scott)", "SetPassword(tiger)", "SetServer(scenario)", "Connect()"));

  // Leaves a transaction and an open dataset for Close to deal with.
  connection->StartTransaction();
  dataSet.OpenWithRows(2);
  dataSet.log.clear();
  connection->Close();
  // The open transaction is rolled back after BeforeDisconnect but before the server disconnects,
  // as a rollback needs the session. AfterDisconnect comes last.
  EXPECT_THAT(events.Take(), ElementsAre("BeforeDisconnect", "OnRollback", "server Disconnect", "AfterDisconnect"));
  EXPECT_FALSE(dataSet.Active());
  EXPECT_THAT(dataSet.log, ElementsAre("Disconnecting"));
  EXPECT_FALSE(connection->InTransaction());
  // The server connection stays for the next connect.
  EXPECT_EQ(connection->ServerConnection(), journaling);
}

// How each road counts the users of the connection.
struct TCountCase {
  // The expectations hold after the steps have run: raised is the message that reached the caller,
  // or "(no exception)", count is the ConnectCount that remains.
  const char* name;
  bool disconnectedMode;
  std::function<void(TScenarioConnection&, TTestServer&)> steps;
  const char* raised;
  Integer count;
  bool connected;
};

TEST_F(DAConnectionTest, ConnectCountFollowsEveryRoad) {
  const auto counted = [](TScenarioConnection& c, TTestServer&) { c.CountedConnect(); };
  const std::vector<TCountCase> cases = {
      {"explicit connect", false, [](TScenarioConnection& c, TTestServer&) { c.Open(); }, "(no exception)", 1, true},
      {"explicit then counted", false,
       [](TScenarioConnection& c, TTestServer&) {
         // The explicit connect counts 1 and the counted use adds 1, so 2 remain.
         c.Open();
         c.CountedConnect();
       },
       "(no exception)", 2, true},
      {"counted connects on demand", false, counted, "(no exception)", 1, true},
      {"counted use ended keeps the connection", false,
       [](TScenarioConnection& c, TTestServer&) {
         // The count goes from 0 to 1 and back, yet the session stays open, because only
         // disconnected mode closes it at zero.
         c.CountedConnect();
         c.CountedDisconnect();
       },
       "(no exception)", 0, true},
      {"never below zero", false, [](TScenarioConnection& c, TTestServer&) { c.CountedDisconnect(); },
       "(no exception)", 0, false},
      {"explicit disconnect resets", false,
       [](TScenarioConnection& c, TTestServer&) {
         // Two uses are open, and one explicit Close brings the count straight to 0 instead of 1.
         c.CountedConnect();
         c.CountedConnect();
         c.Close();
       },
       "(no exception)", 0, false},
      {"failed counted connect", false,
       [](TScenarioConnection& c, TTestServer& s) {
         // A use whose connect is refused must not stay counted, or the count would never return
         // to zero.
         s.RefuseConnects(1);
         c.CountedConnect();
       },
       "could not connect to server \"scenario\"", 0, false},
      {"failed reconnect in disconnected mode", true,
       [](TScenarioConnection& c, TTestServer& s) {
         // The first pair closes the session again, so the second CountedConnect has to reconnect
         // and meets the refusal. The count returns to 0 as for a first connect.
         c.CountedConnect();
         c.CountedDisconnect();
         s.RefuseConnects(1);
         c.CountedConnect();
       },
       "could not connect to server \"scenario\"", 0, false},
      {"disconnected mode closes at zero", true,
       [](TScenarioConnection& c, TTestServer&) {
         // The count runs 1, 2, 1, 0, and the session closes only at the last step.
         c.CountedConnect();
         c.CountedConnect();
         c.CountedDisconnect();
         c.CountedDisconnect();
       },
       "(no exception)", 0, false},
      {"disconnected mode stays open inside a transaction", true,
       [](TScenarioConnection& c, TTestServer&) {
         // The count ends at 1 and not 0, so the session with the open transaction is not closed
         // under it.
         c.CountedConnect();
         c.StartTransaction();
         c.CountedDisconnect();
       },
       "(no exception)", 1, true},
      {"a reconnect lost while connecting raises EFailOver, swallowed", true,
       [](TScenarioConnection& c, TTestServer& s) {
         c.Options().SetLocalFailover(true);
         c.CountedConnect();
         c.CountedDisconnect();
         // Names the next connect by its absolute number: after 5 connects it is the sixth that
         // loses the session. Failover then connects again, and the use counts once despite two
         // attempts.
         s.LoseConnectionOn("Connect", s.CallCount("Connect") + 1);
         c.CountedConnect();
       },
       "(no exception)", 1, true},
  };
  for (const TCountCase& row : cases) {
    SCOPED_TRACE(row.name);
    // A new connection for each row lets its count start at 0. The server is shared by the rows,
    // so a row that targets a certain call works from the present CallCount and not from a fixed
    // number.
    TScenarioConnection rowConnection(nullptr, provider);
    rowConnection.SetLoginPrompt(false);
    provider.Configure(rowConnection);
    rowConnection.Options().SetDisconnectedMode(row.disconnectedMode);
    EXPECT_EQ(RaisedMessage([&] { row.steps(rowConnection, Server()); }), row.raised);
    EXPECT_EQ(rowConnection.ConnectCount(), row.count);
    EXPECT_EQ(rowConnection.Connected(), row.connected);
  }
}

// The rule is about a changed value, not about calling the setter: assigning the current value
// keeps the session, another value closes it.
TEST_F(DAConnectionTest, ALoginSettingThatChangesDisconnectsFirst) {
  struct TSetting {
    const char* name;
    std::function<void(TCustomDAConnection&, const char*)> set;
    const char* current;
  };
  const std::vector<TSetting> settings = {
      {"Server", [](TCustomDAConnection& c, const char* v) { c.SetServer(v); }, TTestScenarioProvider::ServerName},
      {"Username", [](TCustomDAConnection& c, const char* v) { c.SetUsername(v); }, "scott"},
      {"Password", [](TCustomDAConnection& c, const char* v) { c.SetPassword(v); }, "tiger"},
  };
  for (const TSetting& setting : settings) {
    SCOPED_TRACE(setting.name);
    connection->Open();
    setting.set(*connection, setting.current);
    EXPECT_TRUE(connection->Connected()) << "the same value";
    setting.set(*connection, "Other");
    EXPECT_FALSE(connection->Connected()) << "another value";
    // Restores the configured value, so that the next row opens with a working login.
    setting.set(*connection, setting.current);
  }
  connection->Open();
  // Switching pooling also gives up the server connection, where a plain Close without pooling
  // keeps it for the next connect.
  connection->SetPooling(true);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ServerConnection(), nullptr);
}

// Connected stored true in a form description.
struct TLoadCase {
  // raised and shown separate two ways an error can surface: thrown from the loader's Finish, or
  // handed to the application's exception handler while Finish returns normally.
  const char* name;
  bool keepDesignConnected;
  bool designing;
  bool reachable;
  bool connected;
  const char* raised;
  bool shown;
};

// Collects the errors given to the application's exception handler. It installs itself for its
// lifetime and restores the previous handler on destruction. Copying is ruled out, because the
// handler points at this one object and a copy would restore the previous handler a second time.
class TShownErrors {
 public:
  TShownErrors() : previous_(SetApplicationExceptionHandler(TApplicationExceptionHandler(this, &TShownErrors::Show))) {}
  TShownErrors(const TShownErrors&) = delete;
  TShownErrors& operator=(const TShownErrors&) = delete;
  ~TShownErrors() { SetApplicationExceptionHandler(previous_); }

  std::vector<std::string> messages;

 private:
  void Show(TObject*) {
    try {
      // Rethrows the exception being handled in order to read its message. This works only when
      // the handler is called from within a catch block; with no exception active, the statement
      // ends the program.
      throw;
    } catch (const Exception& e) {
      messages.push_back(e.Message());
    }
  }

  TApplicationExceptionHandler previous_;
};

TEST_F(DAConnectionTest, ConnectedStoredTrueConnectsAfterLoadingAsTheDesignRuleSays) {
  const std::vector<TLoadCase> cases = {
      {"kept connected at run time", true, false, true, true, "(no exception)", false},
      {"not kept at run time", false, false, true, false, "(no exception)", false},
      {"not kept, but designing", false, true, true, true, "(no exception)", false},
      {"unreachable at run time raises", true, false, false, false, "could not connect to server \"nowhere\"", false},
      {"unreachable while designing is shown", true, true, false, false, "(no exception)", true},
  };
  for (const TLoadCase& row : cases) {
    SCOPED_TRACE(row.name);
    TShownErrors shown;
    TComponent form(nullptr);
    // The connection takes its design state from the form, so this comes before the connection is
    // created.
    if (row.designing) form.SetDesigning(true);
    TComponentLoader loader;
    auto* loaded = loader.Add(new TScenarioConnection(&form, provider));
    loaded->SetLoginPrompt(false);
    provider.Configure(*loaded);
    if (!row.reachable) provider.ConfigureUnreachable(*loaded);
    loaded->Options().SetKeepDesignConnected(row.keepDesignConnected);
    // While the loader is reading, the value is only noted. The connect, or its failure, comes in
    // Finish, when the other stored settings are in place.
    loaded->SetConnected(true);
    EXPECT_FALSE(loaded->Connected()) << "only recorded while reading";
    EXPECT_TRUE(loaded->ConnectedWhenLoaded());
    EXPECT_EQ(RaisedMessage([&] { loader.Finish(); }), row.raised);
    EXPECT_EQ(loaded->Connected(), row.connected);
    // The note is dropped in each row, also where connecting failed or the design rule prevented
    // it, so it cannot cause a connect later.
    EXPECT_FALSE(loaded->ConnectedWhenLoaded());
    // Exactly one message for the unreachable row while designing; the same failure at run time is
    // raised and must not be shown too.
    EXPECT_EQ(shown.messages.size(), row.shown ? 1u : 0u);
  }
}

// A dialog that confirms and connects, as the user's OK would.
class TConfirmingDialog : public TCustomConnectDialog {
 public:
  using TCustomConnectDialog::TCustomConnectDialog;
  bool Execute() override {
    ++runs;
    // With the prompt still on, this Open would run the dialog again, and so on without end. It is
    // switched back on afterwards so that later logins ask again.
    Connection()->SetLoginPrompt(false);
    Connection()->Open();
    Connection()->SetLoginPrompt(true);
    return true;
  }
  // Tells a login that asked the user from a reconnect that did not.
  Integer runs = 0;
};

TEST_F(DAConnectionTest, TheLoginPromptRunsTheConnectDialog) {
  // No dialog is assigned yet, so the base dialog answers.
  connection->SetLoginPrompt(true);
  // The base dialog shows nothing and answers no: a silent abort, nothing counted.
  EXPECT_THROW(connection->Open(), EAbort);
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(connection->ConnectCount(), 0);
  EXPECT_THROW(connection->CountedConnect(), EAbort);
  EXPECT_EQ(connection->ConnectCount(), 0);

  TConfirmingDialog dialog(nullptr);
  connection->SetConnectDialog(&dialog);
  // The link is kept on both sides: assigning the dialog sets its Connection, and assigning null
  // at the end clears it.
  EXPECT_EQ(dialog.Connection(), connection.get());
  connection->Open();
  EXPECT_TRUE(connection->Connected());
  // The outer Open ran the dialog, which called Open itself. The two together count as one use.
  EXPECT_EQ(connection->ConnectCount(), 1);
  EXPECT_EQ(dialog.runs, 1);

  // After disconnected mode closed the connection, a counted connect reconnects without asking.
  connection->Options().SetDisconnectedMode(true);
  connection->CountedConnect();
  connection->CountedDisconnect();
  EXPECT_FALSE(connection->Connected());
  connection->CountedConnect();
  EXPECT_TRUE(connection->Connected());
  // The second run happened before the reconnect; had the reconnect asked too, this would be 3.
  EXPECT_EQ(dialog.runs, 2);
  connection->SetConnectDialog(nullptr);
  EXPECT_EQ(dialog.Connection(), nullptr);
}

// The prompt is left on here and no dialog is assigned, so the login is cancelled. Where a direct
// Open aborts silently, the loader's caller gets a message.
TEST_F(DAConnectionTest, ACancelledLoginWhileLoadingRaisesCannotConnect) {
  TComponent form(nullptr);
  TComponentLoader loader;
  auto* loaded = loader.Add(new TScenarioConnection(&form, provider));
  provider.Configure(*loaded);
  loaded->SetConnected(true);
  EXPECT_EQ(RaisedMessage([&] { loader.Finish(); }), "Cannot connect to database");
  EXPECT_EQ(loaded->ConnectCount(), 0);
}

TEST_F(DAConnectionTest, DestroyingDuringAFatalDisconnectErrorCompletes) {
  // Must precede Open, since the test arms the failure through the journaling pointer.
  JournalServerCalls();
  auto dataSet = std::make_unique<TDataSetClient>(nullptr, connection.get());
  TStatementClient statement(nullptr, connection.get());
  connection->Open();
  dataSet->OpenWithRows(1);
  connection->StartTransaction();

  // Outside destruction the fatal error of the server disconnect reaches the caller.
  journaling->failNextDisconnect = true;
  EXPECT_THROW(connection->Close(), ETestServerError);
  EXPECT_FALSE(connection->Connected());

  // The flag was used up by the first failure and is set again for the destructor. An open
  // transaction is no longer involved, as the failed Close still completed the disconnect.
  connection->Open();
  journaling->failNextDisconnect = true;
  // A dataset that raises a fatal error on every disconnect notice cannot hold the disconnect.
  dataSet->raiseFatalOnDisconnect = true;
  dataSet->raiseAlways = true;
  // Destructors do not let exceptions out by default, so an error escaping here would end the test
  // program instead of failing one test.
  connection.reset();
  // The statement and the dataset outlive the connection, so their pointers to it must have been
  // cleared.
  EXPECT_EQ(statement.Connection(), nullptr);
  EXPECT_EQ(dataSet->Connection(), nullptr);
  EXPECT_THAT(statement.log, ::testing::Contains("DetachConnection"));
  EXPECT_EQ(Server().OpenSessionCount(), 0);
}

TEST_F(DAConnectionTest, DestroyingCompletesWhenNeitherTheDisconnectNorATransactionsEndSucceeds) {
  // A second transaction beside the default one, held by the test so that it outlives the
  // connection.
  auto other = std::make_unique<TScenarioTransaction>(nullptr, provider);
  other->SetDefaultConnection(connection.get());
  connection->Open();
  other->StartTransaction();
  // Raises from BeforeDisconnect, which stops the ordinary disconnect before it reaches the
  // server.
  struct TRefusal {
    void Refuse(TObject*) { throw Exception("not now"); }
  } refusal;
  connection->BeforeDisconnect = TNotifyEvent(&refusal, &TRefusal::Refuse);
  // Aims at the next rollback, so ending the transaction during destruction fails as well.
  Server().FailOn("Rollback", Server().CallCount("Rollback") + 1, ETestServerError(4, "rollback refused"));
  // With both ways blocked, the destructor still has to detach the transaction and close the
  // session.
  connection.reset();
  EXPECT_EQ(other->Connections().Count(), 0);
  EXPECT_EQ(other->DefaultConnection(), nullptr);
  EXPECT_EQ(Server().OpenSessionCount(), 0);
  // Freed after its connection and explicitly within the body: this would fail if it still
  // referred to the connection.
  other.reset();
}

TEST_F(DAConnectionTest, AFatalErrorWhileDatasetsCloseIsSwallowedAndTheOthersStillHear) {
  TDataSetClient first(nullptr, connection.get());
  TDataSetClient second(nullptr, connection.get());
  connection->Open();
  first.OpenWithRows(1);
  second.OpenWithRows(1);
  // Raises on the disconnect notice. The plain Close below would let an error through and fail the
  // test, and the second dataset must be closed all the same.
  first.raiseFatalOnDisconnect = true;
  connection->Close();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(second.Active());
  EXPECT_FALSE(connection->Connected());
}

TEST_F(DAConnectionTest, TheDefaultTransactionIsListedOnce) {
  ASSERT_NE(connection->DefaultTransaction(), nullptr);
  EXPECT_EQ(connection->Transactions().Count(), 1);
  EXPECT_EQ(connection->Transactions().GetItem(0), connection->DefaultTransaction());
  EXPECT_EQ(connection->DefaultTransaction()->DefaultConnection(), connection.get());
  EXPECT_TRUE(connection->DefaultTransaction()->SharesServerTransaction());
  // The connection owns its default transaction and frees it, so the tests never do.
  EXPECT_EQ(connection->DefaultTransaction()->Owner(), connection.get());

  auto other = std::make_unique<TScenarioTransaction>(nullptr, provider);
  other->SetDefaultConnection(connection.get());
  EXPECT_EQ(connection->Transactions().Count(), 2);
  // Detaching one transaction removes only that one from the list; the default stays, hence 1 and
  // not 0.
  other->SetDefaultConnection(nullptr);
  EXPECT_EQ(connection->Transactions().Count(), 1);

  // A transaction that outlives its connection is left without connections.
  other->SetDefaultConnection(connection.get());
  connection.reset();
  EXPECT_EQ(other->DefaultConnection(), nullptr);
  EXPECT_EQ(other->Connections().Count(), 0);
}

// A connection whose provider leaves the server connection to the base.
class TBaseServerConnectionConnection : public TScenarioConnection {
 public:
  using TScenarioConnection::TScenarioConnection;
  // Calls the base's version by name, skipping the override of the provider's connection that
  // would make one.
  void CreateServerConnection() override { TCustomDAConnection::CreateServerConnection(); }
};

// The base makes no server connection and keeps none it was given, so connecting stops at the
// missing one.
TEST_F(DAConnectionTest, TheBaseServerConnectionStepLeavesNone) {
  TBaseServerConnectionConnection base(nullptr, provider);
  base.SetLoginPrompt(false);
  // Gives the connection one to begin with, so that the null found after Open proves it was
  // dropped and not just absent from the start.
  base.SetServerConnection(provider.CreateServerConnection());
  ASSERT_NE(base.ServerConnection(), nullptr);
  EXPECT_THAT(RaisedMessage([&] { base.Open(); }), StartsWith("No server connection"));
  EXPECT_EQ(base.ServerConnection(), nullptr);
  EXPECT_FALSE(base.Connected());
}

// A pool that keeps what it is given back and counts its invalidations.
class TCountingReturnPool : public TCRLocalConnectionPool {
 public:
  TCountingReturnPool() : TCRLocalConnectionPool(nullptr, TCRConnectionParameters()) {}
  // Takes ownership of the connection but records only its validity; the connection itself is
  // freed when the parameter goes out of scope.
  void PutConnection(std::unique_ptr<TCRConnection> connection) override {
    returned.push_back(connection->IsValid());
  }
  void Invalidate() override { ++invalidations; }
  // Makes no connections. The test's factory makes them and assigns this pool to them.
  std::unique_ptr<TCRConnection> CreateNewConnection(const TConnectionErrorProc&) override { return nullptr; }

  std::vector<bool> returned;
  Integer invalidations = 0;
};

TEST_F(DAConnectionTest, APooledServerConnectionGoesBackUnlessAFatalErrorInvalidatedIt) {
  // The pool is local while the connection belongs to the fixture, so the test frees the
  // connection itself at the end, when the pool it returns to still exists.
  TCountingReturnPool pool;
  connection->ServerConnectionFactory = [&pool] {
    auto made = std::make_unique<TTestConnection>();
    made->SetPool(&pool);
    return made;
  };
  connection->Open();
  connection->Close();
  // Close handed the server connection back as valid, and the component keeps no pointer to it,
  // unlike without pooling.
  EXPECT_THAT(pool.returned, ElementsAre(true));
  EXPECT_EQ(connection->ServerConnection(), nullptr);

  TStatementClient statement(nullptr, connection.get());
  connection->Open();
  // The next statement meets the lost session. Its fatal error invalidates the pool once and
  // closes the connection.
  provider.LoseConnection(*connection);
  EXPECT_THROW(statement.Execute(), ETestServerError);
  EXPECT_EQ(pool.invalidations, 1);
  EXPECT_FALSE(connection->Connected());
  // The invalid connection was disconnected, not returned; it goes when the connection is freed.
  EXPECT_THAT(pool.returned, ElementsAre(true));
  ASSERT_NE(connection->ServerConnection(), nullptr);
  EXPECT_FALSE(connection->ServerConnection()->IsValid());
  // Released with the connection, it goes back to its pool, which decides.
  connection.reset();
  EXPECT_THAT(pool.returned, ElementsAre(true, false));
}

// A monitor that keeps the lines it is shown and starts none of its outputs.
class TLineMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TLineMonitor, TCustomDASQLMonitor)

 public:
  // The one registered monitor of this class. RegisterMonitor sets it, and the destructor clears
  // it only if it still names the dying object, so a monitor registered later is left in place.
  static inline TLineMonitor* Current = nullptr;

  explicit TLineMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) {
    SetOptions({});
    OnSQL = TOnSQLEvent(this, &TLineMonitor::Keep);
    // Comes last, once options and handler are set. Virtual calls made from a constructor reach
    // this class's overrides but not those of a class derived from it.
    AfterConstruction();
  }
  ~TLineMonitor() override {
    if (Current == this) Current = nullptr;
  }

  static TCustomDASQLMonitor* GetMonitor() { return Current; }
  // The unchecked cast relies on this function being called for line monitors only, as
  // MonitorClass below names this class.
  static void RegisterMonitor(TCustomDASQLMonitor* monitor) { Current = static_cast<TLineMonitor*>(monitor); }
  static AnsiString GetCaption() { return "Lines"; }

  std::vector<std::string> lines;

 protected:
  TDASQLMonitorClass MonitorClass() const override { return TDASQLMonitorClass::Of<TLineMonitor>(); }

 private:
  void Keep(TObject*, const AnsiString& text, TDATraceFlag) { lines.push_back(text); }
};

TEST_F(DAConnectionTest, TheMonitorSeesConnectsTransactionsAndErrors) {
  // Destroyed at the end of the body, before the fixture's connection. Its destructor clears
  // Current, so the connection finds no dead monitor when it is freed.
  TLineMonitor monitor(nullptr);
  // Set before Open, or the connect would be traced to another class and the first line would be
  // missing.
  connection->MonitorClass = TDASQLMonitorClass::Of<TLineMonitor>();
  TStatementClient statement(nullptr, connection.get());
  connection->Open();
  connection->StartTransaction();
  connection->Rollback();
  // The fixed number 1 works because nothing was executed before in this test; starting and
  // rolling back a transaction do not count as Execute.
  Server().FailOn("Execute", 1, ETestServerError(7, "syntax error"));
  EXPECT_THROW(statement.Execute(), ETestServerError);
  connection->Close();
  // Asserted rather than expected, since the lines below index the vector. The five are connect,
  // start, rollback, error and disconnect: the refused statement adds only its error.
  ASSERT_EQ(monitor.lines.size(), 5u);
  EXPECT_THAT(monitor.lines[0], StartsWith("Connect: scott@scenario"));
  EXPECT_THAT(monitor.lines[1], StartsWith("Start: "));
  EXPECT_THAT(monitor.lines[2], StartsWith("Rollback: "));
  EXPECT_EQ(monitor.lines[3], "Error: syntax error");
  EXPECT_THAT(monitor.lines[4], StartsWith("Disconnect: scott@scenario"));
}

TEST_F(DAConnectionTest, AssignCopiesTheSettingsAndTheEvents) {
  connection->SetPooling(true);
  connection->SetConvertEOL(true);
  connection->SetAutoCommit(false);
  connection->Options().SetLocalFailover(true);
  connection->PoolingOptions().SetMaxPoolSize(7);
  connection->DataTypeMap().AddRule()->SetFieldType(ftInteger);

  TScenarioConnection copy(nullptr, provider);
  // Login, pooling, options and type rules are copied, and so are the event handlers, which still
  // point at the fixture's log. The copy is never opened, so it writes nothing there.
  copy.Assign(connection.get());
  EXPECT_EQ(copy.Server(), TTestScenarioProvider::ServerName);
  EXPECT_EQ(copy.Username(), "scott");
  EXPECT_EQ(copy.Password(), "tiger");
  EXPECT_FALSE(copy.LoginPrompt());
  EXPECT_TRUE(copy.Pooling());
  EXPECT_TRUE(copy.ConvertEOL());
  EXPECT_FALSE(copy.AutoCommit());
  EXPECT_TRUE(copy.Options().LocalFailover());
  EXPECT_EQ(copy.PoolingOptions().MaxPoolSize(), 7);
  // Asserted first, because reading rule 0 needs one to exist.
  ASSERT_EQ(copy.DataTypeMap().Count(), 1);
  EXPECT_EQ(copy.DataTypeMap().Items(0)->FieldType(), ftInteger);
  EXPECT_EQ(copy.BeforeConnect, connection->BeforeConnect);
  EXPECT_EQ(copy.OnError, connection->OnError);

  TComponent stranger(nullptr);
  // A plain component knows no way to take over a connection, so the call raises, and the message
  // names the class of the source before that of the target.
  EXPECT_EQ(RaisedMessage([&] { stranger.Assign(connection.get()); }),
            "Cannot assign a TScenarioConnection to a TComponent");
}

}  // namespace
}  // namespace tervane::testing
