// A skinned program with menus, lists and forms of its own, as docs/skinning.md builds it: a main
// form with a menu bar (two menus with shortcuts), a combo box and a list box with items, two
// edits, a check box, three radio buttons in a group box, a modal dialog and a window shown beside
// the main form (each with its own form skinner), a message box, and the skin switched from the
// menu among the project's skins, a name no skin has, and back. The page quotes the regions between
// the `// [name]` markers; tools/check-docs.py checks that the quoted blocks match them, and the
// test docs_second_program_tests runs the program.
//
//   docs_second_program SKIN-FOLDER SKIN-NAME

// [headers]
#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/system/Process.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Menus.h"
#include "skin/controls/registration/ProgramSkinning.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/provider/SkinProvider.h"
// [headers]

// [system-controls]
namespace second {

using namespace tervane;

// The platform has no list box, check box, radio button or group box: each is the system's window
// of that kind under a class name of its own, which the skin manager's class lists name.
class TListBox : public TWinControl {
  TERVANE_CLASS(TListBox, TWinControl)

 public:
  explicit TListBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetColor(clWindow);
  }
  // Kept until the window exists, then given to it.
  void AddItem(const AnsiString& item) {
    items_.push_back(item);
    if (HandleAllocated()) ::SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  const AnsiString& Item(Integer index) const { return items_[static_cast<std::size_t>(index)]; }
  // The item chosen, -1 for none.
  Integer ItemIndex() { return HandleAllocated() ? static_cast<Integer>(::SendMessageA(Handle(), LB_GETCURSEL, 0, 0)) : -1; }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.SystemClass = "LISTBOX";
    params.Style |= WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  void CreateWnd() override {
    TWinControl::CreateWnd();
    for (const AnsiString& item : items_)
      ::SendMessageA(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  // The list is painted in the control's colours, which the skin sets.
  void Dispatch(TMessage& message) override {
    if (message.Msg != CN_CTLCOLORLISTBOX) {
      TWinControl::Dispatch(message);
      return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    ::SetTextColor(dc, ColorToRGB(Font()->Color()));
    ::SetBkColor(dc, ColorToRGB(Color()));
    message.Result = reinterpret_cast<NativeInt>(Brush()->Handle());
  }

 private:
  std::vector<AnsiString> items_;
};

// A check box or a radio button: the system's "BUTTON" window with the style of the kind.
class TCheckBox : public TWinControl {
  TERVANE_CLASS(TCheckBox, TWinControl)

 public:
  explicit TCheckBox(TComponent* owner) : TWinControl(owner) {
    SetControlStyle({csSetCaption});
    SetTabStop(true);
  }
  bool Checked() { return HandleAllocated() && ::SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.SystemClass = "BUTTON";
    params.Style |= BS_AUTOCHECKBOX;
  }
};

class TRadioButton : public TCheckBox {
  TERVANE_CLASS(TRadioButton, TCheckBox)

 public:
  using TCheckBox::TCheckBox;

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.SystemClass = "BUTTON";
    params.Style |= BS_AUTORADIOBUTTON;
  }
};

// A group box holds controls: the radio buttons inside one are one group. Its inside is its
// parent's colour, which the system's buttons in it show around their captions too.
class TGroupBox : public TWinControl {
  TERVANE_CLASS(TGroupBox, TWinControl)

 public:
  explicit TGroupBox(TComponent* owner) : TWinControl(owner) {
    SetControlStyle({csAcceptsControls, csSetCaption});
    SetParentColor(true);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.SystemClass = "BUTTON";
    params.Style |= BS_GROUPBOX;
  }
};
// [system-controls]

// [settings-form]
// A modal dialog made when it is needed, with a form skinner of its own like every form the
// program skins. It needs no skin manager: it follows the main form's, the first one made.
class TSettingsForm : public TForm {
  TERVANE_CLASS(TSettingsForm, TForm)

 public:
  explicit TSettingsForm(TComponent* owner) : TForm(owner) {
    SetCaption("Settings");
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(300);
    SetClientHeight(120);

    TComponentLoader loader;
    loader.Add(new TsSkinProvider(this));

    auto* label = loader.Add(new TLabel(this));
    label->SetParent(this);
    label->SetBounds(16, 20, 80, 16);
    label->SetCaption("Greeting:");

    greeting_ = loader.Add(new TEdit(this));
    greeting_->SetParent(this);
    greeting_->SetBounds(100, 16, 184, 22);
    greeting_->SetText("Hello");

    auto* ok = loader.Add(new TButton(this));
    ok->SetParent(this);
    ok->SetBounds(108, 72, 84, 28);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);  // a click closes the dialog with this answer

    auto* cancel = loader.Add(new TButton(this));
    cancel->SetParent(this);
    cancel->SetBounds(200, 72, 84, 28);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);  // Esc clicks it
    cancel->SetModalResult(mrCancel);
    loader.Finish();
  }

  AnsiString Greeting() { return greeting_->Text(); }

 private:
  TEdit* greeting_ = nullptr;
};

// A window shown beside the main form (not modal), sizeable, with its own form skinner.
class TNotesForm : public TForm {
  TERVANE_CLASS(TNotesForm, TForm)

