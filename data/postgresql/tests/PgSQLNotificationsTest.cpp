// Notifications and the alerter against the test cluster. Delivery to the main thread goes
// through the window's message queue under Windows and through the host's queue elsewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/postgresql/server/PgSQLAlerter.h"
#include "data/postgresql/server/PgSQLNotifications.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {
namespace pgsql_notifications_test {
namespace {

using namespace tervane::testing;

// Lets posted notifications reach their handlers on this thread.
void PumpNotifications() {
#ifdef _WIN32
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
#else
  while (DeliverPostedNotifications() > 0) {
  }
#endif
}

// Pumps until `done` holds; the ceiling catches a hang only.
template <class F>
bool PumpUntil(F&& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    PumpNotifications();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct TReceived {
  std::vector<std::string> Events;  // "name:message"
  std::vector<std::string> BaseEvents;  // the base alerter's event
  std::vector<Integer> Pids;
  bool OffMainThread = false;
  std::thread::id MainThread = std::this_thread::get_id();

  void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
    if (std::this_thread::get_id() != MainThread) OffMainThread = true;
    Events.push_back(std::string(name) + ":" + std::string(message));
    Pids.push_back(pid);
  }
  void OnEvent(const AnsiString& name, const AnsiString& message) {
    BaseEvents.push_back(std::string(name) + ":" + std::string(message));
  }
};

class TRecordingHandler : public TPgSQLNotificationsHandler {
 public:
  using TPgSQLNotificationsHandler::TPgSQLNotificationsHandler;
  TPgProtocolLog* Log = nullptr;

 protected:
  std::unique_ptr<TPgSQLConnection> CreateListener() override {
    auto listener = std::make_unique<TRecordingPgConnection>();
    Log = &listener->Log;
    return listener;
  }
};

Integer Count(const TPgProtocolLog& log, const AnsiString& sql) {
  return static_cast<Integer>(std::count(log.Queries.begin(), log.Queries.end(), sql));
}

class PgSQLNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    SetUpTestConnection(sender_, "rqvt", "wfxo3962");
    sender_.Connect("");
  }

  void TearDown() override {
    PumpNotifications();
    while (DeliverPostedNotifications() > 0) {
    }
  }

  void SetUpAlerter(TPgSQLAlerter& alerter, TReceived& received, const char* name) {
    alerter.SetConnection(&connection_);
    alerter.EventNames().Add(name);
    alerter.OnNotification = TPgSQLNotificationHandlerProc(&received, &TReceived::OnNotification);
  }

  TPgSQLConnection connection_;
  TPgSQLConnection sender_;
};

TEST_F(PgSQLNotifications, RegistrationsOfOneNameShareOneListen) {
  TRecordingHandler handler(connection_);
  TReceived first, second;
  TPgSQLNotificationHandlerProc one(&first, &TReceived::OnNotification);
  TPgSQLNotificationHandlerProc two(&second, &TReceived::OnNotification);
  handler.RegisterEvents({"Shared"}, one, &first);
  handler.RegisterEvents({"shared", "other"}, two, &second);
  ASSERT_NE(handler.Log, nullptr);
  EXPECT_EQ(Count(*handler.Log, "LISTEN \"shared\""), 1);
  EXPECT_EQ(Count(*handler.Log, "LISTEN \"other\""), 1);
  EXPECT_EQ(handler.FindEvent("shared"), 0);
  EXPECT_EQ(handler.FindEvent("Shared"), -1);

  sender_.ExecSQL("NOTIFY shared, 'both'");
  ASSERT_TRUE(PumpUntil([&] { return !first.Events.empty() && !second.Events.empty(); }));

  // The second registration of "shared" goes without UNLISTEN; "other" had one.
  handler.UnregisterEvents({"shared", "other"}, &second);
  EXPECT_EQ(Count(*handler.Log, "UNLISTEN \"shared\""), 0);
  EXPECT_EQ(Count(*handler.Log, "UNLISTEN \"other\""), 1);
  EXPECT_TRUE(handler.Listening());

  // The last name: the listener disconnects and its thread ends, without UNLISTEN.
  handler.UnregisterEvents({"shared"}, &first);
  EXPECT_EQ(Count(*handler.Log, "UNLISTEN \"shared\""), 0);
  EXPECT_FALSE(handler.Listening());
  EXPECT_FALSE(handler.ListenerConnection()->GetConnected());
  EXPECT_EQ(first.Events, (std::vector<std::string>{"shared:both"}));
  EXPECT_FALSE(first.OffMainThread);
}

