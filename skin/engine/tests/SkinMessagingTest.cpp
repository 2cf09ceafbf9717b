// The skin command message under Wine: answers of plain and skinned windows, the order of the
// broadcasts down a control tree, sending to controls with and without windows, the trust test of
// pointer commands (same thread, another thread, posted, another process), and the message number
// two processes share; children told to repaint, except while an animation prints the form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/AnimationState.h"

namespace tervane::test {
namespace {

using TLog = std::vector<std::string>;

// What a skinned element does with the commands these tests send: answers scQueryHandled, answers
// a trusted background question with a colour, and notes every other command it receives (and
// every pointer command it refused).
template <class Base>
class TRecorder : public Base {
 public:
  TRecorder(TComponent* owner, std::string name, TLog* log, bool skinned)
      : Base(owner), name_(std::move(name)), log_(log), skinned_(skinned) {
    // A windowed recorder may hold others.
    if constexpr (std::is_base_of_v<TWinControl, Base>)
      this->SetControlStyle(this->ControlStyle().Include(csAcceptsControls));
  }

 protected:
  void WndProc(TMessage& message) override {
    if (!IsSkinCommand(message)) return Base::WndProc(message);
    const Word command = SkinCommandOf(message);
    if (command != scQueryHandled) log_->push_back(name_ + ":" + std::to_string(command));
    if (!skinned_) return Base::WndProc(message);
    if (!SkinCommandIsTrusted(message)) {
      log_->push_back(name_ + ":refused " + std::to_string(command));
      return;
    }
    if (command == scQueryHandled) message.Result = 1;
    if (command == scQueryBackground) {
      auto* query = reinterpret_cast<TsBackgroundQuery*>(message.LParam);
      query->Kind = bqColour;
      query->Color = 0x123456;
      message.Result = 1;
    }
  }

 private:
  std::string name_;
  TLog* log_;
  bool skinned_;
};

using TWindowRecorder = TRecorder<TCustomControl>;
using TGraphicRecorder = TRecorder<TGraphicControl>;

class SkinMessagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 300, 200);
  }
  void TearDown() override { FreeComponent(form_); }

  template <class T>
  T* Add(TWinControl* parent, const std::string& name, bool skinned, TRect bounds = Rect(0, 0, 20, 20)) {
    auto* control = new T(form_, name, &log_, skinned);
    control->SetBoundsRect(bounds);
    control->SetParent(parent);
    return control;
  }

  // Windows of the whole tree (a parent does not make its children's).
  static void CreateHandles(TWinControl* control) {
    control->HandleNeeded();
    for (Integer i = 0; i < control->ControlCount(); ++i)
      if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) CreateHandles(child);
  }

  TForm* form_ = nullptr;
  TLog log_;
};

TEST_F(SkinMessagingTest, PlainWindowsAnswerNothingAndSkinnedOnesAnswerHandled) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  auto* skinned = Add<TWindowRecorder>(form_, "skinned", true);
  form_->HandleNeeded();
  EXPECT_EQ(SendSkinCommand(panel->Handle(), scQueryHandled), 0);
  EXPECT_FALSE(SendSkinQuery(panel->Handle(), scQueryHandled));
  EXPECT_FALSE(SendSkinQuery(form_->Handle(), scQueryHandled));
  EXPECT_EQ(SendSkinCommand(panel->Handle(), scQueryBackgroundColour, KeyColour), 0);
  EXPECT_EQ(SendSkinCommand(panel->Handle(), scQueryFormSkinner), 0);
  EXPECT_TRUE(SendSkinQuery(skinned->Handle(), scQueryHandled));
  EXPECT_EQ(WindowBackgroundColour(nullptr), KeyColour);
}

