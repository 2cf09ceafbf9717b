/*
 * Checks how a transaction object keeps its connections, state and properties, and how a
 * distributed one drives a coordinator. The first tests work on TCRTransaction alone. The MTS
 * tests put TFakeDispenser behind TMTSTransaction through CreateDispenser; the dispenser and its
 * transaction write into one trace vector, so the order of begin, end and release can be compared
 * as a list, while the connections' own logs show enlisting and unenlisting. Failures come either
 * from endResult, on the coordinator's side, or from the test server's FailOn, on a connection's
 * side.
 */
#include "data/access/server/ServerTransaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/access/distributed/MTSTransaction.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// A transaction whose state a test sets directly.
class TStateTransaction : public TCRTransaction {
 public:
  // Sets the flag alone, with no server work; the base's StartTransaction can't serve here, as it
  // raises EAssertionFailed.
  void Open() { SetInTransaction(true); }
  using TCRTransaction::SetOwnsServerTransaction;
};

TEST(ServerTransaction, AConnectionIsListedOnce) {
  TTestConnection first;
  TTestConnection second;
  TCRTransaction transaction;
  EXPECT_TRUE(transaction.AddConnection(&first));
  EXPECT_FALSE(transaction.AddConnection(&first));
  EXPECT_TRUE(transaction.AddConnection(&second));
  // Three adds leave two entries, because the repeated one was refused. The order of adding is
  // kept: first has index 0 until it is removed, then second moves up to it.
  ASSERT_EQ(transaction.Connections().Count(), 2);
  EXPECT_EQ(transaction.Connections().GetItem(0), &first);
  EXPECT_TRUE(transaction.RemoveConnection(&first));
  EXPECT_FALSE(transaction.RemoveConnection(&first));
  ASSERT_EQ(transaction.Connections().Count(), 1);
  EXPECT_EQ(transaction.Connections().GetItem(0), &second);
}

TEST(ServerTransaction, AssignConnectTakesTheStateWithoutTheOwnership) {
  TStateTransaction active;
  active.Open();
  TStateTransaction copy;
  copy.AssignConnect(&active);
  EXPECT_TRUE(copy.GetInTransaction());
  EXPECT_FALSE(copy.OwnsServerTransaction());

  // From an inactive transaction the ownership stays as it was, whichever it was.
  TStateTransaction inactive;
  // Both starting values are needed: with only one of them, an AssignConnect that forced the flag
  // to that value would still pass.
  for (bool owns : {true, false}) {
    TStateTransaction other;
    other.SetOwnsServerTransaction(owns);
    other.AssignConnect(&inactive);
    EXPECT_FALSE(other.GetInTransaction());
    EXPECT_EQ(other.OwnsServerTransaction(), owns);
  }
}

TEST(ServerTransaction, IsolationAndReadOnlyArePropIds) {
  TCRTransaction transaction;
  EXPECT_EQ(transaction.IsolationLevel(), ilReadCommitted);
  // The level goes in and comes back as an integer property: ilRepeatableRead reads as 2 below.
  EXPECT_TRUE(transaction.SetProp(prIsolationLevel, Integer{ilRepeatableRead}));
  EXPECT_TRUE(transaction.SetProp(prTransactionReadOnly, true));
  Variant value;
  EXPECT_TRUE(transaction.GetProp(prIsolationLevel, value));
  EXPECT_EQ(value.AsInteger(), 2);
  EXPECT_TRUE(transaction.GetProp(prTransactionReadOnly, value));
  EXPECT_TRUE(value.AsBoolean());
  // A property that the transaction doesn't handle raises on writing and on reading alike, with a
  // message that opens with the property's number.
  EXPECT_THAT(RaisedMessage([&] { transaction.SetProp(36, 1); }), StartsWith("36 ("));
  EXPECT_THAT(RaisedMessage([&] { transaction.GetProp(prAutoCommit, value); }), StartsWith("5 ("));
}

