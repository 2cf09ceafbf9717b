// The examples of docs/skinning.md, run under Wine: a form skinned from a skin folder, from a
// packed skin file and from a skin linked into the program. The page quotes the regions between the
// `// [name]` markers; tools/check-docs.py checks that the quoted blocks match them.

#include <gtest/gtest.h>

#include "platform/classes/Component.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/controls/registration/ProgramSkinning.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::examples {
namespace {

// The examples' program: made once, before their forms.
class SkinningExamples : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { skinning_ = new TacProgramSkinning; }
  static void TearDownTestSuite() {
    delete skinning_;
    skinning_ = nullptr;
  }

 private:
  static TacProgramSkinning* skinning_;
};
TacProgramSkinning* SkinningExamples::skinning_ = nullptr;

// A form of the program's own: a skin manager, the form skinner and one button, built as a form
// is loaded. `skinFolder` and `skinName` choose the skin; `linkedSkin` also gives the manager the
// skin the build links into the program, which it takes when the folder has no skin of that name.
class TExampleForm : public TForm {
 public:
  TExampleForm(TComponent* owner, const AnsiString& skinFolder, const AnsiString& skinName, bool linkedSkin = false)
      : TForm(owner) {
    SetBounds(160, 120, 320, 200);
    // [form]
    TComponentLoader loader;
    manager = loader.Add(new TsSkinManager(this));  // owned by the form, like every component
    // [form]
    if (linkedSkin) {
      // Stored skins come before the skin's name: setting the name loads the skin at once.
      // [stored]
      TsStoredSkin& stored = *manager->InternalSkins().Add();
      stored.SetName("Tervane (internal)");
      TResourceStream data(::GetModuleHandleA(nullptr), "TERVANE_SKIN");  // RCDATA the build links
      stored.PackedSkinStream().LoadFromStream(data);
      // [stored]
    }
    // [form-end]
    manager->SetSkinDirectory(skinFolder);
    manager->SetSkinName(skinName);  // a folder, or a packed file ("name.asz")
    // The class lists: windows of these classes get a control handler. Here only buttons.
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
      manager->ThirdParty().SetItem(kind, kind == tpButton ? "TButton" : " ");

    skinner = loader.Add(new TsSkinProvider(this));
    skinner->SkinData()->SetSkinSection("FORM");

    button = loader.Add(new TButton(this));
    button->SetParent(this);
    button->SetBounds(110, 60, 90, 28);
    button->SetCaption("OK");
    loader.Finish();  // Loaded: the manager applies the skin to the form and its controls
    // [form-end]
  }

  TsSkinManager* manager = nullptr;
  TsSkinProvider* skinner = nullptr;
  TButton* button = nullptr;
};

// True when the form's window answers as a skinned form and the button as a skinned control.
void ExpectSkinned(TExampleForm& form) {
  form.Show();
  ASSERT_TRUE(test::PumpUntil([&] { return IsWindowVisible(form.Handle()) != FALSE; }));
  EXPECT_EQ(SendSkinCommand(form.Handle(), scQueryFormSkinner), reinterpret_cast<NativeInt>(form.skinner));
  EXPECT_EQ(SendSkinCommand(form.button->Handle(), scQueryHandled), 1);
}

TEST_F(SkinningExamples, FromASkinFolder) {
  auto* form = NewForm<TExampleForm>(nullptr, AnsiString("Z:" TERVANE_SKINS_FOLDER), AnsiString("test-flat"));
  EXPECT_TRUE(form->manager->Active());
  EXPECT_EQ(form->manager->SkinName(), "test-flat");
  ExpectSkinned(*form);
  FreeComponent(form);
}

TEST_F(SkinningExamples, FromAPackedSkinFile) {
  auto* form = NewForm<TExampleForm>(nullptr, AnsiString("Z:" TERVANE_PACKED_SKINS_FOLDER), AnsiString("tervane.asz"));
  EXPECT_TRUE(form->manager->Active());
  EXPECT_EQ(form->manager->SkinName(), "tervane");
  ExpectSkinned(*form);
  FreeComponent(form);
}

TEST_F(SkinningExamples, FromASkinLinkedIntoTheProgram) {
  auto* form = NewForm<TExampleForm>(nullptr, AnsiString("Z:/nowhere/"), AnsiString("Tervane (internal)"), true);
  EXPECT_TRUE(form->manager->Active());
  EXPECT_EQ(form->manager->SkinName(), "Tervane (internal)");
  ExpectSkinned(*form);
  FreeComponent(form);
}

}  // namespace
}  // namespace tervane::examples