TEST_F(SkinMessagingTest, BroadcastsDescendIntoUnskinnedWindowsInOrderAndStopAtAChildBeingDestroyed) {
  // form: graphic g1; windowed p (unskinned: g2, w1, u (unskinned: w3)), w2, d (being destroyed), w4.
  Add<TGraphicRecorder>(form_, "g1", true);
  auto* p = new TPanel(form_);
  p->SetBounds(0, 0, 150, 150);
  p->SetParent(form_);
  Add<TGraphicRecorder>(p, "g2", true);
  Add<TWindowRecorder>(p, "w1", true);
  auto* u = Add<TWindowRecorder>(p, "u", false, Rect(30, 30, 100, 100));
  Add<TWindowRecorder>(u, "w3", true);
  Add<TWindowRecorder>(form_, "w2", true);
  auto* d = Add<TWindowRecorder>(form_, "d", true);
  Add<TWindowRecorder>(form_, "w4", true);
  CreateHandles(form_);
  d->Destroying();

  TMessage message{SM_ALPHACMD, SkinCommandWParam(scReloadLook), 0x5678, 0};
  BroadcastToControls(form_, message);
  EXPECT_EQ(log_, (TLog{"g1:3", "g2:3", "w1:3", "w3:3", "w2:3"}));
}

TEST_F(SkinMessagingTest, TheSkipTestKeepsBroadcastsOutOfTheUnskinnedWindowsItRejects) {
  // form: unskinned p (w1), unskinned q (w2), skinned w3.
  auto* p = Add<TWindowRecorder>(form_, "p", false, Rect(0, 0, 60, 60));
  Add<TWindowRecorder>(p, "w1", true);
  auto* q = Add<TWindowRecorder>(form_, "q", false, Rect(60, 0, 120, 60));
  Add<TWindowRecorder>(q, "w2", true);
  Add<TWindowRecorder>(form_, "w3", true);
  CreateHandles(form_);
  struct TSkipper {
    TControl* rejected = nullptr;
    std::vector<TControl*> asked;
    bool Skip(TControl* control) {
      asked.push_back(control);
      return control == rejected;
    }
  } skipper{p, {}};
  SetBroadcastSkipTest(TacBroadcastSkipTest(&skipper, &TSkipper::Skip));
  TMessage message{SM_ALPHACMD, SkinCommandWParam(scReloadLook), 0, 0};
  BroadcastToControls(form_, message);
  SetBroadcastSkipTest({});
  EXPECT_EQ(log_, (TLog{"w2:3", "w3:3"}));
  EXPECT_EQ(skipper.asked, (std::vector<TControl*>{p, q})) << "asked of unskinned windows only";

  log_.clear();
  BroadcastToControls(form_, message);
  EXPECT_EQ(log_, (TLog{"w1:3", "w2:3", "w3:3"}));
}

TEST_F(SkinMessagingTest, ChildrenAreToldToRepaintButNotWhileAnAnimationPrintsTheForm) {
  Add<TWindowRecorder>(form_, "w", true);
  Add<TGraphicRecorder>(form_, "g", true);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  const TLog told{"w:" + std::to_string(scUpdateFinished)};

  SetAnimationInProgress(true);
  RepaintChildControls(form_);
  SetAnimationInProgress(false);
  EXPECT_EQ(log_, TLog{});

  RepaintChildControls(form_);
  EXPECT_EQ(log_, told);
}

TEST_F(SkinMessagingTest, AnAnimationEndingInsideAnothersWaitLeavesItsGuardInPlace) {
  Add<TWindowRecorder>(form_, "w", true);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  {
    const TacAnimationInProgress showing;
    // A second animation runs to its end while the first one waits between its frames.
    { const TacAnimationInProgress hiding; }
    EXPECT_TRUE(AnimationPlaying());
    RepaintChildControls(form_);
    EXPECT_EQ(log_, TLog{});
  }
  EXPECT_FALSE(AnimationPlaying());
  RepaintChildControls(form_);
  EXPECT_EQ(log_, TLog{"w:" + std::to_string(scUpdateFinished)});
}

