// The form skinner freed with its form by the program's code that one of the skinner's own messages
// ran, under Wine, in the program whose heap poisons the blocks it frees (PoisonedHeap.cpp), with
// the skinner fenced (FencedObject.h: any use of it after its free faults, and the fault is counted
// where the window procedure's caller would swallow it: cmake/AccessFaults.h; the form too where a
// road asks). Each road frees the form while the skinner's procedure is on the stack: the skinner
// lets go of the form at once, is deleted once that procedure returns, and nothing of the form, the
// skinner or its cache is read afterwards. Roads started by the user are driven by real input.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/controls/Button.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "cmake/AccessFaults.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/SkinnerFreeing.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_freed_with_form_test {

// How the program frees the form: its destructor alone, or with OnDestroy first.
enum class TFree { Delete, FreeComponent };

void FreeForm(TForm* form, TFree how) {
  if (how == TFree::Delete)
    delete form;
  else
    FreeComponent(form);
}

// A form whose own handling of a message frees it (the program's message handler), once armed.
class TSelfFreeingForm : public TForm {
 public:
  using TForm::TForm;
  std::function<bool(const TMessage&)> FreesOn;
  TFree How = TFree::FreeComponent;

 protected:
  void Dispatch(TMessage& message) override {
    if (FreesOn && FreesOn(message)) {
      FreesOn = nullptr;
      FreeForm(this, How);
      return;
    }
    TForm::Dispatch(message);
  }
};

// A graphic control whose answer to the skin state question frees its form, once armed.
class TFreesFormWhenAsked : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  TForm* Frees = nullptr;

 protected:
  void Dispatch(TMessage& message) override {
    if (Frees && IsSkinCommand(message) && SkinCommandOf(message) == scQuerySkinState) {
      FreeComponent(std::exchange(Frees, nullptr));  // this control goes with it
      return;
    }
    TGraphicControl::Dispatch(message);
  }
};

// A windowed control of the program's own that repaints at once when the skin tells it the form's
// background was laid anew, and whose paint frees its form, once armed.
class TFreesFormInItsRepaint : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  TForm* Frees = nullptr;

 protected:
  void Dispatch(TMessage& message) override {
    if (Frees && IsSkinCommand(message) && SkinCommandOf(message) == scUpdateFinished) {
      FreeComponent(std::exchange(Frees, nullptr));  // this control goes with it
      return;
    }
    TCustomControl::Dispatch(message);
  }
};

// The program's event handlers that free the form.
struct TFormFreer : TObject {
  TForm* Form = nullptr;
  TFree How = TFree::FreeComponent;
  void Free() { FreeForm(std::exchange(Form, nullptr), How); }
  void Closing(TObject*, TCloseAction& action) {
    action = caNone;  // the form is gone: nothing more for the close to do
    Free();
  }
  void Querying(TObject*, bool& canClose) {
    canClose = false;
    Free();
  }
  void Happened(TObject*) {
    if (Form) Free();
  }
};

TPoint ScreenPointOfButton(HWND window, const TacTitleButtonState& button) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  return {bounds.left + (button.Rect.Left + button.Rect.Right) / 2, bounds.top + (button.Rect.Top + button.Rect.Bottom) / 2};
}

// What a road has: the skinned form (or MDI child) whose skinner is counted, its parent frame for
// an MDI child, a form to take the activation away, and the control asked of the skin state.
struct TScene {
  TsSkinManager* Manager = nullptr;
  TSelfFreeingForm* Form = nullptr;
  TCountedSkinner* Skinner = nullptr;
  TForm* Other = nullptr;
  TFreesFormWhenAsked* Asked = nullptr;
  TFormFreer Freer;
};

struct TRoad {
  const char* Name;
  bool HideAnimation;
  bool MDIChild;
  // Sets the program's handler that frees the form.
  std::function<void(TScene&)> Arm;
  // Sends the form down the road: real input where the user starts it.
  std::function<void(TScene&)> Go;
  // The form has no border (the skinner repaints its children on each activation).
  bool Borderless = false;
  // The form fenced (FencedObject.h): a read of it after the free faults, where its poisoned
  // lists would read as empty.
  bool FormFenced = false;
};

void ClickCloseButton(TScene& scene) { ClickAt(ScreenPointOfButton(scene.Form->Handle(), scene.Skinner->ButtonClose)); }

// Another form takes the activation; a click on the form gives it back.
void ClickToActivate(TScene& scene) {
  ::SetForegroundWindow(scene.Other->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == scene.Other->Handle(); }));
  ClickAt(ScreenCenterOf(scene.Form));
}

