// A skinned form's non-client mouse and system commands under Wine, driven by real input: the
// title buttons go hot, pressed and normal (their states and the pixels the window shows), a
// press that leaves its button sends nothing, a press released on its button sends the button's
// command (a skin without a close picture places none), a double click on the caption maximises
// and restores; the system commands as a table; the system's move and size loops (driven from a
// helper thread) move and size the form with its extended-borders window following; a stretched form gets its height back when moved. And the
// wiring the window skinning does: the form's menus handed to the menu skinner, the popup-menu
// windows the skinner posts to the application window, the main form's minimise and restore
// animation and the blend on moving started from the caption.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/sysmenu/SystemMenu.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/FlatSkinPixels.h"
#include "skin/windows/tests/LayeredProbes.h"
#include "skin/windows/tests/TestSkinManager.h"
#include "skin/windows/titlebar/NonClientHitTest.h"

namespace tervane::test {
namespace form_mouse_test {

void SendButton(DWORD flag) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  ::SendInput(1, &input, sizeof(INPUT));
  SettleInput();
}

// Counts the messages the skinner passes on to the form's own procedure.
class TPassedOn : public TObject {
 public:
  void Install(TControl* control) { hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TPassedOn::Handle)); }
  void Handle(TMessage& message) {
    ++counts[message.Msg];
    if (onMessage) onMessage(message);
    hook_->CallSaved(message);
  }
  // Looks at each message before the form's own procedure.
  std::function<void(const TMessage&)> onMessage;
  int Count(Cardinal msg) const {
    const auto found = counts.find(msg);
    return found == counts.end() ? 0 : found->second;
  }
  std::map<Cardinal, int> counts;

 private:
  TacWindowProcHook* hook_ = nullptr;
};

// The window skinning started, a manager with the flat skin (animations off unless a test turns
// one on) and a sizeable skinned form.
class FormMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    minAnimationBefore_ = GetWindowsMinAnimation();
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    manager_.reset();
    EXPECT_EQ(GetWindowsMinAnimation(), minAnimationBefore_) << "the system's setting is put back";
  }

  void MakeForm(bool mainForm = false) {
    form_ = mainForm ? Application->CreateForm<TForm>() : NewForm<TForm>(nullptr);
    form_->SetBounds(180, 150, 340, 230);
    form_->SetCaption("mouse");
    passedOn_.Install(form_);
    provider_ = NewSkinProvider(form_);
  }

  void MakeManager(bool extendedBorders, const TTestSkin& skin = kFlatTestSkin) {
    manager_ = MakeSkinManager(skin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      // The title buttons change at once (their fades are tested on their own).
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(extendedBorders);
    });
  }

  void ShowSkinned(bool extendedBorders = false, bool mainForm = false) {
    if (!form_) MakeForm(mainForm);
    if (!manager_) MakeManager(extendedBorders);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ::SetForegroundWindow(form_->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle(); }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(provider_->CurrentCache(), nullptr);
  }

  HWND Window() const { return form_->Handle(); }
  HWND BorderWindow() const { return provider_->ExtBorderForm() ? provider_->ExtBorderForm()->Window() : nullptr; }

  // The screen point of a place in the cache (window coordinates, or the border window's).
  TPoint ScreenOf(TPoint inCache) const {
    const TRect origin = ScreenRect(BorderWindow() ? BorderWindow() : Window());
    return {origin.Left + inCache.X, origin.Top + inCache.Y};
  }
  TPoint ButtonCentre(const TacTitleButtonState& button) const {
    return ScreenOf({(button.Rect.Left + button.Rect.Right) / 2, (button.Rect.Top + button.Rect.Bottom) / 2});
  }
  // A point of the caption away from the icon and the buttons.
  TPoint CaptionPoint() const {
    if (BorderWindow()) {
      const TRect border = ScreenRect(BorderWindow());
      return {border.Left + border.Width() / 2 - 40, border.Top + provider_->ShadowMargins().Top + 8};
    }
    const TRect window = ScreenRect(Window());
    return {window.Left + window.Width() / 2 - 40, window.Top + provider_->TopFrameHeight() / 2};
  }
  COLORREF ShownAt(const TacTitleButtonState& button) const {
    return CaptureWindow(Window()).At(button.Rect.Left + 2, button.Rect.Top + 2);
  }

  // Drags by real input (the system's move or size loop runs inside the dispatch; without one the
  // moves follow after a moment). `during` runs on the helper thread while the button is down,
  // after the last move.
  void DragBy(TPoint from, TPoint by, const std::function<void()>& during = {}, bool systemLoop = true) {
    ASSERT_TRUE(DragThroughMoveLoop(from, by, during, systemLoop));
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  TPassedOn passedOn_;
  bool minAnimationBefore_ = false;
};

using flat_skin::IconColour;
using flat_skin::kCloseIcon;

TEST_F(FormMouse, TitleButtonsGoHotPressedAndNormalAndAPressThatLeavesSendsNothing) {
  ShowSkinned();
  TacTitleButtonState& close = provider_->ButtonClose;
  ASSERT_FALSE(close.Rect.IsEmpty());
  const int commandsBefore = passedOn_.Count(WM_SYSCOMMAND);

  MoveTo(ButtonCentre(close));
  EXPECT_EQ(close.State, tbsHot);
  EXPECT_EQ(provider_->ActiveButtonCode, 20);
  EXPECT_EQ(ShownAt(close), ColourOf(IconColour(kCloseIcon, tbsHot)));

  SendButton(MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(close.State, tbsPressed);
  EXPECT_TRUE(provider_->TitleMousePressed);
  EXPECT_EQ(ShownAt(close), ColourOf(IconColour(kCloseIcon, tbsPressed)));
  SaveScreenshot("skin_windows_formmouse_close_pressed");

  // Held down and moved off: the button goes normal and no other button turns hot meanwhile.
  MoveTo(ButtonCentre(provider_->ButtonMax));
  EXPECT_EQ(close.State, tbsNormal);
  EXPECT_EQ(provider_->ButtonMax.State, tbsNormal) << "no hot button while the mouse is pressed";
  MoveTo(CaptionPoint());
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_FALSE(provider_->TitleMousePressed);
  EXPECT_TRUE(::IsWindowVisible(Window())) << "released away from the button: not closed";
  EXPECT_EQ(passedOn_.Count(WM_SYSCOMMAND), commandsBefore);
  EXPECT_EQ(ShownAt(close), ColourOf(IconColour(kCloseIcon, tbsNormal)));

  // Pressed on one button and released on another: neither fires.
  MoveTo(ButtonCentre(provider_->ButtonMin));
  SendButton(MOUSEEVENTF_LEFTDOWN);
  MoveTo(ButtonCentre(provider_->ButtonMax));
  SendButton(MOUSEEVENTF_LEFTUP);
  EXPECT_FALSE(::IsIconic(Window()));
  EXPECT_FALSE(::IsZoomed(Window()));
  EXPECT_EQ(passedOn_.Count(WM_SYSCOMMAND), commandsBefore);

  // The mouse leaving the window takes the hot look with it.
  MoveTo(ButtonCentre(close));
  ASSERT_EQ(close.State, tbsHot);
  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return close.State == tbsNormal; }));
  EXPECT_EQ(provider_->ActiveButtonCode, 0);
}

