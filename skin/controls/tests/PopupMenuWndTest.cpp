// Popup menu windows and the skinned system menu under Wine with the flat skin, driven by real
// input: a popup opened by a right click gets the popup-menu handler, stays fully transparent until
// its frame is painted and then takes the menu alpha (through the alpha seam: no compositor here),
// is shaped and framed from the skin (also from the handler's own item when the skinner has no
// picture of its size), answers whether its region is set, and when the last popup window goes every
// handler is freed; a closed submenu frees nothing while its parent is open; a menu the skinner did
// not measure keeps its own look. A skinned form pops up its own system menu from its icon or its
// caption, with the items enabled by its state, and a command the application added to the window's
// system menu is listed and reaches the form when clicked. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/controls/menus/PopupMenuWnd.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace popup_menu_wnd_test {

// The MAINMENU section's place in the flat skin's table.
constexpr int kMainMenuSection = 33;
// A command the application adds to the window's system menu.
constexpr UINT kAddedCommand = 0x100;

COLORREF MainMenuColour() {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(kMainMenuSection, false);
  return RGB(rgb.R, rgb.G, rgb.B);
}

// Every alpha a popup window was given, in order, passed on to the system.
struct TAlphaCall {
  HWND Window;
  int Alpha;
};
std::vector<TAlphaCall> alphaCalls;

BOOL WINAPI RecordAlpha(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
  alphaCalls.push_back({window, alpha});
  return ::SetLayeredWindowAttributes(window, key, alpha, flags);
}

std::vector<int> AlphasOf(HWND window) {
  std::vector<int> alphas;
  for (const TAlphaCall& call : alphaCalls)
    if (call.Window == window) alphas.push_back(call.Alpha);
  return alphas;
}

BOOL CALLBACK CollectMenuWindow(HWND window, LPARAM list) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && ClassNameOf(window) == "#32768")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The visible popup menu windows of the process.
std::vector<HWND> OpenMenuWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(&CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TacMnuWnd* MenuHandlerOf(HWND window) { return dynamic_cast<TacMnuWnd*>(GetWindowHandler(window)); }

bool InRegion(HWND window, TPoint point) {
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  return ::GetWindowRgn(window, region.Get()) != ERROR && ::PtInRegion(region.Get(), point.X, point.Y) != FALSE;
}

TSize SizeOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

void SendMouseButtons(TPoint at, DWORD down, DWORD up) {
  MoveTo(at);
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = down;
  inputs[1].mi.dwFlags = up;
  ::SendInput(2, inputs, sizeof(INPUT));
}

void RightClickAt(TPoint at) { SendMouseButtons(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP); }

// A menu session: the main thread pumps (and sits in the menu's modal loop once a menu opens) while
// a timer there waits for each stage to be ready and a watcher thread then gives the stage's real
// input. After the last stage a menu still open is ended (EndMenu). A session that does not get
// through in time ends the menu and answers false.
class TMenuSession {
 public:
  struct TStage {
    std::function<bool()> Ready;  // main thread, polled until it holds
    std::function<void()> Input;  // watcher thread, may be empty
  };

  // `open`, when given, runs on the main thread as the session starts (a menu the program pops up).
  static bool Run(std::vector<TStage> stages, int timeoutMs = kHangMs, std::function<void()> open = {}) {
    TMenuSession session(std::move(stages), timeoutMs);
    session.open_ = std::move(open);
    current_ = &session;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &TMenuSession::Tick);
    if (session.open_) ::SetTimer(nullptr, 0, 10, &TMenuSession::Open);
    {
      TWatcher watcher([&] { session.Act(); });
      PumpUntil([&] { return session.finished_.load(); }, timeoutMs + 2000);
      session.finished_ = true;
    }
    ::KillTimer(nullptr, timer);
    current_ = nullptr;
    // What the menu's end set going (its windows gone, a command posted) handled.
    EXPECT_TRUE(PumpUntilIdle());
    return session.next_ == session.stages_.size() && !session.timedOut_;
  }

 private:
  TMenuSession(std::vector<TStage> stages, int timeoutMs)
      : stages_(std::move(stages)), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

  static void CALLBACK Open(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    if (TMenuSession* session = current_; session && session->open_) {
      const std::function<void()> open = std::move(session->open_);
      session->open_ = nullptr;
      open();
    }
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TMenuSession* session = current_;
    if (!session || session->busy_ || session->acting_ >= 0) return;
    if (std::chrono::steady_clock::now() > session->deadline_) session->timedOut_ = true;
    if (session->finished_ || session->timedOut_ || session->next_ == session->stages_.size()) {
      // On every tick until Run stops the timer: a menu mode may outlast one EndMenu, or stand
      // without a popup window to be seen, and Run's wait cannot return while it lasts.
      ::EndMenu();
      session->finished_ = true;
      return;
    }
    session->busy_ = true;
    const bool ready = session->stages_[session->next_].Ready();
    session->busy_ = false;
    if (ready) session->acting_ = static_cast<int>(session->next_++);
  }

  void Act() {
    while (!finished_) {
      if (!WaitUntil([&] { return acting_ >= 0 || finished_; }) || finished_) return;
      if (const std::function<void()>& input = stages_[static_cast<std::size_t>(acting_.load())].Input) input();
      acting_ = -1;
    }
  }

  std::vector<TStage> stages_;
  std::function<void()> open_;
  std::chrono::steady_clock::time_point deadline_;
  std::size_t next_ = 0;
  bool busy_ = false;
  bool timedOut_ = false;
  std::atomic<int> acting_{-1};
  std::atomic<bool> finished_{false};
  static inline TMenuSession* current_ = nullptr;
};