 public:
  explicit TNotesForm(TComponent* owner) : TForm(owner) {
    SetCaption("Notes");
    SetBounds(40, 60, 260, 200);

    TComponentLoader loader;
    loader.Add(new TsSkinProvider(this));
    auto* note = loader.Add(new TEdit(this));
    note->SetParent(this);
    note->SetBounds(16, 16, 200, 22);
    note->SetText("A note");
    loader.Finish();
  }
};
// [settings-form]

// [main-form]
class TMainForm : public TForm {
  TERVANE_CLASS(TMainForm, TForm)

 public:
  explicit TMainForm(TComponent* owner) : TForm(owner) {
    SetCaption("My second skinned program");
    SetPosition(poScreenCenter);
    SetClientWidth(460);
    SetClientHeight(300);

    TComponentLoader loader;
    manager_ = loader.Add(new TsSkinManager(this));
    manager_->SetExtendedBorders(true);
    manager_->SetSkinDirectory(ParamStr(1));
    manager_->SetSkinName(ParamStr(2));
    manager_->ThirdParty().SetItem(tpEdit, "TEdit\r\nTListBox");  // a list box is skinned as an edit
    manager_->ThirdParty().SetItem(tpComboBox, "TComboBox");
    manager_->ThirdParty().SetItem(tpCheckBox, "TCheckBox\r\nTRadioButton");
    manager_->ThirdParty().SetItem(tpGroupBox, "TGroupBox");
    manager_->ThirdParty().SetItem(tpPanel, "TPanel");
    loader.Add(new TsSkinProvider(this));

    MakeMenu(loader);
    MakeControls(loader);
    loader.Finish();
    ShowSkinName();
  }

 private:
  // The menu bar: a File menu and a Skin menu. "&" marks the letter Alt chooses; a shortcut runs
  // its item from anywhere on the form.
  void MakeMenu(TComponentLoader& loader) {
    auto* menu = loader.Add(new TMainMenu(this));
    TMenuItem* file = AddItem(loader, menu->Items(), "&File");
    AddItem(loader, file, "&Settings...", ShortCut('S', {ssCtrl}), &TMainForm::SettingsClick);
    AddItem(loader, file, "&Notes", ShortCut('N', {ssCtrl}), &TMainForm::NotesClick);
    AddItem(loader, file, "-");  // a line between items
    AddItem(loader, file, "E&xit", scNone, &TMainForm::ExitClick);
    TMenuItem* skins = AddItem(loader, menu->Items(), "S&kin");
    // The skins of the skin folder (sub-folders and packed files), and a name that no skin has.
    TStringList names;
    manager_->GetSkinNames(names, snBoth);
    names.Add("no-such-skin");
    for (Integer i = 0; i < names.Count(); ++i) AddItem(loader, skins, names.Strings(i), scNone, &TMainForm::SkinClick);
    SetMenu(menu);
  }
  TMenuItem* AddItem(TComponentLoader& loader, TMenuItem* parent, const AnsiString& caption,
                     TShortCut shortCut = scNone, void (TMainForm::*click)(TObject*) = nullptr) {
    auto* item = loader.Add(new TMenuItem(this));
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    if (click) item->OnClick = TNotifyEvent(this, click);
    parent->Add(item);
    return item;
  }