// The states the skinner keeps as buttons are made hot and pressed (what the mouse does above,
// here every step): one button hot at a time, none while one is held down, a maximize the form may
// not use never pressed, a child maximize it may not use keeping its look.
TEST_F(FormMouse, TheTitleButtonsStatesFollowTheHotAndPressedCodes) {
  MakeForm();
  form_->SetBorderIcons({biSystemMenu, biMinimize});  // maximize not allowed
  TsTitleButton* user = provider_->TitleButtons()->Add();
  ShowSkinned();
  TacTitleButtonState& close = provider_->ButtonClose;
  TacTitleButtonState& maximize = provider_->ButtonMax;
  TacTitleButtonState& minimize = provider_->ButtonMin;

  provider_->SetHotButton(kCloseCode, false);
  EXPECT_EQ(close.State, tbsHot);
  EXPECT_EQ(provider_->ActiveButtonCode, kCloseCode);
  provider_->SetHotButton(kCloseCode, false);
  EXPECT_EQ(close.State, tbsHot) << "already hot";
  provider_->SetHotButton(kMaximizeCode, false);
  EXPECT_EQ(close.State, tbsNormal);
  EXPECT_EQ(maximize.State, tbsHot);
  provider_->SetHotButton(0, false);
  EXPECT_EQ(maximize.State, tbsNormal);
  EXPECT_EQ(provider_->ActiveButtonCode, 0);

  // Held down, another button the pointer passes over is not made hot, though it is the active one.
  provider_->SetHotButton(kCloseCode, false);
  provider_->SetPressedButton(kCloseCode);
  EXPECT_EQ(close.State, tbsPressed);
  EXPECT_TRUE(provider_->TitleMousePressed);
  provider_->SetHotButton(kMinimizeCode, false);
  EXPECT_EQ(close.State, tbsNormal);
  EXPECT_EQ(minimize.State, tbsNormal);
  EXPECT_EQ(provider_->ActiveButtonCode, kMinimizeCode);
  provider_->TitleMousePressed = false;  // the button came up
  // The button the pointer was last over goes normal (it was never hot) and the new one hot.
  provider_->SetHotButton(kCloseCode, false);
  EXPECT_EQ(close.State, tbsHot);

  // A maximize the form may not use is never pressed, and nothing stays active.
  provider_->SetPressedButton(kMaximizeCode);
  EXPECT_EQ(close.State, tbsNormal);
  EXPECT_EQ(maximize.State, tbsNormal);
  EXPECT_EQ(provider_->ActiveButtonCode, 0);
  EXPECT_FALSE(provider_->TitleMousePressed);
  // A child maximize that may not be used keeps its look, though the press is taken.
  provider_->SetHotButton(kChildMaximizeCode, false);
  provider_->SetPressedButton(kChildMaximizeCode);
  EXPECT_EQ(provider_->ChildMax.State, tbsHot);
  EXPECT_TRUE(provider_->TitleMousePressed);
  // A user button is pressed like the system ones; the child maximize goes normal.
  provider_->SetPressedButton(kUserButtonCode);
  EXPECT_EQ(user->ButtonState().State, tbsPressed);
  EXPECT_EQ(provider_->ChildMax.State, tbsNormal);
  provider_->TitleMousePressed = false;
  provider_->SetHotButton(0, false);
  EXPECT_EQ(user->ButtonState().State, tbsNormal);
  // No active button (-1 counts as none): nothing over nothing changes nothing.
  provider_->ActiveButtonCode = -1;
  provider_->SetHotButton(0, false);
  EXPECT_EQ(provider_->ActiveButtonCode, -1);
}

TEST_F(FormMouse, ClicksOnTheTitleButtonsSendTheirCommands) {
  ShowSkinned();
  const TRect normal = ScreenRect(Window());

  ClickAt(ButtonCentre(provider_->ButtonMax));
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(Window()) != FALSE; }));
  EXPECT_EQ(provider_->ButtonMax.State, tbsNormal);
  SaveScreenshot("skin_windows_formmouse_maximized");
  // The maximized form's restore button is where the maximize button is now. The restore reaches
  // the program while the window is still zoomed (nothing restored it before the command), and the
  // form's state follows the window.
  int zoomedAtRestore = -1;
  passedOn_.onMessage = [&](const TMessage& message) {
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_RESTORE)
      zoomedAtRestore = ::IsZoomed(Window()) ? 1 : 0;
  };
  ClickAt(ButtonCentre(provider_->ButtonMax));
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(Window()) == FALSE; }));
  passedOn_.onMessage = nullptr;
  EXPECT_EQ(zoomedAtRestore, 1);
  EXPECT_EQ(form_->WindowState(), wsNormal);
  EXPECT_EQ(ScreenRect(Window()), normal);

  ClickAt(ButtonCentre(provider_->ButtonMin));
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(Window()) != FALSE; }));
  EXPECT_EQ(provider_->FormFlags & ffMinimizing, 0u) << "set only around the command";
  ::ShowWindow(Window(), SW_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(Window()) == FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  ClickAt(ButtonCentre(provider_->ButtonClose));
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(Window()) == FALSE; }));
  EXPECT_EQ(passedOn_.Count(WM_SYSCOMMAND), 4) << "maximize, restore, minimize, close: each passed on once";
}

TEST_F(FormMouse, WithoutACloseImageAClickAtTheTitlesRightEndMaximisesAndNeverCloses) {
  MakeForm();
  MakeManager(false, TTestSkin{"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-noclose"});
  ShowSkinned();
  ASSERT_LT(provider_->ButtonClose.ImageIndex, 0) << "the skin has no close picture";
  std::vector<WPARAM> commands;
  passedOn_.onMessage = [&](const TMessage& message) {
    if (message.Msg == WM_SYSCOMMAND) commands.push_back(message.WParam & 0xFFF0);
  };
  // Two pixels inside the frame at the title's right end, where a skin with a close picture shows
  // it: maximize stands there now.
  const TacFrameMetrics metrics = provider_->FrameMetrics();
  const TacFormFrameFacts& facts = metrics.Facts();
  const Integer right = metrics.NonClientWidth() - FormFrameWidth(facts.Style, metrics.BorderForm(), true, facts.System);
  const TacTitleButtonState& maximize = provider_->ButtonMax;
  ClickAt(ScreenOf({right - 2, (maximize.Rect.Top + maximize.Rect.Bottom) / 2}));
  ASSERT_TRUE(PumpUntil([&] { return !commands.empty(); }));
  passedOn_.onMessage = nullptr;
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MAXIMIZE}));
  EXPECT_TRUE(PumpUntil([&] { return ::IsZoomed(Window()) != FALSE; }));
  EXPECT_TRUE(::IsWindowVisible(Window()));
}