// Counts the system commands that reach the form's own procedure.
class TSysCommands : public TObject {
 public:
  void Install(TControl* control) { hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TSysCommands::Handle)); }
  void Handle(TMessage& message) {
    if (message.Msg == WM_SYSCOMMAND) commands.push_back(static_cast<UINT>(message.WParam & 0xFFFF));
    hook_->CallSaved(message);
  }
  int Count(UINT command) const { return static_cast<int>(std::count(commands.begin(), commands.end(), command)); }
  std::vector<UINT> commands;

 private:
  TacWindowProcHook* hook_ = nullptr;
};

// The window skinning and the dialog hook with the popup-menu handler registered, a manager with
// the flat skin and a skinned sizeable form with a popup menu.
class PopupMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterPopupMenuHandler();
    SetPopupMenuAlphaFunction(&RecordAlpha);
    alphaCalls.clear();
    SetPopupMenuSkinning(false);
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    manager_.reset();
    SetPopupMenuAlphaFunction(nullptr);
    UnregisterPopupMenuHandler();
    EXPECT_TRUE(PumpUntilIdle());
  }

  void MakeForm(TFormBorderStyle style = bsSizeable) {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(style);
    form_->SetBounds(160, 140, 360, 240);
    form_->SetCaption("menus");
    popup_ = new TPopupMenu(form_);
    for (const char* caption : {"Open", "-", "More", "Close"}) {
      auto* item = new TMenuItem(form_);
      item->SetCaption(caption);
      popup_->Items()->Add(item);
    }
    for (const char* caption : {"First", "Second"}) {
      auto* item = new TMenuItem(form_);
      item->SetCaption(caption);
      popup_->Items()->Items(2)->Add(item);
    }
    form_->SetPopupMenu(popup_);
    sysCommands_.Install(form_);
    provider_ = NewSkinProvider(form_);
  }

  // Settings first, then the skin applied; no form of the program is skinned by the hook itself.
  void MakeManager(Byte menuAlpha = 255) {
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.SetSkinningRules({});
      made.MenuSupport().AlphaBlend = menuAlpha;
    });
    ASSERT_TRUE(manager_->SkinActive());
  }

  void ShowSkinned(Byte menuAlpha = 255, TFormBorderStyle style = bsSizeable) {
    MakeForm(style);
    MakeManager(menuAlpha);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ::SetForegroundWindow(form_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle() && PumpUntilIdle(); }))
        << "the form did not become the active window";
    ASSERT_NE(provider_->CurrentCache(), nullptr);
  }

  TPoint ClientCentre() const { return form_->ClientToScreen({form_->ClientWidth() / 2, form_->ClientHeight() / 2}); }
  TPoint WindowPoint(TPoint inWindow) const {
    RECT r{};
    ::GetWindowRect(form_->Handle(), &r);
    return {r.left + inWindow.X, r.top + inWindow.Y};
  }
  TPoint IconCentre() const {
    const TRect icon = provider_->IconRect();
    return WindowPoint({(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2});
  }
  TPoint CaptionPoint() const {
    return WindowPoint({SizeOf(form_->Handle()).cx / 2 - 40, provider_->TopFrameHeight() / 2});
  }
  TsSkinableMenus* Skinner() const { return dynamic_cast<TsSkinableMenus*>(manager_->SkinableMenus()); }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TPopupMenu* popup_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  TSysCommands sysCommands_;
};

