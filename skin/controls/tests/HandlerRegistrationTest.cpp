// The one registration call under Wine: afterwards every kind of the manager's class lists makes
// its own handler for a control whose class the list names (each kind on a control of its own,
// the platform's where it has one, else a window of the system class that kind wraps), the
// dialog provider's, the dialog hook's and the MDI hook's slots are filled, and taking the
// registrations back leaves every table and slot empty. With the class lists the launcher stores
// (only "TButton") the same call still skins nothing but the buttons.

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <typeinfo>
#include <vector>

#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/controls/ToolBar.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/controls/edits/ComboBoxHandler.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/edits/WWComboBoxHandler.h"
#include "skin/controls/lists/GridHandlers.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/lists/TreeViewHandler.h"
#include "skin/controls/lists/VirtualTreeViewHandler.h"
#include "skin/controls/panels/PanelHandler.h"
#include "skin/controls/registration/ControlHandlerRegistration.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/adapter/HandlerKinds.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"
#include "skin/windows/mdi/MDIForm.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace handler_registration_test {

// A control of another library: its class name is the one a class list names, its window one of
// the system's classes (none: the platform's own window).
class TListedControl : public TWinControl {
 public:
  // Both strings are literals in the table below. systemClass is kept as a bare pointer and read
  // again in CreateParams, so its text must outlive the control.
  TListedControl(TComponent* owner, const char* className, const char* systemClass, DWORD style)
      : TWinControl(owner), info_(className, &TWinControl::StaticClass()), systemClass_(systemClass), style_(style) {}
  // Each instance reports its own class info, so this one C++ class can answer to a different
  // listed name per row while its parent class stays TWinControl.
  const TClassInfo& ClassType() const override { return info_; }

 protected:
  // The base fills the parameters first. Called last, it could overwrite the class and style
  // chosen here.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    if (systemClass_) params.SystemClass = systemClass_;
    // Added to the base's style bits, not put in their place, so those the base set stay.
    params.Style |= style_;
  }

 private:
  TClassInfo info_;
  const char* systemClass_;
  DWORD style_;
};

// One row of the table: what to list, what to create and which handler to expect. Handler can be a
// reference because type_info objects live until the program ends; it also means rows can be
// copied but not assigned.
struct TKindCase {
  Integer Kind;
  const char* Listed;  // the class name the kind's list names
  // Creation is put off until the test has a form to own the control.
  std::function<TWinControl*(TComponent* owner)> Make;
  const std::type_info& Handler;
};

template <class Control>
std::function<TWinControl*(TComponent*)> Platform() {
  return [](TComponent* owner) -> TWinControl* { return new Control(owner); };
}

// The lambda copies the two pointers, not the text behind them, so pass string literals or other
// strings that outlive the returned function.
std::function<TWinControl*(TComponent*)> Listed(const char* name, const char* systemClass, DWORD style = 0) {
  return [=](TComponent* owner) -> TWinControl* { return new TListedControl(owner, name, systemClass, style); };
}