TEST_F(FormMouse, ADoubleClickOnTheCaptionMaximisesAndAnotherRestores) {
  ShowSkinned();
  const TRect normal = ScreenRect(Window());
  DoubleClickAt(CaptionPoint());
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(Window()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  DoubleClickAt(CaptionPoint());
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(Window()) == FALSE; }));
  EXPECT_EQ(ScreenRect(Window()), normal);
  EXPECT_EQ(passedOn_.Count(WM_NCLBUTTONDBLCLK), 0) << "consumed: the system maximises nothing itself";
}

TEST_F(FormMouse, ARightClickOnTheCaptionShowsTheWindowsOwnSystemMenuWithItsItemsEnabledByState) {
  ShowSkinned();
  // With skinned popups the skinned system menu shows instead (the control hooks' tests).
  manager_->SetSkinnedPopups(false);
  struct TSeen {
    bool shown = false;
    std::map<UINT, bool> enabled;
  };
  static TSeen* seen = nullptr;
  static HWND form = nullptr;
  TSeen read;
  seen = &read;
  form = Window();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    const HWND popup = ::FindWindowA("#32768", nullptr);
    if (!popup || !::IsWindowVisible(popup)) return;
    ::KillTimer(nullptr, id);
    seen->shown = true;
    const HMENU menu = ::GetSystemMenu(form, FALSE);
    for (const UINT item : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
      seen->enabled[item] = (::GetMenuState(menu, item, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    ::EndMenu();
  });
  const TPoint caption = CaptionPoint();
  MoveTo(caption);
  SendButton(MOUSEEVENTF_RIGHTDOWN);
  SendButton(MOUSEEVENTF_RIGHTUP);
  // The timer goes before any check that may end the test: it would write into `read` after.
  const bool shown = PumpUntil([&] { return read.shown; });
  ::KillTimer(nullptr, timer);
  seen = nullptr;
  ASSERT_TRUE(shown) << "no system menu opened";
  // A normal sizeable form: everything but restore.
  EXPECT_EQ(read.enabled, (std::map<UINT, bool>{{SC_RESTORE, false}, {SC_MOVE, true}, {SC_SIZE, true},
                                                {SC_MINIMIZE, true}, {SC_MAXIMIZE, true}, {SC_CLOSE, true}}));
  EXPECT_EQ(passedOn_.Count(WM_NCRBUTTONDOWN), 0) << "the caption's right press is kept for the menu";
  EXPECT_TRUE(::IsWindowVisible(Window()));
}

// A window menu (WM_INITMENUPOPUP with its high word set) offers Size only while the form can be
// sized. Under Wine the system's own menu comes up, opened by the skinner, without the high word
// (and the system greys Size for a maximized or thin-bordered window itself), so the question is put
// in process, with Size enabled before.
TEST_F(FormMouse, AWindowMenuOffersSizeOnlyWhileTheFormCanBeSized) {
  struct TCase {
    const char* what;
    TFormBorderStyle border;
    TWindowState state;
    bool sizeOffered;
  };
  const TCase cases[] = {
      {"sizeable", bsSizeable, wsNormal, true},
      {"maximized", bsSizeable, wsMaximized, false},
      {"minimized", bsSizeable, wsMinimized, false},
      {"single border", bsSingle, wsNormal, false},
      {"dialog border", bsDialog, wsNormal, false},
  };
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.what);
    MakeForm();
    form_->SetBorderStyle(each.border);
    form_->SetWindowState(each.state);
    ShowSkinned();
    const HMENU menu = ::GetSystemMenu(Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    ::EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
    ::SendMessageA(Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
    EXPECT_EQ((::GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED) == 0, each.sizeOffered);
    // Another popup of the form is left as it is.
    const HMENU other = ::CreatePopupMenu();
    ::AppendMenuA(other, MF_STRING, SC_SIZE, "Size");
    ::SendMessageA(Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(other), MAKELPARAM(0, FALSE));
    EXPECT_EQ(::GetMenuState(other, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ::DestroyMenu(other);
    FreeComponent(form_);
    form_ = nullptr;
    manager_.reset();
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// ---- system commands --------------------------------------------------------------------------------

enum class TShow { Normal, Zoomed, Iconic, Hidden };

TShow ShowOf(HWND window) {
  if (!::IsWindowVisible(window)) return TShow::Hidden;
  if (::IsIconic(window)) return TShow::Iconic;
  return ::IsZoomed(window) ? TShow::Zoomed : TShow::Normal;
}

struct TSysCommandCase {
  const char* name;
  TShow from;
  WPARAM command;
  TShow to;
};

class FormSysCommand : public FormMouse, public ::testing::WithParamInterface<TSysCommandCase> {};

TEST_P(FormSysCommand, EndsInItsStateWithTheCommandPassedOnOnceAndTheFrameTheSkins) {
  const TSysCommandCase& row = GetParam();
  ShowSkinned();
  const TRect normal = ScreenRect(Window());
  if (row.from == TShow::Zoomed) ::ShowWindow(Window(), SW_MAXIMIZE);
  if (row.from == TShow::Iconic) ::ShowWindow(Window(), SW_MINIMIZE);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(ShowOf(Window()), row.from);
  provider_->ActiveButtonCode = 9;
  provider_->ButtonMax.State = tbsHot;
  const int before = passedOn_.Count(WM_SYSCOMMAND);

  ::SendMessageA(Window(), WM_SYSCOMMAND, row.command, 0);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ShowOf(Window()), row.to);
  EXPECT_EQ(passedOn_.Count(WM_SYSCOMMAND) - before, 1);
  if (row.to == TShow::Normal) {
    EXPECT_EQ(ScreenRect(Window()), normal);
  }
  if (row.command == SC_MAXIMIZE) {
    // The maximize button is normal again (it shows restore now).
    EXPECT_EQ(provider_->ButtonMax.State, tbsNormal);
    EXPECT_EQ(provider_->ActiveButtonCode, 0);
  }
  if (row.to == TShow::Zoomed) {
    EXPECT_EQ(provider_->CurrentCache()->Width(), ScreenRect(Window()).Width());
    // Its region was made for the new size: the title buttons at the screen's edge are its own.
    EXPECT_EQ(::WindowFromPoint({ButtonCentre(provider_->ButtonClose).X, ButtonCentre(provider_->ButtonClose).Y}),
              Window());
  }
  if (row.to == TShow::Normal) {
    // The frame shows the cache of the new size, its region fitted to it.
    TRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(Window(), region.Get()), ERROR);
    RECT box{};
    ::GetRgnBox(region.Get(), &box);
    const TRect window = ScreenRect(Window());
    EXPECT_EQ(box.right - box.left, window.Width());
    EXPECT_EQ(box.bottom - box.top, window.Height());
    EXPECT_EQ(provider_->CurrentCache()->Width(), window.Width());
    EXPECT_EQ(CaptureWindow(Window()).At(1, window.Height() / 2),
              ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, provider_->DrawnActive)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormSysCommand,
    ::testing::Values(TSysCommandCase{"MaximizeNormal", TShow::Normal, SC_MAXIMIZE, TShow::Zoomed},
                      TSysCommandCase{"RestoreZoomed", TShow::Zoomed, SC_RESTORE, TShow::Normal},
                      TSysCommandCase{"MinimizeNormal", TShow::Normal, SC_MINIMIZE, TShow::Iconic},
                      TSysCommandCase{"RestoreIconic", TShow::Iconic, SC_RESTORE, TShow::Normal},
                      TSysCommandCase{"MaximizeIconic", TShow::Iconic, SC_MAXIMIZE, TShow::Zoomed},
                      TSysCommandCase{"CloseNormal", TShow::Normal, SC_CLOSE, TShow::Hidden},
                      TSysCommandCase{"CloseZoomed", TShow::Zoomed, SC_CLOSE, TShow::Hidden}),
    [](const ::testing::TestParamInfo<TSysCommandCase>& info) { return std::string(info.param.name); });

// ---- moving and sizing ------------------------------------------------------------------------------

TEST_F(FormMouse, TheSystemsLoopsMoveAndSizeTheFormAndTheBorderWindowFollows) {
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  const TRect form = ScreenRect(Window());
  const TRect border = ScreenRect(BorderWindow());

  DragBy(CaptionPoint(), {60, 40});
  EXPECT_EQ(ScreenRect(Window()), (Rect(form.Left + 60, form.Top + 40, form.Right + 60, form.Bottom + 40)));
  EXPECT_EQ(ScreenRect(BorderWindow()),
            (Rect(border.Left + 60, border.Top + 40, border.Right + 60, border.Bottom + 40)));
  SaveScreenshot("skin_windows_formmouse_moved");

  // Sized by the border window's bottom-right corner, inside its frame (the shadow lies beyond).
  const TRect moved = ScreenRect(Window());
  const TRect movedBorder = ScreenRect(BorderWindow());
  const TRect shadow = provider_->ShadowMargins();
  const TPoint corner{movedBorder.Right - shadow.Right - 2, movedBorder.Bottom - shadow.Bottom - 2};
  DragBy(corner, {50, 30});
  const TRect sized = ScreenRect(Window());
  EXPECT_EQ(sized.TopLeft(), moved.TopLeft());
  EXPECT_EQ(sized.Width(), moved.Width() + 50);
  EXPECT_EQ(sized.Height(), moved.Height() + 30);
  const TRect sizedBorder = ScreenRect(BorderWindow());
  EXPECT_EQ(sizedBorder.TopLeft(), movedBorder.TopLeft());
  EXPECT_EQ(sizedBorder.Width(), movedBorder.Width() + 50);
  EXPECT_EQ(sizedBorder.Height(), movedBorder.Height() + 30);
  EXPECT_EQ(provider_->CurrentCache()->Width(), sizedBorder.Width()) << "the border window shows the new cache";
}

TEST_F(FormMouse, ACaptionDragWithoutExtendedBordersMovesAndTheFrameKeepsTheSkin) {
  ShowSkinned();
  const TRect form = ScreenRect(Window());
  DragBy(CaptionPoint(), {-50, 30});
  EXPECT_EQ(ScreenRect(Window()), (Rect(form.Left - 50, form.Top + 30, form.Right - 50, form.Bottom + 30)));
  const TRect before = ScreenRect(Window());
  DragBy({before.Right - 2, before.Bottom - 2}, {40, 20});
  EXPECT_EQ(ScreenRect(Window()), (Rect(before.Left, before.Top, before.Right + 40, before.Bottom + 20)));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(CaptureWindow(Window()).At(1, ScreenRect(Window()).Height() / 2),
            ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, provider_->DrawnActive)));
}

TEST_F(FormMouse, WithAnOutlineTheFormMovesAndSizesOnceWhereItIsLetGo) {
  const TFullWindowDragging fullWindow;
  MakeForm();
  provider_->ResizeMode = rmBorder;
  form_->Constraints()->SetMinWidth(200);
  form_->Constraints()->SetMinHeight(150);
  ShowSkinned();
  const TRect before = ScreenRect(Window());
  TRect meanwhile;
  // Every move of the drag has been read and handled when this runs.
  DragBy(CaptionPoint(), {70, 30}, [&] { meanwhile = ScreenRect(Window()); }, false);
  EXPECT_EQ(meanwhile, before) << "only the outline moves while the button is down";
  EXPECT_EQ(ScreenRect(Window()), (Rect(before.Left + 70, before.Top + 30, before.Right + 70, before.Bottom + 30)));
  EXPECT_EQ(::GetCapture(), nullptr);

  // Sized by the bottom-right corner past the minimum width: the outline stops at it.
  const TRect moved = ScreenRect(Window());
  DragBy({moved.Right - 2, moved.Bottom - 2}, {-300, 40}, {}, false);
  EXPECT_EQ(ScreenRect(Window()), (Rect(moved.Left, moved.Top, moved.Left + 200, moved.Bottom + 40)));
  EXPECT_EQ(::GetCapture(), nullptr);
  SaveScreenshot("skin_windows_formmouse_outline_sized");
}

TEST_F(FormMouse, WithAnOutlineAnMDIChildLandsWhereItWasLetGoInsideItsParent) {
  const TFullWindowDragging fullWindow;
  form_ = NewForm<TForm>(nullptr);
  form_->SetCaption("frame");
  form_->SetFormStyle(fsMDIForm);
  form_->SetBounds(60, 40, 620, 460);
  provider_ = NewSkinProvider(form_);
  ShowSkinned();
  auto* child = NewForm<TForm>(form_);
  child->SetCaption("child");
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(30, 30, 260, 180);
  TsSkinProvider* childSkinner = NewSkinProvider(child);
  childSkinner->ResizeMode = rmBorder;
  PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  child->Show();
  ASSERT_TRUE(PumpUntil([&] { return form_->ActiveMDIChild() == child; }));
  ASSERT_TRUE(PumpUntilIdle());
  const TRect before = ScreenRect(child->Handle());
  const TPoint caption{before.Left + before.Width() / 2 - 30, before.Top + childSkinner->TopFrameHeight() / 2};
  DragBy(caption, {50, 35}, {}, false);
  EXPECT_EQ(ScreenRect(child->Handle()), (Rect(before.Left + 50, before.Top + 35, before.Right + 50, before.Bottom + 35)))
      << "moved by the mouse's way, in its parent's client";
  SaveScreenshot("skin_windows_formmouse_outline_mdi_child");
}

TEST_F(FormMouse, AFormMinimisedFromItsSystemMenuTakesItsBorderWindowAlongWhateverItsKind) {
  // The command the system menu sends (the title button's minimise plays on the border window):
  // an ordinary form and an MDI parent alike leave no frame on the screen around the minimised
  // window; restored, the frame is back.
  for (const TFormStyle style : {fsNormal, fsMDIForm}) {
    SCOPED_TRACE(style == fsMDIForm ? "MDI parent" : "form");
    form_ = NewForm<TForm>(nullptr);
    form_->SetCaption("frame");
    form_->SetFormStyle(style);
    form_->SetBounds(120, 90, 420, 300);
    provider_ = NewSkinProvider(form_);
    ShowSkinned(true);
    ASSERT_NE(BorderWindow(), nullptr);
    ASSERT_TRUE(::IsWindowVisible(BorderWindow()));
    ::SendMessageA(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(Window()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(BorderWindow() == nullptr || !::IsWindowVisible(BorderWindow()));
    ::ShowWindow(Window(), SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return BorderWindow() && ::IsWindowVisible(BorderWindow()); }));
    FreeComponent(form_);
    form_ = nullptr;
    manager_.reset();
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// Minimised by its title button, a form is left as the system's small caption. One with a taskbar
// button of its own (WS_EX_APPWINDOW) is the system's to draw there: when the system paints that
// caption again it shows none of the skin's title; any other form keeps the skin's title.
TEST_F(FormMouse, AMinimisedFormWithItsOwnTaskbarButtonIsRepaintedByTheSystem) {
  const COLORREF title = ColourOf(flat_skin::SectionColour(flat_skin::kFormTitleSection, false));
  struct TCase {
    const char* what;
    bool appWindow;
  };
  for (const TCase& each : {TCase{"an ordinary form", false}, TCase{"a form with its own taskbar button", true}}) {
    SCOPED_TRACE(each.what);
    MakeForm();
    if (!manager_) MakeManager(false);
    if (each.appWindow) {
      form_->HandleNeeded();
      ::SetWindowLongPtrA(Window(), GWL_EXSTYLE, ::GetWindowLongPtrA(Window(), GWL_EXSTYLE) | WS_EX_APPWINDOW);
    }
    ShowSkinned();
    ClickAt(ButtonCentre(provider_->ButtonMin));
    ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(Window()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    // The system asks for the caption again (as when a window that covered it goes).
    ::RedrawWindow(Window(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
    const TPixels shown = CaptureWindow(Window());
    const int titlePixels = CountColour(shown, title);
    if (each.appWindow) {
      EXPECT_EQ(titlePixels, 0) << "the skin's title painted over the system's caption";
      SaveScreenshot("skin_windows_formmouse_iconic_appwindow");
    } else {
      EXPECT_GT(titlePixels, shown.Width * shown.Height / 10) << "the skin's title on the small caption";
    }
    FreeComponent(form_);
    form_ = nullptr;
    ASSERT_TRUE(PumpUntilIdle());
  }
}

TEST_F(FormMouse, AFormHiddenWhileTheApplicationMinimisesTakesItsFrameAlongWithoutAHideAnimation) {
  MakeForm();
  MakeManager(true);
  manager_->AnimEffects().FormHide.Active = true;
  manager_->AnimEffects().FormHide.Time = 200;
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  ASSERT_TRUE(::IsWindowVisible(BorderWindow()));
  // What the application window's hook sets for SC_MINIMIZE.
  manager_->MinimizeState = TsSkinManager::kMinimizeStateMinimizing;
  // A hide animation takes the form's picture first, while the hide's messages reach the form: it
  // is looked for there, not only afterwards (the animation's end may clear it).
  bool pictureTaken = false;
  passedOn_.onMessage = [&](const TMessage&) {
    pictureTaken = pictureTaken || (provider_->FormFlags & ffHideSnapshot) != 0;
  };
  form_->Hide();
  passedOn_.onMessage = nullptr;
  EXPECT_FALSE(pictureTaken) << "no picture of the form fades out";
  EXPECT_EQ(provider_->FormFlags & ffHideSnapshot, 0u);
  EXPECT_TRUE(BorderWindow() == nullptr || !::IsWindowVisible(BorderWindow())) << "gone with the form at once";
  manager_->MinimizeState = TsSkinManager::kMinimizeStateNone;
}

TEST_F(FormMouse, AnOutlineDragThatLosesTheCaptureLeavesTheFormAndTheNextDragWorks) {
  const TFullWindowDragging fullWindow;
  MakeForm();
  provider_->ResizeMode = rmBorder;
  ShowSkinned();
  // Another window of the program takes the capture while the button is down (as a popup would).
  TForm* other = NewForm<TForm>(nullptr);
  other->SetBounds(600, 500, 120, 90);
  other->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(other->Handle()) != FALSE; }));
  ::SetForegroundWindow(Window());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == Window(); }));
  ASSERT_TRUE(PumpUntilIdle());
  constexpr UINT kTakeCapture = WM_APP + 77;
  std::atomic<bool> captureTaken{false};
  passedOn_.onMessage = [&](const TMessage& message) {
    if (message.Msg != kTakeCapture) return;
    ::SetCapture(other->Handle());
    captureTaken = true;
  };
  const TRect before = ScreenRect(Window());
  DragBy(CaptionPoint(), {60, 40}, [&] {
    ::PostMessageA(Window(), kTakeCapture, 0, 0);
    WaitUntil([&] { return captureTaken.load(); });
  }, false);
  EXPECT_EQ(ScreenRect(Window()), before) << "the lost drag moves nothing";
  ::ReleaseCapture();
  passedOn_.onMessage = nullptr;
  ASSERT_TRUE(PumpUntilIdle());

  // The next outline drag starts afresh: only its outline moves while the button is down.
  TRect meanwhile;
  DragBy(CaptionPoint(), {-40, 30}, [&] { meanwhile = ScreenRect(Window()); }, false);
  EXPECT_EQ(meanwhile, before);
  EXPECT_EQ(ScreenRect(Window()), (Rect(before.Left - 40, before.Top + 30, before.Right - 40, before.Bottom + 30)));
  EXPECT_EQ(::GetCapture(), nullptr);
  FreeComponent(other);
}

// Refuses to close.
class TStaysOpen {
 public:
  void CloseQuery(TObject*, bool& canClose) { canClose = false; }
};

TEST_F(FormMouse, AClosePressedButRefusedLeavesTheClientOnTheSkinsBackground) {
  MakeForm();
  TStaysOpen staysOpen;
  form_->OnCloseQuery = TCloseQueryEvent(&staysOpen, &TStaysOpen::CloseQuery);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(20, 20, 80, 60);
  MakeManager(false);
  // With the hide animation on, a close takes the picture the fade-out would show.
  manager_->AnimEffects().FormHide.Active = true;
  manager_->AnimEffects().FormHide.Time = 150;
  ShowSkinned();
  // From the keyboard: the system's close, not the title button's (which repaints the frame).
  PressKey(VK_F4, TModifier::Alt);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(::IsWindowVisible(Window())) << "the close was refused";
  // The panel moves away: its old place shows the form's background again, not its picture.
  panel->SetBounds(200, 120, 80, 60);
  ASSERT_TRUE(PumpUntilIdle());
  const COLORREF form = ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, provider_->DrawnActive));
  EXPECT_EQ(CaptureWindow(Window()).At(provider_->LeftFrameWidth() + 60, provider_->TopFrameHeight() + 50), form);
  SaveScreenshot("skin_windows_formmouse_close_refused");
  manager_->AnimEffects().FormHide.Active = false;
}

