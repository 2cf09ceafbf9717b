// The program entry: one instance at a time, then the logon form and the message loop.

#include <memory>

#include "data/access/provider/UniProvider.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "launcher/LauncherSkinning.h"
#include "launcher/LauncherTexts.h"
#include "launcher/LocalLogOn.h"
#include "launcher/NamedMark.h"
#include "launcher/NamedTurn.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/controls/Dialogs.h"
#include "skin/engine/manager/SkinManager.h"

using namespace tervane;

namespace {

// Held by a launcher while it shows that another one runs already.
constexpr char kAlreadyRunningTurn[] = "Tervane.Launcher.AlreadyRunningBox";
// How long a launcher waits for that turn: a box left unanswered longer than this says already
// what the waiting one would say, and the waiting ones must not pile up unseen.
constexpr DWORD kAlreadyRunningTurnMs = 30000;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Providers register explicitly, the registry first.
  InitializeUniProviders();
  RegisterPostgreSQLProvider();

  Application->Initialize();
  // Before any form: the logon form's skin manager applies its skin through it, and the forms and
  // boxes shown after it are skinned by its hook.
  const TLauncherSkinning skinning;
  // The running instance's application window carries this title.
  if (::FindWindowA(nullptr, launcher_text::kApplicationTitle)) {
    // Looks like every other box of the launcher: its title and its stored skin (no logon form
    // brings a skin manager here).
    Application->SetTitle(launcher_text::kApplicationTitle);
    TComponentLoader loader;
    std::unique_ptr<TsSkinManager> skin(loader.Add(new TsSkinManager(nullptr)));
    ApplyStoredSkin(*skin);
    loader.Finish();
    // Launchers started together beside a running one take turns with their boxes, so the one box
    // on the screen is the one with the keyboard. Shown at once, the later box takes the keyboard,
    // and once Enter has closed it the keyboard goes back to the running launcher, never to the
    // box still up.
    const TNamedTurn turn(kAlreadyRunningTurn, kAlreadyRunningTurnMs);
    // The running launcher may have ended during the wait: the box would no longer be true.
    if (turn.Granted() && TNamedMark::Held(kLauncherRunningMark)) ShowMessage(launcher_text::kAlreadyRunning);
    Application->Terminate();
  } else {
    // Before the title, so that whoever finds the title finds the mark.
    const TNamedMark running(kLauncherRunningMark);
    Application->SetTitle(launcher_text::kApplicationTitle);
    Application->CreateForm<TfrmLocalLogOn>();
    Application->Run();
  }
  // The forms go now, while the skinning and the providers they may reach still exist (left to
  // the application, they would go at the program's exit, after both).
  Application->DestroyComponents();
  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
  return 0;
}
