// The form skinner's life under Wine, by real input, in a program whose heap overwrites freed
// memory (PoisonedHeap.cpp): the skinner freed with its form in one of its waits that handle
// messages. An MDI child (freed on close) closed by a double click on its title icon while its
// skinner waits for that second click; a form freed in the help mode its help button started, in
// a user title button's OnMouseUp, or inside the command of its minimize button or of a double
// click on its caption; a form freed while its show animation's waits handle messages (with and
// without extended borders, in a frame or in the wait for the composed desktop), after which
// nothing of it is touched.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/ComposedDesktop.h"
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
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == frame_->Handle(); }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    if (frame_) FreeComponent(frame_);
    EXPECT_TRUE(PumpUntilIdle());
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
    EXPECT_TRUE(PumpUntilIdle());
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
      EXPECT_TRUE(PumpUntilIdle());  // the release is posted: this form goes in here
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
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  const TRect help = skinner->ButtonHelp.Rect;
  ASSERT_FALSE(help.IsEmpty());
  RECT bounds{};
  ::GetWindowRect(form->Handle(), &bounds);
  TFreeWatch watch(form);
  ClickAt({bounds.left + (help.Left + help.Right) / 2, bounds.top + (help.Top + help.Bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return watch.Freed; })) << "freed in the help mode";
  EXPECT_TRUE(PumpUntilIdle());
}

// A form that counts the help command of its help button (the system's help mode is not entered).
class THelpCounted : public TForm {
 public:
  using TForm::TForm;
  int HelpCommands = 0;

 protected:
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CONTEXTHELP) {
      ++HelpCommands;
      return;
    }
    TForm::Dispatch(message);
  }
};

// A help button on a form without a system menu stands where the close button would: a click on it
// asks for help and does not take the form for a move.
TEST_F(SkinnerLifetime, AClickOnTheHelpButtonOfAFormWithoutASystemMenuAsksForHelp) {
  auto* form = NewForm<THelpCounted>(nullptr);
  form->SetCaption("Help alone");
  form->SetBorderIcons({biHelp});
  form->SetBounds(200, 200, 300, 200);
  TsSkinProvider* skinner = NewSkinProvider(form);
  PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ::SetForegroundWindow(form->Handle());
  ASSERT_TRUE(PumpUntil([&] { return skinner->CurrentCache() != nullptr && PumpUntilIdle(); }));
  const TRect help = skinner->ButtonHelp.Rect;
  ASSERT_FALSE(help.IsEmpty());
  RECT bounds{};
  ::GetWindowRect(form->Handle(), &bounds);
  ClickAt({bounds.left + (help.Left + help.Right) / 2, bounds.top + (help.Top + help.Bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return form->HelpCommands == 1; })) << form->HelpCommands;
  RECT after{};
  ::GetWindowRect(form->Handle(), &after);
  EXPECT_EQ(after.left, bounds.left);
  EXPECT_EQ(after.top, bounds.top);
  FreeComponent(form);
}

// Closed for good from inside a title button's command by a program that then handles messages
// (as a confirmation would): released on the system command `Command`, or from the OnMouseUp of a
// user title button, with the messages handled right away.
class TReleasedByTitleCommand : public TForm {
 public:
  using TForm::TForm;
  UINT Command = 0;
  void ReleaseOnMouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) { ReleaseAndWait(); }

 protected:
  void Dispatch(TMessage& message) override {
    if (Command != 0 && message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == Command) {
      ReleaseAndWait();
      return;
    }
    TForm::Dispatch(message);
  }

 private:
  void ReleaseAndWait() {
    Release();
    EXPECT_TRUE(PumpUntilIdle());  // the release is posted: this form goes in here
  }
};

TEST_F(SkinnerLifetime, AFormFreedByATitleButtonsCommandTakesItsSkinnerWithIt) {
  enum class TRoad { UserButtonUp, MinimizeClick, CaptionDoubleClick };
  const struct {
    const char* Name;
    TRoad Road;
  } cases[] = {{"user button", TRoad::UserButtonUp},
               {"minimize", TRoad::MinimizeClick},
               {"caption double click", TRoad::CaptionDoubleClick}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* form = NewForm<TReleasedByTitleCommand>(nullptr);
    form->SetCaption(c.Name);
    form->SetBounds(200, 200, 300, 200);
    TsSkinProvider* skinner = NewSkinProvider(form);
    TsTitleButton* user = skinner->TitleButtons()->Add();
    if (c.Road == TRoad::UserButtonUp)
      user->OnMouseUp = TMouseEvent(form, &TReleasedByTitleCommand::ReleaseOnMouseUp);
    else
      form->Command = c.Road == TRoad::MinimizeClick ? SC_MINIMIZE : SC_MAXIMIZE;
    PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ::SetForegroundWindow(form->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form->Handle(); }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(skinner->CurrentCache(), nullptr);
    RECT bounds{};
    ::GetWindowRect(form->Handle(), &bounds);
    const auto onScreen = [&](const TRect& inWindow) {
      return TPoint{bounds.left + (inWindow.Left + inWindow.Right) / 2,
                    bounds.top + (inWindow.Top + inWindow.Bottom) / 2};
    };
    TFreeWatch watch(form);
    switch (c.Road) {
      case TRoad::UserButtonUp:
        ASSERT_FALSE(user->ButtonState().Rect.IsEmpty());
        ClickAt(onScreen(user->ButtonState().Rect));
        break;
      case TRoad::MinimizeClick:
        ASSERT_FALSE(skinner->ButtonMin.Rect.IsEmpty());
        ClickAt(onScreen(skinner->ButtonMin.Rect));
        break;
      case TRoad::CaptionDoubleClick:
        DoubleClickAt({bounds.left + 60, bounds.top + skinner->TopFrameHeight() / 2});
        break;
    }
    EXPECT_TRUE(PumpUntil([&] { return watch.Freed; })) << "freed by its program";
    EXPECT_TRUE(PumpUntilIdle());
  }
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
  EXPECT_TRUE(PumpUntil([&] { return watch.Freed; })) << "the child closes and is freed";
  EXPECT_TRUE(PumpUntilIdle());
  // The parent lives on, skinned, and takes a new child.
  EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
  TsSkinProvider* next = nullptr;
  NewChild(next);
  EXPECT_NE(next->CurrentCache(), nullptr);
}

