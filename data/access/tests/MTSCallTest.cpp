/*
 * Checks that the coordinator library is loaded on demand, that its entry can be called only once
 * bound, and that a distributed start ends in either a running transaction or a COM error. Local
 * TDtcLibrary objects keep a test's state to itself, while other tests look at the shared one that
 * DtcLibrary() returns. Host and Windows builds compile different tests, because only Windows can
 * supply the library.
 */
#include "data/access/distributed/MTSCall.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/access/distributed/DtcInterfaces.h"
#include "data/access/distributed/MTSTransaction.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestServer.h"
#include "platform/core/Exceptions.h"
#include "platform/system/Library.h"

namespace tervane::testing {
namespace {

TEST(DtcLibrary, CallsBeforeLoadingAreNotLinked) {
  TDtcLibrary library;
  EXPECT_FALSE(library.Loaded());
  EXPECT_FALSE(library.EntryBound());
  void* object = nullptr;
  // Using the unbound entry raises an exception instead of jumping through a null pointer, and
  // leaves the out parameter as it was.
  EXPECT_EQ(RaisedMessage([&] {
              library.GetTransactionManagerEx()(nullptr, nullptr, IID_ICRTransactionDispenserSC, 0, nullptr, &object);
            }),
            "Function is not linked");
  EXPECT_EQ(object, nullptr);
}

TEST(DtcLibrary, AMissingLibraryRaisesEachTimeAndLeavesNothingLoaded) {
  TDtcLibrary library("tervane-no-such-coordinator.dll");
  // The second round shows that a failed load isn't taken for a finished one: Load tries again and
  // raises the same message.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(RaisedMessage([&] { library.Load(); }), "Can not find tervane-no-such-coordinator.dll");
    EXPECT_FALSE(library.Loaded());
    EXPECT_FALSE(library.EntryBound());
  }
}

#ifndef _WIN32

TEST(DtcLibrary, HostBuildsHaveNoCoordinatorLibrary) {
  EXPECT_EQ(RaisedMessage([] { LoadDtcLibrary(); }), "Can not find xolehlp.dll");
  EXPECT_FALSE(DtcLibrary().Loaded());
  void* object = nullptr;
  EXPECT_EQ(RaisedMessage([&] {
              DtcGetTransactionManagerEx(nullptr, nullptr, IID_ICRTransactionDispenserSC, 0, nullptr, &object);
            }),
            "Function is not linked");
}

#else

TEST(DtcLibrary, LoadingBindsTheLibrarysOwnEntryOnce) {
  TDtcLibrary library;
  library.Load();
  ASSERT_TRUE(library.Loaded());
  ASSERT_TRUE(library.EntryBound());
  // The same module, loaded a second time, gives the address the binding found.
  TDynamicLibrary same(TDtcLibrary::DefaultFileName);
  ASSERT_TRUE(same.Loaded());
  void* ansi = same.Address("DtcGetTransactionManagerExA");
  void* plain = same.Address("DtcGetTransactionManagerEx");
  const auto bound = reinterpret_cast<void*>(library.GetTransactionManagerEx());
  // The ANSI form: Wine also exports the plain name, as a placeholder that aborts the process.
  EXPECT_EQ(bound, ansi ? ansi : plain);

  // Loading an object that is already loaded must keep the bound address.
  library.Load();
  EXPECT_EQ(reinterpret_cast<void*>(library.GetTransactionManagerEx()), bound);

  // Whether the coordinator then works is the system's business: an answer, never a crash.
  void* dispenser = nullptr;
  const HResult result =
      library.GetTransactionManagerEx()(nullptr, nullptr, IID_ICRTransactionDispenserSC, 0, nullptr, &dispenser);
  // A dispenser handed out carries a reference, which has to be given back before Free lets go of
  // the library.
  if (Succeeded(result) && dispenser) static_cast<ICRUnknown*>(dispenser)->Release();

  library.Free();
  EXPECT_FALSE(library.Loaded());
  EXPECT_FALSE(library.EntryBound());
}

TEST(DtcLibrary, ADistributedStartEitherRunsOrRaisesTheCOMError) {
  TTestServer server;
  TTestConnection connection;
  connection.SetServer(TTestServer::DefaultName);
  connection.Connect("");
  TMTSTransaction transaction;
  transaction.AddConnection(&connection);
  // Both outcomes pass, since a machine may have no working coordinator. What is fixed is the
  // state that goes with each: in a transaction and enlisted once, or a failure code and no
  // transaction. The recorded property tells which way the run went.
  try {
    transaction.StartTransaction();
    EXPECT_TRUE(transaction.GetInTransaction());
    EXPECT_EQ(connection.Log().Count("Enlist"), 1);
    transaction.Rollback();
    RecordProperty("coordinator", "started and rolled back");
  } catch (const EOleSysError& e) {
    EXPECT_TRUE(Failed(e.ErrorCode()));
    EXPECT_FALSE(transaction.GetInTransaction());
    RecordProperty("coordinator", e.Message());
  }
  // Holds for both outcomes: even a start that failed got as far as loading the library and
  // binding its entry.
  EXPECT_TRUE(DtcLibrary().Loaded());
  EXPECT_TRUE(DtcLibrary().EntryBound());
}

#endif

}  // namespace
}  // namespace tervane::testing
