// The download form and its message skinned through the thread hook, as the program runs them:
// with the window and dialog skinning started and the stored skin applied by a manager, the
// download form (its server down, so the transfer fails at once) gets a form skinner when it is
// activated, and so does the message form that reports the failure; a click on its OK button
// closes it, and the download form frees itself with its provider.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "launcher/FileDown.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/VersionCheck.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace download_skinning_test {

// Nothing listens there: the download fails without reaching a server.
constexpr char kDownHost[] = "127.0.0.2";

bool HasFormSkinner(HWND window) {
  TWinControl* control = window ? TWinControl::FindControl(window) : nullptr;
  if (!control) return false;
  for (Integer i = 0; i < control->ComponentCount(); ++i)
    if (dynamic_cast<TsSkinProvider*>(control->Components(i))) return true;
  return false;
}

// What the timer saw while the message was open, and where the watcher is to click.
struct TSeen {
  std::atomic<bool> Ready{false};
  bool Busy = false;
  bool DownloadFormSkinned = false;
  bool MessageFormSkinned = false;
  TPoint Click{};
};
TSeen* seen = nullptr;

void CALLBACK LookAtTheMessage(HWND, UINT, UINT_PTR, DWORD) {
  if (!seen || seen->Ready || seen->Busy) return;
  HWND box = FindProcessWindow("TMessageForm");
  if (!box || !::IsWindowVisible(box)) return;
  seen->Busy = true;  // the pump below runs this tick's timer again
  PumpFor(100);
  seen->DownloadFormSkinned = HasFormSkinner(FindProcessWindow("TfrmFileDown"));
  seen->MessageFormSkinned = HasFormSkinner(box);
  HWND ok = ::FindWindowExA(box, nullptr, "TButton", nullptr);
  RECT rect{};
  ::GetWindowRect(ok ? ok : box, &rect);
  seen->Click = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  SaveScreenshot("launcher-download-failed-skinned");
  seen->Ready = true;
}

TEST(DownloadFormSkinning, TheDownloadFormAndItsMessageAreSkinnedThroughTheHook) {
  ParkCursor();
  const TacWindowSkinning windowSkinning;
  const TacDialogSkinning dialogSkinning;
  // The stored skin, applied as the logon form's manager applies it.
  TComponentLoader loader;
  std::unique_ptr<TsSkinManager> manager(loader.Add(new TsSkinManager(nullptr)));
  manager->AnimEffects().FormShow.Active = false;
  manager->AnimEffects().FormHide.Active = false;
  manager->AnimEffects().SkinChanging.Active = false;
  TsStoredSkin& storedSkin = *manager->InternalSkins().Add();
  storedSkin.SetName(launcher_text::kStoredSkinName);
  {
    TResourceStream skinData(::GetModuleHandleA(nullptr), "TERVANE_SKIN");
    storedSkin.PackedSkinStream().LoadFromStream(skinData);
  }
  manager->SetSkinDirectory(product::kProductFolder);
  manager->SetSkinName(launcher_text::kStoredSkinName);
  loader.Finish();
  ASSERT_TRUE(manager->SkinActive());

  TSeen current;
  seen = &current;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &LookAtTheMessage);
  {
    TWatcher watcher([&] {
      if (WaitUntil([&] { return current.Ready.load(); }, 20000)) {
        ClickAt(current.Click);
      } else if (HWND box = FindProcessWindow("TMessageForm")) {
        ::PostMessageA(box, WM_CLOSE, 0, 0);
      }
    });
    NewForm<TfrmFileDown>(Application, kDownloadMainExe, kDownHost)->Show();
    PumpUntil([&] { return current.Ready && !FindProcessWindow("TMessageForm"); }, 25000);
  }
  ::KillTimer(nullptr, timer);
  seen = nullptr;

  EXPECT_TRUE(current.Ready) << "no message was shown";
  EXPECT_TRUE(current.DownloadFormSkinned);
  EXPECT_TRUE(current.MessageFormSkinned);
  EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; })) << "the download form stayed";
  for (const TacProvider* provider : HookProviders()) EXPECT_EQ(provider, nullptr) << "both forms took theirs along";
  manager.reset();
}

}  // namespace download_skinning_test
}  // namespace tervane::test
