// The net manager against the real service manager, with a dummy service registered in the
// prefix: this machine's services, matching by keyword, a late answer and a manager freed while
// a service thread still runs. Windows only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "data/access/network/NetManager.h"
#include "data/access/tests/DummyService.h"
#include "data/access/tests/ListLines.h"
#include "data/access/tests/NetManagerDoubles.h"
#include "platform/classes/Strings.h"
#include "platform/system/Process.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class NetManagerServiceTest : public ::testing::Test {
 protected:
  // One service for the suite, removed after it; a name of this process's own, so runs that
  // share the prefix do not meet.
  static void SetUpTestSuite() {
    const AnsiString id = IntToStr(GetCurrentProcessId());
    try {
      registered = std::make_unique<TDummyService>("PostgreSQL-x-" + id, "Tervane Dummy Database " + id);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  static void TearDownTestSuite() { registered.reset(); }

  void SetUp() override {
    ASSERT_TRUE(registered) << failure;
    service = registered.get();
  }

  static std::unique_ptr<TDummyService> registered;
  static std::string failure;
  const TDummyService* service = nullptr;
};

std::unique_ptr<TDummyService> NetManagerServiceTest::registered;
std::string NetManagerServiceTest::failure;

TEST_F(NetManagerServiceTest, ThisMachineListsTheDummyServiceStopped) {
  for (const char* machine : {"localhost", " LocalHost ", ""}) {
    const TCRServicesInfo services = TCRNetManager::GetServices(machine);
    const auto found = std::find_if(services.begin(), services.end(),
                                    [&](const TCRServiceInfo& info) { return info.ServiceName == service->Name(); });
    ASSERT_NE(found, services.end()) << "'" << machine << "' of " << services.size();
    EXPECT_EQ(found->DisplayName, service->DisplayName());
    EXPECT_EQ(found->Status, ssStopped);
  }
}

// A keyword line matches when it occurs in the lower-cased service or display name.
TEST_F(NetManagerServiceTest, TheDummyServiceIsFoundByItsKeywordInAnyLetterCase) {
  const AnsiString name = AnsiLowerCase(service->Name());
  const AnsiString display = AnsiLowerCase(service->DisplayName());
  const struct Case {
    AnsiString keyword;
    bool found;
  } cases[] = {
      {"postgresql", true},
      {name, true},
      {display.substr(8), true},
      {"no such service\r\n" + name, true},
      // The keyword itself is not lower-cased.
      {service->Name(), false},
      {name + "-not", false},
  };
  for (const Case& c : cases) {
    TNetManagerRig rig;
    TStringList list;
    rig.manager->GetServerList(list, c.keyword, 120, 1);
    if (c.found)
      EXPECT_THAT(ListLines(list), ElementsAre("localhost")) << c.keyword;
    else
      EXPECT_THAT(ListLines(list), IsEmpty()) << c.keyword;
    EXPECT_TRUE(rig.End()) << c.keyword;
  }
}

// An answer that comes after the wait is missing from the first list and in the next one, which
// does not scan again.
TEST_F(NetManagerServiceTest, AHeldBackAnswerAppearsInTheNextCall) {
  TNetManagerRig rig;
  const AnsiString keyword = AnsiLowerCase(service->Name());
  rig.log->Close();
  rig.clock->runsOut = true;
  TStringList list;
  rig.manager->GetServerList(list, keyword, 120, 1);
  EXPECT_THAT(ListLines(list), IsEmpty());

  rig.log->Open();
  ASSERT_TRUE(rig.log->WaitLeft("localhost", 1));
  rig.clock->now += 1000;
  rig.manager->GetServerList(list, keyword, 120, 1);
  EXPECT_THAT(ListLines(list), ElementsAre("localhost"));
  EXPECT_EQ(rig.log->Entered("localhost"), 1);
}

// The held-back thread finds the service after its manager is gone and notes it in the cache it
// shares; nothing it touches was freed.
TEST_F(NetManagerServiceTest, AManagerFreedWhileItsThreadFindsAServiceEndsCleanly) {
  TNetManagerRig rig;
  rig.log->Close();
  rig.clock->runsOut = true;
  TStringList list;
  rig.manager->GetServerList(list, AnsiLowerCase(service->Name()), 120, 1);
  ASSERT_TRUE(rig.log->WaitEntered("localhost", 1));
  rig.manager.reset();
  rig.clock = nullptr;
  rig.log->Open();
  EXPECT_TRUE(rig.log->WaitGone());
  EXPECT_EQ(rig.log->Left("localhost"), 1);
}

}  // namespace
}  // namespace tervane::testing