// Every windowed kind; the speed button goes the graphic road and is checked on its own.
std::vector<TKindCase> WindowedKinds() {
  // The order of rows decides only where a control is placed, as the lists are filled by looking
  // up Kind. The scroll control shares the edit's handler type, so that type alone does not tell
  // the two kinds apart.
  return {
      {tpEdit, "TEdit", Platform<TEdit>(), typeid(TacEditWnd)},
      {tpButton, "TButton", Platform<TButton>(), typeid(TacBtnWnd)},
      {tpBitBtn, "TBitBtn", Platform<TBitBtn>(), typeid(TacBitBtnWnd)},
      {tpCheckBox, "TListedCheckBox", Listed("TListedCheckBox", "BUTTON", BS_AUTOCHECKBOX), typeid(TacCheckBoxWnd)},
      {tpComboBox, "TComboBox", Platform<TComboBox>(), typeid(TacComboBoxWnd)},
      {tpGrid, "TListedGrid", Listed("TListedGrid", nullptr), typeid(TacGridWnd)},
      {tpGroupBox, "TListedGroupBox", Listed("TListedGroupBox", "BUTTON", BS_GROUPBOX), typeid(TacGroupBoxWnd)},
      {tpListView, "TListedListView", Listed("TListedListView", WC_LISTVIEWA, LVS_REPORT), typeid(TacListViewWnd)},
      {tpPanel, "TPanel", Platform<TPanel>(), typeid(TacPanelWnd)},
      {tpTreeView, "TListedTreeView", Listed("TListedTreeView", WC_TREEVIEWA), typeid(TacTreeViewWnd)},
      {tpwwEdit, "TListedWWCombo", Listed("TListedWWCombo", "COMBOBOX", CBS_DROPDOWN), typeid(TacWWComboBoxWnd)},
      {tpGridEh, "TListedGridEh", Listed("TListedGridEh", nullptr), typeid(TacGridEhWnd)},
      {tpVirtualTree, "TListedVirtualTree", Listed("TListedVirtualTree", nullptr), typeid(TacVirtualTreeViewWnd)},
      {tpPageControl, "TPageControl", Platform<TPageControl>(), typeid(TacPageControlWnd)},
      {tpTabControl, "TTabControl", Platform<TTabControl>(), typeid(TacTabControlWnd)},
      {tpToolBar, "TToolBar", Platform<TToolBar>(), typeid(TacToolBarVCLWnd)},
      {tpStatusBar, "TStatusBar", Platform<TStatusBar>(), typeid(TacStatusBarWnd)},
      {tpScrollControl, "TListedScrollBox", Listed("TListedScrollBox", nullptr, WS_VSCROLL), typeid(TacEditWnd)},
      {tpUpDownBtn, "TListedUpDown", Listed("TListedUpDown", UPDOWN_CLASSA, UDS_ARROWKEYS), typeid(TacSpinWnd)},
  };
}

class HandlerRegistrationTest : public SkinnedFormFixture {
 protected:
  static void SetUpTestSuite() {
    // The list view, tree view and up-down window classes must be registered before a row creates
    // a window of them. Once per suite is enough, since the registration lasts for the process.
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&init);
  }
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    // Wide enough for the four columns of Place: the last one starts at 536 and ends at 696.
    form_->SetBounds(60, 60, 720, 560);
    provider_ = NewSkinProvider(form_);
  }
  // The adapter goes first, while the form, its controls and the provider still stand; the base
  // fixture is torn down last. The unregistering also runs after a test that has already done it,
  // so a repeated call has to be harmless.
  void TearDown() override {
    adapter_.reset();
    UnregisterControlHandlers();
    SkinnedFormFixture::TearDown();
  }
  // The class lists: each kind names what `name` gives it (a blank for none).
  void SetLists(const std::function<const char*(Integer kind)>& name) {
    // Every kind is written, blanks included, so no earlier entry survives from a previous list.
    // The lists are initialised only after all the texts are in.
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) manager_->ThirdParty().SetItem(kind, name(kind));
    manager_->InitThirdPartyLists(false);
  }
  // Lays controls out four to a row by index: index 5 is column 1, row 1, so its corner is at 184,
  // 108. Distinct indexes never overlap, as the 160 x 80 size is smaller than the 176 x 100 step.
  TWinControl* Place(TWinControl* control, Integer index) {
    control->SetParent(form_);
    control->SetBounds(8 + (index % 4) * 176, 8 + (index / 4) * 100, 160, 80);
    return control;
  }
  // Call this after the handlers are registered, the lists set and the controls placed: the
  // adapter is made and run once here, on the form as it then stands.
  void Adapt() {
    ShowForm();
    adapter_ = std::make_unique<TacCtrlAdapter>(*provider_);
    adapter_->AdaptChildren();
    EXPECT_TRUE(PumpUntilIdle());
  }

  TsSkinProvider* provider_ = nullptr;
  // Declared here so that TearDown can drop it explicitly before the form goes.
  std::unique_ptr<TacCtrlAdapter> adapter_;
};

