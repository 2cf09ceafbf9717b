// The skinned dialog window under Wine with the flat skin: a system message box and the dialog
// template get TacDialogWnd through the dialog hook; their frame strips on the screen (after a
// non-client paint) and in a printed picture equal the handler's cache; the title shows the
// skin's active and inactive colours; the title buttons go hot, pressed and normal by real mouse
// input, a press released away does nothing, and a click on the close button closes the box; a
// drag of the caption moves it; a right click on the caption opens its own system menu with the
// items its state allows; WM_CTLCOLORDLG answers one brush, freed with the handler. With extended
// borders the box's frame, title and shadow lie on a border window around it that shows the
// handler's cache and hands it the title's mouse, and the box keeps only its client area. Saves
// screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/controls/dialogwindow/DialogAnimations.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/animation/HideTimer.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/tests/ComposedDesktop.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/FlatSkinPixels.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace dialog_window_test {

using flat_skin::IconColour;
using flat_skin::kCloseIcon;
using flat_skin::SectionColour;

// "암호체크" (the launcher's download result box) in code page 949.
constexpr const char kKoreanCaption[] = "\xbe\xcf\xc8\xa3\xc3\xbc\xc5\xa9";

TRect ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TPoint CentreOf(const TRect& rect) { return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2}; }

// A point in window coordinates on the screen.
TPoint OnScreen(HWND window, TPoint at) {
  const TRect bounds = ScreenRect(window);
  return {bounds.Left + at.X, bounds.Top + at.Y};
}

TacDialogWnd* DialogHandlerOf(HWND dialog) {
  const TacProvider* provider = FindDialogProvider(dialog);
  return provider ? dynamic_cast<TacDialogWnd*>(provider->DialogHandler()) : nullptr;
}

// Whether a menu's window is in sight (the process's windows found are the visible ones).
bool MenuInSight() { return FindProcessWindow("#32768") != nullptr; }

// Whether the thread runs a menu (its window in sight) or the system's move or size loop.
bool InLoop(DWORD thread) { return InMenuOrMoveLoop(thread) || MenuInSight(); }

// The menu shown in `menuWindow` is ready to be read and clicked: its thread runs the menu loop
// and has come back to read its queue (a message sent to the menu window is handled only there).
bool MenuReady(HWND menuWindow) {
  if (!WaitUntil([&] { return ::IsWindowVisible(menuWindow) && InMenuOrMoveLoop(::GetWindowThreadProcessId(menuWindow, nullptr)); }))
    return false;
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutA(menuWindow, WM_NULL, 0, 0, SMTO_NORMAL, kHangMs, &result) != 0;
}

void SendButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  ::SendInput(1, &input, sizeof(INPUT));
  SettleInput();
}

// The pixels of the window's frame strips (outside its client area and inside its region) that
// differ from the cache: what the window shows, or a picture of it, against the handler's cache.
int FrameDifferences(HWND window, TBitmap& cache, const std::function<COLORREF(Integer, Integer)>& shown) {
  const TRect bounds = ScreenRect(window);
  RECT client{};
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  const TRect clientRect = Bounds(origin.x - bounds.Left, origin.y - bounds.Top, client.right, client.bottom);
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  const bool hasRegion = ::GetWindowRgn(window, region.Get()) != ERROR;
  int differences = 0;
  for (Integer y = 0; y < bounds.Height(); ++y)
    for (Integer x = 0; x < bounds.Width(); ++x) {
      if (clientRect.Contains({x, y}) || (hasRegion && !::PtInRegion(region.Get(), x, y))) continue;
      const DWORD expected = ColourAt(cache, x, y);  // 0x00RRGGBB
      const COLORREF seen = shown(x, y);
      if (RGB((expected >> 16) & 0xFF, (expected >> 8) & 0xFF, expected & 0xFF) == seen) continue;
      if (differences++ < 3)
        ADD_FAILURE() << "at " << x << "," << y << " the cache has " << std::hex << expected << ", shown " << seen
                      << std::dec;
    }
  return differences;
}

// A message box shown by this thread; `scenario` runs once on this thread (inside the box's modal
// loop) as soon as the box shows, and ends the box by real input. A box the scenario left open is
// closed afterwards, so that a failing test does not hang.
struct TBoxRun {
  std::function<void(HWND)> Scenario;
  bool Busy = false;
  bool Done = false;
};
TBoxRun* boxRun = nullptr;

void CALLBACK BoxTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!boxRun || boxRun->Busy || boxRun->Done) return;
  HWND box = FindProcessWindow("#32770");
  if (!box || !::IsWindowVisible(box)) return;
  boxRun->Busy = true;
  EXPECT_TRUE(PumpUntilIdle());  // painted
  boxRun->Scenario(box);
  boxRun->Done = true;
  if (::IsWindow(box) && ::IsWindowVisible(box)) ::PostMessageA(box, WM_CLOSE, 0, 0);
}

int RunMessageBox(const char* text, const char* caption, std::function<void(HWND)> scenario, bool& ran) {
  TBoxRun run{std::move(scenario)};
  boxRun = &run;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &BoxTick);
  const int result = ::MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
  ::KillTimer(nullptr, timer);
  boxRun = nullptr;
  ran = run.Done;
  return result;
}

int destroyMessages = 0;

// The template dialog closes itself when its first push button is clicked, and counts its
// WM_DESTROY.
INT_PTR CALLBACK TemplateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_DESTROY) ++destroyMessages;
  if (msg == WM_COMMAND && LOWORD(wParam) == 101) {
    ::DestroyWindow(dialog);
    return TRUE;
  }
  return FALSE;
}

class DialogWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&init);
  }
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterDialogChildHandlers();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().DialogShow.Active = false;
      made.AnimEffects().DialogHide.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      // The title buttons change in the cache at once; their fades have tests of their own.
      made.Effects().SetAllowGlowing(false);
    });
    ASSERT_TRUE(manager_->SkinActive());
    // The generator's table order is the skin's section order.
    ASSERT_EQ(SectionIndexOf(manager_.get(), "FORM"), flat_skin::kFormSection);
    titleSection_ = SectionIndexOf(manager_.get(), "DIALOGTITLE");
    ASSERT_GE(titleSection_, 0);
  }
  void TearDown() override {
    manager_.reset();
    UnregisterDialogChildHandlers();
    EXPECT_TRUE(PumpUntilIdle());
  }

  HWND ShowTemplateDialog() {
    HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
    if (!dialog) return nullptr;
    ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(dialog, SW_SHOW);
    PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; });
    EXPECT_TRUE(PumpUntilIdle());
    return dialog;
  }

  // Places the dialog at `at`, 320 × 220, shows it and waits until it shows; its handler.
  static TacDialogWnd* ShowSized(HWND dialog, TPoint at) {
    ::SetWindowPos(dialog, nullptr, at.X, at.Y, 320, 220, SWP_NOZORDER);
    ::ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
    EXPECT_TRUE(PumpUntilIdle());
    return DialogHandlerOf(dialog);
  }

  // A point of the title between the caption text and the buttons.
  static TPoint TitlePoint(HWND dialog, TacDialogWnd& handler) {
    const TRect bounds = ScreenRect(dialog);
    const TacTitleButtonLayout layout = handler.ButtonLayout();
    const Integer left = layout.Buttons.empty() ? bounds.Width() - 20 : layout.Buttons.back().Rect.Left;
    return {left - 6, handler.TopFrameHeight() / 2};
  }

  static COLORREF ShownAt(HWND window, TPoint at) { return CaptureWindow(window).At(at.X, at.Y); }

  // Drags by real input (the system's move loop runs inside the dispatch).
  static void DragBy(TPoint from, TPoint by, const std::function<void()>& during = {}) {
    EXPECT_TRUE(DragThroughMoveLoop(from, by, during));
  }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  Integer titleSection_ = -1;
};

