// The net manager's scans and cache with a test clock and gate: when a scan runs, what a call
// answers from the cache, the wait, and a manager freed while its service thread still runs.
// These hold on every system; the machines a real service manager reports are shown under Wine
// (NetManagerServiceTest.cpp).

#include "data/access/network/NetManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/access/module/DataAccessModule.h"
#include "data/access/network/ServerEnumerator.h"
#include "data/access/tests/ListLines.h"
#include "data/access/tests/NetManagerDoubles.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NetManager, ServiceStatesMapToStatusesAndOthersRaise) {
  const TCRServiceStatus statuses[] = {ssStopped,         ssStartPending, ssStopPending, ssRunning,
                                       ssContinuePending, ssPausePending, ssPaused};
  for (LongWord state = 1; state <= 7; ++state) EXPECT_EQ(ServiceStatusFromState(state), statuses[state - 1]);
  struct Case {
    LongWord state;
    const char* message;
  };
  const Case cases[] = {{0, "Unknown service status $0 (0)"},
                        {8, "Unknown service status $8 (8)"},
                        {0xFFFFFFFF, "Unknown service status $FFFFFFFF (-1)"}};
  for (const Case& c : cases) {
    EXPECT_THROW(ServiceStatusFromState(c.state), EDatabaseError);
    EXPECT_EQ(RaisedMessage([&] { ServiceStatusFromState(c.state); }), c.message);
  }
}