TEST(ServerTransaction, TheBaseLeavesTheServerWorkToTheProvider) {
  TStateTransaction transaction;
  // The transaction isn't open here, yet Commit and Rollback raise the assertion and not the
  // inactive-transaction message that CheckActive gives.
  EXPECT_THROW(transaction.StartTransaction(), EAssertionFailed);
  EXPECT_THROW(transaction.Commit(), EAssertionFailed);
  EXPECT_THROW(transaction.Rollback(), EAssertionFailed);
  const AnsiString unsupported = "Operation is not supported by the database";
  EXPECT_EQ(RaisedMessage([&] { transaction.CommitRetaining(); }), unsupported);
  EXPECT_EQ(RaisedMessage([&] { transaction.RollbackRetaining(); }), unsupported);
  EXPECT_EQ(RaisedMessage([&] { transaction.Savepoint("a"); }), unsupported);
  EXPECT_EQ(RaisedMessage([&] { transaction.ReleaseSavepoint("a"); }), unsupported);
  EXPECT_EQ(RaisedMessage([&] { transaction.RollbackToSavepoint("a"); }), unsupported);
  EXPECT_FALSE(transaction.KeepsRefCountOnReset());
}

TEST(ServerTransaction, ActivityChecksAndReset) {
  TStateTransaction transaction;
  EXPECT_NO_THROW(transaction.CheckInactive());
  EXPECT_EQ(RaisedMessage([&] { transaction.CheckActive(); }), "Can't perform operation on inactive transaction");
  transaction.Open();
  EXPECT_TRUE(transaction.GetActive());
  EXPECT_NO_THROW(transaction.CheckActive());
  EXPECT_EQ(RaisedMessage([&] { transaction.CheckInactive(); }), "Can't perform operation on active transaction");
  transaction.Reset();
  EXPECT_FALSE(transaction.GetInTransaction());
  EXPECT_FALSE(transaction.GetActive());
}

// The coordinator's side, in its binary layout: a dispenser whose transactions trace what they
// are asked, counting references.
class TFakeDtcTransaction final : public ICRTransactionSC {
 public:
  explicit TFakeDtcTransaction(std::vector<AnsiString>& trace) : trace_(trace) {}

  HResult TERVANE_STDCALL QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    // With its high bit set this is a failure HRESULT, so a caller asking for another interface
    // gets a null pointer and an error.
    return static_cast<HResult>(0x80004002u);
  }
  LongWord TERVANE_STDCALL AddRef() override { return ++references; }
  LongWord TERVANE_STDCALL Release() override {
    // Only the drop to zero is traced, so "Release" in a trace means that the last reference went.
    // Nothing is deleted: the object is a member of TFakeDispenser and is handed out again by the
    // next BeginTransaction.
    if (--references == 0) trace_.push_back("Release");
    return references;
  }
  HResult TERVANE_STDCALL Commit(Integer retaining, LongWord commitFlags, LongWord resourceFlags) override {
    // The entry is written before the result is returned, so a call that fails through endResult
    // shows in the trace too.
    trace_.push_back("Commit(" + std::to_string(retaining) + ", " + std::to_string(commitFlags) + ", " +
                     std::to_string(resourceFlags) + ")");
    return endResult;
  }
  HResult TERVANE_STDCALL Abort(void* reason, Integer retaining, Integer async) override {
    trace_.push_back("Abort(" + std::string(reason ? "reason" : "none") + ", " + std::to_string(retaining) + ", " +
                     std::to_string(async) + ")");
    return endResult;
  }
  HResult TERVANE_STDCALL GetTransactionInfo(void*) override { return static_cast<HResult>(0x80004001u); }

  LongWord references = 0;
  // Returned by both Commit and Abort; 0 means success, and a test sets a failure code to make the
  // end of the transaction fail.
  HResult endResult = 0;

 private:
  std::vector<AnsiString>& trace_;
};

class TFakeDispenser final : public ICRTransactionDispenserSC {
 public:
  explicit TFakeDispenser(std::vector<AnsiString>& trace) : transaction(trace), trace_(trace) {}