TEST_F(DialogWindow, AMessageBoxIsSkinnedAndItsTitleButtonsFollowTheMouse) {
  HBRUSH brush = nullptr;
  bool closedByClick = false;
  bool ran = false;
  const int result = RunMessageBox("Box text", kKoreanCaption, [&](HWND box) {
    TacDialogWnd* handler = DialogHandlerOf(box);
    ASSERT_NE(handler, nullptr) << "the dialog window's handler is registered";
    EXPECT_EQ(::GetWindowLongPtrA(box, GWL_STYLE) & WS_SYSMENU, 0) << "the skin draws the title buttons";
    EXPECT_NE(handler->SavedStyle & WS_SYSMENU, 0u);
    EXPECT_EQ(handler->FrameKind, dfDialog);
    EXPECT_EQ(handler->TitleSectionName, "DIALOGTITLE");
    EXPECT_EQ(handler->TopFrameHeight(), handler->FormFrameWidth() + ::GetSystemMetrics(SM_CYCAPTION));

    // The frame the screen shows is the cache's, after a non-client paint of the system's.
    ::RedrawWindow(box, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot("dialog-window-message-box");
    TBitmap* cache = handler->SkinData()->CacheBitmap.get();
    ASSERT_NE(cache, nullptr);
    cache->FreeContext();
    const TPixels screen = CaptureWindow(box);
    EXPECT_EQ(FrameDifferences(box, *cache, [&](Integer x, Integer y) { return screen.At(x, y); }), 0);
    EXPECT_EQ(screen.At(TitlePoint(box, *handler).X, TitlePoint(box, *handler).Y),
              ColourOf(SectionColour(titleSection_, true)))
        << "the active title";

    // Hot, pressed, and normal again once the pressed pointer leaves: released there, nothing.
    TacTitleButtonState& close = handler->CloseButton;
    ASSERT_FALSE(close.Rect.IsEmpty());
    const TPoint closeCentre = OnScreen(box, CentreOf(close.Rect));
    const TPoint inClose{close.Rect.Left + 2, close.Rect.Top + 2};
    MoveTo(closeCentre);
    EXPECT_EQ(close.State, 1);
    EXPECT_EQ(handler->ActiveButtonCode, kDialogHitClose);
    EXPECT_EQ(ShownAt(box, inClose), ColourOf(IconColour(kCloseIcon, 1)));
    SendButton(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(close.State, 2);
    EXPECT_TRUE(TacDialogWnd::DialogTitlePressed());
    EXPECT_EQ(ShownAt(box, inClose), ColourOf(IconColour(kCloseIcon, 2)));
    SaveScreenshot("dialog-window-close-pressed");
    const TPoint title = OnScreen(box, TitlePoint(box, *handler));
    MoveTo(title);
    EXPECT_EQ(close.State, 0);
    SendButton(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(::IsWindowVisible(box)) << "released away from the button";
    EXPECT_EQ(ShownAt(box, inClose), ColourOf(IconColour(kCloseIcon, 0)));

    // The pointer leaving the window over the button takes the hot look with it.
    MoveTo(closeCentre);
    ASSERT_EQ(close.State, 1);
    ParkCursor();
    EXPECT_TRUE(PumpUntil([&] { return close.State == 0; }));
    EXPECT_EQ(handler->ActiveButtonCode, 0);

    // A drag of the caption moves the box, the skinned frame with it.
    const TRect before = ScreenRect(box);
    DragBy(title, {60, 40});
    const TRect after = ScreenRect(box);
    EXPECT_EQ(after.Left, before.Left + 60);
    EXPECT_EQ(after.Top, before.Top + 40);
    EXPECT_EQ(after.Width(), before.Width());
    const TPixels moved = CaptureWindow(box);
    cache->FreeContext();
    EXPECT_EQ(FrameDifferences(box, *cache, [&](Integer x, Integer y) { return moved.At(x, y); }), 0);
    SaveScreenshot("dialog-window-message-box-moved");

    // One brush for every WM_CTLCOLORDLG.
    brush = reinterpret_cast<HBRUSH>(::SendMessageA(box, WM_CTLCOLORDLG, 0, 0));
    bool same = true;
    for (int i = 0; i < 1000; ++i)
      same = same && reinterpret_cast<HBRUSH>(::SendMessageA(box, WM_CTLCOLORDLG, 0, 0)) == brush;
    EXPECT_TRUE(same);
    EXPECT_EQ(::GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));

    ClickAt(OnScreen(box, CentreOf(close.Rect)));
    closedByClick = PumpUntil([&] { return !::IsWindowVisible(box); });
  }, ran);
  EXPECT_TRUE(ran) << "the box was not seen";
  EXPECT_TRUE(closedByClick);
  EXPECT_TRUE(result == IDOK || result == IDCANCEL) << result;
  // Its handler goes with its provider at the next window's destruction, the brush with it.
  ::DestroyWindow(::CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(::GetObjectType(brush), 0u);
}

TEST_F(DialogWindow, ARightClickOnTheCaptionOpensTheBoxsOwnSystemMenu) {
  std::set<Word> shownIds;
  std::set<Word> enabledIds;
  Word moveId = 0, closeId = 0;
  bool menuSeen = false;
  bool ran = false;
  RunMessageBox("Menu", "Box", [&](HWND box) {
    TacDialogWnd* handler = DialogHandlerOf(box);
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->DialogMenu, nullptr);
    moveId = handler->DialogMenu->ItemMove->Command();
    closeId = handler->DialogMenu->ItemClose->Command();
    const TPoint title = OnScreen(box, TitlePoint(box, *handler));
    const DWORD boxThread = ::GetCurrentThreadId();
    std::atomic<bool> seen{false};
    {
      TWatcher watcher([&] {
        if (WaitUntil(MenuInSight) && MenuReady(FindProcessWindow("#32768"))) {
          SaveScreenshot("dialog-window-system-menu");
          HWND menuWindow = FindProcessWindow("#32768");
          auto menu = reinterpret_cast<HMENU>(::SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
          for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
            if (!::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
            shownIds.insert(static_cast<Word>(info.wID));
            if (!(info.fState & MFS_DISABLED)) enabledIds.insert(static_cast<Word>(info.wID));
          }
          seen = true;
        }
        EscapeUntil([&] { return !InLoop(boxThread); });
      });
      MoveTo(title);
      SendButton(MOUSEEVENTF_RIGHTDOWN);
      SendButton(MOUSEEVENTF_RIGHTUP);  // the menu's loop runs in here until the watcher's Escape
    }
    menuSeen = seen;
    EXPECT_TRUE(::IsWindowVisible(box)) << "the menu closed without a choice";
    ClickAt(OnScreen(box, CentreOf(handler->CloseButton.Rect)));
  }, ran);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(menuSeen);
  EXPECT_EQ(shownIds, (std::set<Word>{moveId, closeId})) << "a message box: only Move and Close";
  EXPECT_EQ(enabledIds, shownIds);
}

// A sizeable dialog with both boxes, made from a template in memory (no font, no controls).
HWND MakeSizeableDialog(DWORD exStyle = 0, DLGPROC proc = &TemplateProc, DWORD moreStyle = 0) {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(words.data());
  head->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | moreStyle;
  head->dwExtendedStyle = exStyle;
  head->cx = 200;
  head->cy = 120;
  words.push_back(0);  // no menu
  words.push_back(0);  // the standard dialog class
  for (const char c : std::string("Sizeable")) words.push_back(static_cast<WORD>(c));
  words.push_back(0);
  return ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), reinterpret_cast<DLGTEMPLATE*>(words.data()),
                                      nullptr, proc, 0);
}

// A press on a sizeable dialog's bottom-right corner starts the system's sizing from that corner.
TEST_F(DialogWindow, ADragOfTheBottomRightCornerSizesTheDialog) {
  HWND dialog = MakeSizeableDialog();
  ASSERT_NE(dialog, nullptr);
  ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(dialog, SW_SHOW);
  PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; });
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(DialogHandlerOf(dialog), nullptr);
  const TRect before = ScreenRect(dialog);
  DragBy({before.Right - 2, before.Bottom - 2}, {30, 20});
  const TRect after = ScreenRect(dialog);
  EXPECT_EQ(after.Left, before.Left);
  EXPECT_EQ(after.Top, before.Top);
  EXPECT_EQ(after.Width(), before.Width() + 30);
  EXPECT_EQ(after.Height(), before.Height() + 20);
  ::DestroyWindow(dialog);
}

// The system commands the dialog is sent.
HWND commandsWatched = nullptr;
std::vector<WPARAM>* sentCommands = nullptr;
LRESULT CALLBACK RecordSystemCommands(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sentCommands && sent->hwnd == commandsWatched && sent->message == WM_SYSCOMMAND)
    sentCommands->push_back(sent->wParam & 0xFFF0);
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogWindow, EachItemOfTheDialogsSystemMenuClickedSendsItsCommand) {
  HWND dialog = MakeSizeableDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = ShowSized(dialog, {100, 100});
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->DialogMenu, nullptr);
  TacSystemMenu& menu = *handler->DialogMenu;

  std::vector<WPARAM> commands;
  sentCommands = &commands;
  commandsWatched = dialog;
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordSystemCommands, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);

  // Opens the menu by a right click on the caption and clicks the item; a move or size loop the
  // command starts is left with Escape.
  const DWORD dialogThread = ::GetCurrentThreadId();
  auto choose = [&](TMenuItem* item, bool leaveLoop) {
    const Word id = item->Command();
    bool clicked = false;
    {
      TWatcher watcher([&] {
        HWND menuWindow = nullptr;
        if (!WaitUntil([&] {
              menuWindow = FindProcessWindow("#32768");
              return menuWindow && ::IsWindowVisible(menuWindow);
            }) || !MenuReady(menuWindow)) {
          EscapeUntil([&] { return !InLoop(dialogThread); });
          return;
        }
        auto shown = reinterpret_cast<HMENU>(::SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
        RECT rect{};
        for (int i = 0; shown && i < ::GetMenuItemCount(shown); ++i)
          if (::GetMenuItemID(shown, i) == id && ::GetMenuItemRect(nullptr, shown, static_cast<UINT>(i), &rect)) {
            ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
            clicked = true;
            break;
          }
        if (clicked && leaveLoop) {
          // The command's loop starts after the menu's has ended: it is over once it was seen and
          // has gone (an Escape before it starts reaches the dialog, which does nothing with it).
          bool loopSeen = WaitUntil([&] { return InMoveSizeLoop(dialogThread); });
          EscapeUntil([&] {
            loopSeen = loopSeen || InMoveSizeLoop(dialogThread);
            return loopSeen && !InLoop(dialogThread);
          });
          return;
        }
        if (clicked) WaitUntil([&] { return !InLoop(dialogThread); });
        EscapeUntil([&] { return !InLoop(dialogThread); });
      });
      MoveTo(OnScreen(dialog, TitlePoint(dialog, *handler)));
      SendButton(MOUSEEVENTF_RIGHTDOWN);
      SendButton(MOUSEEVENTF_RIGHTUP);  // the menu's loop, then the command's, run in here
    }
    EXPECT_TRUE(PumpUntilIdle());
    return clicked;
  };

  const struct {
    TMenuItem* item;
    WPARAM command;
    bool leaveLoop;
  } steps[] = {{menu.ItemMove, SC_MOVE, true},      {menu.ItemSize, SC_SIZE, true},
               {menu.ItemMaximize, SC_MAXIMIZE, false}, {menu.ItemRestore, SC_RESTORE, false},
               {menu.ItemMinimize, SC_MINIMIZE, false}, {menu.ItemClose, SC_CLOSE, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.item->Name());
    if (::IsIconic(dialog)) {
      ::ShowWindow(dialog, SW_RESTORE);
      ASSERT_TRUE(PumpUntilIdle());
    }
    commands.clear();
    ASSERT_TRUE(choose(step.item, step.leaveLoop)) << "the item was shown and clicked";
    EXPECT_NE(std::find(commands.begin(), commands.end(), step.command), commands.end());
  }
  EXPECT_TRUE(::IsIconic(dialog) == FALSE);
  ::UnhookWindowsHookEx(hook);
  sentCommands = nullptr;
  commandsWatched = nullptr;
  ::DestroyWindow(dialog);
}

