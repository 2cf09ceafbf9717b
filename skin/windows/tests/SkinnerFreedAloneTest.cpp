// The form skinner freed alone (the form lives on) by the program's code that its border window's
// picture of the form runs, under Wine, in the program whose heap poisons the blocks it frees
// (PoisonedHeap.cpp), with the skinner fenced (SkinnerFreeing.h) and the access violations Wine
// swallows in a window procedure counted (cmake/AccessFaults.h). The update of the border window goes no
// further once the picture freed its owner, the skinner's road that asked for the update stops
// there, the border window's object goes with the skinner and no sooner; a skin command whose
// first pass freed the skinner still reaches the form. Roads started by the user are driven by
// real input.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "cmake/AccessFaults.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/SkinnerFreeing.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_freed_alone_test {

// A skin whose background changes with the form's state: the form's own OnPaint is painted into
// the cache each time the cache is made again.
constexpr TTestSkin kGradientSkin{"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-gradient"};

// A form whose own procedure (the program's) counts the skin-applied commands it gets.
class TCountingForm : public TForm {
 public:
  using TForm::TForm;
  int SkinApplied = 0;

 protected:
  void Dispatch(TMessage& message) override {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scSkinApplied) ++SkinApplied;
    TForm::Dispatch(message);
  }
};

// A graphic control of the program: its paint, and its answer to the skin state question (asked
// of the controls once a form has its first cache), each run the program's code once armed.
class TProgramChild : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::function<void()> OnPainting;
  std::function<void()> OnAsked;

 protected:
  void Paint() override {
    if (OnPainting) std::exchange(OnPainting, nullptr)();
  }
  void Dispatch(TMessage& message) override {
    if (OnAsked && IsSkinCommand(message) && SkinCommandOf(message) == scQuerySkinState) {
      std::exchange(OnAsked, nullptr)();
      return;
    }
    TGraphicControl::Dispatch(message);
  }
};

// Whether a paint draws into a picture (a memory DC: the cache, or the whole form's picture), not
// on a window.
bool DrawsInAPicture(TCanvas* canvas) { return ::WindowFromDC(canvas->Handle()) == nullptr; }

// The program's OnPaint of the form, which frees the form's skinner once armed.
struct TFreesSkinnerInPaint : TObject {
  TForm* Form = nullptr;
  TsSkinProvider* Skinner = nullptr;
  bool InPicture = false;
  void Paint(TObject*) {
    if (!Skinner) return;
    InPicture = DrawsInAPicture(Form->Canvas());
    FreeComponent(std::exchange(Skinner, nullptr));
  }
};

void QuietEffects(TsSkinManager& made) {
  StopFormAnimations(made.AnimEffects());
  made.AnimEffects().Minimizing.Active = false;
  made.AnimEffects().BlendOnMoving.Active = false;
  made.Effects().SetAllowGlowing(false);
}

TCountedSkinner* NewCountedSkinner(TCustomForm* form) {
  TCountedSkinner::Deleted = 0;
  auto* skinner = new TCountedSkinner(form);
  skinner->AfterConstruction();
  return skinner;
}

void ShowAndActivate(TForm* form) {
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ::SetForegroundWindow(form->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
}

// A program switches the skinning on while its form is shown: the form's first pass of the skin
// applied makes its border window, whose first picture paints the cache with the form's OnPaint
// (the skin's background changes with the state); the program's paint frees the form's skinner.
// The update stops there, the skinner goes once its procedure returns, and the command it had not
// passed on yet reaches the form's own procedure.
TEST(SkinnerFreedAlone, InTheFirstPassOfTheSkinAppliedStillPassesItOnToTheForm) {
  TacWindowSkinning skinning;
  auto* form = NewForm<TCountingForm>(nullptr);
  form->SetCaption("skinned later");
  form->SetBounds(200, 160, 320, 220);
  TCountedSkinner* skinner = NewCountedSkinner(form);
  TFreesSkinnerInPaint onPaint;
  onPaint.Form = form;
  form->OnPaint = TNotifyEvent(&onPaint, &TFreesSkinnerInPaint::Paint);
  ShowAndActivate(form);
  ASSERT_EQ(skinner->ExtBorderForm(), nullptr);
  TFreedWatch watch(skinner);
  onPaint.Skinner = skinner;
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kGradientSkin, [](TsSkinManager& made) {
    QuietEffects(made);
    made.SetExtendedBorders(true);
  });
  const bool freedInTheCommand = watch.Freed;
  EXPECT_TRUE(PumpUntilIdle());

  ASSERT_TRUE(watch.Freed) << "the form's OnPaint did not run";
  EXPECT_TRUE(freedInTheCommand) << "freed later than in the skin applied";
  EXPECT_TRUE(onPaint.InPicture) << "freed in a paint of the window, not in the cache";
  EXPECT_EQ(TCountedSkinner::Deleted, 1) << "the skinner outlived its procedure, or went twice";
  EXPECT_EQ(form->SkinApplied, 1) << "the form's own procedure did not get the command once";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "read after it was freed";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  form->OnPaint = {};
  FreeComponent(form);
  EXPECT_TRUE(PumpUntilIdle());
  manager.reset();
}