void CloseDeletes(TScene& scene) {
  scene.Freer.How = TFree::Delete;
  scene.Form->OnClose = TCloseEvent(&scene.Freer, &TFormFreer::Closing);
}

// A button on the form, and the program's handler of the form's notice of a click on a child.
void ChildClickFrees(TScene& scene) {
  auto* button = new TButton(scene.Form);
  button->SetParent(scene.Form);
  button->SetBounds(60, 60, 120, 30);
  button->SetCaption("child");
  ASSERT_TRUE(PumpUntilIdle());
  scene.Form->FreesOn = [](const TMessage& message) {
    return message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_LBUTTONDOWN;
  };
}

void ClickChild(TScene& scene) {
  ASSERT_GT(scene.Form->ControlCount(), 0);
  for (Integer i = 0; i < scene.Form->ControlCount(); ++i)
    if (auto* button = dynamic_cast<TButton*>(scene.Form->Controls(i))) return ClickAt(ScreenCenterOf(button));
  ADD_FAILURE() << "no child to click";
}

// The skin taken off the form (it goes the unskinned road), whose program frees it once its window
// is hidden.
void HiddenUnskinnedFrees(TScene& scene) {
  PerformSkinCommand(scene.Form, scSkinRemoved,
                     reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(scene.Manager)));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_FALSE(scene.Skinner->SkinData()->Skinned(true));
  scene.Form->FreesOn = [](const TMessage& message) {
    return message.Msg == WM_WINDOWPOSCHANGED && message.LParam != 0 &&
           (reinterpret_cast<const WINDOWPOS*>(message.LParam)->flags & SWP_HIDEWINDOW);
  };
}

void ResizeFrees(TScene& scene) { scene.Form->OnResize = TNotifyEvent(&scene.Freer, &TFormFreer::Happened); }

// A new first cache: the controls are asked again whether the form is transparent.
void DropCache(TScene& scene) {
  scene.Skinner->SkinData()->CacheBitmap.reset();
  scene.Skinner->SkinData()->BackgroundChanged = true;
}