// A notification that reaches the main thread after its name was unregistered (it was on its
// way when the alerter stopped) calls nobody; the names around it still reach their callback.
TEST_F(PgSQLNotifications, ANotificationForANameJustUnregisteredCallsNobody) {
  TRecordingHandler handler(connection_);
  TReceived received;
  handler.RegisterEvents({"first", "middle", "last"}, TPgSQLNotificationHandlerProc(&received, &TReceived::OnNotification),
                         &received);
  handler.UnregisterEvents({"middle"}, &received);
  EXPECT_EQ(handler.FindEvent("middle"), -1);
  for (const char* name : {"first", "middle", "last"}) handler.DispatchNotification(7, name, "queued");
  EXPECT_EQ(received.Events, (std::vector<std::string>{"first:queued", "last:queued"}));
  handler.UnregisterEvents({"first", "last"}, &received);
  handler.DispatchNotification(7, "last", "after");
  EXPECT_EQ(received.Events.size(), 2u);
}

// A start whose second LISTEN fails (the server refuses an empty name) takes back the first name:
// the alerter is not active, so nothing else would, and it would still be called.
TEST_F(PgSQLNotifications, AStartThatFailsLeavesNothingRegistered) {
  TReceived refused, other;
  TPgSQLAlerter failing, second;
  SetUpAlerter(failing, refused, "kept_out");
  failing.EventNames().Add("");
  EXPECT_THROW(failing.Start(), Exception);
  EXPECT_FALSE(failing.IsActive());
  TPgSQLNotificationsHandler& handler = connection_.GetNotificationsHandler();
  EXPECT_EQ(handler.FindEvent("kept_out"), -1);
  EXPECT_FALSE(handler.Listening());

  SetUpAlerter(second, other, "kept_out");
  second.Start();
  sender_.ExecSQL("NOTIFY kept_out, 'once'");
  ASSERT_TRUE(PumpUntil([&] { return !other.Events.empty(); }));
  EXPECT_TRUE(refused.Events.empty());
  second.Stop();
}

TEST_F(PgSQLNotifications, TwoAlertersOnOneNameAndStoppingTheLast) {
  TReceived a, b;
  TPgSQLAlerter first, second;
  SetUpAlerter(first, a, "evt");
  SetUpAlerter(second, b, "evt");
  first.Start();
  second.Start();
  TPgSQLNotificationsHandler& handler = connection_.GetNotificationsHandler();
  EXPECT_TRUE(first.IsActive());

  first.Stop();
  EXPECT_TRUE(handler.Listening());
  sender_.ExecSQL("NOTIFY evt, 'after'");
  ASSERT_TRUE(PumpUntil([&] { return !b.Events.empty(); }));
  EXPECT_TRUE(a.Events.empty());

  second.Stop();
  EXPECT_FALSE(handler.Listening());
  EXPECT_FALSE(handler.ListenerConnection()->GetConnected());
  // A notification nobody listens to any more is never delivered: a marker sent after it to a
  // listener started after it is the next, and only, one that comes.
  sender_.ExecSQL("NOTIFY evt, 'late'");
  TReceived m;
  TPgSQLAlerter marker;
  SetUpAlerter(marker, m, "evt");
  marker.Start();
  sender_.ExecSQL("NOTIFY evt, 'marker'");
  ASSERT_TRUE(PumpUntil([&] { return !m.Events.empty(); }));
  PumpNotifications();
  EXPECT_EQ(m.Events, (std::vector<std::string>{"evt:marker"}));
  EXPECT_EQ(b.Events, (std::vector<std::string>{"evt:after"}));
  EXPECT_TRUE(a.Events.empty());
  marker.Stop();
}