// The dialog answers context help itself (the system's help mode is not entered).
INT_PTR CALLBACK OwnHelpProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  return msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP ? TRUE : FALSE;
}

TEST_F(DialogWindow, TheTitleButtonsAndDoubleClicksOfASizeableDialogAct) {
  HWND dialog = MakeSizeableDialog(WS_EX_CONTEXTHELP, &OwnHelpProc);
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = ShowSized(dialog, {100, 100});
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->ButtonLayout().Buttons.size(), 4u) << "close, maximize, minimize and help";

  std::vector<WPARAM> commands;
  sentCommands = &commands;
  commandsWatched = dialog;
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &RecordSystemCommands, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  auto sent = [&](WPARAM command) { return std::find(commands.begin(), commands.end(), command) != commands.end(); };
  auto zoomed = [&] { return ::IsZoomed(dialog) != FALSE; };
  auto click = [&](const TacTitleButtonState& button) {
    commands.clear();
    ASSERT_FALSE(button.Rect.IsEmpty());
    ClickAt(OnScreen(dialog, CentreOf(button.Rect)));
  };

  // Maximize, then the same button restores.
  click(handler->MaxButton);
  EXPECT_TRUE(PumpUntil(zoomed));
  EXPECT_TRUE(sent(SC_MAXIMIZE));
  EXPECT_TRUE(PumpUntilIdle());
  click(handler->MaxButton);
  EXPECT_TRUE(PumpUntil([&] { return !zoomed(); }));
  EXPECT_TRUE(sent(SC_RESTORE));
  EXPECT_TRUE(PumpUntilIdle());

  // A double click on the caption maximizes, a second one restores.
  for (const bool toZoomed : {true, false}) {
    SCOPED_TRACE(toZoomed ? "double click to maximize" : "double click to restore");
    commands.clear();
    DoubleClickAt(OnScreen(dialog, TitlePoint(dialog, *handler)));
    EXPECT_TRUE(PumpUntil([&] { return zoomed() == toZoomed; }));
    EXPECT_TRUE(sent(toZoomed ? SC_MAXIMIZE : SC_RESTORE));
    EXPECT_TRUE(PumpUntilIdle());
  }

  // Minimize.
  click(handler->MinButton);
  EXPECT_TRUE(PumpUntil([&] { return ::IsIconic(dialog) != FALSE; }));
  EXPECT_TRUE(sent(SC_MINIMIZE));
  ::ShowWindow(dialog, SW_RESTORE);
  EXPECT_TRUE(PumpUntilIdle());

  // Help asks for context help; the dialog stays as it was.
  const TRect before = ScreenRect(dialog);
  click(handler->HelpButton);
  EXPECT_TRUE(PumpUntil([&] { return sent(SC_CONTEXTHELP); }));
  EXPECT_EQ(ScreenRect(dialog), before);
  EXPECT_TRUE(::IsWindowVisible(dialog));

  // A double click on the icon's place closes.
  commands.clear();
  const TPoint icon{handler->FormFrameWidth() + 4, CentreOf(handler->CloseButton.Rect).Y};
  DoubleClickAt(OnScreen(dialog, icon));
  EXPECT_TRUE(PumpUntil([&] { return sent(SC_CLOSE); }));
  EXPECT_FALSE(sent(SC_MAXIMIZE)) << "the icon is no caption";

  ::UnhookWindowsHookEx(hook);
  sentCommands = nullptr;
  commandsWatched = nullptr;
  ::DestroyWindow(dialog);
}

TEST_F(DialogWindow, TheTemplateDialogPrintsItsCacheAndShowsItsActivation) {
  destroyMessages = 0;
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  const TRect bounds = ScreenRect(dialog);
  // The frame's paint is the handler's own: it answers that the frame is done.
  EXPECT_EQ(::SendMessageA(dialog, WM_NCPAINT, 1, 0), 1);

  // A printed picture holds the frame strips of the cache.
  TBitmap picture(bounds.Width(), bounds.Height(), pf32bit);
  {
    TCanvasLock lock(*picture.Canvas());
    ::SendMessageA(dialog, WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  }
  picture.FreeContext();
  TBitmap* cache = handler->SkinData()->CacheBitmap.get();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  EXPECT_EQ(FrameDifferences(dialog, *cache, [&](Integer x, Integer y) {
              const DWORD c = ColourAt(picture, x, y);
              return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            }),
            0);

  // Inactive while another window is, active again when clicked.
  const TPoint title = TitlePoint(dialog, *handler);
  EXPECT_EQ(ShownAt(dialog, title), ColourOf(SectionColour(titleSection_, true)));
  TForm* other = NewForm<TForm>(nullptr);
  other->SetBounds(620, 360, 200, 150);
  other->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(other->Handle()) != FALSE; }));
  ClickAt(ScreenCenterOf(other));
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == other->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(handler->DrawnActive);
  EXPECT_EQ(ShownAt(dialog, title), ColourOf(SectionColour(titleSection_, false)));
  SaveScreenshot("dialog-window-template-inactive");
  RECT client{};
  ::GetClientRect(dialog, &client);
  POINT empty{client.right - 4, client.bottom / 2};
  ::ClientToScreen(dialog, &empty);
  ClickAt({empty.x, empty.y});
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dialog; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(handler->DrawnActive);
  EXPECT_EQ(ShownAt(dialog, title), ColourOf(SectionColour(titleSection_, true)));
  FreeComponent(other);

  // Closed by its own button: its procedure sees WM_DESTROY once.
  ClickAt(CentreOf(ScreenRect(::GetDlgItem(dialog, 101))));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
  EXPECT_EQ(destroyMessages, 1);
}

