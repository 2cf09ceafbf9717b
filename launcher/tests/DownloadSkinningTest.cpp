// The download form and its message skinned through the thread hook, as the program runs them:
// with the launcher's skinning held and the stored skin applied by a manager, the download form
// gets a form skinner when it is activated, and so does the message form that reports the outcome.
// Both paint their client areas from the skin, with their labels and the message's text drawn over
// it; a click on the message's OK button closes it, and the download form frees itself with its
// provider. While a real transfer runs, the screen shows the form's labels and progress bar where
// the form put them, through the hole of its extended-borders window.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "launcher/FileDown.h"
#include "launcher/LauncherSkinning.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/VersionCheck.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/system/ResourceStream.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"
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

// The stored skin with its extended borders, applied as the logon form's manager applies it
// (animations off: they are not under test here).
std::unique_ptr<TsSkinManager> StoredSkinManager() {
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
  return manager;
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
  HWND Box = nullptr;
  bool ClosedByClick = false;
  // The download form's window and the visible part of its extended-borders window (without the
  // shadow), on the screen.
  RECT DownloadWindow{};
  RECT DownloadFrame{};
  bool HasFrame = false;
  // Pixels of the progress bar that it shows black (in its own window), and of all it shows.
  int DarkBarPixels = -1;
  int BarPixels = 0;
};
TSeen* seen = nullptr;

void CALLBACK LookAtTheMessage(HWND, UINT, UINT_PTR, DWORD) {
  if (!seen || seen->Ready || seen->Busy) return;
  HWND box = FindProcessWindow("TMessageForm");
  if (!box || !::IsWindowVisible(box)) return;
  seen->Busy = true;  // the pump below runs this tick's timer again
  // Both forms painted: the message box's modal loop is what runs here.
  EXPECT_TRUE(PumpUntilIdle());
  if (HWND down = FindProcessWindow("TfrmFileDown")) {
    auto* form = dynamic_cast<TfrmFileDown*>(TWinControl::FindControl(down));
    if (form) seen->DownloadForm = LookAtClient(down, {form->Label1, form->LFileName, form->LResult});
    ::GetWindowRect(down, &seen->DownloadWindow);
    if (form) {
      const TPixels bar = CaptureWindow(form->P->Handle());
      seen->BarPixels = bar.Width * bar.Height;
      seen->DarkBarPixels = CountColour(bar, RGB(0, 0, 0));
    }
    TsSkinProvider* skinner = FormSkinnerOf(down);
    if (skinner && skinner->ExtBorderForm() && skinner->ExtBorderForm()->Window()) {
      RECT frame{};
      ::GetWindowRect(skinner->ExtBorderForm()->Window(), &frame);
      const TRect shadow = skinner->ShadowMargins();
      seen->DownloadFrame = {frame.left + shadow.Left, frame.top + shadow.Top, frame.right - shadow.Right,
                             frame.bottom - shadow.Bottom};
      seen->HasFrame = true;
    }
  }
  if (auto* message = dynamic_cast<TMessageForm*>(TWinControl::FindControl(box)))
    seen->MessageForm = LookAtClient(box, {message->MessageLabel()});
  HWND ok = ::FindWindowExA(box, nullptr, "TButton", nullptr);
  RECT rect{};
  ::GetWindowRect(ok ? ok : box, &rect);
  seen->Click = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  seen->Box = box;
  SaveScreenshot("launcher-download-failed-skinned");
  seen->Ready = true;
}

TEST(DownloadFormSkinning, TheDownloadFormAndItsMessageArePaintedFromTheSkin) {
  ParkCursor();
  const TLauncherSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = StoredSkinManager();
  ASSERT_TRUE(manager->SkinActive());

  TSeen current;
  seen = &current;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &LookAtTheMessage);
  {
    TWatcher watcher([&] {
      if (WaitUntil([&] { return current.Ready.load(); })) {
        current.ClosedByClick = ClickToClose(current.Click, current.Box);
      } else if (HWND box = FindProcessWindow("TMessageForm")) {
        ::PostMessageA(box, WM_CLOSE, 0, 0);
      }
    });
    NewForm<TfrmFileDown>(Application, kDownloadMainExe, kDownHost)->Show();
    PumpUntil([&] { return current.Ready && !FindProcessWindow("TMessageForm"); });
  }
  ::KillTimer(nullptr, timer);
  seen = nullptr;

  ASSERT_TRUE(current.Ready) << "no message was shown";
  EXPECT_TRUE(current.ClosedByClick) << "the click on OK closed the message";
  // The download form: the skin's background everywhere outside its controls, and its three labels
  // drawn over it (the file's name is set before the transfer begins).
  const TClientLook& down = current.DownloadForm;
  EXPECT_TRUE(down.Skinned);
  EXPECT_EQ(down.StrayPixels, 0) << "the download form's client area is not the skin's";
  ASSERT_EQ(down.Drawn.size(), 3u);
  EXPECT_GT(down.Drawn[0], 20) << "Label1";
  EXPECT_GT(down.Drawn[1], 20) << "LFileName";
  EXPECT_GT(down.Drawn[2], 20) << "LResult";
  // Placed at the screen's top-left corner, the skinned form stays whole on the work area: its
  // title (taller than the system's) is not pushed above the screen.
  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_GE(current.DownloadWindow.top, work.top);
  EXPECT_GE(current.DownloadWindow.left, work.left);
  // The transfer failed before any byte: the bar is drawn empty, not left a black block.
  EXPECT_GT(current.BarPixels, 0);
  EXPECT_LT(current.DarkBarPixels, current.BarPixels / 20) << "the progress bar was not painted";
  if (current.HasFrame) {
    EXPECT_GE(current.DownloadFrame.top, work.top) << "the title reaches above the screen";
    EXPECT_GE(current.DownloadFrame.left, work.left);
  }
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