TEST_F(PgSQLNotifications, PayloadsArriveInOrderOnTheMainThread) {
  TReceived received;
  TPgSQLAlerter alerter;
  SetUpAlerter(alerter, received, "ordered");
  alerter.OnEvent = TAlerterEventProc(&received, &TReceived::OnEvent);
  alerter.Start();

  TPgSQLAlerter sender;
  sender.SetConnection(&sender_);
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    sender.SendEvent("ordered", std::to_string(i));
    expected.push_back("ordered:" + std::to_string(i));
  }
  ASSERT_TRUE(PumpUntil([&] { return received.Events.size() >= expected.size(); }));
  EXPECT_EQ(received.Events, expected);
  EXPECT_EQ(received.BaseEvents, expected);
  EXPECT_FALSE(received.OffMainThread);
  EXPECT_EQ(received.Pids.front(), sender_.GetProtocol()->ProcessID());
  alerter.Stop();
}

// The alerter's errors, each with the notifications received before it.
struct TLossLog {
  const TReceived* Received = nullptr;
  std::vector<AnsiString> Errors;
  std::vector<std::size_t> ReceivedBefore;
  void OnError(Exception& error) {
    Errors.push_back(error.Message());
    ReceivedBefore.push_back(Received->Events.size());
  }
};

// A flood beyond the queue's bound, sent while the program takes none: the queue keeps its bound,
// the notifications beyond it are dropped, and the alerter hears how many, after the ones queued
// before the loss. None vanishes without a word: delivered and reported lost add up to those sent.
TEST_F(PgSQLNotifications, AFloodBeyondTheQueuesBoundIsDroppedAndReported) {
  TReceived received;
  TLossLog losses;
  losses.Received = &received;
  TPgSQLAlerter alerter;
  SetUpAlerter(alerter, received, "flood");
  alerter.OnError = TAlerterErrorProc(&losses, &TLossLog::OnError);
  alerter.Start();
  const Integer sent = MaxQueuedNotifications + 2000;
  sender_.ExecSQL("SELECT pg_notify('flood', g::text) FROM generate_series(1, " + IntToStr(sent) + ") g");
  // The queue is full and the loss report behind it (waited for without delivering any).
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (PostedNotificationsWaiting() <= MaxQueuedNotifications && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(PostedNotificationsWaiting(), MaxQueuedNotifications + 1);

  Integer lost = 0;
  ASSERT_TRUE(PumpUntil([&] {
    lost = 0;
    for (const AnsiString& text : losses.Errors) lost += StrToInt(text.substr(0, text.find(' ')));
    return static_cast<Integer>(received.Events.size()) + lost >= sent;
  }));
  EXPECT_EQ(static_cast<Integer>(received.Events.size()) + lost, sent);
  EXPECT_GE(lost, 1);
  ASSERT_FALSE(losses.Errors.empty());
  EXPECT_EQ(losses.ReceivedBefore[0], static_cast<std::size_t>(MaxQueuedNotifications));
  EXPECT_NE(losses.Errors[0].find("notifications were dropped"), AnsiString::npos) << losses.Errors[0];
  // The first ones came whole and in order.
  ASSERT_GE(received.Events.size(), static_cast<std::size_t>(MaxQueuedNotifications));
  EXPECT_EQ(received.Events[0], "flood:1");
  EXPECT_EQ(received.Events[MaxQueuedNotifications - 1], "flood:" + std::to_string(MaxQueuedNotifications));
  alerter.Stop();
}

// A delivery hands over one slice and returns, however much waits.
TEST(PgSQLNotificationsQueue, ADeliveryHandsOverOneSliceAtATime) {
  while (DeliverPostedNotifications() > 0) {
  }
  const Integer queued = NotificationDeliverySlice * 2 + 7;
  // A handle no handler has: delivered to nobody.
  for (Integer i = 0; i < queued; ++i)
    EXPECT_TRUE(QueuePostedNotification(-5, std::make_unique<TPgSQLNotification>(TPgSQLNotification{1, "x", "y"})));
  EXPECT_EQ(DeliverPostedNotifications(), NotificationDeliverySlice);
  EXPECT_EQ(PostedNotificationsWaiting(), queued - NotificationDeliverySlice);
  EXPECT_EQ(DeliverPostedNotifications(), NotificationDeliverySlice);
  EXPECT_EQ(DeliverPostedNotifications(), 7);
  EXPECT_EQ(DeliverPostedNotifications(), 0);
}

#ifdef _WIN32
// Under Windows the window delivers a slice per message and goes on behind the other messages of
// the thread: a message posted after the wake-up is handled while notifications still wait, not
// after the whole queue.
TEST(PgSQLNotificationsQueue, TheWindowLetsOtherMessagesInBetweenItsSlices) {
  while (DeliverPostedNotifications() > 0) {
  }
  NotificationPoster().Prepare();
  const Integer queued = NotificationDeliverySlice * 5;
  for (Integer i = 0; i < queued; ++i)
    NotificationPoster().Post(-5, std::make_unique<TPgSQLNotification>(TPgSQLNotification{1, "x", "y"}));
  constexpr UINT kMarker = WM_APP + 77;
  ASSERT_NE(::PostThreadMessageA(::GetCurrentThreadId(), kMarker, 0, 0), 0);
  Integer waitingAtMarker = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end && (waitingAtMarker < 0 || PostedNotificationsWaiting() > 0)) {
    MSG message;
    if (!::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (message.hwnd == nullptr && message.message == kMarker) waitingAtMarker = PostedNotificationsWaiting();
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  EXPECT_GT(waitingAtMarker, 0);
  EXPECT_LT(waitingAtMarker, queued);
  // And the rest came all the same, on timer messages.
  EXPECT_EQ(PostedNotificationsWaiting(), 0);
}
#endif

// A burst of notifications while another alerter takes the listener connection over for its
// LISTEN: nothing hangs, nothing is lost.
TEST_F(PgSQLNotifications, BurstWhileAThirdAlerterRegisters) {
  TReceived a, b, c;
  TPgSQLAlerter first, second, third;
  SetUpAlerter(first, a, "burst");
  SetUpAlerter(second, b, "burst");
  SetUpAlerter(third, c, "late_name");
  first.Start();
  second.Start();

  constexpr int kBurst = 2000;
  std::atomic<bool> sent{false};
  std::thread burst([&] {
    TPgSQLConnection connection;
    SetUpTestConnection(connection, "rqvt", "wfxo3962");
    connection.Connect("");
    connection.ExecSQL("DO $$BEGIN FOR i IN 1..2000 LOOP PERFORM pg_notify('burst', i::text); END LOOP; END$$");
    sent = true;
  });
  third.Start();
  burst.join();
  ASSERT_TRUE(sent);
  sender_.ExecSQL("NOTIFY late_name, 'third'");
  ASSERT_TRUE(PumpUntil([&] {
    return a.Events.size() >= kBurst && b.Events.size() >= kBurst && !c.Events.empty();
  }));
  EXPECT_EQ(a.Events.size(), static_cast<std::size_t>(kBurst));
  EXPECT_EQ(a.Events.back(), "burst:2000");
  EXPECT_EQ(c.Events, (std::vector<std::string>{"late_name:third"}));
  third.Stop();
  second.Stop();
  first.Stop();
  EXPECT_FALSE(connection_.GetNotificationsHandler().Listening());
}

// Quotes in the payload and the name travel as text, never as SQL. (Unquoting a name keeps its
// doubled quotes: listener and sender key it alike.)
TEST_F(PgSQLNotifications, QuotesInPayloadsAndNamesArriveUnchanged) {
  TReceived received;
  TPgSQLAlerter alerter;
  SetUpAlerter(alerter, received, "\"Bob's \"\"Event\"\"\"");
  alerter.Start();
  TPgSQLAlerter sender;
  sender.SetConnection(&sender_);
  const AnsiString payload = Ansi("it's; DROP TABLE x; -- \\ \"q\" 한글\t");
  sender.SendEvent("\"Bob's \"\"Event\"\"\"", payload);
  sender.SendEvent("\"Bob's \"\"Event\"\"\"", "");
  ASSERT_TRUE(PumpUntil([&] { return received.Events.size() >= 2; }));
  EXPECT_EQ(received.Events[0], "Bob's \"\"Event\"\":" + std::string(payload));
  EXPECT_EQ(received.Events[1], "Bob's \"\"Event\"\":");
  alerter.Stop();
}

// A callback that frees another alerter of the same name (or stops one): the freed alerter is
// never called, the others still are, in order.
TEST_F(PgSQLNotifications, ACallbackThatFreesAnotherAlerterOfTheName) {
  TReceived a, c;
  TReceived b;
  auto first = std::make_unique<TPgSQLAlerter>();
  auto second = std::make_unique<TPgSQLAlerter>();
  TPgSQLAlerter third;
  SetUpAlerter(*first, a, "shared_free");
  SetUpAlerter(*second, b, "shared_free");
  SetUpAlerter(third, c, "shared_free");
  struct TFreer {
    std::unique_ptr<TPgSQLAlerter>* Victim;
    TReceived* Received;
    void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
      Received->OnNotification(name, pid, message);
      Victim->reset();
    }
  } freer{&second, &a};
  first->OnNotification = TPgSQLNotificationHandlerProc(&freer, &TFreer::OnNotification);
  first->Start();
  second->Start();
  third.Start();

  sender_.ExecSQL("NOTIFY shared_free, 'one'");
  ASSERT_TRUE(PumpUntil([&] { return !c.Events.empty(); }));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(a.Events, (std::vector<std::string>{"shared_free:one"}));
  EXPECT_TRUE(b.Events.empty());
  EXPECT_EQ(c.Events, (std::vector<std::string>{"shared_free:one"}));
  third.Stop();
  first->Stop();
}

// A callback that frees the connection, and its notifications handler with it, ends the delivery
// of that notification there.
TEST_F(PgSQLNotifications, ACallbackThatFreesTheConnection) {
  auto connection = std::make_unique<TPgSQLConnection>();
  SetUpTestConnection(*connection, "rqvt", "wfxo3962");
  connection->Connect("");
  TReceived a, b;
  auto first = std::make_unique<TPgSQLAlerter>();
  auto second = std::make_unique<TPgSQLAlerter>();
  for (auto* pair : {&first, &second}) (*pair)->SetConnection(connection.get());
  first->EventNames().Add("gone");
  second->EventNames().Add("gone");
  struct TCloser {
    std::unique_ptr<TPgSQLAlerter>* Alerters[2];
    std::unique_ptr<TPgSQLConnection>* Connection;
    TReceived* Received;
    void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
      Received->OnNotification(name, pid, message);
      for (auto* alerter : Alerters) alerter->reset();
      Connection->reset();
    }
  } closer{{&first, &second}, &connection, &a};
  first->OnNotification = TPgSQLNotificationHandlerProc(&closer, &TCloser::OnNotification);
  second->OnNotification = TPgSQLNotificationHandlerProc(&b, &TReceived::OnNotification);
  first->Start();
  second->Start();
  sender_.ExecSQL("NOTIFY gone, 'x'");
  ASSERT_TRUE(PumpUntil([&] { return connection == nullptr; }));
  EXPECT_EQ(a.Events.size(), 1u);
  EXPECT_TRUE(b.Events.empty());
}

