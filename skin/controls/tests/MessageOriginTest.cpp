// Messages that carry an address, under Wine, from every kind of sender: this thread; this thread
// inside a message another thread sent; another thread; another process (tervane_message_probe)
// sending and posting. The records and the control they point to sit on guarded pages: from
// anywhere but this thread the message is refused with no field read (every page keeps its guard)
// and nothing acts on it; from this thread, at any depth, each works: a tab control's change
// notification, reflected or sent straight to the control; the skinned form told of a control
// (CM_CONTROLLISTCHANGE, scAttachControl) or asked for its background; a control's handler asked
// for its background or its section index, or given a section; a utility window's method handed it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/UtilWindow.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace message_origin_test {

// Pages holding the records and the control the messages point to; guarded, any access to one of
// them trips its guard once, which VirtualQuery shows afterwards. The objects made on them are
// destroyed with the pages.
class TRecordPage {
 public:
  TRecordPage() : base_(::VirtualAlloc(nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
  ~TRecordPage() {
    Guard(false);
    for (auto it = destroy_.rbegin(); it != destroy_.rend(); ++it) (*it)();
    ::VirtualFree(base_, 0, MEM_RELEASE);
  }
  TRecordPage(const TRecordPage&) = delete;
  TRecordPage& operator=(const TRecordPage&) = delete;

  template <class T, class... Args>
  T* Make(Args&&... args) {
    used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    if (used_ + sizeof(T) > kSize) throw std::bad_alloc();
    T* made = new (static_cast<char*>(base_) + used_) T(std::forward<Args>(args)...);
    used_ += sizeof(T);
    destroy_.push_back([made] { made->~T(); });
    return made;
  }
  void Guard(bool on) {
    DWORD old = 0;
    ::VirtualProtect(base_, kSize, PAGE_READWRITE | (on ? PAGE_GUARD : 0), &old);
  }
  // Every page still guarded.
  bool Guarded() const {
    for (std::size_t offset = 0; offset < kSize;) {
      MEMORY_BASIC_INFORMATION info{};
      ::VirtualQuery(static_cast<char*>(base_) + offset, &info, sizeof info);
      if ((info.Protect & PAGE_GUARD) == 0 || info.RegionSize == 0) return false;
      offset = static_cast<std::size_t>(static_cast<char*>(info.BaseAddress) + info.RegionSize -
                                        static_cast<char*>(base_));
    }
    return true;
  }
  static constexpr std::size_t kSize = 0x10000;

 private:
  void* base_;
  std::size_t used_ = 0;
  std::vector<std::function<void()>> destroy_;
};

// A panel counting the skin state question the form skinner asks a control it was told of.
class TNotedPanel : public TPanel {
 public:
  using TPanel::TPanel;
  void WndProc(TMessage& message) override {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQuerySkinState) ++StateQueries;
    TPanel::WndProc(message);
  }
  int StateQueries = 0;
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

// The probe's exit codes (MessageProbe.cpp).
constexpr DWORD kProbeDelivered = 0;
constexpr DWORD kProbeRefused = 1;

// Runs the probe process and pumps until it ends; answers its exit code (nothing when it could not
// be run or did not end).
std::optional<DWORD> RunProbe(const std::string& arguments) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string command(path);
  command.erase(command.find_last_of("\\/") + 1);
  command.insert(0, 1, '"').append("tervane_message_probe.exe\" ").append(arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return std::nullopt;
  const bool ended = PumpUntil([&] { return ::WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; });
  DWORD code = STILL_ACTIVE;
  if (ended) {
    ::GetExitCodeProcess(info.hProcess, &code);
  } else {
    ::TerminateProcess(info.hProcess, 99);
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  if (!ended) return std::nullopt;
  return code;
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
    skinner_ = NewSkinProvider(form_);
    // The skin applied: the form skinner handles the form's messages as a skinned form's.
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) { StopFormAnimations(made.AnimEffects()); });
    ASSERT_TRUE(manager_->SkinActive());
    tabs_ = new TTabControl(form_);
    tabs_->SetParent(form_);
    tabs_->SetBounds(10, 10, 200, 80);
    tabs_->Tabs()->Add("one");
    tabs_->Tabs()->Add("two");
    tabs_->OnChanging = TTabChangingEvent(this, &MessageOriginTest::Changing);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    relay_ = std::make_unique<TUtilWindow>(TWndMethod(this, &MessageOriginTest::Relay));
  }
  void TearDown() override {
    relay_.reset();
    FreeComponent(form_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }

  void Changing(TObject*, bool& allow) {
    ++changing_;
    allow = true;
  }
  // The relay window's message from another thread: this thread's send inside it; or the mark
  // posted after a message, which tells that message has been dispatched.
  void Relay(TMessage& message) {
    if (message.Msg == WM_APP && relayed_) relayed_();
    if (message.Msg == kMark) marked_ = true;
    if (message.Msg == CM_CONTROLLISTCHANGE) ++relayedAddresses_;
    message.Result = 0;
  }
  static constexpr UINT kMark = WM_APP + 1;

  // Sends or posts the case's message as `sender` does; answers false when the system refused to
  // hand it over (Wine refuses some messages between processes): then nothing was tested.
  bool Send(TSender sender, const TMessageCase& c) {
    switch (sender) {
      case TSender::ThisThread: c.sendHere(); return true;
      case TSender::ThisThreadInsideAnother: {
        relayed_ = c.sendHere;
        std::atomic<bool> done{false};
        std::thread worker([&] {
          ::SendMessageA(relay_->Handle(), WM_APP, 0, 0);
          done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        worker.join();
        relayed_ = nullptr;
        return true;
      }
      case TSender::AnotherThread: {
        std::atomic<bool> done{false};
        std::thread worker([&] {
          ::SendMessageA(c.window, c.msg, c.wParam, c.lParam);
          done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        worker.join();
        return true;
      }
      case TSender::AnotherProcess:
      case TSender::PostedByAnotherProcess: {
        const char* mode = sender == TSender::AnotherProcess ? "send " : "post ";
        const std::optional<DWORD> code = RunProbe(mode + Hex(reinterpret_cast<UINT_PTR>(c.window)) + " " +
                                                   Hex(c.msg) + " " + Hex(c.wParam) + " " +
                                                   Hex(static_cast<unsigned long long>(c.lParam)));
        EXPECT_TRUE(code == kProbeDelivered || code == kProbeRefused)
            << "the probe " << (code ? "ended with " + std::to_string(*code) : std::string("never ended"));
        // The probe posted before it ended: what it posted is in the queue now, handled once this
        // thread is idle.
        EXPECT_TRUE(PumpUntilIdle());
        return code == kProbeDelivered;
      }
    }
    return false;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* skinner_ = nullptr;
  TTabControl* tabs_ = nullptr;
  std::unique_ptr<TUtilWindow> relay_;
  std::function<void()> relayed_;
  std::atomic<bool> marked_{false};
  int relayedAddresses_ = 0;  // address messages the relay's method was handed
  int changing_ = 0;
};

// A child window of the form hooked by a control handler; the handler goes before the window.
template <class Handler>
class THookedChild {
 public:
  THookedChild(HWND parent, const char* windowClass, TacSkinTables* manager, const char* section)
      : window_(::CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE, 220, 10, 120, 40, parent, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr)),
        handler_(TacMainWnd::Create<Handler>(window_, nullptr, manager, section)) {}
  ~THookedChild() {
    handler_.reset();
    ::DestroyWindow(window_);
  }
  THookedChild(const THookedChild&) = delete;
  THookedChild& operator=(const THookedChild&) = delete;

  HWND Window() const { return window_; }
  TsCommonData& Data() const { return *handler_->SkinData(); }

 private:
  HWND window_;
  TacHandlerPtr<Handler> handler_;
};

// One skin command from this thread's skin sender.
std::function<void()> SkinSend(HWND window, Word command, NativeInt lParam) {
  return [=] { SendSkinCommand(window, command, lParam); };
}

TEST_F(MessageOriginTest, AnAddressIsFollowedOnlyWhenThisThreadSentIt) {
  THookedChild<TacMainWnd> panelChild(form_->Handle(), "STATIC", manager_.get(), "PANEL");
  THookedChild<TacEditWnd> editChild(form_->Handle(), "EDIT", manager_.get(), "EDIT");
  ASSERT_TRUE(PumpUntilIdle());  // a handler may settle on another section at its first paint
  ASSERT_GE(editChild.Data().SectionIndex, 0);

  TRecordPage page;
  auto* header = page.Make<NMHDR>(NMHDR{tabs_->Handle(), 0, static_cast<UINT>(TCN_SELCHANGING)});
  const auto notifyAddress = reinterpret_cast<LPARAM>(header);
  // A control the form is told of, off the form: nothing but the messages reaches it. Its label is
  // what the form adapts when told the control changed.
  auto* panel = page.Make<TNotedPanel>(nullptr);
  auto* label = new TLabel(nullptr);
  label->SetParent(panel);
  const auto panelAddress = reinterpret_cast<NativeInt>(static_cast<TControl*>(panel));
  auto* query = page.Make<TsBackgroundQuery>();
  const auto queryAddress = reinterpret_cast<NativeInt>(query);
  auto* assign = page.Make<TacSectionInfo>();
  assign->Name = "CHECKBOX";
  const auto assignAddress = reinterpret_cast<NativeInt>(assign);
  auto* index = page.Make<TacSectionInfo>();
  const auto indexAddress = reinterpret_cast<NativeInt>(index);

  std::vector<TComponent*> offered;
  struct TOffered {
    std::vector<TComponent*>* list;
    void Note(TComponent* item, bool&, AnsiString&) { list->push_back(item); }
  } noter{&offered};
  skinner_->OnSkinItem = TAddItemEvent(&noter, &TOffered::Note);

  HWND form = form_->Handle(), tabs = tabs_->Handle(), relay = relay_->Handle();
  const auto answered = [&] { return query->Kind != bqNoAnswer; };
  const auto unanswered = [&] { *query = TsBackgroundQuery{}; };
  const TMessageCase cases[] = {
      {"WM_NOTIFY reflected to the tab control", form, WM_NOTIFY, 0, notifyAddress,
       [&] { ::SendMessageA(form, WM_NOTIFY, 0, notifyAddress); }, [&] { return changing_ > 0; },
       [&] { changing_ = 0; }},
      {"CN_NOTIFY", tabs, CN_NOTIFY, 0, notifyAddress, [&] { ::SendMessageA(tabs, CN_NOTIFY, 0, notifyAddress); },
       [&] { return changing_ > 0; }, [&] { changing_ = 0; }},
      // The form skinner asks the control it was told of for its skin state.
      {"CM_CONTROLLISTCHANGE to the skinned form", form, CM_CONTROLLISTCHANGE, static_cast<WPARAM>(panelAddress), 1,
       [&] { ::SendMessageA(form, CM_CONTROLLISTCHANGE, static_cast<WPARAM>(panelAddress), 1); },
       [&] { return panel->StateQueries > 0; }, [&] { panel->StateQueries = 0; }},
      {"scAttachControl to the skinned form", form, SM_ALPHACMD, SkinCommandWParam(scAttachControl), panelAddress,
       SkinSend(form, scAttachControl, panelAddress),
       [&] { return std::find(offered.begin(), offered.end(), label) != offered.end(); }, [&] { offered.clear(); }},
      // A utility window (the application's, a timer's, a menu's) hands its method nothing else.
      {"CM_CONTROLLISTCHANGE to a utility window", relay, CM_CONTROLLISTCHANGE, static_cast<WPARAM>(panelAddress), 1,
       [&] { ::SendMessageA(relay, CM_CONTROLLISTCHANGE, static_cast<WPARAM>(panelAddress), 1); },
       [&] { return relayedAddresses_ > 0; }, [&] { relayedAddresses_ = 0; }},
      {"scQueryBackground to the skinned form", form, SM_ALPHACMD, SkinCommandWParam(scQueryBackground), queryAddress,
       SkinSend(form, scQueryBackground, queryAddress), answered, unanswered},
      {"scQueryBackground to a control's handler", panelChild.Window(), SM_ALPHACMD,
       SkinCommandWParam(scQueryBackground), queryAddress, SkinSend(panelChild.Window(), scQueryBackground, queryAddress),
       answered, unanswered},
      {"scAssignSection to a control's handler", panelChild.Window(), SM_ALPHACMD, SkinCommandWParam(scAssignSection),
       assignAddress, SkinSend(panelChild.Window(), scAssignSection, assignAddress),
       [&] { return panelChild.Data().SkinSection == "CHECKBOX"; },
       [&] { panelChild.Data().SetSkinSection("PANEL"); }},
      {"scQuerySectionIndex to an edit's handler", editChild.Window(), SM_ALPHACMD,
       SkinCommandWParam(scQuerySectionIndex), indexAddress,
       SkinSend(editChild.Window(), scQuerySectionIndex, indexAddress),
       [&] { return index->SkinIndex == editChild.Data().SectionIndex; }, [&] { index->SkinIndex = -7; }},
  };
  for (const TMessageCase& c : cases) {
    for (const TSenderCase& s : kSenders) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      c.reset();
      page.Guard(!s.works);
      const bool delivered = Send(s.sender, c);
      const bool untouched = page.Guarded();
      page.Guard(false);
      if (!delivered) {
        // The system itself refused the message: this row shows nothing of ours.
        std::printf("[  SKIPPED ] %s, %s: the system refused to hand the message over\n", c.name, s.name);
        continue;
      }
      if (s.works) {
        EXPECT_TRUE(c.acted());
      } else {
        EXPECT_TRUE(untouched) << "a field of the record was read";
        EXPECT_FALSE(c.acted());
      }
    }
  }
  skinner_->OnSkinItem = nullptr;
}

// The skin commands without an address: only the questions that answer a number are answered to
// anyone; a command that changes a receiver's state, or whose answer is an address of this process,
// is refused from another thread or process, sent or posted, before any receiver acts.
TEST_F(MessageOriginTest, ASkinCommandThatChangesStateOrAnswersAnAddressIsTakenOnlyFromThisThread) {
  THookedChild<TacMainWnd> panelChild(form_->Handle(), "STATIC", manager_.get(), "PANEL");
  THookedChild<TacEditWnd> editChild(form_->Handle(), "EDIT", manager_.get(), "EDIT");
  ASSERT_TRUE(PumpUntilIdle());
  const HDC printer = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(printer, nullptr);
  const auto printerParam = reinterpret_cast<LPARAM>(printer);
  TsCommonData& formData = *skinner_->SkinData();
  HWND form = form_->Handle();
  const auto updatingCase = [&](const char* name, HWND window, TsCommonData& data) {
    return TMessageCase{name, window, SM_ALPHACMD, SkinCommandWParam(scSetUpdatingFlag, 1), 0,
                        [window] { SendSkinCommand(window, scSetUpdatingFlag, 0, 1); },
                        [&data] { return data.Updating; }, [&data] { data.Updating = false; }};
  };
  const TMessageCase cases[] = {
      updatingCase("scSetUpdatingFlag to the skinned form", form, formData),
      updatingCase("scSetUpdatingFlag to an edit's handler", editChild.Window(), editChild.Data()),
      {"scSetPrintTarget to a panel's handler", panelChild.Window(), SM_ALPHACMD, SkinCommandWParam(scSetPrintTarget),
       printerParam, SkinSend(panelChild.Window(), scSetPrintTarget, printerParam),
       [&] { return panelChild.Data().PrintTarget == printer; },
       [&] {
         panelChild.Data().PrintTarget = nullptr;
         panelChild.Data().SkinState &= static_cast<Word>(~ssPrinting);
       }},
  };
  for (const TMessageCase& c : cases) {
    for (const TSenderCase& s : kSenders) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      c.reset();
      Send(s.sender, c);
      EXPECT_EQ(c.acted(), s.works);
    }
    c.reset();
  }
  ASSERT_TRUE(PumpUntilIdle());
  ::DeleteDC(printer);

  // The answers: an address of this process goes to this thread only; a question that answers a
  // number is answered to anyone.
  struct TQuestion {
    const char* name;
    HWND window;
    Word command;
    bool answeredToAnyone;
  } questions[] = {
      {"scQueryFormSkinner to the skinned form", form, scQueryFormSkinner, false},
      {"scQueryAppObject to a panel's handler", panelChild.Window(), scQueryAppObject, false},
      {"scQueryHandled to an edit's handler", editChild.Window(), scQueryHandled, true},
  };
  for (const TQuestion& q : questions) {
    SCOPED_TRACE(q.name);
    EXPECT_NE(SendSkinCommand(q.window, q.command), 0) << "this thread is answered";
    std::atomic<LRESULT> answer{-1};
    std::thread asker([&] { answer = ::SendMessageA(q.window, SM_ALPHACMD, SkinCommandWParam(q.command), 0); });
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    asker.join();
    EXPECT_EQ(answer.load() != 0, q.answeredToAnyone) << "another thread";
    const std::optional<DWORD> answered =
        RunProbe("ask " + Hex(reinterpret_cast<UINT_PTR>(q.window)) + " " + Hex(SM_ALPHACMD) + " " +
                 Hex(SkinCommandWParam(q.command)) + " 0");
    ASSERT_TRUE(answered.has_value()) << "the probe did not end";
    EXPECT_EQ(*answered, q.answeredToAnyone ? 1u : 0u) << "another process (2: no answer)";
  }
}

// Inside a system modal loop (a message box here) the system's loop dispatches, not the
// program's: nothing tells a posted message from a send of this thread there but the thread's queue
// hook, which empties a posted address before anything sees it. Another thread posts the skinned
// form a control's address once the box shows, and a mark after it; the box is answered by a click
// once the mark has come through.
TEST_F(MessageOriginTest, AnAddressPostedDuringAMessageBoxIsNotFollowed) {
  TRecordPage page;
  auto* panel = page.Make<TNotedPanel>(nullptr);
  const auto panelAddress = reinterpret_cast<WPARAM>(static_cast<TControl*>(panel));
  const HWND form = form_->Handle(), relay = relay_->Handle();
  bool answered = false;
  bool untouched = false;
  {
    TWatcher watcher([&] {
      HWND box = nullptr;
      if (!WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr && ::IsWindowVisible(box); }))
        return;
      ::PostMessageA(form, CM_CONTROLLISTCHANGE, panelAddress, 1);
      ::PostMessageA(relay, kMark, 0, 0);
      const bool marked = WaitUntil([&] { return marked_.load(); });
      answered = ClickToClose(ScreenCenterOf(::GetDlgItem(box, IDOK)), box) && marked;
    });
    page.Guard(true);
    ::MessageBoxA(form, "A posted address", "Origin", MB_OK);
    untouched = page.Guarded();
    page.Guard(false);
  }
  EXPECT_TRUE(marked_) << "the mark posted after the address never came through";
  EXPECT_TRUE(answered);
  EXPECT_TRUE(untouched) << "a field of the control was read";
  EXPECT_EQ(panel->StateQueries, 0) << "the form skinner acted on the posted address";
}

}  // namespace message_origin_test
}  // namespace tervane::test