// What the screen shows of a window's rectangle (every window over it included).
TPixels CaptureScreenAt(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  TPixels pixels;
  pixels.Width = rect.right - rect.left;
  pixels.Height = rect.bottom - rect.top;
  TBitmap bitmap(pixels.Width, pixels.Height, pf32bit);
  {
    TScreenDC screen;
    TCanvasLock lock(*bitmap.Canvas());
    ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, pixels.Width, pixels.Height, screen.Handle(), rect.left, rect.top,
             SRCCOPY);
  }
  for (Integer y = 0; y < pixels.Height; ++y) {
    const auto* row = static_cast<const DWORD*>(bitmap.ScanLine(y));
    pixels.Data.insert(pixels.Data.end(), row, row + pixels.Width);
  }
  return pixels;
}

// A control's rectangle in its form's window coordinates.
TRect InWindow(HWND form, TControl* control) {
  RECT window{};
  ::GetWindowRect(form, &window);
  const TRect bounds = control->BoundsRect();
  const TPoint origin = control->Parent()->ClientToScreen({bounds.Left, bounds.Top});
  return Bounds(origin.X - window.left, origin.Y - window.top, bounds.Width(), bounds.Height());
}

// Of a rectangle: the pixels the screen shows as the form painted them (its own DC), and the
// pixels on the screen unlike the rectangle's first one (something drawn there, not a flat fill).
struct TShown {
  int Pixels = 0;
  int AsPainted = 0;
  int Drawn = 0;
};

TShown Compare(const TPixels& screen, const TPixels& painted, const TRect& rect) {
  TShown shown;
  const COLORREF first = screen.At(rect.Left, rect.Top);
  for (Integer y = rect.Top; y < rect.Bottom; ++y) {
    for (Integer x = rect.Left; x < rect.Right; ++x) {
      ++shown.Pixels;
      if (Near(screen.At(x, y), painted.At(x, y))) ++shown.AsPainted;
      if (!Near(screen.At(x, y), first)) ++shown.Drawn;
    }
  }
  return shown;
}

std::string SiteHost() {
  std::string host = FileBytes(SiteFile(".site-address"));
  host.erase(std::remove_if(host.begin(), host.end(), [](char c) { return c == '\r' || c == '\n'; }), host.end());
  return host;
}

// The form as a shop sees it while its file comes: the server sends the first piece and then waits,
// so the bar shows a first step and the form goes on with its messages until the stall's bound.
TEST(DownloadFormSkinning, TheScreenShowsTheLabelsAndTheBarDuringATransfer) {
  ParkCursor();
  const TLauncherSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = StoredSkinManager();
  ASSERT_TRUE(manager->SkinActive());
  ::CreateDirectoryA(product::kProductFolder, nullptr);
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), SiteFile("Zulp.exe"));
  PutFile(SiteFile("Zulp.exe.stall"), "");

  std::map<std::string, TShown> seen;
  bool skinned = false;
  {
    TAnswerer answerer;
    answerer.DuringTransfer([&](HWND window) {
      // The transfer waits under this tick: the bar's first step and the labels are painted once
      // the thread rests.
      EXPECT_TRUE(PumpUntilIdle());
      auto* form = dynamic_cast<TfrmFileDown*>(TWinControl::FindControl(window));
      ASSERT_NE(form, nullptr);
      skinned = FormSkinnerOf(window) != nullptr && FormSkinnerOf(window)->ExtBorderForm() != nullptr;
      const TPixels screen = CaptureScreenAt(window);
      const TPixels painted = CaptureWindow(window);
      seen["LFileName"] = Compare(screen, painted, InWindow(window, form->LFileName));
      seen["LResult"] = Compare(screen, painted, InWindow(window, form->LResult));
      seen["Label1"] = Compare(screen, painted, InWindow(window, form->Label1));
      seen["P"] = Compare(screen, painted, InWindow(window, form->P));
      SaveScreenshot("launcher-download-transfer-screen");
    });
    auto* form = NewForm<TfrmFileDown>(Application, kDownloadMainExe, SiteHost().c_str());
    form->IdHTTP->SetStallLimit(2500);
    form->Show();
    EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; }));
    // The form answered its message before it closed.
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(answerer.Answered().Messages.size(), 1u) << "the failure after the stall";
    EXPECT_TRUE(answerer.Answered().Unclosed.empty());
  }
  Remove(SiteFile("Zulp.exe.stall"));

  EXPECT_TRUE(skinned) << "the form has no extended-borders window: nothing to look through";
  ASSERT_EQ(seen.size(), 4u) << "the transfer never began";
  for (const auto& [name, shown] : seen) {
    SCOPED_TRACE(name);
    EXPECT_GE(shown.AsPainted, shown.Pixels * 95 / 100) << "the screen does not show what the form painted";
  }
  EXPECT_GT(seen["LFileName"].Drawn, 20) << "the file's name";
  EXPECT_GT(seen["LResult"].Drawn, 40) << "the status text";
  EXPECT_GT(seen["Label1"].Drawn, 20);
  EXPECT_GT(seen["P"].Drawn, 20) << "the bar's frame and first step";
  manager.reset();
}

}  // namespace download_skinning_test
}  // namespace tervane::test
