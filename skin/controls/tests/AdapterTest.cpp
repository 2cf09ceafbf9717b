// The control adapter on a form under Wine, with the button handlers registered as the control
// hooks register them: with the class lists naming only "TButton" it hooks exactly the buttons
// (on the form and inside a panel) and leaves edits and panels alone; kinds without a registered
// handler and controls tagged -98 are skipped; a second walk adds nothing; a destroyed control's
// item goes at the next walk; freeing the adapter gives every control its procedure back; and
// a form skinner makes the adapter when the skin is applied.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/registration/ControlHandlerRegistration.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/labels/SkinnedLabels.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace {

class AdapterTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    RegisterButtonHandlerKinds();
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
      manager_->ThirdParty().SetItem(kind, kind == tpButton ? "TButton" : " ");
    manager_->InitThirdPartyLists(false);

    formButton_ = Add<TButton>(form_, 10, 10);
    panel_ = Add<TPanel>(form_, 10, 60);
    panel_->SetBounds(10, 60, 200, 100);
    panelButton_ = Add<TButton>(panel_, 10, 10);
    edit_ = Add<TEdit>(panel_, 10, 50);
    untouched_ = Add<TButton>(form_, 120, 10);
    untouched_->SetTag(-98);
    label_ = Add<TLabel>(panel_, 120, 10);
    label_->SetCaption("label");
    provider_ = NewSkinProvider(form_);
    ShowForm();
  }
  template <class Control>
  Control* Add(TWinControl* parent, Integer left, Integer top) {
    auto* control = new Control(form_);
    control->SetParent(parent);
    control->SetBounds(left, top, 90, 28);
    return control;
  }
  static bool Hooked(TWinControl* control) { return GetWindowHandler(control->Handle()) != nullptr; }

  TsSkinProvider* provider_ = nullptr;
  TButton* formButton_ = nullptr;
  TButton* panelButton_ = nullptr;
  TButton* untouched_ = nullptr;
  TPanel* panel_ = nullptr;
  TEdit* edit_ = nullptr;
  TLabel* label_ = nullptr;
};

TEST_F(AdapterTest, AListNamingOnlyTButtonHooksExactlyTheButtons) {
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  EXPECT_EQ(adapter.ItemCount(), 2);
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(formButton_->Handle())), nullptr);
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(panelButton_->Handle())), nullptr);
  EXPECT_EQ(dynamic_cast<TacBitBtnWnd*>(GetWindowHandler(formButton_->Handle())), nullptr);
  EXPECT_FALSE(Hooked(edit_));
  EXPECT_FALSE(Hooked(panel_));
  EXPECT_FALSE(Hooked(untouched_));
  EXPECT_EQ(GetWindowHandler(formButton_->Handle())->SkinData()->SkinSection, "BUTTON");

  // The label is only recoloured.
  EXPECT_FALSE(label_->ControlStyle().Contains(csOpaque));
  EXPECT_EQ(label_->Font()->Color(), GlobalTextColor(manager_.get()));

  // A second walk finds every button handled already.
  TacMainWnd* first = GetWindowHandler(formButton_->Handle());
  adapter.AdaptChildren();
  EXPECT_EQ(adapter.ItemCount(), 2);
  EXPECT_EQ(GetWindowHandler(formButton_->Handle()), first);
}

TEST_F(AdapterTest, SkinnedLabelsKeepTheirLook) {
  // A skinned label and a skinned effects label, as a form's loading makes them.
  auto* skinned = Add<TsCustomLabel>(panel_, 120, 40);
  auto* effects = Add<TsLabelFX>(panel_, 120, 70);
  for (TCustomLabel* label : {static_cast<TCustomLabel*>(skinned), static_cast<TCustomLabel*>(effects)}) {
    label->Font()->SetColor(clFuchsia);
    label->SetControlStyle(TControlStyle(label->ControlStyle()).Include(csOpaque));
  }
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  for (TCustomLabel* label : {static_cast<TCustomLabel*>(skinned), static_cast<TCustomLabel*>(effects)}) {
    EXPECT_EQ(label->Font()->Color(), clFuchsia) << label->ClassName();
    EXPECT_TRUE(label->ControlStyle().Contains(csOpaque)) << label->ClassName();
  }
  EXPECT_EQ(adapter.ItemCount(), 2);
  // The plain label beside them is recoloured.
  EXPECT_EQ(label_->Font()->Color(), GlobalTextColor(manager_.get()));
}

TEST_F(AdapterTest, KindsWithoutAHandlerAreSkippedAndTheLowerKindWins) {
  manager_->ThirdParty().SetItem(tpEdit, "TEdit");
  manager_->ThirdParty().SetItem(tpPanel, "TPanel");
  manager_->ThirdParty().SetItem(tpBitBtn, "TButton");
  manager_->InitThirdPartyLists(false);
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  EXPECT_EQ(adapter.ItemCount(), 2);
  EXPECT_FALSE(Hooked(edit_));
  EXPECT_FALSE(Hooked(panel_));
  EXPECT_EQ(dynamic_cast<TacBitBtnWnd*>(GetWindowHandler(formButton_->Handle())), nullptr);
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(formButton_->Handle())), nullptr);
}