TEST_F(SkinMessagingTest, SendingToAControlWithoutAWindowSendsNothingButGraphicControlsAlwaysGetIt) {
  auto* windowed = new TWindowRecorder(form_, "windowed", &log_, true);
  EXPECT_EQ(SendSkinCommandToControl(windowed, scQueryHandled), 0);
  EXPECT_EQ(SendSkinCommandToControl(windowed, scReloadLook, 1), 0);
  EXPECT_FALSE(windowed->HandleAllocated());
  auto* graphic = new TGraphicRecorder(form_, "graphic", &log_, true);
  EXPECT_EQ(SendSkinCommandToControl(graphic, scQueryHandled), 1);
  SendSkinCommandToControl(graphic, scReloadLook, 1);
  EXPECT_EQ(log_, (TLog{"graphic:3"}));
  EXPECT_EQ(SendSkinCommandToControl(nullptr, scQueryHandled), 0);
}

TEST_F(SkinMessagingTest, PointerCommandsAreActedOnOnlyWhenSentByTheWindowsOwnThread) {
  auto* skinned = Add<TWindowRecorder>(form_, "s", true);
  HWND window = skinned->Handle();

  TsBackgroundQuery query;
  SendSkinCommand(window, scQueryBackground, reinterpret_cast<NativeInt>(&query));
  EXPECT_EQ(query.Kind, bqColour) << "sent by this thread";

  // Another thread's send waits until this thread looks at its queue: pumped here.
  TsBackgroundQuery fromThread;
  std::atomic<bool> sent{false};
  std::thread other([&] {
    ::SendMessageA(window, SM_ALPHACMD, SkinCommandWParam(scQueryBackground), reinterpret_cast<LPARAM>(&fromThread));
    sent = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return sent.load(); }));
  other.join();
  EXPECT_EQ(fromThread.Kind, bqNoAnswer) << "sent by another thread";

  TsBackgroundQuery posted;
  ::PostMessageA(window, SM_ALPHACMD, SkinCommandWParam(scQueryBackground), reinterpret_cast<LPARAM>(&posted));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(posted.Kind, bqNoAnswer) << "posted";

  // A command without a pointer is answered from anywhere.
  std::atomic<NativeInt> answer{0};
  std::thread asker([&] {
    answer = static_cast<NativeInt>(::SendMessageA(window, SM_ALPHACMD, SkinCommandWParam(scQueryHandled), 0));
  });
  EXPECT_TRUE(PumpUntil([&] { return answer.load() == 1; }));
  asker.join();
  // The window procedure refused the other two before the control saw them.
  EXPECT_EQ(log_, (TLog{"s:34"}));
}

// A probe process; its exit code, waited for while this thread pumps (the probe's sends to our
// windows are handled by the pump).
class TProbe {
 public:
  explicit TProbe(const std::string& arguments) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command(path);
    command.erase(command.find_last_of("\\/") + 1);
    command.insert(0, 1, '"').append("tervane_skin_probe.exe\" ").append(arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &info_) != FALSE;
  }
  ~TProbe() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 99);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  TProbe(const TProbe&) = delete;
  TProbe& operator=(const TProbe&) = delete;

  bool Started() const { return started_; }
  DWORD ExitCode() {
    if (!started_ || !PumpUntil([&] { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }))
      return 0xFFFFFFFF;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

std::string HexOf(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

TEST_F(SkinMessagingTest, TwoProcessesShareTheFixedNumberAndAForeignPointerCommandIsRefused) {
  const UINT registered = InitSkinMessaging();
  EXPECT_GE(registered, 0xC000u) << "a registered message number";
  TProbe registering("register");
  ASSERT_TRUE(registering.Started());
  EXPECT_EQ(registering.ExitCode(), registered) << "the same name gives the same number in both processes";

  auto* skinned = Add<TWindowRecorder>(form_, "s", true);
  TProbe handled("handled " + HexOf(skinned->Handle()));
  EXPECT_EQ(handled.ExitCode(), 1u) << "the other process reaches our window with SM_ALPHACMD";

  TProbe query("query " + HexOf(skinned->Handle()));
  EXPECT_EQ(query.ExitCode(), 0u) << "no answer written through another process's pointer";
  EXPECT_TRUE(log_.empty()) << "refused by the window procedure before the control saw it";
}

}  // namespace
}  // namespace tervane::test