const TRoad kRoads[] = {
    {"OnCloseOfTheCloseButtonWithTheHideAnimation", true, false, &CloseDeletes, &ClickCloseButton},
    {"OnCloseQueryOfTheCloseButtonWithTheHideAnimation", true, false,
     [](TScene& scene) { scene.Form->OnCloseQuery = TCloseQueryEvent(&scene.Freer, &TFormFreer::Querying); },
     &ClickCloseButton},
    {"OnResize", false, false, &ResizeFrees,
     [](TScene& scene) {
       ::SetWindowPos(scene.Form->Handle(), nullptr, 0, 0, 380, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"WindowPosChangedOfAMove", false, false,
     [](TScene& scene) {
       scene.Form->How = TFree::Delete;
       scene.Form->FreesOn = [](const TMessage& message) { return message.Msg == WM_WINDOWPOSCHANGED; };
     },
     [](TScene& scene) {
       ::SetWindowPos(scene.Form->Handle(), nullptr, 240, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"OnActivateOfAClick", false, false,
     [](TScene& scene) {
       scene.Freer.How = TFree::Delete;
       scene.Form->OnActivate = TNotifyEvent(&scene.Freer, &TFormFreer::Happened);
     },
     &ClickToActivate},
    {"NcActivateOfAClick", false, false,
     [](TScene& scene) {
       scene.Form->FreesOn = [](const TMessage& message) { return message.Msg == WM_NCACTIVATE && message.WParam != 0; };
     },
     &ClickToActivate},
    {"MDIChildCloseButton", false, true, &CloseDeletes, &ClickCloseButton},
    {"MDIChildMaximizeButton", false, true, &ResizeFrees,
     [](TScene& scene) { ClickAt(ScreenPointOfButton(scene.Form->Handle(), scene.Skinner->ButtonMax)); }},
    {"FirstCacheOfAFramePaint", false, false,
     [](TScene& scene) { scene.Asked->Frees = scene.Form; },
     [](TScene& scene) {
       DropCache(scene);
       ::RedrawWindow(scene.Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
     },
     false, true},
    {"ParentNotifyOfAClickOnAChild", false, false, &ChildClickFrees, &ClickChild},
    {"RepaintOfAChildAsABorderlessFormIsActivatedByAClick", false, false,
     [](TScene& scene) {
       auto* child = new TFreesFormInItsRepaint(scene.Form);
       child->SetParent(scene.Form);
       child->SetBounds(10, 40, 60, 30);
       ASSERT_TRUE(PumpUntilIdle());
       child->Frees = scene.Form;
     },
     &ClickToActivate, true, true},
    // The window hidden as the system hides it (a close by the user hides it through the form's own
    // Hide, whose code goes on with the form the program freed).
    {"HideOnTheUnskinnedRoad", false, false, &HiddenUnskinnedFrees,
     [](TScene& scene) {
       ::SetWindowPos(scene.Form->Handle(), nullptr, 0, 0, 0, 0,
                      SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    // The cache asked for from outside the skinner's procedure, as the MDI client's paint does.
    {"FirstCacheAskedForFromOutside", false, false,
     [](TScene& scene) { scene.Asked->Frees = scene.Form; },
     [](TScene& scene) {
       DropCache(scene);
       EXPECT_EQ(scene.Skinner->CurrentCache(), nullptr);
     }},
};

class SkinnerFreedWithForm : public ::testing::TestWithParam<TRoad> {
 protected:
  void SetUp() override {
    ParkCursor();
    const TRoad& road = GetParam();
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(false);
      made.AnimEffects().FormHide.Active = road.HideAnimation;
      made.AnimEffects().FormHide.Time = 48;
      made.AnimEffects().FormHide.Mode = atFading;
    });
    scene_.Manager = manager_.get();
    scene_.Other = NewForm<TForm>(nullptr);
    scene_.Other->SetBounds(700, 160, 200, 150);
    scene_.Other->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(scene_.Other->Handle()) != FALSE; }));
    if (road.MDIChild) {
      frame_ = NewForm<TForm>(nullptr);
      frame_->SetCaption("Frame");
      frame_->SetFormStyle(fsMDIForm);
      frame_->SetBounds(60, 40, 600, 440);
      NewSkinProvider(frame_);
      TellSkin(frame_);
      frame_->Show();
      ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(frame_->Handle()) != FALSE; }));
    }
    TComponent* owner = road.MDIChild ? frame_ : nullptr;
    TSelfFreeingForm* form =
        road.FormFenced ? NewForm<TFenced<TSelfFreeingForm>>(owner) : NewForm<TSelfFreeingForm>(owner);
    form->SetCaption(road.Name);
    if (road.Borderless) form->SetBorderStyle(bsNone);
    // Each road's form a little away from the last one's, so that a click on the same button
    // makes no double click with the click of the road before.
    static int made = 0;
    const Integer shift = 24 * (made++ % 3);
    if (road.MDIChild) {
      form->SetFormStyle(fsMDIChild);
      form->SetBounds(20 + shift, 20, 300, 200);
    } else {
      form->SetBounds(200 + shift, 160, 320, 220);
    }
    TCountedSkinner::Deleted = 0;
    scene_.Skinner = new TCountedSkinner(form);
    scene_.Skinner->AfterConstruction();
    scene_.Asked = new TFreesFormWhenAsked(form);
    scene_.Asked->SetParent(form);
    scene_.Asked->SetBounds(10, 10, 40, 20);
    TellSkin(form);
    scene_.Form = form;
    scene_.Freer.Form = form;
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    if (!road.MDIChild) {
      ::SetForegroundWindow(form->Handle());
      ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form->Handle(); }));
    }
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(scene_.Skinner->CurrentCache(), nullptr);
  }

  void TearDown() override {
    if (frame_) FreeComponent(frame_);
    if (scene_.Other) FreeComponent(scene_.Other);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
    ParkCursor();
  }

  void TellSkin(TCustomForm* form) {
    PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* frame_ = nullptr;
  TScene scene_;
};

TEST_P(SkinnerFreedWithForm, LetsGoAtOnceAndIsDeletedAfterItsProcedureReturns) {
  const TRoad& road = GetParam();
  const HWND window = scene_.Form->Handle();
  TFreedWatch formWatch(scene_.Form);
  TFreedWatch skinnerWatch(scene_.Skinner);
  road.Arm(scene_);
  TakeWritesAfterFree();
  testing_support::TakeAccessFaults();

  road.Go(scene_);
  PumpUntil([&] { return formWatch.Freed; });

  ASSERT_TRUE(formWatch.Freed) << "the program's handler never ran";
  EXPECT_TRUE(skinnerWatch.Freed);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TCountedSkinner::Deleted, 1) << "the skinner outlived its procedure, or went twice";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "read after it was freed";
  if (frame_) {
    EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, SkinnerFreedWithForm, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<TRoad>& info) { return std::string(info.param.Name); });

}  // namespace skinner_freed_with_form_test
}  // namespace tervane::test
