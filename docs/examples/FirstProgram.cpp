// A whole skinned program, as docs/skinning.md builds it: a form with a title, two labels, an edit,
// a check box and a button whose click shows a message box, all drawn by the skin the command line
// names. The page quotes the regions between the `// [name]` markers; tools/check-docs.py checks
// that the quoted blocks match them, and the test docs_first_program_tests runs the program.
//
//   docs_first_program SKIN-FOLDER SKIN-NAME

// [headers]
#include "platform/system/Process.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/registration/ProgramSkinning.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/provider/SkinProvider.h"
// [headers]

// [check-box]
namespace first {

using namespace tervane;

// The platform has no check box control: this one is the system's "BUTTON" window with the check
// box style, under a class name of its own, which the skin manager's check box list names.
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
// [check-box]

// [form]
class TMainForm : public TForm {
  TERVANE_CLASS(TMainForm, TForm)

 public:
  explicit TMainForm(TComponent* owner) : TForm(owner) {
    SetCaption("My first skinned program");
    SetPosition(poScreenCenter);
    SetClientWidth(320);
    SetClientHeight(170);

    TComponentLoader loader;  // the components are made as a form is loaded: Finish() ends it
    manager_ = loader.Add(new TsSkinManager(this));  // owned by the form, like every component
    manager_->SetExtendedBorders(true);
    manager_->SetSkinDirectory(ParamStr(1));  // under Wine a Linux folder is written Z:/...
    manager_->SetSkinName(ParamStr(2));       // a skin folder's name, or a packed file's ("name.asz")
    // The class lists: which window classes get a control handler, matched exactly with
    // ClassName(). Labels need none: they take the skin's text colour.
    manager_->ThirdParty().SetItem(tpEdit, "TEdit");
    manager_->ThirdParty().SetItem(tpCheckBox, "TCheckBox");
    // tpButton names "TButton" by default, every other kind " " (no class).

    skinner_ = loader.Add(new TsSkinProvider(this));  // the form's frame and title

    nameLabel_ = loader.Add(new TLabel(this));
    nameLabel_->SetParent(this);
    nameLabel_->SetBounds(16, 20, 80, 16);
    nameLabel_->SetCaption("Your name:");

    name_ = loader.Add(new TEdit(this));
    name_->SetParent(this);
    name_->SetBounds(100, 16, 200, 22);

    polite_ = loader.Add(new TCheckBox(this));
    polite_->SetParent(this);
    polite_->SetBounds(100, 48, 200, 20);
    polite_->SetCaption("Politely");

    greet_ = loader.Add(new TButton(this));
    greet_->SetParent(this);
    greet_->SetBounds(100, 80, 90, 28);
    greet_->SetCaption("Greet");
    greet_->OnClick = TNotifyEvent(this, &TMainForm::GreetClick);

    status_ = loader.Add(new TLabel(this));
    status_->SetParent(this);
    status_->SetBounds(16, 122, 290, 40);
    status_->SetWordWrap(true);
    loader.Finish();  // the manager applies the skin to the form and its controls

    // A skin that is not found leaves the manager inactive and the form in its own look.
    if (manager_->Active())
      status_->SetCaption("Skin: " + manager_->SkinName());
    else
      status_->SetCaption("No skin \"" + manager_->SkinName() + "\" in " + manager_->GetFullSkinDirectory());
  }

 private:
  void GreetClick(TObject*) {
    ShowMessage((polite_->Checked() ? "Good day, " : "Hello, ") + name_->Text() + "!");
  }

  TsSkinManager* manager_ = nullptr;
  TsSkinProvider* skinner_ = nullptr;
  TLabel* nameLabel_ = nullptr;
  TEdit* name_ = nullptr;
  TCheckBox* polite_ = nullptr;
  TButton* greet_ = nullptr;
  TLabel* status_ = nullptr;
};

}  // namespace first
// [form]

// [main]
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using tervane::Application;
  Application->Initialize();
  // What skins the program's windows, from before its first form until after its message loop.
  const tervane::TacProgramSkinning skinning;
  Application->SetTitle("My first skinned program");
  Application->CreateForm<first::TMainForm>();  // the first form made is the main form
  Application->Run();                           // until the main form is closed
  return 0;
}
// [main]
