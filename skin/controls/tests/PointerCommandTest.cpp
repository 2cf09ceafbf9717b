// Skin commands whose lParam is an address (the section record, the background query, the disabled
// look's integer, the section to assign) under Wine, for every kind of receiver the control hooks
// have: each handler class hooked on a window of its kind, the frame adapter on a frame, and the
// speed button handler on its button. Sent from another thread, the records stay as they were and
// the window's own procedure never sees the command; sent by this thread's skin senders, also
// while this thread handles another thread's message, the receivers that answer the section index
// write it.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/windows/Frame.h"
#include "platform/ui/windows/UtilWindow.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/commoncontrols/SizeGripHandler.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/controls/commoncontrols/TrackBarHandler.h"
#include "skin/controls/commoncontrols/TransparentPanelHandler.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/controls/edits/ComboBoxHandler.h"
#include "skin/controls/edits/ComboListHandler.h"
#include "skin/controls/edits/WWComboBoxHandler.h"
#include "skin/controls/frames/FrameAdapter.h"
#include "skin/controls/lists/GridHandlers.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/lists/TreeViewHandler.h"
#include "skin/controls/lists/VirtualTreeViewHandler.h"
#include "skin/controls/mdi/MDIClientHandler.h"
#include "skin/controls/menus/PopupMenuWnd.h"
#include "skin/controls/panels/PanelHandler.h"
#include "skin/controls/speedbuttons/SpeedButtonHandler.h"
#include "skin/controls/statics/EdgeHandler.h"
#include "skin/controls/statics/StaticHandlers.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/controls/toolbars/ToolBarHandler.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {
namespace pointer_command_test {

// The window's own procedure counts the skin commands that reach it.
std::atomic<int> ownCommands{0};
WNDPROC systemProcedure = nullptr;
LRESULT CALLBACK CountingProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == SM_ALPHACMD) ++ownCommands;
  return ::CallWindowProcA(systemProcedure, window, msg, wParam, lParam);
}

// The records a pointer command points to, each with a value no receiver would write.
struct TRecords {
  TacSectionInfo index;     // scQuerySectionIndex writes SkinIndex
  TacSectionInfo assign;    // scAssignSection reads Name
  TsBackgroundQuery query;  // scQueryBackground fills it
  Integer look = 77;        // scQueryDisabledLook
  TRecords() {
    index.SkinIndex = -7;
    assign.Name = "CHECKBOX";
    query.Color = 0x123456;
  }
  bool Untouched() const {
    return index.SkinIndex == -7 && query.Kind == bqNoAnswer && query.Color == 0x123456 && look == 77;
  }
};

constexpr Word kPointerCommands[] = {scQuerySectionIndex, scAssignSection, scQueryBackground, scQueryDisabledLook};
NativeInt AddressFor(Word command, TRecords& records) {
  switch (command) {
    case scQuerySectionIndex: return reinterpret_cast<NativeInt>(&records.index);
    case scAssignSection: return reinterpret_cast<NativeInt>(&records.assign);
    case scQueryBackground: return reinterpret_cast<NativeInt>(&records.query);
    default: return reinterpret_cast<NativeInt>(&records.look);
  }
}

using TMakeHandler = std::function<TacHandlerPtr<TacMainWnd>(HWND, TacSkinTables*)>;

template <class Handler>
TMakeHandler Make(const char* section) {
  return [section](HWND window, TacSkinTables* manager) {
    return TacHandlerPtr<TacMainWnd>(TacMainWnd::Create<Handler>(window, nullptr, manager, section).release());
  };
}

struct TReceiverCase {
  const char* name;
  const char* windowClass;
  DWORD style;
  TMakeHandler make;
  bool answersSectionIndex;  // from this thread the index is written
};

class PointerCommandTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&init);
    ShowForm();
  }

  // Runs `send` on this thread inside a message another thread sends to a window of this thread.
  void InsideAnotherThreadsMessage(const std::function<void()>& send) {
    relayed_ = send;
    TUtilWindow relay(TWndMethod(this, &PointerCommandTest::Relay));
    std::atomic<bool> done{false};
    std::thread sender([&] {
      ::SendMessageA(relay.Handle(), WM_APP, 0, 0);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    relayed_ = nullptr;
  }
  void Relay(TMessage& message) {
    if (message.Msg == WM_APP && relayed_) relayed_();
    message.Result = 0;
  }
  std::function<void()> relayed_;

  // Sends every pointer command from another thread while this one pumps.
  static void SendFromAnotherThread(HWND window, TRecords& records) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
      for (Word command : kPointerCommands)
        ::SendMessageA(window, SM_ALPHACMD, SkinCommandWParam(command), AddressFor(command, records));
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
  }
};