TEST_F(HandlerRegistrationTest, EveryListedKindMakesItsOwnHandler) {
  RegisterControlHandlers();
  const std::vector<TKindCase> kinds = WindowedKinds();
  // With 19 rows this needs a count of 20, the speed button being the one left out. A kind added
  // without a row stops the test here.
  ASSERT_EQ(static_cast<Integer>(kinds.size()), ThirdPartyKindCount - 1);
  SetLists([&](Integer kind) -> const char* {
    for (const TKindCase& row : kinds)
      if (row.Kind == kind) return row.Listed;
    return kind == tpSpeedButton ? "TSpeedButton" : " ";
  });
  // Runs parallel to kinds: controls[i] was made from kinds[i], which the checking loop relies on.
  std::vector<TWinControl*> controls;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    controls.push_back(Place(kinds[i].Make(form_), static_cast<Integer>(i)));
  auto* speedButton = new TSpeedButton(form_);
  speedButton->SetParent(form_);
  // Below the last row of placed controls: index 18 starts at 408 and ends at 488.
  speedButton->SetBounds(8, 520, 90, 28);
  Adapt();

  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].Listed);
    TacMainWnd* handler = GetWindowHandler(controls[i]->Handle());
    // Must stop the test, not just note a failure: typeid on a dereferenced null pointer throws.
    ASSERT_NE(handler, nullptr);
    // Compares the exact dynamic type, so a handler derived from the expected one fails too, which
    // a dynamic_cast would let through.
    EXPECT_EQ(typeid(*handler), kinds[i].Handler) << typeid(*handler).name();
  }
  // The speed button has no window to look a handler up by, so it is checked through the adapter's
  // count and by asking the control itself.
  EXPECT_EQ(adapter_->GraphicItemCount(), 1);
  EXPECT_EQ(PerformSkinCommand(speedButton, scQueryHandled), 1);
}

TEST_F(HandlerRegistrationTest, TheSlotsAreFilledAndTakenBackWithTheTables) {
  RegisterControlHandlers();
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    EXPECT_NE(HandlerFactoryOf(kind), nullptr) << "kind " << kind;
  EXPECT_NE(DialogHandlerFactory(), nullptr);
  EXPECT_NE(PopupMenuHandlerFactory(), nullptr);
  EXPECT_NE(MDIClientHandlerFactory(), nullptr);
  for (TacDialogChildKind kind : {dcStatic, dcButton, dcCheckBox, dcGroupBox, dcSpin})
    EXPECT_NE(DialogChildFactoryOf(kind), nullptr) << "dialog child kind " << kind;

  UnregisterControlHandlers();
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    EXPECT_EQ(HandlerFactoryOf(kind), nullptr) << "kind " << kind;
  EXPECT_EQ(DialogHandlerFactory(), nullptr);
  EXPECT_EQ(PopupMenuHandlerFactory(), nullptr);
  EXPECT_EQ(MDIClientHandlerFactory(), nullptr);
  // Walks every child kind after dcNone, so a slot outside the five named above would be noticed
  // if it stayed filled.
  for (Integer kind = dcNone + 1; kind < DialogChildKindCount; ++kind)
    EXPECT_EQ(DialogChildFactoryOf(static_cast<TacDialogChildKind>(kind)), nullptr) << "dialog child kind " << kind;

  // A program holding the registrations for a while gets them back at the end.
  {
    // The inner braces matter: the registrations last as long as this object, and the check after
    // the block needs it destroyed.
    const TacControlHandlers held;
    EXPECT_NE(HandlerFactoryOf(tpEdit), nullptr);
  }
  EXPECT_EQ(HandlerFactoryOf(tpEdit), nullptr);
}

TEST_F(HandlerRegistrationTest, TheLaunchersStoredListsStillSkinOnlyButtons) {
  // All factories are registered here, so what leaves the other controls alone is their blank list
  // entries, not a lack of handlers.
  RegisterControlHandlers();
  SetLists([](Integer kind) { return kind == tpButton ? "TButton" : " "; });
  TWinControl* button = Place(new TButton(form_), 0);
  TWinControl* edit = Place(new TEdit(form_), 1);
  TWinControl* combo = Place(new TComboBox(form_), 2);
  TWinControl* panel = Place(new TPanel(form_), 3);
  auto* speedButton = new TSpeedButton(form_);
  // Sits on a panel that is itself unlisted, so neither it nor its parent should be taken up.
  speedButton->SetParent(panel);
  speedButton->SetBounds(4, 4, 60, 24);
  Adapt();

  // A missing handler gives a null cast as well, so this fails cleanly in both cases: no handler
  // or one of the wrong type.
  EXPECT_NE(dynamic_cast<TacBtnWnd*>(GetWindowHandler(button->Handle())), nullptr);
  for (TWinControl* unlisted : {edit, combo, panel}) EXPECT_EQ(GetWindowHandler(unlisted->Handle()), nullptr);
  EXPECT_EQ(adapter_->GraphicItemCount(), 0);
  EXPECT_EQ(PerformSkinCommand(speedButton, scQueryHandled), 0);
}

}  // namespace handler_registration_test
}  // namespace tervane::test