// The check boxes and radio buttons of the template reach their states by real clicks
// and paint them from the flat skin's GLOBALINFO images over the dialog's skinned background.
TEST_F(DialogWindow, TheTemplatesCheckBoxesPaintTheirStatesFromTheSkin) {
  constexpr int kBoxChecked = 0, kBoxUnchecked = 1, kBoxGrayed = 2, kRadioChecked = 3, kRadioUnchecked = 4;
  const auto icon = [](int index) { return ColourOf(flat_skin::IconColour(index, 0)); };
  // The state image's middle: frames of the flat skin are 8 x 8, at the left, centred vertically.
  const auto imageColour = [](HWND check) {
    const TPixels pixels = CaptureWindow(check);
    return pixels.At(4, (pixels.Height - 8) / 2 + 4);
  };
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(DialogHandlerOf(dialog), nullptr);
  HWND box = ::GetDlgItem(dialog, 107), radio = ::GetDlgItem(dialog, 108), three = ::GetDlgItem(dialog, 109);
  EXPECT_EQ(imageColour(box), icon(kBoxUnchecked));
  EXPECT_EQ(imageColour(radio), icon(kRadioUnchecked));

  ClickAt(CentreOf(ScreenRect(box)));
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(::SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(imageColour(box), icon(kBoxChecked));
  ClickAt(CentreOf(ScreenRect(radio)));
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(imageColour(radio), icon(kRadioChecked));
  for (int image : {kBoxChecked, kBoxGrayed, kBoxUnchecked}) {
    ClickAt(CentreOf(ScreenRect(three)));
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(imageColour(three), icon(image)) << image;
  }
  SaveScreenshot("dialog-window-template-checks");
  ::DestroyWindow(dialog);
}

// The template's group box shows the skinned frame from the middle of its caption band and its
// caption over the dialog's background, with nothing of the system's own group frame over them,
// after it was shown and after it was painted again.
TEST_F(DialogWindow, TheTemplatesGroupBoxShowsTheSkinnedFrameAndCaption) {
  constexpr int kGroupBoxSection = 12;
  const COLORREF frame = ColourOf(SectionColour(kGroupBoxSection, false));
  const COLORREF text = ColourOf(SectionColour(kGroupBoxSection, true));
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  HWND group = ::GetDlgItem(dialog, 110);
  auto* handler = dynamic_cast<TacGroupBoxWnd*>(GetWindowHandler(group));
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(handler->DialogMode);
  for (const char* when : {"shown", "painted again"}) {
    SCOPED_TRACE(when);
    if (when[0] == 'p') {
      ::RedrawWindow(group, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
      EXPECT_TRUE(PumpUntilIdle());
    }
    SaveScreenshot(std::string("dialog-window-template-group-") + (when[0] == 's' ? "shown" : "repainted"));
    const TPixels pixels = CaptureWindow(group);
    const TRect band = handler->CaptionRect();
    const Integer half = band.Height() / 2, w = pixels.Width, h = pixels.Height;
    // Along the frame: the top line right of the caption, the left and right lines, the bottom.
    for (Integer x = band.Right + 2; x < w - 2; x += 5) EXPECT_EQ(pixels.At(x, half), frame) << "top " << x;
    for (Integer y = half + 2; y < h - 2; y += 3) {
      EXPECT_EQ(pixels.At(0, y), frame) << "left " << y;
      EXPECT_EQ(pixels.At(w - 1, y), frame) << "right " << y;
    }
    for (Integer x = 2; x < w - 2; x += 5) EXPECT_EQ(pixels.At(x, h - 1), frame) << "bottom " << x;
    // The caption in the section's font colour, over the background the dialog gives its children.
    int written = 0;
    for (Integer y = band.Top; y < band.Bottom; ++y)
      for (Integer x = band.Left; x < band.Right; ++x) written += pixels.At(x, y) == text ? 1 : 0;
    EXPECT_GT(written, 5);
    TsBackgroundQuery query;
    ASSERT_TRUE(QueryWindowBackground(query, dialog, false));
    ASSERT_EQ(query.Kind, bqColour);
    const auto behind = static_cast<COLORREF>(ColorToRGB(query.Color));
    EXPECT_EQ(pixels.At(1, 1), behind);
    EXPECT_EQ(pixels.At(band.Left + 1, 0), behind);
    EXPECT_EQ(pixels.At(w - 1, 1), behind) << "right of the caption, above the frame";
  }
  ::DestroyWindow(dialog);
}

// With the dialog animations on, the template fades in through an overlay over its place (four
// steps of 12 ms, stepped here without waiting) and fades out from its picture when it goes.
TEST_F(DialogWindow, TheDialogFadesInThroughAnOverlayAndOutFromItsPicture) {
  TacAnimEffects& effects = manager_->AnimEffects();
  effects.DialogShow.Active = true;
  effects.DialogShow.Time = 48;
  effects.DialogShow.Mode = atFading;
  effects.DialogHide.Active = true;
  effects.DialogHide.Time = 48;
  effects.DialogHide.Mode = atFading;
  struct TPush {
    HWND Window;
    TSize Size;
    Byte Alpha;
  };
  std::vector<TPush> pushes;
  SetFramePushObserver([&](HWND window, const TBitmap& image, Byte alpha) {
    pushes.push_back({window, {image.Width(), image.Height()}, alpha});
  });
  SetAnimationFrameWait([](Integer) {});

  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  const TRect bounds = ScreenRect(dialog);
  ASSERT_GE(pushes.size(), 6u) << "the first picture, five frames and the last";
  EXPECT_EQ(pushes.front().Alpha, 0);
  EXPECT_EQ(pushes.back().Alpha, 255);
  for (std::size_t i = 1; i < pushes.size(); ++i) {
    EXPECT_EQ(pushes[i].Window, pushes.front().Window) << i;
    EXPECT_GE(pushes[i].Alpha, pushes[i - 1].Alpha) << i;
  }
  EXPECT_NE(pushes.front().Window, dialog);
  EXPECT_EQ(pushes.front().Size, (TSize{bounds.Width(), bounds.Height()}));
  EXPECT_FALSE(::IsWindow(pushes.front().Window)) << "the overlay is freed once the dialog shows";
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_TRUE(::IsWindowVisible(dialog));

  pushes.clear();
  ::DestroyWindow(dialog);
  TacHideTimer* fade = FadeTimer();
  ASSERT_NE(fade, nullptr);
  ASSERT_NE(fade->AnimForm(), nullptr) << "the dialog's picture fades out";
  EXPECT_EQ(fade->StepCount(), 4);
  ASSERT_NE(fade->SourceImage(), nullptr);
  EXPECT_EQ(fade->SourceImage()->Width(), bounds.Width());
  EXPECT_EQ(fade->SourceImage()->Height(), bounds.Height());
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.front().Alpha, 255);
  fade->EndFade();
  SetAnimationFrameWait(nullptr);
  SetFramePushObserver(nullptr);
}

// A dialog procedure that keeps its dialog open on Cancel, and ends it on its first push button.
bool cancelSeen = false;
INT_PTR CALLBACK StaysOnCancelProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    cancelSeen = true;
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == 101) {
    ::EndDialog(dialog, 101);
    return TRUE;
  }
  return FALSE;
}

// Runs once, from a timer inside a modal dialog's loop, as soon as the dialog shows.
std::function<void(HWND)>* onDialogShown = nullptr;
void CALLBACK DialogShownTick(HWND, UINT, UINT_PTR, DWORD) {
  const HWND dialog = FindProcessWindow("#32770");
  if (!onDialogShown || !dialog || !::IsWindowVisible(dialog)) return;
  std::exchange(onDialogShown, nullptr)->operator()(dialog);
}

// With the hide animation on, Cancel lays the dialog's picture over it for the hide to come; a
// dialog whose procedure does not close on it (Escape pressed, real input) stays in sight, not
// under a frozen picture. The click on its button then closes it. The input comes from a helper
// thread while the dialog's own loop takes it (that loop turns Escape into Cancel).
TEST_F(DialogWindow, ADialogThatStaysOpenOnCancelIsNotLeftUnderItsHidePicture) {
  TacAnimEffects& effects = manager_->AnimEffects();
  effects.DialogHide.Active = true;
  effects.DialogHide.Time = 48;
  effects.DialogHide.Mode = atFading;
  cancelSeen = false;
  std::atomic<HWND> atCentre{nullptr};
  HWND shown = nullptr;
  std::unique_ptr<TWatcher> input;
  std::function<void(HWND)> start = [&](HWND box) {
    shown = box;
    input = std::make_unique<TWatcher>([box, &atCentre] {
      // A click on an empty spot of the client area makes it the active window, with the keyboard.
      RECT area{};
      ::GetClientRect(box, &area);
      POINT empty{8, area.bottom - 6}, centre{area.right / 2, area.bottom / 2 + 20};
      ::ClientToScreen(box, &empty);
      ::ClientToScreen(box, &centre);
      ClickAt({empty.x, empty.y});
      PressKey(VK_ESCAPE);
      WaitUntil([] { return cancelSeen; });
      // Whatever the Cancel queued (a picture laid over for the hide) is done.
      WatchedInput()->Drained();
      atCentre = ::GetAncestor(::WindowFromPoint(centre), GA_ROOT);
      const TRect push = RectInWindow(box, ::GetDlgItem(box, 101));
      ClickAt(OnScreen(box, {push.Left + 10, push.Top + 6}));
      // A click that the picture took leaves the dialog open: it is ended, so that the test ends.
      if (!WaitUntil([box] { return !::IsWindowVisible(box); })) ::PostMessageA(box, WM_COMMAND, 101, 0);
    });
  };
  onDialogShown = &start;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &DialogShownTick);
  const INT_PTR result =
      ::DialogBoxParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &StaysOnCancelProc, 0);
  ::KillTimer(nullptr, timer);
  onDialogShown = nullptr;
  input.reset();

  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(cancelSeen) << "Escape never reached the dialog";
  EXPECT_EQ(atCentre.load(), shown) << "something lies over the open dialog";
  EXPECT_EQ(result, 101);
  if (TacHideTimer* fade = FadeTimer(); fade != nullptr && fade->AnimForm() != nullptr) fade->EndFade();
}