TEST_F(FormMouse, AFormMovedNearTheWorkAreasEdgeSnapsToIt) {
  MakeForm();
  provider_->ScreenSnap = true;
  provider_->SnapBuffer = 12;
  ShowSkinned();
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoA(::MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor);
  form_->SetBounds(monitor.rcWork.left + 7, monitor.rcWork.top + 300, form_->Width(), form_->Height());
  EXPECT_EQ(ScreenRect(Window()).TopLeft(), (TPoint{monitor.rcWork.left, monitor.rcWork.top + 300}));
  form_->SetBounds(monitor.rcWork.right - form_->Width() - 11, monitor.rcWork.top + 300, form_->Width(), form_->Height());
  EXPECT_EQ(ScreenRect(Window()).Right, monitor.rcWork.right);
  form_->SetBounds(monitor.rcWork.left + 40, monitor.rcWork.top + 300, form_->Width(), form_->Height());
  EXPECT_EQ(ScreenRect(Window()).Left, monitor.rcWork.left + 40) << "farther than the distance: left where put";
}

struct TStretchCase {
  const char* name;
  TPoint moveTo;   // relative to the stretched form's place; x only keeps its top
  bool keepTop;    // the move leaves y as it was
};

class FormStretchUndo : public FormMouse, public ::testing::WithParamInterface<TStretchCase> {};