  HResult TERVANE_STDCALL QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    return static_cast<HResult>(0x80004002u);
  }
  LongWord TERVANE_STDCALL AddRef() override { return ++references; }
  // Not traced, unlike the transaction's Release, so a "Release" entry can't be mistaken for the
  // dispenser's.
  LongWord TERVANE_STDCALL Release() override { return --references; }
  HResult TERVANE_STDCALL GetOptionsObject(void** options) override {
    *options = nullptr;
    return static_cast<HResult>(0x80004001u);
  }
  HResult TERVANE_STDCALL BeginTransaction(ICRUnknown* outer, Integer isolationLevel, LongWord isolationFlags,
                                           void* options, ICRTransactionSC** result) override {
    // Only the isolation level goes into the trace, as it varies between tests; the other
    // arguments must have the same values at each call and are checked on the spot.
    trace_.push_back("BeginTransaction(" + std::to_string(isolationLevel) + ")");
    EXPECT_EQ(outer, nullptr);
    EXPECT_EQ(isolationFlags, 0u);
    EXPECT_EQ(options, nullptr);
    // The caller receives a reference of its own, as COM requires for an out pointer. It takes the
    // count from 0 to 1, and the caller's single Release brings it back to 0.
    transaction.AddRef();
    *result = &transaction;
    return 0;
  }

  TFakeDtcTransaction transaction;
  LongWord references = 0;

 private:
  std::vector<AnsiString>& trace_;
};

// A distributed transaction over the fake coordinator.
class TFakeMTSTransaction : public TMTSTransaction {
 public:
  explicit TFakeMTSTransaction(TFakeDispenser& dispenser) : dispenser_(dispenser) {}

  Integer dispensersCreated = 0;

 protected:
  // Hands out the same dispenser at each call and counts the calls, which lets a test tell whether
  // the first one was kept.
  TComRef<ICRTransactionDispenserSC> CreateDispenser() override {
    ++dispensersCreated;
    dispenser_.AddRef();
    return TComRef<ICRTransactionDispenserSC>(&dispenser_);
  }

 private:
  TFakeDispenser& dispenser_;
};

class MTSTransactionTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the server exists before Connect. The logs are
  // cleared after connecting, which leaves them to show just what the transaction does with the
  // connections.
  MTSTransactionTest() {
    for (TTestConnection* connection : {&first, &second}) {
      connection->SetServer(TTestServer::DefaultName);
      connection->Connect("");
      connection->Log().Clear();
      transaction.AddConnection(connection);
    }
  }

  // The order of these members matters: the dispenser holds a reference to the trace, and the
  // transaction one to the dispenser. Being last, the transaction is destroyed first, while its
  // connections still exist.
  std::vector<AnsiString> trace;
  TFakeDispenser dispenser{trace};
  TTestServer server;
  TTestConnection first;
  TTestConnection second;
  TFakeMTSTransaction transaction{dispenser};
};

TEST_F(MTSTransactionTest, EachIsolationLevelHasItsCoordinatorConstantOrAMessage) {
  const std::vector<std::pair<TCRIsolationLevel, const char*>> cases = {
      {ilReadCommitted, "BeginTransaction(4096)"},
      {ilReadUnCommitted, "BeginTransaction(256)"},
      {ilRepeatableRead, "BeginTransaction(65536)"},
      {ilIsolated, "BeginTransaction(1048576)"},
      {ilSnapshot, nullptr},
      {ilCustom, nullptr},
  };
  // One transaction object serves all the levels, so each successful start must be ended by
  // Commit; otherwise the next StartTransaction would be refused as already active.
  for (const auto& [level, begin] : cases) {
    SCOPED_TRACE(Integer{level});
    trace.clear();
    transaction.SetProp(prIsolationLevel, Integer{level});
    if (begin) {
      transaction.StartTransaction();
      transaction.Commit();
      EXPECT_EQ(trace.front(), begin);
    } else {
      EXPECT_EQ(RaisedMessage([&] { transaction.StartTransaction(); }),
                "Transaction isolation level is not supported with MTS");
      // An unsupported level is refused before the coordinator is asked to begin anything.
      EXPECT_TRUE(trace.empty());
      EXPECT_FALSE(transaction.GetInTransaction());
    }
  }
  // The dispenser is obtained once and kept.
  EXPECT_EQ(transaction.dispensersCreated, 1);
}