// Dragged by its caption with blend on moving on, the dialog is layered and falls to the blend
// value while the system's move loop runs, and is opaque, unlayered and at its new place after.
TEST_F(DialogWindow, ADragOfTheCaptionBlendsTheDialogWhileItMoves) {
  TacBlendOnMoving& blend = manager_->AnimEffects().BlendOnMoving;
  blend.Active = true;
  blend.BlendValue = 100;
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  const TRect before = ScreenRect(dialog);
  bool layered = false;
  bool reachedBlend = false;
  DragBy(OnScreen(dialog, TitlePoint(dialog, *handler)), {40, 30}, [&] {
    layered = (::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    reachedBlend = WaitUntil([&] {
      BYTE alpha = 0;
      DWORD flags = 0;
      return ::GetLayeredWindowAttributes(dialog, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) && alpha == 100;
    }, 3000);
    SaveScreenshot("dialog-window-blend-moving");
  });
  EXPECT_TRUE(layered);
  EXPECT_TRUE(reachedBlend);
  const TRect after = ScreenRect(dialog);
  EXPECT_EQ(after.Left, before.Left + 40);
  EXPECT_EQ(after.Top, before.Top + 30);
  EXPECT_EQ(::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(handler->DialogFlags & kDialogBlendMoving, 0u);
  EXPECT_EQ(handler->AnimationTimer, nullptr);
  ::DestroyWindow(dialog);
}

// The pixel of a pushed picture at a cache point, as a COLORREF.
COLORREF PushedAt(const TDib& picture, TPoint at) {
  const Byte* pixel = picture.ScanLine(at.Y) + 4 * at.X;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

class DialogWindowExtended : public DialogWindow {
 protected:
  void SetUp() override {
    DialogWindow::SetUp();
    manager_->SetExtendedBorders(true);
    ASSERT_TRUE(manager_->ExtendedBorders());
    // Xvfb shows no alpha: what the border window shows is checked where it is handed over.
    SetBorderPushObserver([this](const TacBorderPush& push) {
      lastPush_.Window = push.Window;
      lastPush_.Position = push.Position;
      lastPush_.Size = push.Size;
      lastPicture_ = *push.Bitmap;
      ++pushes_;
    });
  }
  void TearDown() override {
    SetBorderPushObserver(nullptr);
    DialogWindow::TearDown();
  }

  TacBorderPush lastPush_;
  TDib lastPicture_;
  int pushes_ = 0;
};

// The dialog's show on its border window: on a composed desktop the picture stays a frame longer
// after the dialog was redrawn, before the border window goes back behind it. Its hide hands the
// border window to the fade-out and lets the border object go with it.
TEST_F(DialogWindowExtended, TheShowWaitsForTheComposedDesktopAndTheHideLetsTheBorderObjectGo) {
  TacAnimEffects& effects = manager_->AnimEffects();
  effects.DialogShow.Active = true;
  effects.DialogShow.Time = 48;
  effects.DialogShow.Mode = atFading;
  std::vector<bool> waits;  // the animation was in progress at each wait
  SetAnimationFrameWait([&](Integer ms) {
    EXPECT_EQ(ms, 12);
    // Composed from the first frame on: the dialog was made and shown on the plain desktop.
    if (waits.empty()) SetDwmLibrary(std::make_unique<TComposedDesktop>());
    waits.push_back(AnimationPlaying());
  });
  HWND dialog = ShowTemplateDialog();
  SetDwmLibrary(nullptr);
  SetAnimationFrameWait(nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(waits, (std::vector<bool>{true, true, true, true, true, false})) << "five frames, then one more";
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(::IsWindowVisible(border));

  effects.DialogHide.Active = true;
  effects.DialogHide.Time = 48;
  effects.DialogHide.Mode = atFading;
  ::ShowWindow(dialog, SW_HIDE);
  TacHideTimer* fade = FadeTimer();
  ASSERT_NE(fade, nullptr);
  ASSERT_NE(fade->AnimForm(), nullptr);
  EXPECT_EQ(fade->AnimForm()->Handle(), border) << "the border window fades out";
  EXPECT_EQ(handler->ExtBorder, nullptr) << "the border object stayed";
  fade->EndFade();
  EXPECT_FALSE(::IsWindow(border));
  ::DestroyWindow(dialog);
}

// The dialog's border object freed while its show animation waits for a frame (as its hide or a
// reload of the skin does while the window lives): the show touches neither the border object nor
// its window again, and the dialog is drawn and shown with its own frame.
TEST_F(DialogWindowExtended, ABorderObjectFreedDuringTheShowStopsTheShowOnTheBorderWindow) {
  TacAnimEffects& effects = manager_->AnimEffects();
  effects.DialogShow.Active = true;
  effects.DialogShow.Time = 48;
  effects.DialogShow.Mode = atFading;
  for (const int offAt : {1, 6}) {  // a frame; the wait for the composed desktop
    SCOPED_TRACE(::testing::Message() << "wait " << offAt);
    HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
    ASSERT_NE(dialog, nullptr);
    ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    int waits = 0;
    SetAnimationFrameWait([&](Integer) {
      if (waits == 0) SetDwmLibrary(std::make_unique<TComposedDesktop>());
      if (++waits != offAt) return;
      TacDialogWnd* handler = DialogHandlerOf(dialog);
      ASSERT_NE(handler, nullptr);
      ASSERT_NE(handler->ExtBorder, nullptr);
      handler->SetExtendedBorders(false);
    });
    ::ShowWindow(dialog, SW_SHOW);
    SetDwmLibrary(nullptr);
    SetAnimationFrameWait(nullptr);
    EXPECT_EQ(waits, offAt) << "the show went on after the border object went";
    EXPECT_TRUE(::IsWindowVisible(dialog)) << "the dialog's drawing stayed off";
    EXPECT_FALSE(AnimationPlaying());
    ::DestroyWindow(dialog);
    EXPECT_TRUE(PumpUntilIdle());
  }
}

TEST_F(DialogWindowExtended, TheBoxsFrameLiesOnItsBorderWindowWhichHandsItTheTitle) {
  HWND border = nullptr;
  bool closedByClick = false;
  bool ran = false;
  RunMessageBox("Bordered", "Box", [&](HWND box) {
    TacDialogWnd* handler = DialogHandlerOf(box);
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->ExtBorder, nullptr) << "the manager's ExtendedBorders reaches the dialog";
    border = handler->BorderWindow();
    ASSERT_NE(border, nullptr);
    EXPECT_TRUE(::IsWindowVisible(border));
    EXPECT_EQ(::GetWindow(border, GW_OWNER), box);
    SaveScreenshot("dialog-window-extended-borders");

    // The cache: the box with the skin's border width and title height, the shadow around it.
    TBitmap* cache = handler->SkinData()->CacheBitmap.get();
    ASSERT_NE(cache, nullptr);
    const TRect shadow = handler->ShadowMargins();
    EXPECT_GT(shadow.Left + shadow.Top + shadow.Right + shadow.Bottom, 0);
    EXPECT_EQ(handler->OwnFrameWidth(), 0);
    EXPECT_EQ(handler->CacheFrameWidth(), 5) << "the skin's BORDERWIDTH";
    EXPECT_EQ(handler->TopFrameHeight(), 24) << "the skin's TITLEHEIGHT";
    RECT client{};
    ::GetClientRect(box, &client);
    EXPECT_EQ(handler->ClientOffsetX(), shadow.Left + 5);
    EXPECT_EQ(handler->ClientOffsetY(), shadow.Top + 24);

    // The border window lies around the box at the cache's size, and shows the cache.
    const TRect around = ScreenRect(border);
    EXPECT_EQ(around.Width(), cache->Width());
    EXPECT_EQ(around.Height(), cache->Height());
    POINT clientOrigin{0, 0};
    ::ClientToScreen(box, &clientOrigin);
    EXPECT_EQ(around.Left + handler->ClientOffsetX(), clientOrigin.x);
    EXPECT_EQ(around.Top + handler->ClientOffsetY(), clientOrigin.y);
    ASSERT_GT(pushes_, 0);
    EXPECT_EQ(lastPush_.Window, border);
    EXPECT_EQ(lastPush_.Size, (TSize{cache->Width(), cache->Height()}));
    const TPoint titleInCache{handler->ClientOffsetX() + client.right / 2, shadow.Top + 12};
    EXPECT_EQ(PushedAt(lastPicture_, titleInCache), ColourOf(SectionColour(titleSection_, true))) << "the title";

    // The box keeps only its client area.
    TRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(box, region.Get()), ERROR);
    RECT box_region{};
    ::GetRgnBox(region.Get(), &box_region);
    const TRect bounds = ScreenRect(box);
    EXPECT_EQ(box_region.left, clientOrigin.x - bounds.Left);
    EXPECT_EQ(box_region.top, clientOrigin.y - bounds.Top);
    EXPECT_EQ(box_region.right - box_region.left, client.right);
    EXPECT_EQ(box_region.bottom - box_region.top, client.bottom);
    EXPECT_EQ(handler->CachePoint({around.Left + 3, around.Top + 4}), (TPoint{3, 4}));

    // The pointer over the close button on the border window makes it hot in the picture pushed.
    TacTitleButtonState& close = handler->CloseButton;
    ASSERT_FALSE(close.Rect.IsEmpty());
    const TPoint closeCentre{around.Left + CentreOf(close.Rect).X, around.Top + CentreOf(close.Rect).Y};
    const int before = pushes_;
    MoveTo(closeCentre);
    ASSERT_TRUE(PumpUntil([&] { return close.State == 1; }));
    EXPECT_GT(pushes_, before);
    EXPECT_EQ(PushedAt(lastPicture_, {close.Rect.Left + 2, close.Rect.Top + 2}), ColourOf(IconColour(kCloseIcon, 1)));

    // A drag of the title on the border window moves the box, and the border window with it.
    const TPoint title{around.Left + titleInCache.X, around.Top + titleInCache.Y};
    DragBy(title, {50, 30});
    EXPECT_EQ(ScreenRect(box).Left, bounds.Left + 50);
    EXPECT_EQ(ScreenRect(box).Top, bounds.Top + 30);
    EXPECT_EQ(ScreenRect(border).Left, around.Left + 50);
    EXPECT_EQ(ScreenRect(border).Top, around.Top + 30);
    SaveScreenshot("dialog-window-extended-borders-moved");

    // A click on the close button closes the box.
    const TRect moved = ScreenRect(border);
    ClickAt({moved.Left + CentreOf(close.Rect).X, moved.Top + CentreOf(close.Rect).Y});
    closedByClick = PumpUntil([&] { return !::IsWindowVisible(box); });
  }, ran);
  EXPECT_TRUE(ran) << "the box was not seen";
  EXPECT_TRUE(closedByClick);
  EXPECT_FALSE(border && ::IsWindow(border)) << "the border window goes with the box";
}

// Dragged by its caption on the border window with blend on moving on, the dialog's picture (the
// frame with the client area as the dialog showed it) goes with the border window at falling
// alphas while the dialog stays where it was, fully transparent; let go, the dialog lies where the
// border window was let go, no longer layered, and the border window is cut around it again.
TEST_F(DialogWindowExtended, ADragOfTheCaptionOnTheBorderWindowBlendsTheDialogsPicture) {
  TacBlendOnMoving& blend = manager_->AnimEffects().BlendOnMoving;
  blend.Active = true;
  blend.BlendValue = 100;  // a step of (255 - 100) / 30
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  const TRect dialogBefore = ScreenRect(dialog);
  const TRect borderBefore = ScreenRect(border);
  // A point on the push button, as the dialog shows it, and where the border window's picture has it.
  const TRect button = RectInWindow(dialog, ::GetDlgItem(dialog, 101));
  const TPoint onButton{button.Left + 4, button.Top + 4};
  const COLORREF buttonColour = CaptureWindow(dialog).At(onButton.X, onButton.Y);
  const TPoint inPicture{dialogBefore.Left + onButton.X - borderBefore.Left,
                         dialogBefore.Top + onButton.Y - borderBefore.Top};
  struct TPush {
    HWND Window;
    int Alpha;
    COLORREF Colour;
    int PixelAlpha;
  };
  std::vector<TPush> pushes;
  std::atomic<int> lastBorderAlpha{-1};
  SetFramePushObserver([&](HWND window, const TBitmap& image, Byte alpha) {
    TDib& pixels = const_cast<TBitmap&>(image).Dib();
    ::GdiFlush();
    const bool inside = inPicture.X < pixels.Width() && inPicture.Y < pixels.Height();
    const Byte* pixel = inside ? pixels.ScanLine(inPicture.Y) + 4 * inPicture.X : nullptr;
    pushes.push_back({window, alpha, pixel ? RGB(pixel[2], pixel[1], pixel[0]) : CLR_INVALID, pixel ? pixel[3] : -1});
    if (window == border) lastBorderAlpha = alpha;
  });

  const TPoint by{60, 40};
  TRect dialogMeanwhile, borderMeanwhile;
  bool layeredMeanwhile = false;
  const TRect shadow = handler->ShadowMargins();
  DragBy({borderBefore.Left + handler->ClientOffsetX() + 40, borderBefore.Top + shadow.Top + 12}, by, [&] {
    WaitUntil([&] { return lastBorderAlpha.load() == 100; });
    dialogMeanwhile = ScreenRect(dialog);
    borderMeanwhile = ScreenRect(border);
    layeredMeanwhile = (::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    SaveScreenshot("dialog-window-extended-blend-moving");
  });
  SetFramePushObserver(nullptr);

  EXPECT_EQ(borderMeanwhile.Left, borderBefore.Left + by.X);
  EXPECT_EQ(borderMeanwhile.Top, borderBefore.Top + by.Y);
  EXPECT_EQ(dialogMeanwhile, dialogBefore) << "the dialog stays behind while its picture moves";
  EXPECT_TRUE(layeredMeanwhile);
  std::vector<int> borderAlphas;
  int dialogPushes = 0;
  for (const TPush& push : pushes) {
    if (push.Window == dialog) {
      ++dialogPushes;
      EXPECT_EQ(push.Alpha, 0) << "fully transparent";
    }
    if (push.Window != border) continue;
    borderAlphas.push_back(push.Alpha);
    EXPECT_EQ(push.PixelAlpha, 255) << "the client area is part of the picture";
    EXPECT_EQ(push.Colour, buttonColour);
  }
  EXPECT_EQ(dialogPushes, 1);
  ASSERT_GE(borderAlphas.size(), 33u) << "32 steps down to 100, and the end's";
  for (std::size_t i = 0; i + 1 < borderAlphas.size(); ++i)
    EXPECT_EQ(borderAlphas[i], std::max(100, 255 - 5 * static_cast<int>(i))) << i;
  EXPECT_EQ(borderAlphas.back(), 255) << "opaque again at the end";

  const TRect dialogAfter = ScreenRect(dialog);
  EXPECT_EQ(dialogAfter.Left, dialogBefore.Left + by.X);
  EXPECT_EQ(dialogAfter.Top, dialogBefore.Top + by.Y);
  EXPECT_EQ(ScreenRect(border).Left, borderBefore.Left + by.X);
  EXPECT_EQ(ScreenRect(border).Top, borderBefore.Top + by.Y);
  EXPECT_EQ(::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(handler->DialogFlags & kDialogBlendMoving, 0u);
  EXPECT_EQ(handler->AnimationTimer, nullptr);
  EXPECT_EQ(CaptureWindow(dialog).At(onButton.X, onButton.Y), buttonColour);
  const DWORD pushedAlpha = lastPicture_.ScanLine(inPicture.Y)[4 * inPicture.X + 3];
  EXPECT_EQ(pushedAlpha, 0u) << "the border window's picture has its hole over the client again";
  SaveScreenshot("dialog-window-extended-blend-moved");
  ::DestroyWindow(dialog);
}

// The skin's extended borders switched off while the dialog shows: the border window goes and
// the dialog draws its skinned frame in its own window again.
// Counts the background-moved commands a child window receives.
int backgroundMovedSeen = 0;
WNDPROC spiedProc = nullptr;
LRESULT CALLBACK BackgroundMovedSpy(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == SM_ALPHACMD && HIWORD(wParam) == scBackgroundMoved) ++backgroundMovedSeen;
  return ::CallWindowProcA(spiedProc, window, msg, wParam, lParam);
}

TEST_F(DialogWindowExtended, AResizeTellsTheChildrenWhenTheBackgroundDependsOnTheSize) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  HWND child = ::CreateWindowExA(0, "STATIC", "spy", WS_CHILD | WS_VISIBLE, 4, 4, 20, 12, dialog, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  spiedProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BackgroundMovedSpy)));
  // The flat skin's backgrounds depend on nothing: each case says what this dialog's would.
  const struct {
    Word kind;
    Integer grow, taller;
    bool told;
  } cases[] = {{bkDependsOnHeight, 0, 30, true}, {bkDependsOnHeight, 30, 0, false}, {bkDependsOnWidth, 30, 0, true},
               {bkDependsOnWidth | bkDependsOnHeight, -20, -20, true}, {0, 30, 30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " by " + std::to_string(c.grow) + ", " + std::to_string(c.taller));
    handler->SkinData()->BackgroundKind = c.kind;
    backgroundMovedSeen = 0;
    const TRect bounds = ScreenRect(dialog);
    ::SetWindowPos(dialog, nullptr, 0, 0, bounds.Width() + c.grow, bounds.Height() + c.taller,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(backgroundMovedSeen > 0, c.told);
    // The border window follows the new size.
    EXPECT_EQ(ScreenRect(handler->BorderWindow()).Width(), handler->SkinData()->CacheBitmap->Width());
  }
  SaveScreenshot("dialog-window-extended-resized");
  ::SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spiedProc));
  ::DestroyWindow(dialog);
}