TEST_P(FormStretchUndo, AStretchedFormGetsItsHeightBackWhenItMoves) {
  ShowSkinned(true);
  const TStretchCase& row = GetParam();
  // As a double click on the border window's top edge leaves it: its own bounds saved, the form
  // as high as the work area.
  const TRect own = Bounds(form_->Left(), form_->Top(), form_->Width(), form_->Height());
  const Integer borderExtra = ScreenRect(BorderWindow()).Height() - form_->Height();
  provider_->StretchRestoreBounds = own;
  form_->SetBounds(own.Left, 10, own.Width(), 600);
  provider_->FormFlags |= ffStretchedVertically;

  const Integer y = row.keepTop ? form_->Top() : form_->Top() + row.moveTo.Y;
  form_->SetBounds(form_->Left() + row.moveTo.X, y, form_->Width(), form_->Height());
  ASSERT_TRUE(PumpUntilIdle());
  const TRect placed = ScreenRect(Window());
  EXPECT_EQ(placed.Height(), own.Height()) << "its own height back";
  EXPECT_EQ(placed.Width(), own.Width());
  EXPECT_EQ(placed.Left, own.Left + row.moveTo.X);
  EXPECT_EQ(placed.Top, row.keepTop ? own.Top : y);
  EXPECT_EQ(form_->Height(), own.Height()) << "the form's fields hold what the window shows";
  EXPECT_EQ(provider_->FormFlags & ffStretchedVertically, 0u);
  // Undone once: the next move is a plain move.
  form_->SetBounds(placed.Left + 5, placed.Top + 5, placed.Width(), placed.Height() + 20);
  EXPECT_EQ(ScreenRect(Window()).Height(), own.Height() + 20);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ScreenRect(BorderWindow()).Height(), form_->Height() + borderExtra) << "the border window followed";
}