TEST_F(PointerCommandTest, EveryHandlerRefusesAddressesFromAnotherThread) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const TReceiverCase cases[] = {
      {"base", "STATIC", child, Make<TacMainWnd>("PANEL"), false},
      {"push button", "BUTTON", child | BS_PUSHBUTTON, Make<TacBtnWnd>("BUTTON"), false},
      {"bitmap button", "BUTTON", child | BS_PUSHBUTTON, Make<TacBitBtnWnd>("BUTTON"), false},
      {"check box", "BUTTON", child | BS_AUTOCHECKBOX, Make<TacCheckBoxWnd>("CHECKBOX"), false},
      {"group box", "BUTTON", child | BS_GROUPBOX, Make<TacGroupBoxWnd>("GROUPBOX"), false},
      {"system toolbar", TOOLBARCLASSNAMEA, child, Make<TacToolBarWnd>("TOOLBAR"), false},
      {"panel", "STATIC", child, Make<TacPanelWnd>("PANEL"), false},
      {"tab control", WC_TABCONTROLA, child, Make<TacTabControlWnd>("PAGECONTROL"), false},
      {"page control", WC_TABCONTROLA, child, Make<TacPageControlWnd>("PAGECONTROL"), false},
      {"page", "STATIC", child, Make<TacPageWnd>("TABSHEET"), false},
      {"tool bar", TOOLBARCLASSNAMEA, child, Make<TacToolBarVCLWnd>("TOOLBAR"), false},
      {"status bar", STATUSCLASSNAMEA, child, Make<TacStatusBarWnd>("STATUSBAR"), false},
      {"size grip", "STATIC", child, Make<TacSizerWnd>("PANEL"), false},
      {"transparent container", "STATIC", child, Make<TacTransPanelWnd>("PANEL"), false},
      {"up-down", UPDOWN_CLASSA, child, Make<TacSpinWnd>("UPDOWN"), false},
      {"track bar", TRACKBAR_CLASSA, child, Make<TacTrackWnd>("TRACKBAR"), false},
      {"static", "STATIC", child, Make<TacStaticWnd>("LABEL"), false},
      {"link", "STATIC", child, Make<TacLinkWnd>("LABEL"), false},
      {"icon", "STATIC", child | SS_ICON, Make<TacIconWnd>("LABEL"), false},
      {"edge", "STATIC", child | SS_SUNKEN, Make<TacEdgeWnd>("PANEL_LOW"), false},
      {"scroll window", "LISTBOX", child | WS_VSCROLL, Make<TacScrollWnd>("EDIT"), false},
      {"base edit", "EDIT", child, Make<TacBaseWnd>("EDIT"), false},
      {"edit", "EDIT", child, Make<TacEditWnd>("EDIT"), true},
      {"combo box", "COMBOBOX", child | CBS_DROPDOWNLIST, Make<TacComboBoxWnd>("COMBOBOX"), true},
      {"combo list", "LISTBOX", child, Make<TacComboListWnd>("EDIT"), true},
      {"other library's combo box", "COMBOBOX", child | CBS_DROPDOWN, Make<TacWWComboBoxWnd>("COMBOBOX"), true},
      {"list view", WC_LISTVIEWA, child | LVS_REPORT, Make<TacListViewWnd>("EDIT"), true},
      {"tree view", WC_TREEVIEWA, child, Make<TacTreeViewWnd>("EDIT"), true},
      {"virtual tree", "LISTBOX", child, Make<TacVirtualTreeViewWnd>("EDIT"), true},
      {"grid", "LISTBOX", child, Make<TacGridWnd>("EDIT"), true},
      {"grid of the other library", "LISTBOX", child, Make<TacGridEhWnd>("EDIT"), true},
      {"MDI client", "STATIC", child, Make<TacMDIWnd>("MDIAREA"), false},
      {"popup menu window", "STATIC", child, Make<TacMnuWnd>("MENU"), false},
      {"dialog window", "#32770", WS_POPUP | WS_CAPTION | WS_VISIBLE, Make<TacDialogWnd>("DIALOG"), false},
  };
  for (const TReceiverCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = ::CreateWindowExA(0, c.windowClass, "", c.style, 10, 10, 120, 60, form_->Handle(), nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    systemProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProcedure)));
    {
      TacHandlerPtr<TacMainWnd> handler = c.make(window, manager_.get());
      // A handler may settle on another section at its first paint.
      EXPECT_TRUE(PumpUntilIdle()) << "the first paint";
      const AnsiString section = handler->SkinData()->SkinSection;
      ownCommands = 0;
      TRecords records;
      SendFromAnotherThread(window, records);
      EXPECT_TRUE(records.Untouched());
      EXPECT_EQ(handler->SkinData()->SkinSection, section);
      EXPECT_EQ(ownCommands.load(), 0);

      // The same record from this thread's sender is answered where the handler answers it.
      TRecords trusted;
      SendSkinCommand(window, scQuerySectionIndex, AddressFor(scQuerySectionIndex, trusted));
      // So is it when this thread sends it while it handles another thread's message.
      TRecords nested;
      InsideAnotherThreadsMessage(
          [&] { SendSkinCommand(window, scQuerySectionIndex, AddressFor(scQuerySectionIndex, nested)); });
      if (c.answersSectionIndex) {
        EXPECT_EQ(trusted.index.SkinIndex, handler->SkinData()->SectionIndex);
        EXPECT_EQ(nested.index.SkinIndex, handler->SkinData()->SectionIndex) << "inside another thread's message";
      }
    }
    ::DestroyWindow(window);
  }
}