// ---- the popup menu window's handler ----------------------------------------------------------------

// What a stage read of an open popup window.
struct TSeenPopup {
  HWND Window = nullptr;
  TacMnuWnd* Handler = nullptr;
  bool Layered = false;
  bool WasShown = false;
  TSize Size;
  std::map<std::string, bool> InRegion;
  COLORREF RightFrame = 0;
  // The frame painted again from the handler's own item, the skinner's pictures dropped.
  COLORREF OwnRightFrame = 0, OwnLeftFrame = 0, OwnInside = 0;
  // Skin command 8 (is the region set?) now, after an erase, and after command 14.
  std::vector<NativeInt> RegionAnswers;
  NativeInt Handled = 0;
};

bool ReadOpenPopup(TSeenPopup& seen, TsSkinableMenus* skinner) {
  const std::vector<HWND> open = OpenMenuWindows();
  if (open.size() != 1) return false;
  const HWND window = open.front();
  TacMnuWnd* handler = MenuHandlerOf(window);
  if (!handler || !handler->WasShown || !handler->RegionSet) return false;
  EXPECT_TRUE(PumpUntilIdle()) << "the popup is not painted whole";
  seen.Window = window;
  seen.Handler = handler;
  seen.WasShown = handler->WasShown;
  seen.Layered = (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  seen.Size = SizeOf(window);
  const Integer w = seen.Size.cx, h = seen.Size.cy;
  seen.InRegion = {{"top left corner", InRegion(window, {0, 0})},
                   {"bottom right corner", InRegion(window, {w - 1, h - 1})},
                   {"middle", InRegion(window, {w / 2, h / 2})}};
  SaveScreenshot("popup_menu_window_open");
  seen.RightFrame = CaptureWindow(window).At(w - 2, h / 2);

  seen.Handled = SendSkinCommand(window, scQueryHandled);
  seen.RegionAnswers.push_back(SendSkinCommand(window, scSetUpdatingFlag));
  {
    TMemoryDC memory;
    ::SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Handle()), 0);
  }
  seen.RegionAnswers.push_back(SendSkinCommand(window, scSetUpdatingFlag));
  SendSkinCommand(window, scMenuRegionSet);
  seen.RegionAnswers.push_back(SendSkinCommand(window, scSetUpdatingFlag));

  // Blacked out, then a frame paint without the skinner's picture of the window.
  {
    TWindowDC dc(window);
    const RECT all{0, 0, w, h};
    ::FillRect(dc.Handle(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  skinner->ClearPopupBitmapCache();
  ::SendMessageA(window, WM_NCPAINT, 1, 0);
  const TPixels own = CaptureWindow(window);
  seen.OwnRightFrame = own.At(w - 2, h / 2);
  seen.OwnLeftFrame = own.At(1, h / 2);
  seen.OwnInside = own.At(w / 2, h / 2);
  return true;
}

class PopupAlpha : public PopupMenus, public ::testing::WithParamInterface<int> {};

TEST_P(PopupAlpha, ARightClickedPopupIsHiddenUntilFramedThenTakesTheMenuAlphaAndGoesWithItsHandlers) {
  const int alpha = GetParam();
  ShowSkinned(static_cast<Byte>(alpha));
  TSeenPopup seen;
  const TPoint where = ClientCentre();
  ASSERT_TRUE(TMenuSession::Run({
      {[] { return true; }, [where] { RightClickAt(where); }},
      {[&] { return ReadOpenPopup(seen, Skinner()); }, {}},
  }));
  ASSERT_NE(seen.Window, nullptr);

  // Layered with alpha 0 before it showed, then the menu alpha once framed (255: layering off).
  const std::vector<int> alphas = AlphasOf(seen.Window);
  ASSERT_FALSE(alphas.empty());
  EXPECT_EQ(alphas.front(), 0);
  if (alpha < 255) {
    EXPECT_EQ(alphas.back(), alpha);
    EXPECT_TRUE(seen.Layered);
  } else {
    EXPECT_EQ(alphas, std::vector<int>{0});
    EXPECT_FALSE(seen.Layered);
  }
  EXPECT_TRUE(seen.WasShown);

  // Shaped and framed from the skin.
  EXPECT_EQ(seen.InRegion, (std::map<std::string, bool>{
                               {"top left corner", false}, {"bottom right corner", false}, {"middle", true}}));
  EXPECT_TRUE(Near(seen.RightFrame, MainMenuColour()));
  EXPECT_TRUE(Near(seen.OwnRightFrame, MainMenuColour())) << "the handler's own item";
  EXPECT_TRUE(Near(seen.OwnLeftFrame, MainMenuColour()));
  EXPECT_EQ(seen.OwnInside, RGB(0, 0, 0)) << "only the frame is painted";

  // Command 8 answers whether the region is set: until the next erase, and again after 14.
  EXPECT_EQ(seen.Handled, 1);
  EXPECT_EQ(seen.RegionAnswers, (std::vector<NativeInt>{1, 0, 1}));

  // The window went with the menu, and with it every popup-menu handler.
  EXPECT_FALSE(::IsWindow(seen.Window));
  EXPECT_EQ(SkinnedPopupMenuCount(), 0);
  EXPECT_FALSE(TacHandlerCore::IsLiveHandler(static_cast<TacHandlerCore*>(seen.Handler)));
  EXPECT_FALSE(PopupMenuSkinning());
}

INSTANTIATE_TEST_SUITE_P(MenuAlpha, PopupAlpha, ::testing::Values(180, 255));

TEST_F(PopupMenus, AClosedSubmenuFreesNothingWhileItsParentStaysOpenAndTheLastWindowFreesAll) {
  ShowSkinned();
  const TPoint where = ClientCentre();
  TPoint more{};
  HWND parent = nullptr;
  std::vector<Integer> counts;
  bool parentHooked = false, submenuUnhooked = false;
  TacMnuWnd* submenuHandler = nullptr;
  ASSERT_TRUE(TMenuSession::Run({
      {[] { return true; }, [where] { RightClickAt(where); }},
      {[&] {
         const std::vector<HWND> open = OpenMenuWindows();
         if (open.size() != 1 || !MenuHandlerOf(open.front()) || !MenuHandlerOf(open.front())->WasShown) return false;
         parent = open.front();
         RECT item{};
         if (!::GetMenuItemRect(nullptr, popup_->Handle(), 2, &item)) return false;
         more = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
         return true;
       },
       [&] { ClickAt(more); }},
      {[&] {
         const std::vector<HWND> open = OpenMenuWindows();
         if (open.size() != 2) return false;
         for (HWND window : open)
           if (window != parent) submenuHandler = MenuHandlerOf(window);
         counts.push_back(SkinnedPopupMenuCount());
         EXPECT_TRUE(PumpUntilIdle()) << "the submenu is not painted whole";
         SaveScreenshot("popup_menu_submenu_open");
         return true;
       },
       [] { PressKey(VK_LEFT); }},
      {[&] {
         if (OpenMenuWindows().size() != 1) return false;
         counts.push_back(SkinnedPopupMenuCount());
         parentHooked = MenuHandlerOf(parent) != nullptr && !MenuHandlerOf(parent)->Unhooked();
         submenuUnhooked = submenuHandler && TacHandlerCore::IsLiveHandler(static_cast<TacHandlerCore*>(submenuHandler)) &&
                           submenuHandler->Unhooked();
         return true;
       },
       {}},
  }));
  EXPECT_EQ(counts, (std::vector<Integer>{2, 2})) << "the submenu's handler waits for the last window";
  EXPECT_TRUE(parentHooked);
  EXPECT_TRUE(submenuUnhooked);
  EXPECT_EQ(SkinnedPopupMenuCount(), 0);
}

TEST_F(PopupMenus, AMenuTheSkinnerDidNotMeasureKeepsItsOwnLookAndIsNeverMadeTransparent) {
  ShowSkinned(180);
  TPopupMenu plain(nullptr);
  auto* item = new TMenuItem(&plain);
  item->SetCaption("Plain");
  plain.Items()->Add(item);
  ASSERT_FALSE(plain.OwnerDraw());
  HWND window = nullptr;
  bool layered = true, handled = false;
  ASSERT_TRUE(TMenuSession::Run(
      {
          {[&] {
             const std::vector<HWND> open = OpenMenuWindows();
             if (open.empty()) return false;
             EXPECT_TRUE(PumpUntilIdle()) << "the popup is not painted whole";
             window = open.front();
             layered = (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
             handled = MenuHandlerOf(window) != nullptr;
             SaveScreenshot("popup_menu_unskinned");
             return true;
           },
           {}},
      },
      10000, [&] { plain.Popup(220, 200); }));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(handled) << "every popup window gets the handler while popups are skinned";
  EXPECT_FALSE(layered);
  EXPECT_TRUE(AlphasOf(window).empty());
  EXPECT_EQ(SkinnedPopupMenuCount(), 0);
}

// ---- the skinned system menu ------------------------------------------------------------------------

// How a standard item of the shown system menu stands: left out, greyed or enabled.
enum TItemShown { isHidden, isGreyed, isEnabled };

std::map<std::string, TItemShown> ShownStandardItems(TsSystemMenu& menu) {
  std::map<std::string, TItemShown> shown;
  const HMENU handle = menu.Handle();
  const std::pair<const char*, TMenuItem*> items[] = {{"restore", menu.RestoreItem}, {"move", menu.MoveItem},
                                                      {"size", menu.SizeItem},       {"minimize", menu.MinimizeItem},
                                                      {"maximize", menu.MaximizeItem}, {"close", menu.CloseItem}};
  for (const auto& [name, item] : items) {
    const UINT state = item ? ::GetMenuState(handle, item->Command(), MF_BYCOMMAND) : static_cast<UINT>(-1);
    shown[name] = state == static_cast<UINT>(-1) ? isHidden : (state & (MF_GRAYED | MF_DISABLED)) ? isGreyed : isEnabled;
  }
  return shown;
}

enum class TOpenBy { Icon, Caption, Keys, Program };

struct TSysMenuCase {
  const char* name;
  TFormBorderStyle style;
  TWindowState state;
  TOpenBy openBy;
  std::map<std::string, TItemShown> expected;
};

class SystemMenuStates : public PopupMenus, public ::testing::WithParamInterface<TSysMenuCase> {};

TEST_P(SystemMenuStates, TheSkinnedSystemMenuShowsItsItemsEnabledByTheFormsState) {
  const TSysMenuCase& c = GetParam();
  ShowSkinned(255, c.style);
  if (c.state == wsMaximized) ::ShowWindow(form_->Handle(), SW_MAXIMIZE);
  if (c.state == wsMinimized) ::ShowWindow(form_->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(form_->WindowState(), c.state);

  std::map<std::string, TItemShown> shown;
  TacMnuWnd* handler = nullptr;
  const TPoint at = c.openBy == TOpenBy::Icon ? IconCentre() : CaptionPoint();
  std::vector<TMenuSession::TStage> stages;
  if (c.openBy != TOpenBy::Program)
    stages.push_back({[] { return true; },
                      [at, by = c.openBy] {
                        if (by == TOpenBy::Icon) {
                          ClickAt(at);
                        } else if (by == TOpenBy::Keys) {
                          PressKey(VK_SPACE, TModifier::Alt);
                        } else {
                          RightClickAt(at);
                        }
                      }});
  stages.push_back({[&] {
                      const std::vector<HWND> open = OpenMenuWindows();
                      if (open.size() != 1 || !MenuHandlerOf(open.front()) || !MenuHandlerOf(open.front())->WasShown)
                        return false;
                      EXPECT_TRUE(PumpUntilIdle()) << "the system menu is not painted whole";
                      handler = MenuHandlerOf(open.front());
                      shown = ShownStandardItems(*provider_->SkinnedSysMenu());
                      SaveScreenshot(std::string("system_menu_") + c.name);
                      return true;
                    },
                    {}});
  std::function<void()> open;
  if (c.openBy == TOpenBy::Program) open = [this] { provider_->ShowSystemMenu(200, 200); };
  ASSERT_TRUE(TMenuSession::Run(std::move(stages), 10000, open));
  EXPECT_NE(handler, nullptr) << "the skinned menu's window has the popup handler";
  EXPECT_EQ(shown, c.expected);
}

// A minimised window shows no title to click here: the program asks for its menu.
INSTANTIATE_TEST_SUITE_P(
    States, SystemMenuStates,
    ::testing::Values(
        TSysMenuCase{"normal", bsSizeable, wsNormal, TOpenBy::Icon,
                     {{"restore", isGreyed}, {"move", isEnabled}, {"size", isEnabled}, {"minimize", isEnabled},
                      {"maximize", isEnabled}, {"close", isEnabled}}},
        TSysMenuCase{"normal_by_keys", bsSizeable, wsNormal, TOpenBy::Keys,
                     {{"restore", isGreyed}, {"move", isEnabled}, {"size", isEnabled}, {"minimize", isEnabled},
                      {"maximize", isEnabled}, {"close", isEnabled}}},
        TSysMenuCase{"maximised", bsSizeable, wsMaximized, TOpenBy::Icon,
                     {{"restore", isEnabled}, {"move", isGreyed}, {"size", isEnabled}, {"minimize", isEnabled},
                      {"maximize", isGreyed}, {"close", isEnabled}}},
        TSysMenuCase{"minimised", bsSizeable, wsMinimized, TOpenBy::Program,
                     {{"restore", isEnabled}, {"move", isEnabled}, {"size", isGreyed}, {"minimize", isGreyed},
                      {"maximize", isEnabled}, {"close", isEnabled}}},
        TSysMenuCase{"dialog_border", bsDialog, wsNormal, TOpenBy::Caption,
                     {{"restore", isHidden}, {"move", isEnabled}, {"size", isHidden}, {"minimize", isHidden},
                      {"maximize", isHidden}, {"close", isEnabled}}}),
    [](const ::testing::TestParamInfo<TSysMenuCase>& info) { return std::string(info.param.name); });

TEST_F(PopupMenus, ACommandTheApplicationAddedIsListedFramedAndReachesTheFormWhenClicked) {
  ShowSkinned();
  const HMENU system = ::GetSystemMenu(form_->Handle(), FALSE);
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(::AppendMenuA(system, MF_STRING, kAddedCommand, "&Tervane info"));
  const TPoint icon = IconCentre();
  TPoint added{};
  std::vector<std::string> captions;
  std::map<std::string, bool> inRegion;
  COLORREF frame = 0;
  ASSERT_TRUE(TMenuSession::Run({
      {[] { return true; }, [icon] { ClickAt(icon); }},
      {[&] {
         const std::vector<HWND> open = OpenMenuWindows();
         if (open.size() != 1 || !MenuHandlerOf(open.front()) || !MenuHandlerOf(open.front())->RegionSet) return false;
         EXPECT_TRUE(PumpUntilIdle()) << "the system menu is not painted whole";
         const HWND window = open.front();
         TsSystemMenu& menu = *provider_->SkinnedSysMenu();
         for (Integer i = 0; i < menu.Items()->Count(); ++i) captions.push_back(menu.Items()->Items(i)->Caption());
         const TSize size = SizeOf(window);
         inRegion = {{"corner", InRegion(window, {0, 0})}, {"middle", InRegion(window, {size.cx / 2, size.cy / 2})}};
         frame = CaptureWindow(window).At(size.cx - 2, size.cy / 2);
         SaveScreenshot("system_menu_added_command");
         const HMENU shown = menu.Handle();
         for (int position = 0; position < ::GetMenuItemCount(shown); ++position) {
           TMenuItem* item = menu.FindItem(static_cast<Word>(::GetMenuItemID(shown, position)));
           RECT r{};
           if (item && item->Tag() == static_cast<NativeInt>(kAddedCommand) &&
               ::GetMenuItemRect(nullptr, shown, static_cast<UINT>(position), &r))
             added = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
         }
         return added.X != 0;
       },
       [&] { ClickAt(added); }},
      {[] { return OpenMenuWindows().empty(); }, {}},
  }));
  // The window's own texts (before their TAB), the added command between two lines.
  auto text = [system](UINT command) {
    char buffer[256] = {};
    ::GetMenuStringA(system, command, buffer, sizeof buffer - 1, MF_BYCOMMAND);
    const std::string whole = buffer;
    return whole.substr(0, whole.find('\t'));
  };
  EXPECT_EQ(captions, (std::vector<std::string>{text(SC_RESTORE), text(SC_MOVE), text(SC_SIZE), text(SC_MINIMIZE),
                                                text(SC_MAXIMIZE), "-", "&Tervane info", "-", text(SC_CLOSE)}));
  EXPECT_FALSE(text(SC_CLOSE).empty());
  EXPECT_EQ(inRegion, (std::map<std::string, bool>{{"corner", false}, {"middle", true}}));
  EXPECT_TRUE(Near(frame, MainMenuColour()));
  ASSERT_TRUE(PumpUntil([&] { return sysCommands_.Count(kAddedCommand) == 1; }))
      << "the command was posted back to the form";
  EXPECT_TRUE(::IsWindowVisible(form_->Handle()));
}

TEST_F(PopupMenus, TheSkinsSubmenuListsTheSkinsInColumnsOfTwentyWithTheCurrentOneChecked) {
  ShowSkinned();
  TsSystemMenu& menu = *provider_->SkinnedSysMenu();
  menu.UpdateItems(true);
  TStringList names;
  for (int i = 0; i < 45; ++i) names.Add("skin " + std::to_string(i));
  names.Add(manager_->SkinName());
  menu.AddSkinsMenu(manager_.get(), names);
  TMenuItem* skins = menu.Items()->Items(0);
  ASSERT_EQ(skins->Name(), "SkinSelectItem");
  EXPECT_TRUE(menu.Items()->Items(1)->IsLine());
  ASSERT_EQ(skins->Count(), 46);
  std::vector<Integer> breaks, checked;
  for (Integer i = 0; i < skins->Count(); ++i) {
    if (skins->Items(i)->Break() == mbBreak) breaks.push_back(i);
    if (skins->Items(i)->Checked()) checked.push_back(i);
    EXPECT_TRUE(skins->Items(i)->RadioItem());
  }
  EXPECT_EQ(breaks, (std::vector<Integer>{20, 40}));
  EXPECT_EQ(checked, std::vector<Integer>{45});
  EXPECT_EQ(skins->Items(7)->Name(), "SkinSelectItem7");
}

}  // namespace popup_menu_wnd_test
}  // namespace tervane::test
