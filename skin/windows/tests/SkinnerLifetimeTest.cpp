// The form skinner's life under Wine, by real input, in a program whose heap overwrites freed
// memory (PoisonedHeap.cpp): the skinner freed with its form in one of its waits that handle
// messages. An MDI child (freed on close) closed by a double click on its title icon while its
// skinner waits for that second click; a form freed in the help mode its help button started.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_lifetime_test {

// Tells when a component is freed.
class TFreeWatch : public TComponent {
 public:
  explicit TFreeWatch(TComponent* watched) : TComponent(nullptr) { watched->FreeNotification(this); }
  bool Freed = false;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) Freed = true;
  }
};

class SkinnerLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    frame_ = NewForm<TForm>(nullptr);
    frame_->SetCaption("Frame");
    frame_->SetFormStyle(fsMDIForm);
    frame_->SetBounds(60, 40, 640, 460);
    NewSkinProvider(frame_);
    // Without skinned popups the icon's menu is the window's own, shown after a wait in which a
    // second click makes the click a double click.
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(false);
      made.SetSkinnedPopups(false);
    });
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(frame_->Handle()) != FALSE; }));
    ::SetForegroundWindow(frame_->Handle());
    PumpFor(150);
  }
  void TearDown() override {
    if (frame_) FreeComponent(frame_);
    PumpFor(50);
    manager_.reset();
    ParkCursor();
  }

  TForm* NewChild(TsSkinProvider*& skinner) {
    auto* child = NewForm<TForm>(frame_);
    child->SetCaption("Doc");
    child->SetFormStyle(fsMDIChild);
    child->SetBounds(20, 20, 260, 170);
    skinner = NewSkinProvider(child);
    PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
    child->Show();
    EXPECT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == child; }));
    PumpFor(150);
    return child;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* frame_ = nullptr;
};

// The system's help mode handles messages until the next click (Wine has none, so this form runs
// such a loop itself): a form released meanwhile goes in it.
class TReleasedInHelpMode : public TForm {
 public:
  using TForm::TForm;

 protected:
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CONTEXTHELP) {
      Release();
      PumpFor(200);
      return;
    }
    TForm::Dispatch(message);
  }
};

TEST_F(SkinnerLifetime, AFormFreedInTheHelpModeOfItsHelpButtonTakesItsSkinnerWithIt) {
  auto* form = NewForm<TReleasedInHelpMode>(nullptr);
  form->SetCaption("Help");
  form->SetBorderIcons({biSystemMenu, biHelp});
  form->SetBounds(200, 200, 300, 200);
  TsSkinProvider* skinner = NewSkinProvider(form);
  PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  PumpFor(150);
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  const TRect help = skinner->ButtonHelp.Rect;
  ASSERT_FALSE(help.IsEmpty());
  RECT bounds{};
  ::GetWindowRect(form->Handle(), &bounds);
  TFreeWatch watch(form);
  ClickAt({bounds.left + (help.Left + help.Right) / 2, bounds.top + (help.Top + help.Bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return watch.Freed; }, 3000)) << "freed in the help mode";
  PumpFor(200);
}

TEST_F(SkinnerLifetime, ADoubleClickOnAChildsIconClosesAndFreesItWhileItsSkinnerWaits) {
  TsSkinProvider* skinner = nullptr;
  TForm* child = NewChild(skinner);
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  ASSERT_TRUE(skinner->IconVisible());
  const TRect icon = skinner->IconRect();
  RECT bounds{};
  ::GetWindowRect(child->Handle(), &bounds);
  TFreeWatch watch(child);
  DoubleClickAt({bounds.left + (icon.Left + icon.Right) / 2, bounds.top + (icon.Top + icon.Bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return watch.Freed; }, 3000)) << "the child closes and is freed";
  PumpFor(300);
  // The parent lives on, skinned, and takes a new child.
  EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
  TsSkinProvider* next = nullptr;
  NewChild(next);
  EXPECT_NE(next->CurrentCache(), nullptr);
}

}  // namespace skinner_lifetime_test
}  // namespace tervane::test