#ifdef _WIN32
// The window that wakes the delivery can be found and sent messages by anyone. A message forged
// by another thread, naming any handler and pointing at a notification of its own making, delivers
// nothing and frees nothing; real notifications still arrive.
TEST_F(PgSQLNotifications, AForgedWindowMessageDeliversNothing) {
  TReceived received;
  TPgSQLAlerter alerter;
  SetUpAlerter(alerter, received, "forged");
  alerter.Start();
  HWND window = ::FindWindowA("TPgSQLNotificationWindow", nullptr);
  ASSERT_NE(window, nullptr);

  // Never freed by the test: the old window deleted what the message pointed at.
  std::vector<TPgSQLNotification*> forged;
  for (int i = 0; i < 64; ++i) forged.push_back(new TPgSQLNotification{4242, "forged", "from outside"});
  std::thread poster([&] {
    for (int i = 0; i < 64; ++i)
      ::PostMessageA(window, WM_USER + 1, static_cast<WPARAM>(i + 1), reinterpret_cast<LPARAM>(forged[i]));
  });
  poster.join();
  PumpNotifications();
  sender_.ExecSQL("NOTIFY forged, 'real'");
  ASSERT_TRUE(PumpUntil([&] { return !received.Events.empty(); }));
  PumpNotifications();
  EXPECT_EQ(received.Events, (std::vector<std::string>{"forged:real"}));
  for (TPgSQLNotification* notification : forged) EXPECT_EQ(notification->Message, "from outside");
  alerter.Stop();
}

