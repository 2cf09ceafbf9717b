// The download form and its message skinned through the thread hook, as the program runs them:
// with the launcher's skinning held and the stored skin applied by a manager, the download form
// (its server down, so the transfer fails at once) gets a form skinner when it is activated, and so
// does the message form that reports the failure. Both paint their client areas from the skin,
// with their labels and the message's text drawn over it; a click on the message's OK
// button closes it, and the download form frees itself with its provider.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "launcher/FileDown.h"
#include "launcher/LauncherSkinning.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/VersionCheck.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace download_skinning_test {

// Nothing listens there: the download fails without reaching a server.
constexpr char kDownHost[] = "127.0.0.2";

TsSkinProvider* FormSkinnerOf(HWND window) {
  TWinControl* control = window ? TWinControl::FindControl(window) : nullptr;
  if (!control) return nullptr;
  for (Integer i = 0; i < control->ComponentCount(); ++i)
    if (auto* skinner = dynamic_cast<TsSkinProvider*>(control->Components(i))) return skinner;
  return nullptr;
}

// What a hook-skinned form paints into its client area, printed in process (WM_PRINT, as the
// show animation takes the form's picture; on Xvfb the extended-borders window over the form makes
// the screen no measure): the pixels outside the controls that differ from the skinner's cache at
// the same place (the client painted from the skin, not left black), and for each graphic control
// the pixels inside it that differ from the cache (its text drawn over the background).
struct TClientLook {
  bool Skinned = false;
  int StrayPixels = -1;
  std::vector<int> Drawn;
};

COLORREF CachePixel(const TDib& cache, Integer x, Integer y) {
  const Byte* p = cache.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

TClientLook LookAtClient(HWND window, const std::vector<TControl*>& graphic) {
  TClientLook look;
  auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(window));
  TsSkinProvider* skinner = FormSkinnerOf(window);
  look.Skinned = skinner != nullptr;
  if (!form || !skinner) return look;
  TBitmap* cache = skinner->CurrentCache();
  if (!cache) return look;
  // The print lays the whole cache (with the shadows of the extended border) and the client at
  // its place in it.
  TBitmap printed(cache->Width(), cache->Height(), pf32bit);
  {
    TCanvasLock lock(*printed.Canvas());
    ::PatBlt(printed.Canvas()->Handle(), 0, 0, printed.Width(), printed.Height(), BLACKNESS);
    ::SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()), PRF_NONCLIENT | PRF_CLIENT);
  }
  ::GdiFlush();
  const TPoint origin{skinner->LeftFrameWidth(), skinner->TopFrameHeight()};
  const auto shown = [&](Integer x, Integer y) { return CachePixel(printed.Dib(), x + origin.X, y + origin.Y); };
  const auto cached = [&](Integer x, Integer y) { return CachePixel(cache->Dib(), x + origin.X, y + origin.Y); };
  std::vector<TRect> controls;
  for (Integer i = 0; i < form->ControlCount(); ++i)
    if (form->Controls(i)->Visible()) controls.push_back(form->Controls(i)->BoundsRect());
  const auto inside = [](const TRect& rect, Integer x, Integer y) {
    return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
  };
  look.StrayPixels = 0;
  for (Integer y = 0; y < form->ClientHeight(); ++y) {
    for (Integer x = 0; x < form->ClientWidth(); ++x) {
      bool covered = false;
      for (const TRect& rect : controls) covered = covered || inside(rect, x, y);
      if (!covered && !Near(shown(x, y), cached(x, y))) ++look.StrayPixels;
    }
  }
  for (TControl* control : graphic) {
    const TRect rect = control->BoundsRect();
    int drawn = 0;
    for (Integer y = std::max<Integer>(rect.Top, 0); y < std::min(rect.Bottom, form->ClientHeight()); ++y)
      for (Integer x = std::max<Integer>(rect.Left, 0); x < std::min(rect.Right, form->ClientWidth()); ++x)
        if (!Near(shown(x, y), cached(x, y))) ++drawn;
    look.Drawn.push_back(drawn);
  }
  return look;
}

// What the timer saw while the message was open, and where the watcher is to click.
struct TSeen {
  std::atomic<bool> Ready{false};
  bool Busy = false;
  TClientLook DownloadForm;
  TClientLook MessageForm;
  TPoint Click{};
};
TSeen* seen = nullptr;

void CALLBACK LookAtTheMessage(HWND, UINT, UINT_PTR, DWORD) {
  if (!seen || seen->Ready || seen->Busy) return;
  HWND box = FindProcessWindow("TMessageForm");
  if (!box || !::IsWindowVisible(box)) return;
  seen->Busy = true;  // the pump below runs this tick's timer again
  PumpFor(300);
  if (HWND down = FindProcessWindow("TfrmFileDown")) {
    auto* form = dynamic_cast<TfrmFileDown*>(TWinControl::FindControl(down));
    if (form) seen->DownloadForm = LookAtClient(down, {form->Label1, form->LFileName, form->LResult});
  }
  if (auto* message = dynamic_cast<TMessageForm*>(TWinControl::FindControl(box)))
    seen->MessageForm = LookAtClient(box, {message->MessageLabel()});
  HWND ok = ::FindWindowExA(box, nullptr, "TButton", nullptr);
  RECT rect{};
  ::GetWindowRect(ok ? ok : box, &rect);
  seen->Click = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  SaveScreenshot("launcher-download-failed-skinned");
  seen->Ready = true;
}

TEST(DownloadFormSkinning, TheDownloadFormAndItsMessageArePaintedFromTheSkin) {
  ParkCursor();
  const TLauncherSkinning skinning;
  // The stored skin, applied as the logon form's manager applies it.
  TComponentLoader loader;
  std::unique_ptr<TsSkinManager> manager(loader.Add(new TsSkinManager(nullptr)));
  manager->AnimEffects().FormShow.Active = false;
  manager->AnimEffects().FormHide.Active = false;
  manager->AnimEffects().SkinChanging.Active = false;
  manager->SetExtendedBorders(true);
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

  ASSERT_TRUE(current.Ready) << "no message was shown";
  // The download form: the skin's background everywhere outside its controls, and its three labels
  // drawn over it (the file's name is set before the transfer begins).
  const TClientLook& down = current.DownloadForm;
  EXPECT_TRUE(down.Skinned);
  EXPECT_EQ(down.StrayPixels, 0) << "the download form's client area is not the skin's";
  ASSERT_EQ(down.Drawn.size(), 3u);
  EXPECT_GT(down.Drawn[0], 20) << "Label1";
  EXPECT_GT(down.Drawn[1], 20) << "LFileName";
  EXPECT_GT(down.Drawn[2], 20) << "LResult";
  // The message form (a plain message: no icon): the same, with its two lines of text.
  const TClientLook& message = current.MessageForm;
  EXPECT_TRUE(message.Skinned);
  EXPECT_EQ(message.StrayPixels, 0) << "the message form's client area is not the skin's";
  ASSERT_EQ(message.Drawn.size(), 1u);
  EXPECT_GT(message.Drawn[0], 100) << "the message's text";
  EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; })) << "the download form stayed";
  for (const TacProvider* provider : HookProviders()) EXPECT_EQ(provider, nullptr) << "both forms took theirs along";
  manager.reset();
}

}  // namespace download_skinning_test
}  // namespace tervane::test