// A child of one colour, of a class no skin knows.
constexpr COLORREF kSolidChildColour = RGB(10, 200, 90);
HWND MakeSolidChild(HWND parent, TRect bounds) {
  static const ATOM kind = [] {
    WNDCLASSA solid{};
    solid.lpfnWndProc = &::DefWindowProcA;
    solid.hInstance = ::GetModuleHandleA(nullptr);
    solid.hbrBackground = ::CreateSolidBrush(kSolidChildColour);
    solid.lpszClassName = "TervaneSolidChild";
    return ::RegisterClassA(&solid);
  }();
  return ::CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(kind)), "", WS_CHILD | WS_VISIBLE,
                           bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), parent, nullptr,
                           ::GetModuleHandleA(nullptr), nullptr);
}

TEST_F(DialogWindowExtended, ADialogSizedByTheMouseKeepsItsControlsInTheBorderWindowsHole) {
  HWND dialog = MakeSizeableDialog();
  ASSERT_NE(dialog, nullptr);
  ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(dialog, SW_SHOW);
  PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; });
  ASSERT_TRUE(PumpUntilIdle());
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const HWND child = MakeSolidChild(dialog, {4, 4, 60, 40});
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(PumpUntilIdle());

  // Sized by the mouse from the border window's corner.
  const TRect before = ScreenRect(dialog);
  DragBy({before.Right + 1, before.Bottom + 1}, {40, 30});
  ASSERT_TRUE(PumpUntilIdle());
  const TRect after = ScreenRect(dialog);
  ASSERT_GT(after.Width(), before.Width()) << "the border window sized the dialog";
  SaveScreenshot("dialog-window-extended-sized-by-mouse");

  const TRect childRect = ScreenRect(child);
  const TPoint centre{(childRect.Left + childRect.Right) / 2, (childRect.Top + childRect.Bottom) / 2};
  // The border window's region leaves the client out, the child's place with it.
  const HWND borderWindow = handler->BorderWindow();
  const TRect borderNow = ScreenRect(borderWindow);
  const HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(borderWindow, region), ERROR) << "the border window has a region";
  EXPECT_FALSE(::PtInRegion(region, centre.X - borderNow.Left, centre.Y - borderNow.Top))
      << "the border window covers the dialog's control";
  ::DeleteObject(region);
  const HDC screen = ::GetDC(nullptr);
  EXPECT_EQ(::GetPixel(screen, centre.X, centre.Y), kSolidChildColour) << "what the screen shows";
  ::ReleaseDC(nullptr, screen);
  ::DestroyWindow(dialog);
}