  void MakeControls(TComponentLoader& loader) {
    auto* nameLabel = loader.Add(new TLabel(this));
    nameLabel->SetParent(this);
    nameLabel->SetBounds(16, 20, 80, 16);
    nameLabel->SetCaption("Name:");
    name_ = loader.Add(new TEdit(this));
    name_->SetParent(this);
    name_->SetBounds(100, 16, 150, 22);
    town_ = loader.Add(new TEdit(this));
    town_->SetParent(this);
    town_->SetBounds(100, 46, 150, 22);

    colour_ = loader.Add(new TComboBox(this));
    colour_->SetParent(this);
    colour_->SetBounds(100, 76, 150, 24);
    colour_->SetStyle(csDropDownList);  // choose only from the items
    for (const char* item : {"Red", "Green", "Blue"}) colour_->Items()->Add(item);
    colour_->SetItemIndex(0);

    names_ = loader.Add(new TListBox(this));
    names_->SetParent(this);
    names_->SetBounds(270, 16, 174, 150);
    for (const char* item : {"Ann", "Ben", "Cho", "Dan", "Eun", "Fay", "Gil", "Hye", "Ian", "Jin"})
      names_->AddItem(item);

    polite_ = loader.Add(new TCheckBox(this));
    polite_->SetParent(this);
    polite_->SetBounds(100, 108, 150, 20);
    polite_->SetCaption("Politely");

    auto* group = loader.Add(new TGroupBox(this));
    group->SetParent(this);
    group->SetBounds(16, 136, 234, 104);
    group->SetCaption("Size");
    for (const char* caption : {"Small", "Medium", "Large"}) {
      auto* radio = loader.Add(new TRadioButton(this));
      radio->SetParent(group);  // inside the group box
      radio->SetBounds(12, 20 + 26 * static_cast<Integer>(sizes_.size()), 200, 20);
      radio->SetCaption(caption);
      sizes_.push_back(radio);
    }

    auto* greet = loader.Add(new TButton(this));
    greet->SetParent(this);
    greet->SetBounds(270, 180, 84, 28);
    greet->SetCaption("Greet");
    greet->OnClick = TNotifyEvent(this, &TMainForm::GreetClick);

    // The status line: a panel along the form's bottom, its caption on the left.
    status_ = loader.Add(new TPanel(this));
    status_->SetParent(this);
    status_->SetAlign(alBottom);
    status_->SetHeight(32);
    status_->SetBevelOuter(bvNone);
    status_->SetAlignment(taLeftJustify);
  }
  // [main-form]

  // [events]
  void SettingsClick(TObject*) {
    // Made, shown until it is closed, and freed: a modal form is the caller's to free.
    const std::unique_ptr<TSettingsForm> settings(NewForm<TSettingsForm>(nullptr));
    if (settings->ShowModal() == mrOk) greeting_ = settings->Greeting();
  }
  void NotesClick(TObject*) {
    // Made once, owned by this form (which frees it), shown and hidden again by its close button.
    if (!notes_) {
      notes_ = NewForm<TNotesForm>(this);
      notes_->SetBounds(Left() - 200, Top() + 60, notes_->Width(), notes_->Height());  // a little over this one
    }
    notes_->Show();
  }
  void ExitClick(TObject*) { Close(); }  // closing the main form ends the program
  void GreetClick(TObject*) {
    const Integer chosen = names_->ItemIndex();
    const AnsiString who = chosen >= 0 ? names_->Item(chosen) : name_->Text();
    // MessageDlg(text, kind of box (its icon), its buttons): answers the button chosen (mrOk...).
    MessageDlg(greeting_ + (polite_->Checked() ? ", dear " : ", ") + who + "!", mtInformation, {mbOK});
  }
  void SkinClick(TObject* sender) {
    const AnsiString name = static_cast<TMenuItem*>(sender)->Caption();
    manager_->SetSkinName(name);  // loads and applies it while the manager is active
    // A name no skin has left the manager inactive, where a new name is only stored: switching it
    // on again loads the stored name (a missing one again leaves it off).
    if (!manager_->Active()) manager_->SetActive(true);
    ShowSkinName();
  }
  void ShowSkinName() {
    if (manager_->Active())
      status_->SetCaption("  Skin: " + manager_->SkinName());
    else
      status_->SetCaption("  No skin \"" + manager_->SkinName() + "\" in " + manager_->GetFullSkinDirectory());
  }
  // [events]

  TsSkinManager* manager_ = nullptr;
  TEdit* name_ = nullptr;
  TEdit* town_ = nullptr;
  TComboBox* colour_ = nullptr;
  TListBox* names_ = nullptr;
  TCheckBox* polite_ = nullptr;
  std::vector<TRadioButton*> sizes_;
  TPanel* status_ = nullptr;
  TNotesForm* notes_ = nullptr;
  AnsiString greeting_ = "Hello";
};

}  // namespace second

// [main]
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using tervane::Application;
  Application->Initialize();
  const tervane::TacProgramSkinning skinning;  // before the first form, until after the loop
  Application->SetTitle("My second skinned program");
  Application->CreateForm<second::TMainForm>();
  Application->Run();
  return 0;
}
// [main]