TEST_F(AdapterTest, ADestroyedControlsItemGoesAtTheNextWalk) {
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  ASSERT_EQ(adapter.ItemCount(), 2);
  FreeComponent(panelButton_);
  panelButton_ = nullptr;
  adapter.AdaptChildren();
  EXPECT_EQ(adapter.ItemCount(), 1);
  EXPECT_NE(adapter.ItemAt(0), nullptr);
  EXPECT_EQ(adapter.ItemAt(1), nullptr);
  adapter.DeleteItem(1);  // outside the list: nothing
  EXPECT_EQ(adapter.ItemCount(), 1);
}

TEST_F(AdapterTest, FreeingTheAdapterGivesTheButtonsTheirProcedureBack) {
  const TWndMethod own = formButton_->WindowProc();
  {
    TacCtrlAdapter adapter(*provider_);
    adapter.AdaptChildren();
    EXPECT_FALSE(formButton_->WindowProc() == own);
  }
  EXPECT_TRUE(formButton_->WindowProc() == own);
  EXPECT_FALSE(Hooked(formButton_));
  EXPECT_EQ(SendSkinCommand(formButton_->Handle(), scQueryHandled), 0);
}

// Records what the form skinner's OnSkinItem was asked, and answers for two controls.
class TSkinItemAnswers : public TObject {
 public:
  void Answer(TComponent* item, bool& canBeAdded, AnsiString& section) {
    asked.push_back(item);
    if (item == refused) canBeAdded = false;
    if (item == named) section = "speedbutton";
  }
  std::vector<TComponent*> asked;
  TComponent* refused = nullptr;
  TComponent* named = nullptr;
};

TEST_F(AdapterTest, OnSkinItemRefusesAControlOrNamesItsSection) {
  TSkinItemAnswers answers;
  answers.refused = panelButton_;
  answers.named = formButton_;
  provider_->OnSkinItem = TAddItemEvent(&answers, &TSkinItemAnswers::Answer);
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  EXPECT_EQ(adapter.ItemCount(), 1);
  EXPECT_FALSE(Hooked(panelButton_)) << "refused";
  ASSERT_TRUE(Hooked(formButton_));
  EXPECT_EQ(GetWindowHandler(formButton_->Handle())->SkinData()->SkinSection, "SPEEDBUTTON")
      << "the named section, upper-cased";
  // Labels are asked too; refused, one keeps its own look.
  EXPECT_NE(std::find(answers.asked.begin(), answers.asked.end(), label_), answers.asked.end());
  provider_->OnSkinItem.Clear();
}

TEST_F(AdapterTest, AScrollingControlWithoutASectionGetsPanelLow) {
  TacControlHandlers handlers;
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    manager_->ThirdParty().SetItem(kind, kind == tpScrollControl ? "TEdit" : " ");
  manager_->InitThirdPartyLists(false);
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  auto* handler = dynamic_cast<TacEditWnd*>(GetWindowHandler(edit_->Handle()));
  ASSERT_NE(handler, nullptr) << "the scrolling kind gets the edit handler";
  EXPECT_EQ(handler->SkinData()->SkinSection, "PANEL_LOW");
  EXPECT_FALSE(Hooked(formButton_));
}

TEST_F(AdapterTest, AControlWhoseWindowWasMadeAgainIsHookedAgainOnItsItem) {
  TacCtrlAdapter adapter(*provider_);
  adapter.AdaptChildren();
  ASSERT_EQ(adapter.ItemCount(), 2);
  TacAdapterItem* item = nullptr;
  for (Integer i = 0; i < adapter.ItemCount(); ++i)
    if (adapter.ItemAt(i)->Control == formButton_) item = adapter.ItemAt(i);
  ASSERT_NE(item, nullptr);
  const HWND old = formButton_->Handle();
  formButton_->RecreateWnd();
  ASSERT_NE(formButton_->Handle(), old);
  ASSERT_TRUE(item->Handler->AdaptedUnhooked()) << "the handler let go of the old window";
  EXPECT_FALSE(Hooked(formButton_));

  // Adapted again (as the form skinner does for a control it hears of): the same item, a new
  // handler on the new window.
  adapter.AdaptControlDefault(formButton_);
  EXPECT_EQ(adapter.ItemCount(), 2);
  EXPECT_FALSE(item->Handler->AdaptedUnhooked());
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(formButton_->Handle())), nullptr);
}

// The whole road: the window skinning started, a manager made as a form reads it applies its skin,
// and the form's skinner makes the adapter, which hooks the buttons.
TEST(AdapterOnAppliedSkin, TheFormSkinnerOfASkinnedFormHooksItsButtons) {
  ParkCursor();
  RegisterButtonHandlerKinds();
  TacWindowSkinning skinning;
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(80, 80, 300, 200);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(20, 20, 90, 28);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(20, 60, 90, 24);
  TsSkinProvider* provider = NewSkinProvider(form);

  auto manager =
      MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) { StopFormAnimations(made.AnimEffects()); });
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return provider->ControlAdapter() != nullptr; }));
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(button->Handle())), nullptr);
  EXPECT_EQ(GetWindowHandler(edit->Handle()), nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("adapter-applied-skin");

  // Removing the skin frees the adapter: the button has its own procedure back.
  manager->RemoveSkin();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(GetWindowHandler(button->Handle()), nullptr);
  FreeComponent(form);
  manager.reset();
}

}  // namespace
}  // namespace tervane::test
