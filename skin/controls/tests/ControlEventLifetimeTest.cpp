// A control's handler after the program's event that its message ran freed the form skinner (and
// with the skinner's control adapter the skin data the handler paints from), under Wine in the
// program whose heap overwrites what it frees (PoisonedHeap.cpp) and counts access faults where
// the window procedure's caller would swallow them (AccessFaults.h). The user starts each road:
// a click gives the control the focus, and its OnEnter frees the skinner.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/edits/EditHandlerKinds.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/AccessFaults.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace control_event_lifetime_test {

// The program's OnEnter that switches the form's skinning off by freeing its skinner.
struct TSkinnerFreer : TObject {
  TsSkinProvider* Skinner = nullptr;
  void Entered(TObject*) {
    if (Skinner) FreeComponent(std::exchange(Skinner, nullptr));
  }
};

enum class TKind { Button, Edit, DropDownList };

struct TCase {
  const char* Name;
  TKind Kind;
};

void PrintTo(const TCase& entry, std::ostream* out) { *out << entry.Name; }

class ControlEventLifetime : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterEditHandlerKinds();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.Effects().SetAllowGlowing(false);
      made.ThirdParty().SetItem(tpEdit, "TEdit");
      made.ThirdParty().SetItem(tpComboBox, "TComboBox");
    });
    ASSERT_TRUE(manager_->SkinActive());
    TakeAccessFaults();
    TakeWritesAfterFree();
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    manager_.reset();
    EXPECT_TRUE(PumpUntilIdle());
  }

  TWinControl* MakeControl(TKind kind) {
    switch (kind) {
      case TKind::Button:
        return new TButton(form_);
      case TKind::Edit:
        return new TEdit(form_);
      case TKind::DropDownList: {
        auto* combo = new TComboBox(form_);
        combo->SetStyle(csDropDownList);
        return combo;
      }
    }
    return nullptr;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
};

TEST_P(ControlEventLifetime, TheHandlerReadsNothingOfTheFreedSkinAfterTheProgramsOnEnter) {
  form_ = NewForm<TForm>(nullptr);
  form_->SetBounds(80, 80, 320, 200);
  // The first control takes the focus as the form shows; the click moves it to the second.
  auto* first = new TButton(form_);
  first->SetParent(form_);
  first->SetBounds(20, 20, 100, 28);
  TWinControl* target = MakeControl(GetParam().Kind);
  target->SetParent(form_);
  target->SetBounds(20, 80, 140, 28);
  if (auto* combo = dynamic_cast<TComboBox*>(target)) {
    combo->Items()->Add("one");
    combo->Items()->Add("two");
  }
  TSkinnerFreer freer;
  freer.Skinner = NewSkinProvider(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner->ControlAdapter() != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowHandler(target->Handle()) != nullptr; }))
      << "the skinner's adapter hooks the control";
  ASSERT_TRUE(PumpUntilIdle());
  TakeAccessFaults();
  TakeWritesAfterFree();

  target->OnEnter = TNotifyEvent(&freer, &TSkinnerFreer::Entered);
  Click(target);
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner == nullptr; })) << "the click gave the control the focus";
  if (GetParam().Kind == TKind::DropDownList) PressKey(VK_ESCAPE);  // the click dropped the list too
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(GetWindowHandler(target->Handle()), nullptr) << "the control lost its handler with the skinner";
  EXPECT_EQ(TakeAccessFaults(), 0) << "freed skin data was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "freed skin data was written to";
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlEventLifetime,
                         ::testing::Values(TCase{"Button", TKind::Button}, TCase{"Edit", TKind::Edit},
                                           TCase{"DropDownList", TKind::DropDownList}),
                         [](const ::testing::TestParamInfo<TCase>& info) { return info.param.Name; });

}  // namespace control_event_lifetime_test
}  // namespace tervane::test