// The base enumerator knows no property and lists nothing.
TEST(NetManager, TheBaseEnumeratorAssertsItsPropertiesAndClearsTheList) {
  TCRServerEnumerator enumerator;
  Variant value;
  EXPECT_THROW(enumerator.SetProp(38, value), EAssertionFailed);
  EXPECT_THAT(RaisedMessage([&] { enumerator.GetProp(7, value); }), ::testing::StartsWith("7 ("));
  TStringList list;
  list.Add("stale");
  enumerator.GetServerList(list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(NetManager, TheProcessManagerLivesWithTheModule) {
  ASSERT_TRUE(DataAccessInitialized());
  TCRNetManager* manager = &NetManager();
  InitializeDataAccess();
  EXPECT_EQ(&NetManager(), manager);
}

// Without a wait the list is empty at once, whatever the cache holds, and nothing is asked.
TEST(NetManager, NoWaitAnswersAnEmptyListWithoutScanning) {
  TNetManagerRig rig;
  rig.manager->AddServiceServer("postgresql", "db1");
  TStringList list;
  for (Integer wait : {0, -1}) {
    list.Add("stale");
    rig.manager->GetServerList(list, "postgresql", 120, wait);
    EXPECT_EQ(list.Count(), 0) << wait;
  }
  EXPECT_EQ(rig.log->Entered("localhost"), 0);
  EXPECT_THAT(rig.clock->waits, IsEmpty());

  rig.manager->GetServerList(list, "postgresql", 120, 1);
  EXPECT_EQ(rig.log->Entered("localhost"), 1);
  EXPECT_THAT(ListLines(list), ElementsAre("db1"));
  EXPECT_THAT(rig.clock->waits, ElementsAre(1000u));
}

// The first call scans even right after the tick count started; later calls scan only once more
// than the cache period has passed, counted across a wrap of the tick count.
TEST(NetManager, AScanRunsOncePerCachePeriod) {
  struct Step {
    LongWord now;
    Integer scans;  // in all, after the call
  };
  const struct Case {
    const char* name;
    Integer cacheSeconds;
    std::vector<Step> steps;
  } cases[] = {
      {"period of 120 s", 120, {{5, 1}, {6, 1}, {5 + 120000, 1}, {5 + 120001, 2}, {5 + 240001, 2}, {5 + 240002, 3}}},
      {"across the wrap", 120, {{0xFFFFFF00u, 1}, {0x10, 1}, {0xFFFFFF00u + 120000, 1}, {0xFFFFFF00u + 120001, 2}}},
      {"no cache period", 0, {{5, 1}, {5, 1}, {6, 2}, {7, 3}}},
  };
  for (const Case& c : cases) {
    TNetManagerRig rig;
    TStringList list;
    for (const Step& step : c.steps) {
      rig.clock->now = step.now;
      rig.manager->GetServerList(list, "postgresql", c.cacheSeconds, 1);
      EXPECT_EQ(rig.log->Entered("localhost"), step.scans) << c.name << " at " << step.now;
    }
    EXPECT_TRUE(rig.End()) << c.name;
  }
}

// Without a network listing (no functions bound outside Windows, and none under Wine's network
// either) "localhost" is still asked.
TEST(NetManager, ThisMachineIsAskedWithoutANetwork) {
  TNetManagerRig rig;
  TStringList list;
  rig.manager->GetServerList(list, "postgresql", 120, 1);
  EXPECT_EQ(rig.log->Entered("localhost"), 1);
  EXPECT_EQ(rig.log->Left("localhost"), 1);
#ifdef _WIN32
  // Wine has no network browser: the listing fails with its status.
  EXPECT_THAT(RaisedMessage([&] { TCRNetManager::GetNetServers(list); }),
              ::testing::StartsWith("NetServerEnum error "));
#else
  EXPECT_EQ(RaisedMessage([&] { TCRNetManager::GetNetServers(list); }), "function is not linked");
  EXPECT_EQ(RaisedMessage([] { TCRNetManager::GetServices("localhost"); }), "function is not linked");
#endif
}

// The answer is the machines under the whole keyword text (ignoring case), sorted without case,
// each once.
TEST(NetManager, TheAnswerComesFromTheCacheSortedWithoutCase) {
  TNetManagerRig rig;
  rig.manager->AddServiceServer("PostgreSQL", "zeta");
  rig.manager->AddServiceServer("postgresql", "Alpha");
  rig.manager->AddServiceServer("postgresql", "ALPHA");
  rig.manager->AddServiceServer("postgresql", "beta");
  rig.manager->AddServiceServer("postgres", "gamma");
  rig.manager->AddServiceServer("postgresql\r\nmysql", "delta");
  TStringList list;
  rig.manager->GetServerList(list, "POSTGRESQL", 120, 1);
  EXPECT_THAT(ListLines(list), ElementsAre("Alpha", "beta", "zeta"));
  rig.manager->GetServerList(list, "postgresql\r\nmysql", 120, 1);
  EXPECT_THAT(ListLines(list), ElementsAre("delta"));
  rig.manager->GetServerList(list, "oracle", 120, 1);
  EXPECT_THAT(ListLines(list), IsEmpty());
}

// The wait is the caller's: a machine held back does not hold the call, and the call waited the
// given time.
TEST(NetManager, AHeldBackQueryDoesNotHoldTheCall) {
  TNetManagerRig rig;
  rig.log->Close();
  rig.clock->runsOut = true;
  TStringList list;
  rig.manager->GetServerList(list, "postgresql", 120, 3);
  EXPECT_THAT(rig.clock->waits, ElementsAre(3000u));
  ASSERT_TRUE(rig.log->WaitEntered("localhost", 1));
  EXPECT_EQ(rig.log->Left("localhost"), 0);
  rig.log->Open();
  EXPECT_TRUE(rig.log->WaitLeft("localhost", 1));
}

// A manager freed while its service thread still waits at the gate: the thread goes on with the
// cache it shares, and ends cleanly (ASan sees any use of freed memory on host).
TEST(NetManager, AManagerFreedWhileItsServiceThreadRunsEndsCleanly) {
  TNetManagerRig rig;
  rig.log->Close();
  rig.clock->runsOut = true;
  TStringList list;
  rig.manager->GetServerList(list, "postgresql", 120, 1);
  ASSERT_TRUE(rig.log->WaitEntered("localhost", 1));
  rig.manager.reset();
  rig.clock = nullptr;
  rig.log->Open();
  EXPECT_TRUE(rig.log->WaitLeft("localhost", 1));
  EXPECT_TRUE(rig.log->WaitGone());
}

}  // namespace
}  // namespace tervane::testing