// An update of the dialog's border window pushes the dialog's look when the dialog flagged it,
// nothing when it did not; while an animation shows the dialog, the border window keeps what it
// has. Blur behind follows the effects and the skin.
TEST_F(DialogWindowExtended, TheBorderWindowPushesAFlaggedLookHoldsDuringAnAnimationAndBlursAsAsked) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  TsCommonData& data = *handler->SkinData();

  int before = pushes_;
  handler->ExtBorder->UpdateBorderWindow(false, 255);
  EXPECT_EQ(pushes_, before) << "nothing changed: only moved";
  data.BackgroundChanged = true;
  handler->ExtBorder->UpdateBorderWindow(false, 255);
  EXPECT_EQ(pushes_, before + 1) << "the flagged look is pushed";
  EXPECT_FALSE(data.BackgroundChanged);

  // While an animation of the skin engine shows the dialog, its picture is the animation's.
  data.BackgroundChanged = true;
  before = pushes_;
  {
    const TacAnimationInProgress animation;
    handler->ExtBorder->UpdateBorderWindow(true, 255);
  }
  EXPECT_EQ(pushes_, before) << "pushed over the animation";
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  EXPECT_EQ(pushes_, before + 1);

  std::vector<std::pair<bool, bool>> blurs;  // enabled, with a region
  SetBorderBlurObserver([&](HWND window, bool enable, HRGN region) {
    if (window == border) blurs.emplace_back(enable, region != nullptr);
  });
  manager_->Effects().AllowAeroBluring = true;
  for (const bool skinAsks : {true, false}) {
    manager_->LoadedSkin().AeroBlur = skinAsks;
    handler->ExtBorder->UpdateBorderWindow(true, 255);
  }
  manager_->Effects().AllowAeroBluring = false;
  manager_->LoadedSkin().AeroBlur = true;
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  SetBorderBlurObserver(nullptr);
  manager_->LoadedSkin().AeroBlur = false;
  EXPECT_EQ(blurs, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {false, false}}));
  ::DestroyWindow(dialog);
}

// While the dialog is printed into another DC (its picture taken for an animation), an update of
// its border window leaves the picture it shows; once the print ends the next update pushes.
TEST_F(DialogWindowExtended, ADialogPrintedIntoAnotherDCKeepsItsBorderWindowsPicture) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  TsCommonData& data = *handler->SkinData();
  const TMemoryDC target;
  SendSkinCommand(dialog, scSetPrintTarget, reinterpret_cast<NativeInt>(target.Handle()));
  EXPECT_EQ(data.PrintTarget, target.Handle()) << "the print reaches the dialog's skin data";
  EXPECT_NE(data.SkinState & ssPrinting, 0);
  const int before = pushes_;
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  EXPECT_EQ(pushes_, before) << "pushed while printed";
  SendSkinCommand(dialog, scSetPrintTarget, 0);
  EXPECT_EQ(data.PrintTarget, nullptr);
  EXPECT_EQ(data.SkinState & ssPrinting, 0);
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  EXPECT_EQ(pushes_, before + 1);
  ::DestroyWindow(dialog);
}

// Whether `upper` lies above `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
  for (HWND w = ::GetWindow(lower, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
    if (w == upper) return true;
  return false;
}

// A top-most dialog is raised with its border window to the top of the top-most band only while it
// is active: deactivated by a click on another top-most window, it stays below that window; clicked
// again, it comes back on top with its border window in the top-most band.
TEST_F(DialogWindowExtended, ATopmostDialogIsRaisedWithItsBorderWindowOnlyWhileActive) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const TRect bounds = ScreenRect(dialog);
  // Another top-most window over the dialog's right half, which a click activates.
  static const ATOM probeClass = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "TervaneTopmostProbe";
    return ::RegisterClassA(&windowClass);
  }();
  ASSERT_NE(probeClass, 0);
  HWND other = ::CreateWindowExA(WS_EX_TOPMOST, "TervaneTopmostProbe", "other", WS_POPUP | WS_BORDER,
                                 bounds.Left + bounds.Width() / 2, bounds.Top, bounds.Width(), bounds.Height(), nullptr,
                                 nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ::ShowWindow(other, SW_SHOWNOACTIVATE);
  // Made top-most once another window lies above it: Wine leaves a window that is first in the
  // z-order where it is when asked to become top-most.
  ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  const TRect otherBounds = ScreenRect(other);
  ClickAt({otherBounds.Right - 20, (otherBounds.Top + otherBounds.Bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == other; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(Above(other, dialog));
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  EXPECT_TRUE(Above(other, dialog)) << "the inactive dialog was raised over the window just activated";

  RECT client{};
  ::GetClientRect(dialog, &client);
  POINT inside{10, client.bottom - 10};
  ::ClientToScreen(dialog, &inside);
  ClickAt({inside.x, inside.y});
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dialog; }));
  ASSERT_TRUE(PumpUntilIdle());
  handler->ExtBorder->UpdateBorderWindow(true, 255);
  EXPECT_TRUE(Above(dialog, other));
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  EXPECT_NE(::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "the border window left the top-most band";
  EXPECT_TRUE(Above(border, other));
  ::DestroyWindow(other);
  ::DestroyWindow(dialog);
}

// A dialog with scroll bars of its own: the requests its bars send, as (message, code).
std::vector<std::pair<UINT, int>>* barRequests = nullptr;
INT_PTR CALLBACK ScrollingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    ::SetScrollInfo(dialog, SB_VERT, &info, FALSE);
    ::SetScrollInfo(dialog, SB_HORZ, &info, FALSE);
    return TRUE;
  }
  if ((msg == WM_VSCROLL || msg == WM_HSCROLL) && barRequests) barRequests->push_back({msg, LOWORD(wParam)});
  return FALSE;
}

// A dialog's own scroll bars show the skin's arrows on the screen and take a click, with extended
// borders (the dialog's window keeps its client area and the bars beside it: they lie in its
// region and in the border window's hole) and without them.
TEST_F(DialogWindowExtended, TheDialogsOwnScrollBarsShowAndTakeClicksWithAndWithoutTheBorderWindow) {
  constexpr int kScrollBtnBottom = 19, kScrollBtnRight = 21;  // the flat skin's sections
  HWND dialog = MakeSizeableDialog(0, &ScrollingDialogProc, WS_VSCROLL | WS_HSCROLL);
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = ShowSized(dialog, {80, 80});
  ASSERT_NE(handler, nullptr);
  ASSERT_TRUE(handler->VertBar && handler->VertBar->InFrame);
  ASSERT_TRUE(handler->HorzBar && handler->HorzBar->InFrame);
  std::vector<std::pair<UINT, int>> requests;
  barRequests = &requests;

  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "with extended borders" : "without extended borders");
    if (!extended) {
      manager_->SetExtendedBorders(false);
      ASSERT_TRUE(PumpUntilIdle());
      ::RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      ASSERT_TRUE(PumpUntilIdle());
    }
    ASSERT_EQ(handler->ExtBorder != nullptr, extended);
    const HWND border = handler->BorderWindow();
    SaveScreenshot(extended ? "dialog-window-scroll-bars-extended" : "dialog-window-scroll-bars");
    const TRect v = handler->GetVScrollRect(), h = handler->GetHScrollRect();
    const Integer vArrow = GetScrollMetric(*handler->VertBar, 0, false);
    const Integer hArrow = GetScrollMetric(*handler->HorzBar, 0, false);
    const struct {
      const char* what;
      TPoint arrow;  // on the screen
      int section;
      UINT message;
      int code;
    } cases[] = {
        {"the vertical bar's down arrow", {(v.Left + v.Right) / 2, v.Bottom - vArrow / 2}, kScrollBtnBottom,
         WM_VSCROLL, SB_LINEDOWN},
        {"the horizontal bar's right arrow", {h.Right - hArrow / 2, (h.Top + h.Bottom) / 2}, kScrollBtnRight,
         WM_HSCROLL, SB_LINERIGHT},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const TRect dialogBounds = ScreenRect(dialog);
      TRegion own(::CreateRectRgn(0, 0, 0, 0));
      if (::GetWindowRgn(dialog, own.Get()) != ERROR) {
        EXPECT_TRUE(::PtInRegion(own.Get(), c.arrow.X - dialogBounds.Left, c.arrow.Y - dialogBounds.Top))
            << "the dialog's region leaves its bar out";
      }
      if (border) {
        const TRect borderBounds = ScreenRect(border);
        TRegion around(::CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(::GetWindowRgn(border, around.Get()), ERROR);
        EXPECT_FALSE(::PtInRegion(around.Get(), c.arrow.X - borderBounds.Left, c.arrow.Y - borderBounds.Top))
            << "the border window covers the bar";
      }
      const HDC screen = ::GetDC(nullptr);
      const flat_skin::Rgb skin = SectionColour(c.section, false);
      EXPECT_EQ(::GetPixel(screen, c.arrow.X, c.arrow.Y), RGB(skin.R, skin.G, skin.B)) << "what the screen shows";
      ::ReleaseDC(nullptr, screen);
      requests.clear();
      ClickAt(c.arrow);
      EXPECT_TRUE(PumpUntil([&] {
        return std::find(requests.begin(), requests.end(), std::pair<UINT, int>{c.message, c.code}) != requests.end();
      })) << "the click reached the dialog's bar";
    }
  }
  barRequests = nullptr;
  ::DestroyWindow(dialog);
}

