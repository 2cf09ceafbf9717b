// The skinned dialog window's handler freed while a road of its own is still under way, under Wine
// on a heap that overwrites what is freed (PoisonedHeap.cpp) and counts access faults:
// - a modeless dialog with extended borders that ends itself while its blend on moving drags its
//   picture on the border window, by real input;
// - a dialog procedure that switches the skin off inside a message the handler passed on to it: the
//   dialog's provider goes with the skin while the handler's call still runs.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

#include "cmake/AccessFaults.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace dialog_lifetime_test {

// The message the dialog posts itself to end (the program's own code, as a timer would).
constexpr UINT kEndYourself = WM_APP + 1;

// The program's window it shows as the dialog ends.
HWND mainWindow = nullptr;

INT_PTR CALLBACK SelfEndingProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == kEndYourself) {
    mainWindow = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    ::DestroyWindow(dialog);
    return TRUE;
  }
  return FALSE;
}

class DialogLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterDialogChildHandlers();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().DialogShow.Active = false;
      made.AnimEffects().DialogHide.Active = false;
      made.Effects().SetAllowGlowing(false);
    });
    ASSERT_TRUE(manager_->SkinActive());
    manager_->SetExtendedBorders(true);
    ASSERT_TRUE(manager_->ExtendedBorders());
    testing_support::TakeAccessFaults();
    TakeWritesAfterFree();
  }
  void TearDown() override {
    manager_.reset();
    UnregisterDialogChildHandlers();
    EXPECT_TRUE(PumpUntilIdle());
  }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
};

TEST_F(DialogLifetime, ADialogThatEndsItselfWhileItsPictureIsDraggedOnTheBorderWindowIsNotReadAfterwards) {
  TacBlendOnMoving& blend = manager_->AnimEffects().BlendOnMoving;
  blend.Active = true;
  blend.BlendValue = 100;
  HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &SelfEndingProc, 0);
  ASSERT_NE(dialog, nullptr);
  ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(dialog, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  const TacProvider* provider = FindDialogProvider(dialog);
  auto* handler = provider ? dynamic_cast<TacDialogWnd*>(provider->DialogHandler()) : nullptr;
  ASSERT_NE(handler, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  RECT borderRect{};
  ::GetWindowRect(border, &borderRect);
  const TPoint onTitle{borderRect.left + handler->ClientOffsetX() + 40,
                       borderRect.top + handler->ShadowMargins().Top + 12};

  bool endedInTheDrag = false;
  DragThroughMoveLoop(onTitle, {60, 40}, [&] {
    // The drag runs on the border window: the dialog gets its message inside the move loop.
    ::PostMessageA(dialog, kEndYourself, 0, 0);
    endedInTheDrag = WaitUntil([&] { return !::IsWindow(dialog); });
    // Wine's move loop lost its window and its capture: the user's Escape, which now goes to the
    // window the program showed, ends it.
    PressKey(VK_ESCAPE);
  });
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_TRUE(endedInTheDrag);
  EXPECT_FALSE(::IsWindow(border)) << "the border window went with the dialog";
  EXPECT_EQ(FindDialogProvider(dialog), nullptr);
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "a freed object was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "a freed object was written to";
  ::DestroyWindow(mainWindow);
}

// The dialog procedure's answer to a message: the program switches the skin off (its settings
// dialog, say), once armed.
TsSkinManager* switchedOff = nullptr;
UINT switchesOffOn = 0;

INT_PTR CALLBACK SkinSwitchingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (switchedOff && msg == switchesOffOn && (msg != WM_SHOWWINDOW || wParam == TRUE)) {
    std::exchange(switchedOff, nullptr)->SetActive(false);
    return TRUE;
  }
  return FALSE;
}

struct TSwitchRoad {
  const char* Name;
  UINT Message;
};

void PrintTo(const TSwitchRoad& road, std::ostream* out) { *out << road.Name; }

class DialogSkinSwitchedOff : public DialogLifetime, public ::testing::WithParamInterface<TSwitchRoad> {};

TEST_P(DialogSkinSwitchedOff, TheHandlerReadsNothingOfTheFreedProviderAfterTheDialogProcedure) {
  const TSwitchRoad& road = GetParam();
  manager_->SetExtendedBorders(false);
  // The show animation takes the dialog's picture after the procedure's WM_SHOWWINDOW.
  manager_->AnimEffects().DialogShow.Active = true;
  manager_->AnimEffects().DialogShow.Time = 48;
  HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &SkinSwitchingProc, 0);
  ASSERT_NE(dialog, nullptr);
  ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_NE(FindDialogProvider(dialog), nullptr);
  switchesOffOn = road.Message;
  switchedOff = manager_.get();
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  ::ShowWindow(dialog, SW_SHOW);
  if (road.Message != WM_SHOWWINDOW) {
    ASSERT_TRUE(PumpUntilIdle());
    ::SendMessageA(dialog, road.Message, 0, 0);
  }
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(switchedOff, nullptr) << "the dialog procedure never switched the skin off";
  EXPECT_FALSE(manager_->Active());
  EXPECT_EQ(FindDialogProvider(dialog), nullptr) << "the provider went with the skin";
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "the freed provider was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "a freed object was written to";
  switchedOff = nullptr;
  ::DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Roads, DialogSkinSwitchedOff,
                         ::testing::Values(TSwitchRoad{"ShowWindow", WM_SHOWWINDOW},
                                           TSwitchRoad{"Message52E", 0x52E}),
                         [](const ::testing::TestParamInfo<TSwitchRoad>& info) { return info.param.Name; });

}  // namespace dialog_lifetime_test
}  // namespace tervane::test