INSTANTIATE_TEST_SUITE_P(Table, FormStretchUndo,
                         ::testing::Values(TStretchCase{"Sideways", {40, 0}, true},
                                           TStretchCase{"Down", {40, 50}, false}),
                         [](const ::testing::TestParamInfo<TStretchCase>& info) { return std::string(info.param.name); });

// ---- the extended-borders window's clicks -----------------------------------------------------------

struct TBorderDoubleClickCase {
  const char* name;
  Integer code;  // where on the border window: the caption, a sizing edge
};

class FormBorderDoubleClick : public FormMouse, public ::testing::WithParamInterface<TBorderDoubleClickCase> {
 protected:
  // A point of the border window with `code` (as the form is placed now).
  TPoint PointOf(Integer code) const {
    const TRect border = ScreenRect(BorderWindow());
    const TRect shadow = provider_->ShadowMargins();
    switch (code) {
      case kHitLeft: return {border.Left + shadow.Left + 1, border.Top + border.Height() / 2};
      case kHitRight: return {border.Right - shadow.Right - 1, border.Top + border.Height() / 2};
      case kHitTop: return {border.Left + border.Width() / 2 - 40, border.Top + shadow.Top + 1};
      case kHitBottom: return {border.Left + border.Width() / 2, border.Bottom - shadow.Bottom - 1};
      default: return CaptionPoint();
    }
  }
};

