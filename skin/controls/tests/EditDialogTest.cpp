// The edit-like handlers on the children of a skinned system dialog (the dialog template of the
// tests) under Wine with the flat skin: the edit and the list box get edit handlers and the combo box
// a combo box handler, all in dialog mode, so their frames are the skin's border colour over the
// window colour at computed pixels; the combo box's button is pressed while its list, dropped by a
// real click, shows, and that list is hooked once, in dialog mode: the window colour inside a black
// frame. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/edits/ComboBoxHandler.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace edit_dialog_test {

constexpr int kEditId = 301;
constexpr int kComboId = 303;
constexpr int kListId = 304;
constexpr int kComboBtn = 8;
const COLORREF kSkinBorder = RGB(0x40, 0x40, 0x40);  // the flat skin's BORDERCOLOR

INT_PTR CALLBACK TemplateProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

class EditDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&init);
  }
  void SetUp() override {
    ParkCursor();
    RegisterDialogChildHandlers();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
    });
    ASSERT_TRUE(manager_->SkinActive());
    dialog_ = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
    ASSERT_NE(dialog_, nullptr);
    ::SetWindowPos(dialog_, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(dialog_, SW_SHOW);
    PumpUntil([&] { return ::IsWindowVisible(dialog_) != FALSE; });
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    PressKey(VK_ESCAPE);
    ParkCursor();
    if (dialog_ && ::IsWindow(dialog_)) ::DestroyWindow(dialog_);
    manager_.reset();
    UnregisterDialogChildHandlers();
    EXPECT_TRUE(PumpUntilIdle());
  }
  HWND Item(int id) const { return ::GetDlgItem(dialog_, id); }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  HWND dialog_ = nullptr;
};

TEST_F(EditDialogTest, TheTemplatesEditListAndComboGetTheirHandlersInDialogMode) {
  SaveScreenshot("edit-dialog");
  struct Case {
    int id;
    Integer frame;  // the child's own border, painted from the cache
  };
  for (const Case c : {Case{kEditId, 1}, Case{kListId, 1}, Case{kComboId, TacComboBoxWnd::kFrameWidth}}) {
    SCOPED_TRACE(c.id);
    TacMainWnd* handler = GetWindowHandler(Item(c.id));
    auto* edit = dynamic_cast<TacEditWnd*>(handler);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->DialogMode);
    EXPECT_EQ(dynamic_cast<TacComboBoxWnd*>(handler) != nullptr, c.id == kComboId);
    ::RedrawWindow(Item(c.id), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
    const TPixels pixels = CaptureWindow(Item(c.id));
    // The flat dialog look: the skin's border line around the window colour.
    EXPECT_EQ(pixels.At(0, pixels.Height / 2), kSkinBorder);
    EXPECT_EQ(pixels.At(pixels.Width / 2, 0), kSkinBorder);
    if (c.frame > 1) {
      EXPECT_EQ(pixels.At(1, pixels.Height / 2), ::GetSysColor(COLOR_WINDOW));
    }
  }
}

TEST_F(EditDialogTest, TheComboIsPressedWhileItsListDroppedByAClickShowsAndTheListIsHookedOnce) {
  auto* handler = dynamic_cast<TacComboBoxWnd*>(GetWindowHandler(Item(kComboId)));
  ASSERT_NE(handler, nullptr);
  const TRect button = handler->ButtonRect();
  const TPixels closed = CaptureWindow(Item(kComboId));
  EXPECT_EQ(closed.At(button.Left + 3, button.Top + 3), FlatSection(kComboBtn));

  const auto drop = [&] {
    ClickAt(ScreenPointOfWindow(Item(kComboId), {(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2}));
    return PumpUntil([&] { return handler->DropListWindow && ::IsWindowVisible(handler->DropListWindow); });
  };
  ASSERT_TRUE(drop());
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(handler->ButtonState(), 2);
  const HWND list = handler->DropListWindow;
  TacComboListWnd* listHandler = handler->DropListHandler.get();
  ASSERT_NE(listHandler, nullptr);
  EXPECT_TRUE(listHandler->DialogMode);
  SaveScreenshot("edit-dialog-dropped");
  const TPixels pixels = CaptureWindow(list);
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), RGB(0, 0, 0));
  EXPECT_EQ(pixels.At(1, pixels.Height / 2), ::GetSysColor(COLOR_WINDOW));

  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
  EXPECT_NE(handler->ButtonState(), 2);
  ASSERT_TRUE(drop());
  EXPECT_EQ(handler->DropListHandler.get(), listHandler);
  EXPECT_EQ(GetWindowHandler(list), listHandler);
}

}  // namespace edit_dialog_test
}  // namespace tervane::test