// A dialog with a menu bar of its own: with extended borders the bar shows (the system draws it in
// the dialog's window, whose region keeps it, and the border window's hole leaves it uncovered),
// the client stays in the hole below it, and a click on the bar opens its menu.
TEST_F(DialogWindowExtended, ADialogsOwnMenuBarShowsAndOpensItsMenu) {
  HWND dialog = MakeSizeableDialog();
  ASSERT_NE(dialog, nullptr);
  const HMENU bar = ::CreateMenu();
  const HMENU file = ::CreatePopupMenu();
  ::AppendMenuA(file, MF_STRING, 1001, "Open");
  ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
  ASSERT_TRUE(::SetMenu(dialog, bar));
  TacDialogWnd* handler = ShowSized(dialog, {80, 80});
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  SaveScreenshot("dialog-window-menu-bar-extended");

  MENUBARINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetMenuBarInfo(dialog, OBJID_MENU, 0, &info));
  RECT item{};
  ASSERT_TRUE(::GetMenuItemRect(dialog, bar, 0, &item));
  const TPoint onItem{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  const TPoint besideItems{info.rcBar.right - 10, (info.rcBar.top + info.rcBar.bottom) / 2};
  const TRect dialogBounds = ScreenRect(dialog), borderBounds = ScreenRect(border);
  TRegion own(::CreateRectRgn(0, 0, 0, 0)), around(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(::GetWindowRgn(dialog, own.Get()), ERROR);
  ASSERT_NE(::GetWindowRgn(border, around.Get()), ERROR);
  for (const TPoint at : {onItem, besideItems}) {
    EXPECT_TRUE(::PtInRegion(own.Get(), at.X - dialogBounds.Left, at.Y - dialogBounds.Top)) << "the dialog's region";
    EXPECT_FALSE(::PtInRegion(around.Get(), at.X - borderBounds.Left, at.Y - borderBounds.Top))
        << "the border window covers the bar";
  }
  POINT clientOrigin{0, 0};
  ::ClientToScreen(dialog, &clientOrigin);
  EXPECT_EQ(borderBounds.Top + handler->ClientOffsetY(), clientOrigin.y) << "the client in the hole";
  const HDC screen = ::GetDC(nullptr);
  const COLORREF shown = ::GetPixel(screen, besideItems.X, besideItems.Y);
  ::ReleaseDC(nullptr, screen);
  EXPECT_TRUE(shown == ::GetSysColor(COLOR_MENU) || shown == ::GetSysColor(COLOR_MENUBAR))
      << "the screen shows " << std::hex << shown;

  const DWORD thread = ::GetCurrentThreadId();
  std::atomic<bool> seen{false};
  {
    TWatcher watcher([&] {
      seen = WaitUntil(MenuInSight);
      EscapeUntil([&] { return !InLoop(thread); });
    });
    MoveTo(onItem);
    SendButton(MOUSEEVENTF_LEFTDOWN);  // the menu's loop runs in here until the watcher's Escape
    SendButton(MOUSEEVENTF_LEFTUP);
  }
  EXPECT_TRUE(seen) << "the click opened the bar's menu";
  ::DestroyWindow(dialog);
}

TEST_F(DialogWindowExtended, WithoutExtendedBordersTheFrameComesBackIntoTheWindow) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  const HWND border = handler->BorderWindow();
  ASSERT_NE(border, nullptr);
  manager_->SetExtendedBorders(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(handler->ExtBorder, nullptr);
  EXPECT_FALSE(::IsWindow(border));
  ::RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  TBitmap* cache = handler->SkinData()->CacheBitmap.get();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Width(), ScreenRect(dialog).Width());
  cache->FreeContext();
  const TPixels screen = CaptureWindow(dialog);
  EXPECT_EQ(FrameDifferences(dialog, *cache, [&](Integer x, Integer y) { return screen.At(x, y); }), 0);
  ::DestroyWindow(dialog);
}

// The pixels of the title band that differ between two paints of the cache, as a rectangle.
TRect TitleDifferences(const TDib& before, const TDib& after, Integer titleBottom) {
  TRect found{before.Width(), before.Height(), -1, -1};
  for (Integer y = 0; y < std::min(titleBottom, before.Height()); ++y)
    for (Integer x = 0; x < before.Width(); ++x)
      if (PushedAt(before, {x, y}) != PushedAt(after, {x, y})) {
        found.Left = std::min(found.Left, x);
        found.Top = std::min(found.Top, y);
        found.Right = std::max(found.Right, x + 1);
        found.Bottom = std::max(found.Bottom, y + 1);
      }
  return found;
}

// The skin's centre offset moves the title's text, icon and buttons down together, and only in
// the skin's extended draw mode 1; in the other mode none of them moves (a text left where it was
// while the icon and the buttons moved would sit out of line with them).
TEST_F(DialogWindowExtended, TheTitlesTextIconAndButtonsTakeTheCentreOffsetTogetherInDrawModeOneOnly) {
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  TacDialogWnd* handler = DialogHandlerOf(dialog);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(handler->ExtBorder, nullptr);
  const HICON icon = ::LoadIconA(nullptr, IDI_APPLICATION);
  TsSkinData& skin = manager_->LoadedSkin();
  const SmallInt keptMode = skin.BorderMode, keptOffset = skin.CenterOffset;
  struct TTitleParts {
    TRect Text, Icon, Close;
  };
  auto paint = [&](const char* caption, HICON withIcon) {
    ::SetWindowTextA(dialog, caption);
    handler->CaptionIcon = withIcon;
    handler->SkinData()->BackgroundChanged = true;
    handler->PaintAll();
    TBitmap* cache = handler->SkinData()->CacheBitmap.get();
    cache->FreeContext();
    ::GdiFlush();
    return cache->Dib();
  };
  auto partsWith = [&](SmallInt mode, SmallInt offset) {
    skin.BorderMode = mode;
    skin.CenterOffset = offset;
    const TDib bare = paint("", nullptr);
    const TDib text = paint("Wide caption", nullptr);
    const TDib withIcon = paint("", icon);
    const Integer titleBottom = handler->TopFrameHeight() + std::max<Integer>(offset, 0);
    return TTitleParts{TitleDifferences(bare, text, titleBottom), TitleDifferences(bare, withIcon, titleBottom),
                       handler->CloseButton.Rect};
  };
  for (const SmallInt mode : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "draw mode " << mode);
    const TTitleParts plain = partsWith(mode, 0);
    ASSERT_LT(plain.Text.Left, plain.Text.Right) << "the caption was painted";
    ASSERT_LT(plain.Icon.Left, plain.Icon.Right) << "the icon was painted";
    ASSERT_FALSE(plain.Close.IsEmpty());
    const TTitleParts offset = partsWith(mode, 5);
    const Integer shift = mode == 1 ? 5 : 0;
    EXPECT_EQ(offset.Text.Top, plain.Text.Top + shift) << "the caption";
    EXPECT_EQ(offset.Text.Left, plain.Text.Left) << "the caption";
    EXPECT_EQ(offset.Icon.Top, plain.Icon.Top + shift) << "the icon";
    EXPECT_EQ(offset.Close.Top, plain.Close.Top + shift) << "the close button";
    EXPECT_EQ(offset.Close.Left, plain.Close.Left) << "the close button";
  }
  skin.BorderMode = keptMode;
  skin.CenterOffset = keptOffset;
  handler->CaptionIcon = nullptr;
  ::DestroyWindow(dialog);
}

}  // namespace dialog_window_test
}  // namespace tervane::test