TEST_P(FormBorderDoubleClick, StretchesOrMaximisesAndASecondGivesTheFormsPlaceBack) {
  const TBorderDoubleClickCase& row = GetParam();
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  ::SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(PumpUntilIdle());
  const TRect normal = ScreenRect(Window());
  ASSERT_EQ(provider_->ExtBorderForm()->HitTest(PointOf(row.code)), row.code);
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoA(::MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor);
  const TacFrameMetrics metrics = provider_->FrameMetrics();
  const Integer side = metrics.BorderFormSideShadow(), top = metrics.BorderFormTopShadow();

  DoubleClickAt(PointOf(row.code));
  ASSERT_TRUE(PumpUntilIdle());
  const TRect stretched = ScreenRect(Window());
  switch (row.code) {
    case kHitCaption:
      EXPECT_TRUE(::IsZoomed(Window()));
      break;
    case kHitLeft:
    case kHitRight:
      EXPECT_EQ(stretched, (TRect{monitor.rcWork.left + side, normal.Top, monitor.rcWork.right - side, normal.Bottom}));
      EXPECT_EQ(provider_->FormFlags & (ffStretchedHorizontally | ffStretchedVertically), ffStretchedHorizontally);
      break;
    default:
      EXPECT_EQ(stretched, (TRect{normal.Left, monitor.rcWork.top + top, normal.Right, monitor.rcWork.bottom - side}));
      EXPECT_EQ(provider_->FormFlags & (ffStretchedHorizontally | ffStretchedVertically), ffStretchedVertically);
      break;
  }
  EXPECT_EQ(ScreenRect(BorderWindow()), provider_->ExtBorderForm()->PlaceAroundForm()) << "the frame followed";
  EXPECT_EQ(passedOn_.Count(WM_NCLBUTTONDBLCLK), 0);
  SaveScreenshot(std::string("skin_windows_formmouse_border_doubleclick_") + row.name);

  // Two more clicks there make a new double click, not the end of the last one (DoubleClickAt waits
  // out the double-click time first).
  DoubleClickAt(PointOf(row.code));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(::IsZoomed(Window()));
  EXPECT_EQ(ScreenRect(Window()), normal);
  EXPECT_EQ(provider_->FormFlags & (ffStretchedHorizontally | ffStretchedVertically), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, FormBorderDoubleClick,
                         ::testing::Values(TBorderDoubleClickCase{"Caption", kHitCaption},
                                           TBorderDoubleClickCase{"Left", kHitLeft},
                                           TBorderDoubleClickCase{"Right", kHitRight},
                                           TBorderDoubleClickCase{"Top", kHitTop},
                                           TBorderDoubleClickCase{"Bottom", kHitBottom}),
                         [](const ::testing::TestParamInfo<TBorderDoubleClickCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FormMouse, ABorderWindowsHoleShrinksBeforeTheFormDoes) {
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  const TRect before = ScreenRect(Window());
  RECT client{};
  ::GetClientRect(Window(), &client);
  // What the border window's region lets through while the form is told of its new size.
  bool seen = false;
  bool holeShrunk = false;
  bool flagOff = false;
  const Integer newWidth = before.Width() - 60, newHeight = before.Height() - 40;
  passedOn_.onMessage = [&](const TMessage& message) {
    if (message.Msg != WM_WINDOWPOSCHANGING || seen) return;
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if ((position->flags & SWP_NOSIZE) != 0) return;
    seen = true;
    flagOff = (provider_->FormFlags & ffBorderResizing) == 0;
    TRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (::GetWindowRgn(BorderWindow(), region.Get()) == ERROR) return;
    // The old client's right part is frame now: the region covers it.
    const TRect border = ScreenRect(BorderWindow());
    const TPoint formLeftTop{before.Left - border.Left, before.Top - border.Top};
    const TPoint cut{formLeftTop.X + client.right - 20, formLeftTop.Y + client.bottom / 2};
    const TPoint kept{formLeftTop.X + client.right - 80, formLeftTop.Y + client.bottom / 2};
    holeShrunk = ::PtInRegion(region.Get(), cut.X, cut.Y) && !::PtInRegion(region.Get(), kept.X, kept.Y);
  };
  ::SetWindowPos(Window(), nullptr, before.Left, before.Top, newWidth, newHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  passedOn_.onMessage = nullptr;
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(seen);
  EXPECT_TRUE(holeShrunk) << "the border window still showed the old client's place";
  EXPECT_TRUE(flagOff) << "the resize flag is the border window's own business";
  EXPECT_EQ(ScreenRect(Window()).Width(), newWidth);
  EXPECT_EQ(ScreenRect(BorderWindow()), provider_->ExtBorderForm()->PlaceAroundForm()) << "the frame followed";
}

TEST_F(FormMouse, ARightClickOnTheExtendedTitleShowsTheSkinnedSystemMenu) {
  ShowSkinned(true);
  ASSERT_NE(BorderWindow(), nullptr);
  ::SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(PumpUntilIdle());
  static bool shown = false;
  shown = false;
  // Closed by a timer once it shows (a bounded wait: the test fails when it never does).
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    const HWND popup = ::FindWindowA("#32768", nullptr);
    if (!popup || !::IsWindowVisible(popup)) return;
    ::KillTimer(nullptr, id);
    shown = true;
    ::EndMenu();
  });
  RightClickAt(CaptionPoint());
  PumpUntil([&] { return shown; });
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(shown) << "no system menu opened";
  EXPECT_EQ(passedOn_.Count(WM_NCRBUTTONDOWN), 0) << "the caption's right press is kept for the menu";
}

// The menu the popup window in sight shows, once one shows (from a watcher; null after 10 s).
HMENU ShownPopupMenu() {
  HWND popup = nullptr;
  if (!WaitUntil([&] {
        popup = ::FindWindowA("#32768", nullptr);
        return popup && ::IsWindowVisible(popup);
      }, 10000))
    return nullptr;
  return reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
}

TEST_F(FormMouse, AltSpaceAndTheTaskbarsWindowMenuRequestOpenTheSkinnedSystemMenu) {
  ShowSkinned();
  const DWORD thread = ::GetCurrentThreadId();
  auto open = [&](const std::function<void()>& request) {
    std::atomic<HMENU> shown{nullptr};
    {
      TWatcher watcher([&] {
        shown = ShownPopupMenu();
        EscapeUntil([&] { return !InMenuOrMoveLoop(thread) && !::FindWindowA("#32768", nullptr); });
      });
      request();
      PumpUntil([&] { return shown.load() != nullptr; });
    }
    return shown.load();
  };

  // Alt+Space by real input: the skinner's menu below the icon.
  const HMENU byKeys = open([] { PressKey(VK_SPACE, TModifier::Alt); });
  ASSERT_NE(provider_->SkinnedSysMenu(), nullptr);
  EXPECT_EQ(byKeys, provider_->SkinnedSysMenu()->Handle()) << "the skinned system menu, not the window's own";
  ASSERT_TRUE(PumpUntilIdle());

  // The taskbar asks for the window menu with its message at the pointer.
  MoveTo(CaptionPoint());
  const HMENU byTaskbar = open([&] { ::PostMessageA(Window(), 0x313, 0, 0); });
  EXPECT_EQ(byTaskbar, provider_->SkinnedSysMenu()->Handle());
  EXPECT_TRUE(::IsWindowVisible(Window()));
}

TEST_F(FormMouse, ASkinChosenInTheSystemMenusSkinsSubmenuBecomesTheManagersSkin) {
  MakeForm();
  provider_->MakeSkinMenu = true;
  ShowSkinned();
  ASSERT_EQ(manager_->SkinName(), "test-flat");
  const DWORD thread = ::GetCurrentThreadId();
  bool clicked = false;
  {
    TWatcher watcher([&] {
      const HMENU shown = ShownPopupMenu();
      TsSystemMenu* menu = provider_->SkinnedSysMenu();
      // The skins item opens its submenu under the pointer; then the other skin is clicked.
      RECT rect{};
      if (shown && menu && menu->Items()->Count() > 0 && ::GetMenuItemRect(nullptr, shown, 0, &rect)) {
        const HMENU skins = ::GetSubMenu(shown, 0);
        TMenuItem* select = menu->Items()->Items(0);
        Word wanted = 0;
        for (Integer i = 0; i < select->Count(); ++i)
          if (select->Items(i)->Caption() == "test-basic") wanted = select->Items(i)->Command();
        MoveTo({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        RECT item{};
        const bool inSight = WaitUntil([&] {
          for (int i = 0; skins && wanted && i < ::GetMenuItemCount(skins); ++i)
            if (::GetMenuItemID(skins, i) == wanted && ::GetMenuItemRect(nullptr, skins, static_cast<UINT>(i), &item) &&
                item.right > item.left)
              return true;
          return false;
        });
        if (inSight) {
          const TPoint at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
          MoveTo(at);
          ClickAt(at);
          clicked = true;
          WaitUntil([&] { return !InMenuOrMoveLoop(thread); });
        }
      }
      EscapeUntil([&] { return !InMenuOrMoveLoop(thread) && !::FindWindowA("#32768", nullptr); });
    });
    RightClickAt(CaptionPoint());
    PumpUntil([&] { return clicked; });
  }
  ASSERT_TRUE(clicked) << "the skins submenu showed the other skin";
  EXPECT_TRUE(PumpUntil([&] { return manager_->SkinName() == "test-basic"; })) << manager_->SkinName();
  EXPECT_TRUE(manager_->SkinActive());
}

// ---- the window skinning's wiring -------------------------------------------------------------------

TEST_F(FormMouse, TheFormsMenusAreHandedToTheMenuSkinnerAndTakenBack) {
  MakeForm();
  auto* mainMenu = new TMainMenu(form_);
  auto* file = new TMenuItem(form_);
  file->SetCaption("&File");
  mainMenu->Items()->Add(file);
  auto* open = new TMenuItem(form_);
  open->SetCaption("&Open");
  file->Add(open);
  form_->SetMenu(mainMenu);
  auto* popup = new TPopupMenu(form_);
  auto* copy = new TMenuItem(form_);
  copy->SetCaption("&Copy");
  popup->Items()->Add(copy);

  ShowSkinned();
  auto* menus = dynamic_cast<TsSkinableMenus*>(manager_->SkinableMenus());
  ASSERT_NE(menus, nullptr) << "the window skinning makes the managers' menu skinner";
  EXPECT_TRUE(mainMenu->OwnerDraw());
  EXPECT_TRUE(file->OnMeasureItem == TMenuMeasureItemEvent(menus, &TsSkinableMenus::MeasureMainMenuItem));
  EXPECT_TRUE(open->OnMeasureItem == TMenuMeasureItemEvent(menus, &TsSkinableMenus::MeasurePopupItem));
  EXPECT_TRUE(popup->OwnerDraw());
  EXPECT_TRUE(copy->OnAdvancedDrawItem == TAdvancedMenuDrawItemEvent(menus, &TsSkinableMenus::DrawPopupItem));

  manager_->SetActive(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(mainMenu->OwnerDraw());
  EXPECT_FALSE(popup->OwnerDraw());
  EXPECT_FALSE(open->OnMeasureItem);
  EXPECT_FALSE(copy->OnAdvancedDrawItem);
}

// What the timer did with the open popup window, phase by phase.
struct TPostedPaint {
  HWND window = nullptr;
  NativeInt item = 0;
  TsSkinManager* manager = nullptr;
  int phase = 0;
  std::vector<bool> shaped;  // the region was back after each posted message
};
TPostedPaint* postedPaint = nullptr;

bool HasRegion(HWND window) {
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  return ::GetWindowRgn(window, region.Get()) != ERROR;
}

void CALLBACK PostPopupPaints(HWND, UINT, UINT_PTR timer, DWORD) {
  TPostedPaint& state = *postedPaint;
  if (!state.window) {
    const HWND popup = ::FindWindowA("#32768", nullptr);
    if (!popup || !::IsWindowVisible(popup)) return;
    state.window = popup;
  } else {
    state.shaped.push_back(HasRegion(state.window));
  }
  const HWND application = Application->Handle();
  ::SetWindowRgn(state.window, nullptr, FALSE);
  switch (state.phase++) {
    case 0:
      ::PostMessageA(application, kPopupPaintLastMessage, 0, reinterpret_cast<LPARAM>(state.window));
      break;
    case 1:
      ::PostMessageA(application, kPopupPaintMessage, 0, state.item);
      break;
    case 2:
      // Popups no longer skinned: the application window's own handler has the message.
      state.manager->SetSkinnedPopups(false);
      ::PostMessageA(application, kPopupPaintLastMessage, 0, reinterpret_cast<LPARAM>(state.window));
      break;
    default:
      ::KillTimer(nullptr, timer);
      ::EndMenu();
      break;
  }
}

TEST_F(FormMouse, PopupWindowsPostedToTheApplicationWindowAreShapedWhilePopupsAreSkinned) {
  MakeForm();
  auto* popup = new TPopupMenu(form_);
  for (const char* caption : {"Open", "-", "Close"}) {
    auto* item = new TMenuItem(form_);
    item->SetCaption(caption);
    popup->Items()->Add(item);
  }
  ShowSkinned();
  ASSERT_TRUE(popup->OwnerDraw());
  TPostedPaint state;
  state.item = reinterpret_cast<NativeInt>(popup->Items()->Items(2));
  state.manager = manager_.get();
  postedPaint = &state;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 80, &PostPopupPaints);
  popup->Popup(260, 220);
  ::KillTimer(nullptr, timer);
  postedPaint = nullptr;
  ASSERT_NE(state.window, nullptr);
  EXPECT_EQ(state.shaped, (std::vector<bool>{true, true, false}));
}

TEST_F(FormMouse, TheMainFormsMinimiseButtonPlaysTheAnimationAndARestoreGrowsItBack) {
  if (Application->MainForm()) GTEST_SKIP() << "another test made the main form";
  MakeManager(false);
  manager_->AnimEffects().Minimizing.Active = true;
  manager_->AnimEffects().Minimizing.Time = 120;
  ShowSkinned(false, true);
  ASSERT_EQ(Application->MainForm(), form_);
  int pushes = 0;
  SetFramePushObserver([&](HWND, const TBitmap&, Byte) { ++pushes; });

  ClickAt(ButtonCentre(provider_->ButtonMin));
  EXPECT_EQ(manager_->MinimizeState, 2) << "the command went through the application's window";
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(Window()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return (provider_->FormFlags & ffMinimizing) == 0; }));
  EXPECT_GT(pushes, 2) << "the picture shrank frame by frame";
  EXPECT_FALSE(Layered(Window()));

  pushes = 0;
  ::SendMessageA(Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(manager_->MinimizeState, 1);
  EXPECT_NE(provider_->FormFlags & ffRestoring, 0u) << "the restore animation started";
  ASSERT_TRUE(PumpUntil([&] { return (provider_->FormFlags & ffRestoring) == 0; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(pushes, 2);
  EXPECT_FALSE(::IsIconic(Window()));
  EXPECT_TRUE(::IsWindowVisible(Window()));
  EXPECT_FALSE(Layered(Window()));
  SetFramePushObserver(nullptr);
}

TEST_F(FormMouse, ACaptionDragBlendsTheFormWhileItMoves) {
  const TFullWindowDragging fullWindow;
  MakeForm();
  MakeManager(false);
  manager_->AnimEffects().BlendOnMoving.Active = true;
  manager_->AnimEffects().BlendOnMoving.Time = 12;
  ShowSkinned();
  const TRect before = ScreenRect(Window());
  std::atomic<int> alphaWhileMoving{-2};
  DragBy(CaptionPoint(), {50, 20}, [&] {
    WaitUntil([&] { return LayeredAlpha(Window()) == 170; });
    alphaWhileMoving = LayeredAlpha(Window());
  });
  EXPECT_EQ(alphaWhileMoving.load(), 170);
  EXPECT_FALSE(Layered(Window())) << "opaque again once let go";
  EXPECT_EQ(ScreenRect(Window()).TopLeft(), (TPoint{before.Left + 50, before.Top + 20}));
}

}  // namespace form_mouse_test
}  // namespace tervane::test