TEST_F(PointerCommandTest, TheFrameAdapterRefusesAddressesFromAnotherThread) {
  auto* frame = new TFrame(form_);
  frame->SetParent(form_);
  frame->SetBounds(10, 10, 120, 80);
  auto* adapter = new TsFrameAdapter(frame);
  adapter->SkinData()->SetSkinManager(manager_.get());
  adapter->SkinData()->UpdateIndexes();
  ASSERT_GE(adapter->SkinData()->SectionIndex, 0);

  TRecords records;
  SendFromAnotherThread(frame->Handle(), records);
  EXPECT_TRUE(records.Untouched());

  TRecords trusted;
  SendSkinCommand(frame->Handle(), scQuerySectionIndex, AddressFor(scQuerySectionIndex, trusted));
  EXPECT_EQ(trusted.index.SkinIndex, adapter->SkinData()->SectionIndex);
  // The record's other fields stay as the sender made them (the index is written, nothing wider).
  EXPECT_EQ(trusted.index.Name, "");

  TRecords nested;
  InsideAnotherThreadsMessage(
      [&] { SendSkinCommand(frame->Handle(), scQuerySectionIndex, AddressFor(scQuerySectionIndex, nested)); });
  EXPECT_EQ(nested.index.SkinIndex, adapter->SkinData()->SectionIndex) << "inside another thread's message";
}

TEST_F(PointerCommandTest, TheSpeedButtonFollowsOnlyItsOwnThreadsSenders) {
  // A graphic control has no window: only a Perform reaches it. One made without the skin senders
  // carries an address nobody vouched for.
  auto* button = new TSpeedButton(form_);
  button->SetParent(form_);
  button->SetBounds(10, 10, 80, 24);
  TsCommonData data(button, true);
  data.OwnerControl = button;
  auto handler = TacSpeedButtonHandler::Create(*button, "SPEEDBUTTON", manager_.get(), data);
  TRecords records;
  for (Word command : kPointerCommands)
    EXPECT_EQ(button->Perform(SM_ALPHACMD, SkinCommandWParam(command), AddressFor(command, records)), 0);
  EXPECT_TRUE(records.Untouched());
  EXPECT_EQ(data.SkinSection, "SPEEDBUTTON");
  EXPECT_EQ(PerformSkinCommand(button, scQueryHandled), 1);
}

}  // namespace pointer_command_test
}  // namespace tervane::test