// The other process's half of the test below: this program run again, told the window's handle.
TEST(PgSQLNotificationsForger, PostsToTheWindowItIsGiven) {
  const char* target = std::getenv("TERVANE_FORGED_WINDOW");
  if (!target || !*target) GTEST_SKIP() << "the other process of AForgedMessageFromAnotherProcess";
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(target)));
  // Addresses that mean nothing in the receiving process, for every handle a handler may have.
  for (std::uintptr_t i = 1; i <= 64; ++i)
    EXPECT_NE(::PostMessageA(window, WM_USER + 1, static_cast<WPARAM>(i), static_cast<LPARAM>(0x10000 + i * 64)), 0);
}

// The same from another process: its messages carry addresses of its own (or of nothing).
TEST_F(PgSQLNotifications, AForgedMessageFromAnotherProcessDeliversNothing) {
  TReceived received;
  TPgSQLAlerter alerter;
  SetUpAlerter(alerter, received, "forged");
  alerter.Start();
  HWND window = ::FindWindowA("TPgSQLNotificationWindow", nullptr);
  ASSERT_NE(window, nullptr);

  char program[MAX_PATH] = {};
  ASSERT_NE(::GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  std::string command = std::string("\"") + program + "\" --gtest_filter=PgSQLNotificationsForger.*";
  ::SetEnvironmentVariableA("TERVANE_FORGED_WINDOW",
                            std::to_string(reinterpret_cast<std::uintptr_t>(window)).c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableA("TERVANE_FORGED_WINDOW", nullptr);
  ASSERT_TRUE(started);
  const DWORD waited = ::WaitForSingleObject(process.hProcess, 60000);
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(exitCode, 0u) << "the other process could not post";

  PumpNotifications();
  sender_.ExecSQL("NOTIFY forged, 'real'");
  ASSERT_TRUE(PumpUntil([&] { return !received.Events.empty(); }));
  PumpNotifications();
  EXPECT_EQ(received.Events, (std::vector<std::string>{"forged:real"}));
  alerter.Stop();
}
#endif

}  // namespace
}  // namespace pgsql_notifications_test
}  // namespace tervane
