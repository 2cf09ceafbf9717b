// Messages that carry an address, under Wine, from every kind of sender: this thread; this thread
// inside a message another thread sent; another thread; another process (tervane_message_probe)
// sending and posting. The records they point to sit on a guard page: from anywhere but this
// thread the message is refused with no field read (the page keeps its guard) and nothing acts on
// it; from this thread, at any depth, each works: a tab control's change notification, reflected
// or sent straight to the control.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "platform/ui/controls/TabControl.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/UtilWindow.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace message_origin_test {

// One page holding the records the messages point to; guarded, any access to it trips the guard
// once, which VirtualQuery shows afterwards.
class TRecordPage {
 public:
  TRecordPage() : base_(::VirtualAlloc(nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
  ~TRecordPage() { ::VirtualFree(base_, 0, MEM_RELEASE); }
  TRecordPage(const TRecordPage&) = delete;
  TRecordPage& operator=(const TRecordPage&) = delete;

  template <class T>
  T* At(std::size_t offset) const {
    return reinterpret_cast<T*>(static_cast<char*>(base_) + offset);
  }
  void Guard(bool on) {
    DWORD old = 0;
    ::VirtualProtect(base_, kSize, PAGE_READWRITE | (on ? PAGE_GUARD : 0), &old);
  }
  bool Guarded() const {
    MEMORY_BASIC_INFORMATION info{};
    ::VirtualQuery(base_, &info, sizeof info);
    return (info.Protect & PAGE_GUARD) != 0;
  }
  static constexpr std::size_t kSize = 0x4000;

 private:
  void* base_;
};

enum class TSender { ThisThread, ThisThreadInsideAnother, AnotherThread, AnotherProcess, PostedByAnotherProcess };

struct TSenderCase {
  const char* name;
  TSender sender;
  bool works;
};

constexpr TSenderCase kSenders[] = {
    {"sent by this thread", TSender::ThisThread, true},
    {"sent by this thread inside another thread's message", TSender::ThisThreadInsideAnother, true},
    {"sent by another thread", TSender::AnotherThread, false},
    {"sent by another process", TSender::AnotherProcess, false},
    {"posted by another process", TSender::PostedByAnotherProcess, false},
};

std::string Hex(unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", value);
  return text;
}

// Runs the probe process and pumps until it ends.
bool RunProbe(const std::string& arguments) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string command(path);
  command.erase(command.find_last_of("\\/") + 1);
  command.insert(0, 1, '"').append("tervane_message_probe.exe\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  // Its exit code is not asked: the system may refuse a send between processes itself.
  const bool ended = PumpUntil([&] { return ::WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
  if (!ended) ::TerminateProcess(info.hProcess, 99);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return ended;
}

// The messages from this thread: how this thread's code sends each one.
struct TMessageCase {
  const char* name;
  HWND window;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::function<void()> sendHere;  // this thread's own send
  std::function<bool()> acted;     // the receiver acted on it
  std::function<void()> reset;
};

class MessageOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(80, 80, 360, 240);
    NewSkinProvider(form_);
    tabs_ = new TTabControl(form_);
    tabs_->SetParent(form_);
    tabs_->SetBounds(10, 10, 200, 80);
    tabs_->Tabs()->Add("one");
    tabs_->Tabs()->Add("two");
    tabs_->OnChanging = TTabChangingEvent(this, &MessageOriginTest::Changing);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    PumpFor(50);
    relay_ = std::make_unique<TUtilWindow>(TWndMethod(this, &MessageOriginTest::Relay));
  }
  void TearDown() override {
    relay_.reset();
    FreeComponent(form_);
    PumpFor(30);
  }

  void Changing(TObject*, bool& allow) {
    ++changing_;
    allow = true;
  }
  // The relay window's message from another thread: this thread's send inside it.
  void Relay(TMessage& message) {
    if (message.Msg == WM_APP && relayed_) relayed_();
    message.Result = 0;
  }

  void Send(TSender sender, const TMessageCase& c) {
    switch (sender) {
      case TSender::ThisThread: c.sendHere(); return;
      case TSender::ThisThreadInsideAnother: {
        relayed_ = c.sendHere;
        std::atomic<bool> done{false};
        std::thread worker([&] {
          ::SendMessageA(relay_->Handle(), WM_APP, 0, 0);
          done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 5000));
        worker.join();
        relayed_ = nullptr;
        return;
      }
      case TSender::AnotherThread: {
        std::atomic<bool> done{false};
        std::thread worker([&] {
          ::SendMessageA(c.window, c.msg, c.wParam, c.lParam);
          done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 5000));
        worker.join();
        return;
      }
      case TSender::AnotherProcess:
      case TSender::PostedByAnotherProcess: {
        const char* mode = sender == TSender::AnotherProcess ? "send " : "post ";
        EXPECT_TRUE(RunProbe(mode + Hex(reinterpret_cast<UINT_PTR>(c.window)) + " " + Hex(c.msg) + " " +
                             Hex(c.wParam) + " " + Hex(static_cast<unsigned long long>(c.lParam))));
        // The probe posted before it ended: what it posted is in the queue now.
        PumpFor(20);
        return;
      }
    }
  }

  TForm* form_ = nullptr;
  TTabControl* tabs_ = nullptr;
  std::unique_ptr<TUtilWindow> relay_;
  std::function<void()> relayed_;
  int changing_ = 0;
};

TEST_F(MessageOriginTest, AnAddressIsFollowedOnlyWhenThisThreadSentIt) {
  TRecordPage page;
  auto* header = new (page.At<NMHDR>(0)) NMHDR{tabs_->Handle(), 0, static_cast<UINT>(TCN_SELCHANGING)};
  const auto notifyAddress = reinterpret_cast<LPARAM>(header);
  HWND form = form_->Handle(), tabs = tabs_->Handle();

  const TMessageCase cases[] = {
      {"WM_NOTIFY reflected to the tab control", form, WM_NOTIFY, 0, notifyAddress,
       [&] { ::SendMessageA(form, WM_NOTIFY, 0, notifyAddress); }, [&] { return changing_ > 0; },
       [&] { changing_ = 0; }},
      {"CN_NOTIFY", tabs, CN_NOTIFY, 0, notifyAddress, [&] { ::SendMessageA(tabs, CN_NOTIFY, 0, notifyAddress); },
       [&] { return changing_ > 0; }, [&] { changing_ = 0; }},
  };
  for (const TMessageCase& c : cases) {
    for (const TSenderCase& s : kSenders) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      c.reset();
      page.Guard(!s.works);
      Send(s.sender, c);
      const bool untouched = page.Guarded();
      page.Guard(false);
      if (s.works) {
        EXPECT_TRUE(c.acted());
      } else {
        EXPECT_TRUE(untouched) << "a field of the record was read";
        EXPECT_FALSE(c.acted());
      }
    }
  }
}

}  // namespace message_origin_test
}  // namespace tervane::test