// A skinned form with extended borders, its skinner freed by the program's code that a picture of
// the form for its border window runs: the form's OnPaint painted into the cache made again (under
// a skin whose background changes with the state) for the frame's paint or a resize, or a graphic
// control's paint in the picture of the whole form that a blend on moving drags, started by a
// press on the caption.
struct TRoad {
  const char* Name;
  bool Gradient;      // the gradient skin, whose cache takes the form's OnPaint
  bool BlendOnMoving;
  // Sends the form down the road: real input where the user starts it.
  std::function<void(TForm*, TsSkinProvider*)> Go;
};

const TRoad kRoads[] = {
    {"FramePaintOfAFlaggedCache", true, false,
     [](TForm* form, TsSkinProvider*) {
       SendSkinCommand(form->Handle(), scFlagBackgroundChanged);
       ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
     }},
    {"ResizeByTheProgram", true, false,
     [](TForm* form, TsSkinProvider*) {
       ::SetWindowPos(form->Handle(), nullptr, 0, 0, 380, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"BlendOnMovingByADragOfTheCaption", false, true,
     [](TForm* form, TsSkinProvider* skinner) {
       RECT bounds{};
       ::GetWindowRect(form->Handle(), &bounds);
       ClickAt({(bounds.left + bounds.right) / 2 - 40, bounds.top + skinner->TopFrameHeight() / 2});
     }},
};

class SkinnerFreedInItsBorderWindowsPicture : public ::testing::TestWithParam<TRoad> {};

TEST_P(SkinnerFreedInItsBorderWindowsPicture, StopsTheUpdateAndGoesWithItsBorderWindowAfterIt) {
  const TRoad& road = GetParam();
  ParkCursor();
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager =
      MakeSkinManager(road.Gradient ? kGradientSkin : kFlatTestSkin, [&](TsSkinManager& made) {
        QuietEffects(made);
        made.SetExtendedBorders(true);
        made.AnimEffects().BlendOnMoving.Active = road.BlendOnMoving;
        made.AnimEffects().BlendOnMoving.BlendValue = 100;
        made.AnimEffects().BlendOnMoving.Time = 42;
      });
  TForm* form = NewForm<TForm>(nullptr);
  form->SetCaption(road.Name);
  form->SetBounds(200, 160, 320, 220);
  TCountedSkinner* skinner = NewCountedSkinner(form);
  PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager.get())));
  auto* child = new TProgramChild(form);
  child->SetParent(form);
  child->SetBounds(10, 10, 60, 40);
  TFreesSkinnerInPaint onPaint;
  onPaint.Form = form;
  form->OnPaint = TNotifyEvent(&onPaint, &TFreesSkinnerInPaint::Paint);
  ShowAndActivate(form);
  ASSERT_NE(skinner->ExtBorderForm(), nullptr);
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  TFreedWatch watch(skinner);
  if (road.Gradient)
    onPaint.Skinner = skinner;
  else
    child->OnPainting = [&] {
      onPaint.InPicture = DrawsInAPicture(child->Canvas());
      FreeComponent(skinner);
    };
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  road.Go(form, skinner);
  PumpUntil([&] { return watch.Freed; });

  ASSERT_TRUE(watch.Freed) << "the program's code did not run";
  EXPECT_TRUE(onPaint.InPicture) << "freed in a paint of the window, not in a picture";
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TCountedSkinner::Deleted, 1) << "the skinner outlived its calls, or went twice";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "read after it was freed";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  EXPECT_EQ(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "left transparent";
  onPaint.Skinner = nullptr;
  child->OnPainting = nullptr;
  form->OnPaint = {};
  FreeComponent(form);
  EXPECT_TRUE(PumpUntilIdle());
  ParkCursor();
}

INSTANTIATE_TEST_SUITE_P(Roads, SkinnerFreedInItsBorderWindowsPicture, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<TRoad>& info) { return std::string(info.param.Name); });

}  // namespace skinner_freed_alone_test
}  // namespace tervane::test