// Records the form skinner's after-animation events.
struct TAnimationEvents {
  void After(TacAnimEvent event) { Seen.push_back(event); }
  std::vector<TacAnimEvent> Seen;
};

// A show animation run on a shown form whose wait number `freeAt` frees it (as a form closed for
// good from a message its waits handle): the show ends without touching the form, its skinner or
// its border object, and fires no after-animation event. The last wait, after the frames, is the
// one for the composed desktop.
TEST(FormFreedDuringItsShow, NothingOfItIsTouchedAfterTheWaitThatFreedIt) {
  struct TCase {
    bool Extended;
    int FreeAt;  // 1 to 5: a frame (48 ms, four steps); 6: the wait for the composed desktop
  };
  for (const TCase& c : {TCase{true, 1}, TCase{true, 6}, TCase{false, 6}}) {
    SCOPED_TRACE(::testing::Message() << (c.Extended ? "extended borders" : "plain") << ", wait " << c.FreeAt);
    TacWindowSkinning skinning;
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160, 120, 300, 200);
    TsSkinProvider* provider = NewSkinProvider(form);
    std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(c.Extended);
    });
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(provider->ExtBorderForm() != nullptr, c.Extended);
    TAnimationEvents events;
    provider->OnAfterAnimation = TacAfterAnimation(&events, &TAnimationEvents::After);
    TFreeWatch watch(form);
    int waits = 0;
    SetAnimationFrameWait([&](Integer) {
      if (++waits == c.FreeAt) FreeComponent(form);
    });
    SetDwmLibrary(std::make_unique<TComposedDesktop>());
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);

    AnimateShowProviderForm(provider, 48, 255, atFading);

    SetDwmLibrary(nullptr);
    SetAnimationFrameWait(nullptr);
    EXPECT_TRUE(watch.Freed);
    EXPECT_EQ(waits, c.FreeAt) << "the show went on after its form was freed";
    EXPECT_TRUE(events.Seen.empty());
    EXPECT_FALSE(AnimationPlaying());
    if (!watch.Freed) FreeComponent(form);
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// The skinner's extended borders switched off (its border object and window freed while the form
// lives) at wait number `offAt` of a show on the border window: the show touches neither again,
// the form is drawn and shown without them, and no after-animation event comes.
TEST(BordersSwitchedOffDuringAShow, TheShowLeavesTheBorderAloneAndShowsTheForm) {
  for (const int offAt : {1, 6}) {  // a frame (48 ms, four steps); the wait for the composed desktop
    SCOPED_TRACE(::testing::Message() << "wait " << offAt);
    TacWindowSkinning skinning;
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160, 120, 300, 200);
    TsSkinProvider* provider = NewSkinProvider(form);
    std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(true);
    });
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(provider->ExtBorderForm(), nullptr);
    TAnimationEvents events;
    provider->OnAfterAnimation = TacAfterAnimation(&events, &TAnimationEvents::After);
    int waits = 0;
    SetAnimationFrameWait([&](Integer) {
      if (++waits == offAt) manager->SetExtendedBorders(false);
    });
    SetDwmLibrary(std::make_unique<TComposedDesktop>());
    ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);

    AnimateShowProviderForm(provider, 48, 255, atFading);

    SetDwmLibrary(nullptr);
    SetAnimationFrameWait(nullptr);
    EXPECT_EQ(provider->ExtBorderForm(), nullptr);
    EXPECT_EQ(waits, offAt) << "the show went on after its border window went";
    EXPECT_TRUE(events.Seen.empty());
    EXPECT_FALSE(AnimationPlaying());
    EXPECT_FALSE(provider->ShowAnimating);
    EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "the form's redrawing stayed off";
    FreeComponent(form);
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// The same during a skin change's cross-fade on the border window: the change touches neither the
// border object nor its window again once they went.
TEST(BordersSwitchedOffDuringASkinChange, TheCrossFadeLeavesTheBorderAlone) {
  TacWindowSkinning skinning;
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(160, 120, 300, 200);
  TsSkinProvider* provider = NewSkinProvider(form);
  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.AnimEffects().Minimizing.Active = false;
    made.Effects().SetAllowGlowing(false);
    made.SetExtendedBorders(true);
  });
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(provider->ExtBorderForm(), nullptr);
  int waits = 0;
  SetAnimationFrameWait([&](Integer) {
    if (++waits == 1) manager->SetExtendedBorders(false);
  });

  AnimateSkinChange(form, 48, 255, atFading);

  SetAnimationFrameWait(nullptr);
  EXPECT_EQ(provider->ExtBorderForm(), nullptr);
  EXPECT_EQ(waits, 1) << "the change went on after its border window went";
  EXPECT_FALSE(AnimationPlaying());
  FreeComponent(form);
  EXPECT_TRUE(PumpUntilIdle());
}

}  // namespace skinner_lifetime_test
}  // namespace tervane::test