TEST_F(MTSTransactionTest, EveryConnectionMustBeConnected) {
  // The first connection stays connected, so one closed connection is enough to refuse the start.
  // The check comes before the dispenser is obtained, as the count of 0 shows.
  second.Disconnect();
  EXPECT_EQ(RaisedMessage([&] { transaction.StartTransaction(); }),
            "One of the connections in the transaction is not active");
  EXPECT_EQ(transaction.dispensersCreated, 0);
  EXPECT_FALSE(transaction.GetInTransaction());
}

TEST_F(MTSTransactionTest, CommitEndsTheTransactionAndUnenlistsEveryConnection) {
  transaction.StartTransaction();
  EXPECT_TRUE(transaction.GetInTransaction());
  ASSERT_NE(transaction.MTSTransaction(), nullptr);
  EXPECT_THAT(first.Log().Texts(), ElementsAre("Enlist"));
  EXPECT_THAT(second.Log().Texts(), ElementsAre("Enlist"));
  EXPECT_EQ(RaisedMessage([&] { transaction.StartTransaction(); }), "Can't perform operation on active transaction");

  transaction.Commit();
  // A single begin entry also shows that the refused second start never reached the dispenser. The
  // reference is given up after the commit, not before it.
  EXPECT_THAT(trace, ElementsAre("BeginTransaction(4096)", "Commit(0, 0, 0)", "Release"));
  EXPECT_FALSE(transaction.GetInTransaction());
  EXPECT_EQ(transaction.MTSTransaction(), nullptr);
  EXPECT_THAT(first.Log().Texts(), ElementsAre("Enlist", "UnEnlist"));
  EXPECT_THAT(second.Log().Texts(), ElementsAre("Enlist", "UnEnlist"));
  EXPECT_EQ(RaisedMessage([&] { transaction.Commit(); }), "Can't perform operation on inactive transaction");
}

TEST_F(MTSTransactionTest, AFailedEndStillReleasesAndUnenlists) {
  transaction.StartTransaction();
  // A failure HRESULT for the Abort call that Rollback makes; the same code must come back in the
  // exception.
  dispenser.transaction.endResult = static_cast<HResult>(0x8004D00Eu);
  try {
    transaction.Rollback();
    FAIL() << "no exception";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<HResult>(0x8004D00Eu));
  }
  EXPECT_THAT(trace, ElementsAre("BeginTransaction(4096)", "Abort(none, 0, 0)", "Release"));
  EXPECT_FALSE(transaction.GetInTransaction());
  EXPECT_EQ(first.Log().Count("UnEnlist"), 1);
  EXPECT_EQ(second.Log().Count("UnEnlist"), 1);
}

TEST_F(MTSTransactionTest, AFailingSecondEnlistmentRollsBackAndItsErrorReachesTheCaller) {
  // Unenlisting may fail as well (the second connection never enlisted): the enlistment's error
  // still is the one raised.
  for (bool unenlistFails : {false, true}) {
    SCOPED_TRACE(unenlistFails);
    trace.clear();
    first.Log().Clear();
    second.Log().Clear();
    // The count of calls runs on through both passes, so the failing call is set relative to it:
    // the next Enlist is the first connection's, and the one after that, + 2, is the second's.
    server.FailOn("Enlist", server.CallCount("Enlist") + 2, ETestServerError(99, "enlistment refused"));
    // Makes the next UnEnlist call fail. The logs below still expect the call on both connections,
    // so one failure must not cut the unenlisting short.
    if (unenlistFails)
      server.FailOn("UnEnlist", server.CallCount("UnEnlist") + 1, ETestServerError(98, "unenlisting failed"));
    try {
      transaction.StartTransaction();
      FAIL() << "no exception";
    } catch (const ETestServerError& e) {
      EXPECT_EQ(e.ErrorCode(), 99);
      EXPECT_EQ(e.Message(), "enlistment refused");
    }
    EXPECT_THAT(trace, ElementsAre("BeginTransaction(4096)", "Abort(none, 0, 0)", "Release"));
    // The trace shows that the count reached 0 once; this shows that it is still 0 after the
    // exception.
    EXPECT_EQ(dispenser.transaction.references, 0u);
    EXPECT_FALSE(transaction.GetInTransaction());
    EXPECT_EQ(transaction.MTSTransaction(), nullptr);
    EXPECT_THAT(first.Log().Texts(), ElementsAre("Enlist", "UnEnlist"));
    EXPECT_THAT(second.Log().Texts(), ElementsAre("Enlist", "UnEnlist"));
  }
}

TEST_F(MTSTransactionTest, ConnectionsAddedOrRemovedWhileRunningEnlistAtOnce) {
  TTestConnection third;
  third.SetServer(TTestServer::DefaultName);
  third.Connect("");
  third.Log().Clear();
  EXPECT_TRUE(transaction.AddConnection(&third));
  // Adding to an idle transaction only lists the connection; enlisting waits for the start.
  EXPECT_EQ(third.Log().Count("Enlist"), 0);
  EXPECT_TRUE(transaction.RemoveConnection(&third));

  transaction.StartTransaction();
  // With the transaction running, the add itself enlists, and the refused repeat adds no second
  // "Enlist".
  EXPECT_TRUE(transaction.AddConnection(&third));
  EXPECT_FALSE(transaction.AddConnection(&third));
  EXPECT_THAT(third.Log().Texts(), ElementsAre("Enlist"));
  EXPECT_TRUE(transaction.RemoveConnection(&third));
  EXPECT_THAT(third.Log().Texts(), ElementsAre("Enlist", "UnEnlist"));
  transaction.Rollback();
  // The count stays at 1 because the connection had left the list before the rollback.
  EXPECT_EQ(third.Log().Count("UnEnlist"), 1);
}

TEST_F(MTSTransactionTest, SavepointsGoToEachConnectionsOwnTransaction) {
  // No StartTransaction comes first: savepoints bypass the coordinator and don't need a
  // distributed transaction to be running.
  transaction.Savepoint("a");
  transaction.RollbackToSavepoint("a");
  transaction.ReleaseSavepoint("a");
  for (TTestConnection* connection : {&first, &second}) {
    auto& internal = static_cast<TTestTransaction&>(connection->GetInternalTransaction());
    // "AddConnection" comes from before the test: the fixture clears the connections' logs, not
    // those of their internal transactions.
    EXPECT_THAT(internal.Log().Texts(),
                ElementsAre("AddConnection", "Savepoint(a)", "RollbackToSavepoint(a)", "ReleaseSavepoint(a)"));
  }
}

// Uses TMTSTransaction itself, with its real CreateDispenser, and so depends on the platform. The
// failure must come before any connection is enlisted.
TEST(MTSTransaction, WithoutTheCoordinatorLibraryTheStartSaysSo) {
#ifdef _WIN32
  GTEST_SKIP() << "the coordinator library is present under Windows (see MTSCallTest)";
#else
  TTestServer server;
  TTestConnection connection;
  connection.SetServer(TTestServer::DefaultName);
  connection.Connect("");
  TMTSTransaction transaction;
  transaction.AddConnection(&connection);
  EXPECT_EQ(RaisedMessage([&] { transaction.StartTransaction(); }), "Can not find xolehlp.dll");
  EXPECT_FALSE(transaction.GetInTransaction());
  EXPECT_EQ(connection.Log().Count("Enlist"), 0);
#endif
}

// The test provider's own transaction runs its work on the server of each connection.
TEST(TestTransaction, RunsOnTheServerOfEachConnection) {
  TTestServer server;
  TTestConnection connection;
  connection.SetServer(TTestServer::DefaultName);
  connection.Connect("");
  // The calls go through the base type, so they reach the provider's work by virtual dispatch; the
  // cast further down is only for reading the log.
  TCRTransaction& transaction = connection.GetInternalTransaction();
  transaction.StartTransaction();
  transaction.Savepoint("s");
  transaction.Commit();
  EXPECT_EQ(server.CallCount("StartTransaction"), 1);
  EXPECT_EQ(server.CallCount("Savepoint"), 1);
  EXPECT_EQ(server.CallCount("Commit"), 1);
  EXPECT_FALSE(transaction.GetInTransaction());
  EXPECT_THAT(static_cast<TTestTransaction&>(transaction).Log().Texts(),
              ElementsAre("AddConnection", "StartTransaction", "Savepoint(s)", "Commit"));
}

}  // namespace
}  // namespace tervane::testing
