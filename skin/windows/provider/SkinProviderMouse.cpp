// The form skinner's non-client mouse, system commands, moving and sizing. The skinner draws the
// title buttons itself, so it also does what the system's frame would do with them: it answers the
// hit test, keeps the buttons' normal, hot and pressed states, sends the command of a button when
// the left button comes up over the button it went down on, maximises and restores on a double
// click on the caption, shows the system menu, and keeps the extended-borders window with the form
// while it moves and sizes (the system's own move and size loops do the moving).

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/titlebar/NonClientHitTest.h"
#include "skin/windows/titlebar/OutlineDrag.h"
#include "skin/engine/ui/MessageWait.h"

namespace tervane {

namespace skin_provider_mouse {

// SC_MOVE with the caption's hit code: the system's move loop, following the mouse.
constexpr WPARAM kDragMove = 0xF012;
// Flags of the border window placed right behind the form without being moved or sized.
constexpr UINT kBorderBehind = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW |
                               SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// How long a click on the title icon waits for a second click that would close the form.
constexpr Integer kIconDoubleClickWait = 200;

TPoint ScreenPointOf(const TMessage& message) {
  return {static_cast<SmallInt>(LOWORD(message.LParam)), static_cast<SmallInt>(HIWORD(message.LParam))};
}

bool IsSizingBorder(Integer code) { return code >= kHitLeft && code <= kHitBottomRight; }

bool FullWindowDragging() {
  BOOL on = FALSE;
  return ::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &on, 0) && on;
}

TsSkinManager* SkinManagerOfTables(TacSkinTables* tables) { return dynamic_cast<TsSkinManager*>(tables); }

// Switches the system's minimise and restore animation off for its life and puts it back as it was.
class TQuietMinAnimation {
 public:
  TQuietMinAnimation() : wasOn_(GetWindowsMinAnimation()) {
    if (wasOn_) SetWindowsMinAnimation(false);
  }
  ~TQuietMinAnimation() {
    if (wasOn_) SetWindowsMinAnimation(true);
  }
  TQuietMinAnimation(const TQuietMinAnimation&) = delete;
  TQuietMinAnimation& operator=(const TQuietMinAnimation&) = delete;

 private:
  bool wasOn_;
};

// Sets flag bits of the skinner `owner` watches for the life of the object and clears them
// afterwards, unless the skinner was freed meanwhile (by the program, inside the command sent).
class TFlagBits {
 public:
  TFlagBits(Cardinal& flags, Cardinal bits, const TacComponentWatch& owner)
      : flags_(flags), bits_(bits), owner_(owner) {
    flags_ |= bits_;
  }
  ~TFlagBits() {
    if (owner_.Alive()) flags_ &= ~bits_;
  }
  TFlagBits(const TFlagBits&) = delete;
  TFlagBits& operator=(const TFlagBits&) = delete;

 private:
  Cardinal& flags_;
  Cardinal bits_;
  const TacComponentWatch& owner_;
};

}  // namespace skin_provider_mouse

namespace mouse = skin_provider_mouse;

// ---- title buttons ----------------------------------------------------------------------------------

TacTitleButtonState* TsSkinProvider::ButtonByCode(Integer code) {
  switch (code) {
    case kMinimizeCode: return &ButtonMin;
    case kMaximizeCode: return &ButtonMax;
    case kCloseCode: return &ButtonClose;
    case kHelpCode: return &ButtonHelp;
    case kChildMinimizeCode: return &ChildMin;
    case kChildMaximizeCode: return &ChildMax;
    case kChildCloseCode: return &ChildClose;
    default: break;
  }
  const Integer index = code - kUserButtonCode;
  if (index < 0 || !titleButtons_ || index >= titleButtons_->Count()) return nullptr;
  TsTitleButton* button = titleButtons_->Items(index);
  return button->Visible() ? &button->ButtonState() : nullptr;
}

void TsSkinProvider::RepaintTitleButton(Integer code) {
  TacTitleButtonState* button = ButtonByCode(code);
  const HWND window = FormHandle();
  if (!button || !window) return;
  // A maximized MDI child's buttons live in its parent's menu line, only while they show there;
  // they never fade.
  const bool childButton = code == kChildCloseCode || code == kChildMaximizeCode || code == kChildMinimizeCode;
  if (childButton && !ChildButtonsInMenuLine()) return;
  // The animated road: the new look fades in (or out) on the button's overlay; the cache keeps the
  // normal look.
  auto* core = dynamic_cast<TacSkinManagerCore*>(Manager());
  const bool glowing = core && core->Effects().AllowGlowing();
  if (!childButton && (glowing || extBorderForm_) && FormFlags == 0 && !form_->Parent() &&
      form_->FormStyle() != fsMDIChild) {
    if (TacFormSkinnerSlots* slots = FormSkinnerSlots();
        slots && slots->AnimateTitleButton(*this, *button, button->State))
      return;
  }
  TBitmap* cache = skinData_->CacheBitmap.get();
  if (!painter_ || !cache || cache->Empty() || skinData_->BackgroundChanged || CacheSizeChanged()) {
    // No picture to change one button in: the whole frame, buttons in their states.
    RepaintNonClientNow();
    return;
  }
  cache->FreeContext();
  ::GdiFlush();
  if (!painter_->RepaintButton(cache->Dib(), code, button->State, IconRect().Right)) {
    // A button without an image shows no glow either.
    if (button->ImageIndex < 0) ReleaseButtonGlow(*button);
    return;
  }
  if (extBorderForm_) {
    extBorderForm_->UpdateBorderWindow(false, 255);
  } else if (::IsWindowVisible(window)) {
    const TWindowDC dc(window);
    CopyCacheRect(dc.Handle(), cache->Dib(), button->Rect, button->Rect.TopLeft());
  }
  UpdateButtonGlow(*button, code, glowing);
}

void TsSkinProvider::ReleaseButtonGlow(TacTitleButtonState& button) {
  ReleaseGlowEffect(button.GlowId);
  button.GlowId = -1;
}

void TsSkinProvider::UpdateButtonGlow(TacTitleButtonState& button, Integer code, bool glowingAllowed) {
  ReleaseButtonGlow(button);
  // Only the hot minimize, maximize and close buttons glow.
  const bool systemButton = code == kMinimizeCode || code == kMaximizeCode || code == kCloseCode;
  TacSkinTables* manager = Manager();
  if (button.State != tbsHot || !systemButton || !manager || !ImageIndexValid(manager, button.ImageIndex)) return;
  if (!glowingAllowed || form_->Parent() || form_->FormStyle() == fsMDIChild) return;
  const TsSkinData& skin = manager->LoadedSkin();
  const bool close = code == kCloseCode, maximize = code == kMaximizeCode;
  const Integer size = close ? skin.CloseButtonGlow : maximize ? skin.MaxButtonGlow : skin.MinButtonGlow;
  if (size <= 0) return;
  const Integer margin =
      close ? skin.CloseButtonGlowMargin : maximize ? skin.MaxButtonGlowMargin : skin.MinButtonGlowMargin;
  // The halo goes around the button on the screen, above the window that shows the cache.
  const HWND owner = extBorderForm_ && extBorderForm_->Window() ? extBorderForm_->Window() : FormHandle();
  RECT origin{};
  ::GetWindowRect(owner, &origin);
  TRect element = button.Rect;
  element.Offset(origin.left, origin.top);
  // The glow of the picture the button shows: a maximized form's maximize button shows the restore
  // picture, and glows as it.
  Integer shown = button.ImageIndex;
  if (const TacPlacedButton* placed = TitleButtonLayout(FrameMetrics()).Find(code))
    shown = ShownButtonImage(*manager, ItemLookOf(*skinData_).SectionName, *placed);
  const AnsiString key = manager->ImageTable()[static_cast<std::size_t>(shown)].KeyName + "GLOW";
  // The whole button shows: the visible part is all of it, in its own coordinates.
  button.GlowId = CreateGlowEffect(element, {0, 0, element.Width(), element.Height()}, kGlobalInfoSection, manager,
                                   owner, 255, margin, key);
}

void TsSkinProvider::SetHotButton(Integer code, bool repaint) {
  if (!drawNonClientArea_) return;
  // The mouse left the menu bar for the title (whose messages the system's bar never sees).
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->RepaintHotMenuItem(*this);
  if (code == ActiveButtonCode || (ActiveButtonCode == -1 && code == 0)) return;
  if (ActiveButtonCode > 0) {
    if (TacTitleButtonState* old = ButtonByCode(ActiveButtonCode)) {
      old->State = tbsNormal;
      if (TsTitleButton* user = UserButtonByCode(ActiveButtonCode)) HideTitleButtonHint(*user);
      if (repaint) RepaintTitleButton(ActiveButtonCode);
    }
  }
  ActiveButtonCode = code;
  // No hot button while another one is held down.
  if (TitleMousePressed) return;
  if (TacTitleButtonState* hot = ButtonByCode(code)) {
    hot->State = tbsHot;
    if (TsTitleButton* user = UserButtonByCode(code)) ShowTitleButtonHint(*user);
    if (repaint) RepaintTitleButton(code);
  }
}

TsTitleButton* TsSkinProvider::UserButtonByCode(Integer code) const {
  const Integer index = code - kUserButtonCode;
  if (index < 0 || !titleButtons_ || index >= titleButtons_->Count()) return nullptr;
  return titleButtons_->Items(index);
}

void TsSkinProvider::SetPressedButton(Integer code) {
  if (code != ActiveButtonCode && ActiveButtonCode > 0) {
    if (TacTitleButtonState* old = ButtonByCode(ActiveButtonCode)) {
      old->State = tbsNormal;
      RepaintTitleButton(ActiveButtonCode);
    }
  }
  ActiveButtonCode = code;
  const HWND window = FormHandle();
  const TacSysMenuAnswers answers = skinnedSysMenu_ ? skinnedSysMenu_->Answers() : TacSysMenuAnswers{};
  const bool maximizeAllowed = answers.EnabledMax || (window && ::IsZoomed(window) && answers.EnabledRestore);
  if (code == kMaximizeCode && !maximizeAllowed) {
    ActiveButtonCode = 0;
    return;
  }
  TacTitleButtonState* button = ButtonByCode(code);
  if (button && (code != kChildMaximizeCode || answers.EnabledMax)) button->State = tbsPressed;
  TitleMousePressed = true;
  TitlePressedCode = code;
  RepaintTitleButton(code);
}

Integer TsSkinProvider::HitTest(TPoint screen) {
  if (!extBorderForm_ && !skinnedSysMenu_) InitNonClient();
  const TacFrameMetrics metrics = FrameMetrics();
  const TacTitleButtonLayout layout = TitleButtonLayout(metrics);
  TacFormHitFacts facts;
  if (skinnedSysMenu_) facts.Answers = skinnedSysMenu_->Answers();
  const HWND window = FormHandle();
  facts.Help = form_->BorderIcons().Contains(biHelp);
  facts.Maximized = window && ::IsZoomed(window);
  facts.MenuLineCount = MenuLineVisible() ? MenuLineCount() : 0;
  facts.IconRect = IconRect();
  facts.GripShown = GripVisible();
  facts.ScrollCorner = ScrollBarCorner();
  if (TacSkinTables* manager = Manager(); (facts.GripShown || !facts.ScrollCorner.IsEmpty()) && manager) {
    const Integer grip = manager->CommonIndexes().GripImage;
    TBitmap* cache = skinData_->CacheBitmap.get();
    if (ImageIndexValid(manager, grip) && cache && !cache->Empty()) {
      const TsMaskData& image = manager->ImageTable()[static_cast<std::size_t>(grip)];
      facts.GripImage = true;
      facts.GripPosition =
          metrics.GripPosition({cache->Width(), cache->Height()}, {MaskFrameWidth(image), MaskFrameHeight(image)});
    }
  }
  return FormHitTest(metrics, layout, facts, ScreenToWindow(screen.X, screen.Y));
}

TRect TsSkinProvider::ScrollBarCorner() {
  const HWND window = FormHandle();
  if (!window || !formScroll_ || !FormAlive()) return {};
  const Integer barWidth = formScroll_->VertBarWidth();
  const Integer barHeight = formScroll_->HorzBarHeight();
  if (barWidth <= 0 || barHeight <= 0) return {};
  // Right of the client and below it, in window coordinates.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  POINT client{0, 0};
  ::ClientToScreen(window, &client);
  const Integer left = client.x - bounds.left + form_->ClientWidth();
  const Integer top = client.y - bounds.top + form_->ClientHeight();
  return {left, top, left + barWidth, top + barHeight};
}

// ---- the system menu --------------------------------------------------------------------------------

void TsSkinProvider::ShowSystemMenu(Integer x, Integer y) {
  if (!skinnedSysMenu_) InitNonClient();
  const HWND window = FormHandle();
  if (!skinnedSysMenu_ || !window) return;
  if (TsSkinManager* manager = mouse::SkinManagerOfTables(Manager()); manager && manager->SkinnedPopups()) {
    ShowSkinnedSystemMenu(*manager, x, y);
    return;
  }
  // The window's own system menu, its items enabled as the skinned title buttons are; the frame
  // is kept from the system's drawing while the items change.
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  ::SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  const HMENU menu = ::GetSystemMenu(window, FALSE);
  if (menu) {
    const TacSysMenuAnswers answers = skinnedSysMenu_->Answers();
    const bool iconic = ::IsIconic(window) != FALSE;
    auto enable = [menu](UINT item, bool on) {
      ::EnableMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    };
    enable(SC_RESTORE, answers.RestoreVisible && answers.EnabledRestore);
    enable(SC_MOVE, answers.MoveEnabled && !iconic);
    // A maximized or minimized window has no edges to drag.
    enable(SC_SIZE, answers.SizeVisible && answers.SizeEnabled && form_->WindowState() == wsNormal);
    enable(SC_MINIMIZE, answers.VisibleMin && answers.EnabledMin);
    enable(SC_MAXIMIZE, answers.VisibleMax && answers.EnabledMax);
    enable(SC_CLOSE, answers.VisibleClose);
  }
  ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) | (style & WS_VISIBLE));
  if (!menu) return;
  const UINT command = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
  if (command != 0) ::PostMessageA(window, WM_SYSCOMMAND, command, 0);
}

void TsSkinProvider::ShowSkinnedSystemMenu(TsSkinManager& manager, Integer x, Integer y) {
  TsSystemMenu& menu = *skinnedSysMenu_;
  // Built anew each time, so that commands the application added meanwhile are there.
  menu.UpdateItems(menu.Items()->Count() > 0);
  if (MakeSkinMenu && menu.Items()->Count() > 0) menu.AddSkinsMenu(&manager);
  PopupSkinnedSystemMenu(menu, manager.SkinableMenus(), FormHandle(), x, y);
}

void TsSkinProvider::ShowSystemMenuBelowIcon(bool keyMenu) {
  const HWND window = FormHandle();
  if (!window) return;
  const TacFrameMetrics metrics = FrameMetrics();
  const TacFormFrameFacts& facts = metrics.Facts();
  const TPoint origin = WindowOrigin();
  const bool iconic = ::IsIconic(window) != FALSE;
  // Under a skinned parent an MDI child's icon sits at its window's left; under an unskinned one it
  // is placed as on any form.
  if (form_->FormStyle() == fsMDIChild && MDIParentProvider()) {
    ShowSystemMenu(origin.X, origin.Y + facts.FormCaptionHeight + 4 - (iconic ? 16 : 0));
    return;
  }
  const bool ownFrame = keyMenu || !drawNonClientArea_;
  const Integer x = origin.X + FormFrameWidth(facts.Style, metrics.BorderForm(), ownFrame, facts.System);
  const Integer y = origin.Y + metrics.WindowFrameWidth(true) + IconRect().Height() +
                    OwnFrameWidth(facts.Style, metrics.BorderForm(), false, facts.System) -
                    (keyMenu && iconic ? 16 : 0);
  ShowSystemMenu(x, y);
}

// ---- the outline drag -------------------------------------------------------------------------------

bool TsSkinProvider::OutlineDragWanted() const {
  const HWND window = FormHandle();
  return ResizeMode == rmBorder && window && ::IsWindowEnabled(window);
}

void TsSkinProvider::DrawDragFrame() {
  if (!borderDrag_.DC) return;
  const TRect& r = borderDrag_.Outline;
  // Drawn inverted: drawing the same outline again erases it.
  const POINT points[] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1},
                          {r.Left, r.Top}};
  ::Polyline(borderDrag_.DC, points, 5);
}

void TsSkinProvider::BeginBorderDrag(TPoint screen) {
  const HWND window = FormHandle();
  if (!OutlineDragWanted() || borderDrag_.Dragging) return;
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  borderDrag_.Dragging = true;
  borderDrag_.Desktop = ::GetDesktopWindow();
  borderDrag_.DC = ::GetWindowDC(borderDrag_.Desktop);
  borderDrag_.SavedDC = ::SaveDC(borderDrag_.DC);
  ::SetROP2(borderDrag_.DC, R2_NOT);
  ::SelectObject(borderDrag_.DC, ::GetStockObject(NULL_BRUSH));
  borderDrag_.Bounds = Rect(bounds.left, bounds.top, bounds.right, bounds.bottom);
  borderDrag_.Outline = borderDrag_.Bounds;
  borderDrag_.Last = screen;
  borderDrag_.Start = screen;
  borderDrag_.Minimum = {form_->Constraints()->MinWidth(), form_->Constraints()->MinHeight()};
  DrawDragFrame();
}

void TsSkinProvider::FollowBorderDrag(TPoint screen) {
  if (borderDrag_.Move) {
    borderDrag_.Starting = false;
    if (!borderDrag_.Dragging) return;
    DrawDragFrame();
    borderDrag_.Outline = MovedOutline(borderDrag_.Outline, {screen.X - borderDrag_.Last.X, screen.Y - borderDrag_.Last.Y});
    borderDrag_.Last = screen;
    DrawDragFrame();
    return;
  }
  // The edges follow the mouse from where the button went down (not from the first move, which
  // would leave them behind by that move's distance).
  borderDrag_.Starting = false;
  if (!borderDrag_.Dragging) return;
  DrawDragFrame();
  borderDrag_.Outline = SizedOutline(borderDrag_.Bounds, borderDrag_.Mode,
                                     {screen.X - borderDrag_.Start.X, screen.Y - borderDrag_.Start.Y}, borderDrag_.Minimum);
  DrawDragFrame();
}

void TsSkinProvider::EndBorderDrag(TPoint) {
  if (!borderDrag_.Dragging) return;
  const TRect outline = borderDrag_.Outline;
  // A size drag that never moved leaves the form as it was.
  const bool place = borderDrag_.Move || !borderDrag_.Starting;
  // Ended before the capture goes: the capture's loss is then this end, not a cancelled drag.
  CancelBorderDrag();
  ::ReleaseCapture();
  const HWND window = FormHandle();
  if (window && place) {
    // The outline is on the screen; a child window (an MDI child) is placed in its parent's client.
    POINT corner{outline.Left, outline.Top};
    if (const HWND parent = ::GetParent(window); parent && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
      ::ScreenToClient(parent, &corner);
    ::MoveWindow(window, corner.x, corner.y, outline.Width(), outline.Height(), TRUE);
  }
}

void TsSkinProvider::CancelBorderDrag() {
  if (!borderDrag_.Dragging) return;
  // The capture went elsewhere: the outline is taken off the screen and the desktop's DC given
  // back; the form stays where it was.
  borderDrag_.Dragging = false;
  borderDrag_.Starting = false;
  DrawDragFrame();
  ::RestoreDC(borderDrag_.DC, borderDrag_.SavedDC);
  ::ReleaseDC(borderDrag_.Desktop, borderDrag_.DC);
  borderDrag_.DC = nullptr;
}

// ---- hit test and hover -----------------------------------------------------------------------------

void TsSkinProvider::OnNcHitTest(TMessage& message) {
  if (runtimeInitPending_) {
    runtimeInitPending_ = false;
    RuntimeInit();
  }
  if (!drawNonClientArea_ || CaptionHeight(true) == 0) {
    PassOn(message);
    return;
  }
  const Integer code = HitTest(mouse::ScreenPointOf(message));
  if ((code == kMinimizeCode || code == kMaximizeCode || code == kCloseCode) && form_->FormStyle() == fsMDIChild)
    UpdateSysMenuStyle(true);
  // Nowhere, client, caption and menu: the system's own answer (it knows its menu bar and scroll
  // bars).
  if (code < kHitSysMenu || code == kHitMenu) {
    PassOn(message);
    return;
  }
  message.Result = code;
}

void TsSkinProvider::TrackNonClientLeave() {
  const HWND window = FormHandle();
  if (!window) return;
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_NONCLIENT, window, 0};
  ::TrackMouseEvent(&track);
}

void TsSkinProvider::OnNcMouseMove(TMessage& message) {
  const HWND window = FormHandle();
  if (TsSkinManager* manager = mouse::SkinManagerOfTables(Manager()); manager && window) manager->SetActiveControl(window);
  if (!drawNonClientArea_) {
    PassOn(message);
    return;
  }
  const Integer code = HitTest(mouse::ScreenPointOf(message));
  message.Result = code;
  if (IsTitleButtonHitCode(code)) {
    SetHotButton(code, true);
    // A hot button goes normal again when the mouse leaves the window from it.
    TrackNonClientLeave();
    return;
  }
  SetHotButton(0, true);
  PassOn(message);
}

void TsSkinProvider::OnMouseLeft(TMessage& message) {
  // The client area left for the frame is no leaving of the window: the title's own mouse move,
  // which may come first, has set the buttons' states already.
  if (message.Msg == WM_MOUSELEAVE) {
    POINT cursor{};
    const HWND window = FormHandle();
    if (window && ::GetCursorPos(&cursor) && ::WindowFromPoint(cursor) == window) {
      PassOn(message);
      return;
    }
  }
  // Every button normal again; a press that leaves the window is forgotten.
  SetHotButton(0, true);
  TitleMousePressed = false;
  PassOn(message);
}

void TsSkinProvider::OnMouseMove(TMessage& message) {
  PassOn(message);
  if (TsSkinManager* manager = DefaultManager(); manager && !manager->Designing()) manager->SetActiveControl(nullptr);
  const HWND window = FormHandle();
  if (!window || !OutlineDragWanted() || (!borderDrag_.Dragging && !borderDrag_.Starting)) return;
  // Captured: the point comes in client coordinates.
  POINT point{static_cast<SmallInt>(LOWORD(message.LParam)), static_cast<SmallInt>(HIWORD(message.LParam))};
  ::ClientToScreen(window, &point);
  FollowBorderDrag({point.x, point.y});
}

// ---- the left button --------------------------------------------------------------------------------

Integer TsSkinProvider::BorderHitCode(const TMessage& message, Integer code) {
  if (extBorderForm_ && code == kHitNowhere) return extBorderForm_->HitTest(mouse::ScreenPointOf(message));
  return code;
}

void TsSkinProvider::OnNcLButtonDown(TMessage& message) {
  const HWND window = FormHandle();
  Integer code = static_cast<Integer>(static_cast<NativeInt>(message.WParam));
  if (!drawNonClientArea_) {
    if (code == kHitSysMenu) {
      SetHotButton(0, true);
      ShowSystemMenuBelowIcon(false);
      return;
    }
    PassOn(message);
    return;
  }
  if (extBorderForm_ && code == kHitObject) {
    PassOn(message);
    return;
  }
  code = BorderHitCode(message, code);
  const Integer userButtons = titleButtons_ ? titleButtons_->Count() : 0;
  switch (code) {
    case kHitSysMenu: {
      message.Result = 0;
      PassOn(message);
      if (message.Result != 0) return;
      SetHotButton(0, true);
      TsSkinManager* manager = mouse::SkinManagerOfTables(Manager());
      if (manager && !manager->SkinnedPopups()) {
        // A double click on the icon closes the form: its second click comes within this wait, and
        // a form freed on close goes in it, its skinner too.
        const TacComponentWatch self(this);
        WaitProcessingMessages(mouse::kIconDoubleClickWait);
        if (!self.Alive() || !FormAlive() || skinData_->Updating) return;
      }
      ShowSystemMenuBelowIcon(false);
      return;
    }
    case kHitMenu:
      PassOn(message);
      return;
    case kMinimizeCode:
    case kMaximizeCode:
    case kCloseCode:
    case kHelpCode:
      SetPressedButton(code);
      return;
    case kChildCloseCode:
    case kChildMaximizeCode:
    case kChildMinimizeCode: {
      // Pressed only when the active child's skinner allows what the button does; a child without
      // one answers for nothing, and its buttons press. The same skinner the buttons are drawn
      // for, so a button drawn dimmed does not press.
      if (TsSkinProvider* child = ActiveChildSkinner()) {
        const TacSysMenuAnswers answers =
            child->FormAlive() && child->SkinnedSysMenu() ? child->SkinnedSysMenu()->Answers() : TacSysMenuAnswers{};
        if ((code == kChildMinimizeCode && !answers.EnabledMin) || (code == kChildMaximizeCode && !answers.EnabledRestore))
          return;
      }
      SetPressedButton(code);
      return;
    }
    default:
      break;
  }
  if (code >= kUserButtonCode && code < kUserButtonCode + userButtons) {
    SetPressedButton(code);
    const TPoint point = mouse::ScreenPointOf(message);
    titleButtons_->Items(code - kUserButtonCode)->DoMouseDown(mbLeft, TShiftState(), point.X, point.Y);
    return;
  }
  if (!window) {
    PassOn(message);
    return;
  }
  if (::IsIconic(window)) {
    form_->Perform(WM_SYSCOMMAND, mouse::kDragMove, 0);
    return;
  }
  SetHotButton(0, true);
  if (::IsZoomed(window)) {
    // A maximized form is only activated from its title: it never starts a move there.
    const TacFrameMetrics metrics = FrameMetrics();
    const TPoint point = mouse::ScreenPointOf(message);
    if (ScreenToWindow(point.X, point.Y).Y <= metrics.WindowFrameWidth(true) + metrics.CaptionHeight(true)) {
      if (!form_->Active()) form_->SetFocus();
      return;
    }
  }
  message.WParam = static_cast<WPARAM>(code);
  if (mouse::FullWindowDragging() && OutlineDragWanted() && (code == kHitCaption || mouse::IsSizingBorder(code))) {
    // The form moves or sizes once, where the outline is let go.
    if (code == kHitCaption && !form_->Active()) form_->SetFocus();
    const bool move = code == kHitCaption;
    borderDrag_.Requested = true;
    ::SendMessageA(window, WM_SYSCOMMAND, move ? SC_MOVE : SC_SIZE, message.LParam);
    // The system's move loop runs the program's code.
    if (lifetime_.Pending()) return;
    borderDrag_.Requested = false;
    borderDrag_.Mode = move ? 0 : code;
    BeginBorderDrag(mouse::ScreenPointOf(message));
    return;
  }
  TsSkinManager* manager = mouse::SkinManagerOfTables(Manager());
  TacFormSkinnerSlots* slots = FormSkinnerSlots();
  if (mouse::FullWindowDragging() && code == kHitCaption && form_->FormStyle() != fsMDIChild && manager && slots &&
      manager->AnimEffects().BlendOnMoving.Active && manager->AnimEffects().BlendOnMoving.BlendValue != 255 &&
      AllowBlendOnMoving) {
    if (!DrawnActive) {
      DrawnActive = true;
      FlagRepaint();
    }
    // (An active form asked to take the focus again refuses with an exception.)
    if (!form_->Active()) form_->SetFocus();
    slots->StartBlendOnMoving(*this);
    return;
  }
  PassOn(message);
}

void TsSkinProvider::OnNcLButtonUp(TMessage& message) {
  const HWND window = FormHandle();
  if (!drawNonClientArea_ || !window) {
    PassOn(message);
    return;
  }
  // A client button-up carries key flags, not a hit code: it only ends a press.
  const Integer code =
      message.Msg == WM_LBUTTONUP ? kHitClient
                                  : BorderHitCode(message, static_cast<Integer>(static_cast<NativeInt>(message.WParam)));
  // Released over the button it went down on: pressed on another one, it fires neither.
  const bool pressed = TitleMousePressed && TitlePressedCode == code;
  const bool anyPressed = TitleMousePressed;
  TitleMousePressed = false;
  TitlePressedCode = 0;
  const TacSysMenuAnswers answers = skinnedSysMenu_ ? skinnedSysMenu_->Answers() : TacSysMenuAnswers{};
  const bool mainForm = Application && Application->MainForm() == form_;
  switch (code) {
    case kMinimizeCode: {
      if (!pressed) {
        SetHotButton(0, true);
        PassOn(message);
        return;
      }
      // Only over the button it went down on.
      TPoint point = mouse::ScreenPointOf(message);
      RECT place{};
      ::GetWindowRect(extBorderForm_ && extBorderForm_->Window() ? extBorderForm_->Window() : window, &place);
      point = {point.X - place.left, point.Y - place.top};
      if (!ButtonMin.Rect.Contains(point)) {
        PassOn(message);
        return;
      }
      SetHotButton(0, true);
      // The program's handlers run inside the command and may free the form, this skinner too.
      const TacComponentWatch self(this);
      if (mainForm) {
        NoNextAnimation = true;
        ::SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (self.Alive()) NoNextAnimation = false;
      } else if (::IsIconic(window)) {
        ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      } else {
        const mouse::TFlagBits minimizing(FormFlags, ffMinimizing, self);
        ::SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      }
      if (!self.Alive() || !FormAlive()) return;
      FlagRepaint();
      RegionDirty = true;
      return;
    }
    case kMaximizeCode: {
      if (!(answers.EnabledMax || (::IsZoomed(window) && answers.EnabledRestore))) return;
      SetHotButton(0, true);
      if (!pressed) {
        PassOn(message);
        return;
      }
      // A child maximized or restored by its own button is no longer the one whose buttons the
      // parent's menu line shows.
      if (form_->FormStyle() == fsMDIChild) SetActiveMDIChildProvider(nullptr);
      // The program's handlers run inside the command and may free the form, this skinner too.
      const TacComponentWatch self(this);
      if (::IsZoomed(window)) {
        // The form's state is not set here: setting it would show the window normal before the
        // command, so the restore would find the window no longer zoomed and the program's and
        // this skinner's restore handling would be skipped. The form takes the state from the
        // size change the restore makes.
        ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        if (self.Alive() && FormAlive()) form_->Repaint();
      } else {
        ::SendMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      }
      if (self.Alive() && FormAlive() && skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
      return;
    }
    case kCloseCode: {
      if (!pressed) {
        SetHotButton(0, true);
        return;
      }
      ButtonClose.State = tbsNormal;
      // The program's close handling may free the form and its skinner at once.
      const TacComponentWatch self(this);
      ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (!self.Alive() || !FormAlive() || form_->ComponentState().Contains(csDestroying) || !::IsWindow(window)) return;
      StopButtonAnimations();
      if (form_->Visible()) {
        FlagRepaint();
        SetHotButton(0, true);
      } else {
        ActiveButtonCode = 0;
      }
      return;
    }
    case kHelpCode:
      if (pressed) {
        // The system's help mode handles messages until the next click: the program may free the
        // form, and this skinner with it, meanwhile.
        const TacComponentWatch self(this);
        ::SendMessageA(window, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        if (!self.Alive() || !FormAlive()) return;
        SetHotButton(0, true);
        if (skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
        ::SendMessageA(window, WM_NCPAINT, 0, 0);
      } else {
        SetHotButton(0, true);
      }
      return;
    case kChildCloseCode:
    case kChildMaximizeCode:
    case kChildMinimizeCode:
      // The buttons of a maximized MDI child shown in the parent's menu line act on that child.
      OnChildButtonUp(code, pressed);
      return;
    default:
      break;
  }
  const Integer userButtons = titleButtons_ ? titleButtons_->Count() : 0;
  if (code >= kUserButtonCode && code < kUserButtonCode + userButtons) {
    // The program's OnMouseUp may free the form, this skinner with it.
    const TacComponentWatch self(this);
    if (pressed) {
      const TPoint point = mouse::ScreenPointOf(message);
      titleButtons_->Items(code - kUserButtonCode)->DoMouseUp(mbLeft, TShiftState(), point.X, point.Y);
    }
    if (self.Alive() && FormAlive()) SetHotButton(0, true);
    return;
  }
  // A press that came up elsewhere: the button goes normal, the system has the message.
  if (anyPressed) SetHotButton(0, true);
  if (::IsIconic(window) && message.Msg == WM_NCLBUTTONUP) {
    // A click on a minimized MDI child's title opens its system menu where the mouse is.
    if (MDIParentProvider()) {
      POINT cursor{};
      ::GetCursorPos(&cursor);
      ShowSystemMenu(cursor.x, cursor.y);
    } else {
      PassOn(message);
    }
    return;
  }
  if (borderDrag_.Dragging && OutlineDragWanted() && !::IsZoomed(window)) {
    TPoint point = mouse::ScreenPointOf(message);
    if (message.Msg == WM_LBUTTONUP) {
      POINT client{point.X, point.Y};
      ::ClientToScreen(window, &client);
      point = {client.x, client.y};
    }
    EndBorderDrag(point);
    return;
  }
  PassOn(message);
}

void TsSkinProvider::OnNcLButtonDblClk(TMessage& message) {
  const HWND window = FormHandle();
  if (!drawNonClientArea_ || !window) {
    PassOn(message);
    return;
  }
  if (borderDrag_.Dragging && OutlineDragWanted()) EndBorderDrag(mouse::ScreenPointOf(message));
  borderDrag_.Starting = false;
  const Integer code = BorderHitCode(message, static_cast<Integer>(static_cast<NativeInt>(message.WParam)));
  const TacSysMenuAnswers answers = skinnedSysMenu_ ? skinnedSysMenu_->Answers() : TacSysMenuAnswers{};
  const bool iconic = ::IsIconic(window) != FALSE;
  switch (code) {
    case kHitCaption: {
      // The program's handlers run inside the command and may free the form, this skinner too.
      const TacComponentWatch self(this);
      if ((answers.VisibleClose && (answers.EnabledMax || answers.EnabledRestore)) || (!HasFrame() && iconic)) {
        ::SendMessageA(window, WM_SYSCOMMAND, ::IsZoomed(window) || iconic ? SC_RESTORE : SC_MAXIMIZE, 0);
      } else if (iconic) {
        ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      }
      if (self.Alive() && FormAlive() && skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
      message.WParam = 0;
      message.Result = 0;
      return;
    }
    case kHitSysMenu:
      if (TsSkinManager* manager = mouse::SkinManagerOfTables(Manager()); manager && !manager->SkinnedPopups())
        skinData_->Updating = true;
      form_->Close();
      return;
    default:
      message.WParam = static_cast<WPARAM>(code);
      PassOn(message);
      return;
  }
}

void TsSkinProvider::BorderDoubleClick(Integer code, TPoint screen) {
  const HWND window = FormHandle();
  if (!window || !FormAlive()) return;
  if (ResizeMode == rmBorder && borderDrag_.Dragging) {
    EndBorderDrag(screen);
    ::ReleaseCapture();
    borderDrag_.Dragging = false;
  }
  switch (code) {
    case kHitSysMenu:
      ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    case kHitCaption: {
      const TacSysMenuAnswers answers = skinnedSysMenu_ ? skinnedSysMenu_->Answers() : TacSysMenuAnswers{};
      const bool iconic = ::IsIconic(window) != FALSE;
      const TacComponentWatch self(this);
      bool sent = true;
      if ((answers.VisibleClose && (answers.EnabledMax || answers.EnabledRestore)) || (!HasFrame() && iconic))
        ::SendMessageA(window, WM_SYSCOMMAND,
                       form_->WindowState() == wsMaximized || ::IsZoomed(window) || iconic ? SC_RESTORE : SC_MAXIMIZE, 0);
      else if (iconic)
        ::SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      else
        sent = false;
      if (sent && self.Alive() && FormAlive() && skinnedSysMenu_) skinnedSysMenu_->UpdateItems(false);
      return;
    }
    case kHitLeft:
    case kHitRight:
    case kHitTop:
    case kHitBottom: {
      if (form_->BorderStyle() != bsSizeable) return;
      const bool horizontal = code == kHitLeft || code == kHitRight;
      const Cardinal flag = horizontal ? ffStretchedHorizontally : ffStretchedVertically;
      const bool stretched = (FormFlags & flag) != 0;
      MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
      if (!::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
      const TRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
      const TRect bounds = Bounds(form_->Left(), form_->Top(), form_->Width(), form_->Height());
      const TacFrameMetrics metrics = FrameMetrics();
      const TRect target = StretchedBounds(bounds, horizontal, stretched, StretchRestoreBounds, work,
                                           metrics.BorderFormSideShadow(), metrics.BorderFormTopShadow());
      if (stretched) {
        // Off first: a move of a stretched form would take the stretch back by itself.
        FormFlags &= ~flag;
      } else if (horizontal) {
        StretchRestoreBounds.Left = bounds.Left;
        StretchRestoreBounds.Right = bounds.Right;
      } else {
        StretchRestoreBounds.Top = bounds.Top;
        StretchRestoreBounds.Bottom = bounds.Bottom;
      }
      // The program's OnResize may free the form, this skinner too.
      const TacComponentWatch self(this);
      form_->SetBounds(target.Left, target.Top, target.Width(), target.Height());
      if (!stretched && self.Alive() && FormAlive()) FormFlags |= flag;
      return;
    }
    default:
      return;
  }
}

// ---- the right button -------------------------------------------------------------------------------

void TsSkinProvider::OnNcRButtonUp(TMessage& message) {
  if (!HasFrame()) {
    PassOn(message);
    return;
  }
  const Integer given = static_cast<Integer>(static_cast<NativeInt>(message.WParam));
  const TPoint point = mouse::ScreenPointOf(message);
  const Integer code = extBorderForm_ && given == kHitNowhere ? extBorderForm_->HitTest(point) : HitTest(point);
  if (code == kHitCaption || code == kHitSysMenu) {
    SetHotButton(0, true);
    ShowSystemMenu(point.X, point.Y);
  }
}

// ---- system commands --------------------------------------------------------------------------------

void TsSkinProvider::SysCommandQuietly(TMessage& message) {
  const mouse::TQuietMinAnimation quiet;
  PassOn(message);
}

void TsSkinProvider::OnSysCommand(TMessage& message) {
  const HWND window = FormHandle();
  const UINT command = static_cast<UINT>(message.WParam & 0xFFF0);
  const bool mdiChild = form_->FormStyle() == fsMDIChild;
  const bool mainForm = Application && Application->MainForm() == form_;
  TacFormSkinnerSlots* slots = FormSkinnerSlots();

  if (!mdiChild) {
    if (message.WParam == mouse::kDragMove) form_->Repaint();
    if (command == SC_MAXIMIZE && !form_->Parent() && slots && slots->MinimizeAnimationRunning(*this)) {
      slots->StartRestoreAnimation(*this);
      SysCommandQuietly(message);
      return;
    }
    if (command == SC_RESTORE && (FormFlags & ffHideSnapshot)) {
      FormFlags &= ~ffHideSnapshot;
      SysCommandQuietly(message);
      return;
    }
    if (command == SC_RESTORE && !mainForm) {
      SysCommandQuietly(message);
      return;
    }
  }

  if ((command == SC_MOVE || command == SC_SIZE) && borderDrag_.Requested && OutlineDragWanted() &&
      !borderDrag_.Dragging && window) {
    // The outline drag follows the captured mouse; the system's own loop does not run. (From the
    // keyboard or the system menu the system's loop moves and sizes the form.)
    ::SetCapture(window);
    borderDrag_.Starting = true;
    borderDrag_.Move = command == SC_MOVE;
    if (!borderDrag_.Move) borderDrag_.Mode = 0;
    return;
  }

  if (mdiChild || form_->FormStyle() == fsMDIForm) {
    const TacComponentWatch self(this);
    if (mdiChild)
      OnMDIChildSysCommand(message, command);
    else
      OnMDIParentSysCommand(message, command);
    if (self.Alive() && FormAlive()) AfterMinimizeCommand(message);
    return;
  }

  // The application's main form minimises and restores with the application, whose window's hook
  // plays the minimise and restore animations.
  const bool throughApplication = mainForm && Application->HandleAllocated() &&
                                  (command == SC_MINIMIZE || (command == SC_RESTORE && window && ::IsIconic(window)));
  // The system's loops (moving, sizing, the help mode) handle messages: the program may free the
  // form, and this skinner with it, inside them.
  const TacComponentWatch self(this);
  if (throughApplication)
    ::SendMessageA(Application->Handle(), WM_SYSCOMMAND, message.WParam, message.LParam);
  else
    PassOn(message);
  if (!self.Alive() || !FormAlive() || !FormHandle()) return;
  switch (command) {
    case SC_MINIMIZE:
      if (skinData_->CacheBitmap) skinData_->CacheBitmap->SetSize(0, 0);
      break;
    case SC_MAXIMIZE:
    case SC_RESTORE:
      if (skinnedSysMenu_ && skinnedSysMenu_->VisibleMax()) ActiveButtonCode = kMaximizeCode;
      SetHotButton(0, true);
      if (command == SC_RESTORE) {
        FlagRepaint();
        RegionDirty = true;
        if (HasFrame()) {
          ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
          if (extBorderForm_) extBorderForm_->UpdateBorderWindow(true, 255);
        } else {
          ::SetWindowRgn(window, nullptr, TRUE);
        }
      }
      break;
    case SC_KEYMENU:
      if (LOWORD(message.LParam) == ' ' && skinnedSysMenu_ && skinnedSysMenu_->VisibleClose() && HasFrame())
        ShowSystemMenuBelowIcon(true);
      break;
    default:
      break;
  }
  AfterMinimizeCommand(message);
}

void TsSkinProvider::AfterMinimizeCommand(const TMessage& message) {
  // Only the plain command (not one the keyboard or the system menu carries in its low bits).
  if (message.WParam != SC_MINIMIZE) return;
  EndShowAnimatingForMinimize();
  // Its own minimise (bit 0x100) has the border window still to play on.
  if (!(FormFlags & ffMinimizing)) FreeBorderWindowWhileMinimized();
}

void TsSkinProvider::EndShowAnimatingForMinimize() {
  // The minimise animation plays the form's going: no show animation is left to wait for.
  if (TsSkinManager* manager = mouse::SkinManagerOfTables(Manager()); manager && manager->AnimEffects().Minimizing.Active)
    ShowAnimating = false;
}

void TsSkinProvider::FreeBorderWindowWhileMinimized() {
  // A minimised form shows no frame around it.
  if (extBorderForm_ && extBorderForm_->Window()) extBorderForm_->FreeBorderWindow();
}

// ---- moving and sizing ------------------------------------------------------------------------------

void TsSkinProvider::OnWindowPosChanging(TMessage& message) {
  auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
  const HWND window = FormHandle();
  if (!position || !window || regionBusy_ || Loading()) {
    PassOn(message);
    return;
  }
  const bool moving = !::IsZoomed(window) && !(position->flags & SWP_NOMOVE) && (position->x != 0 || position->y != 0);
  if (moving && ScreenSnap && FormShowing()) {
    TacSnapFacts facts;
    MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
    ::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    facts.WorkArea = Rect(monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom);
    facts.Size = position->flags & SWP_NOSIZE ? TSize{form_->Width(), form_->Height()} : TSize{position->cx, position->cy};
    if (extBorderForm_) {
      const TacFrameMetrics metrics = FrameMetrics();
      const TRect shadow = metrics.ShadowMargins();
      facts.SideShadow = metrics.BorderFormSideShadow() + shadow.Left;
      facts.TopShadow = metrics.BorderFormTopShadow() + shadow.Top;
    }
    facts.Distance = SnapBuffer;
    const TPoint snapped = SnapToWorkArea({position->x, position->y}, facts);
    position->x = snapped.X;
    position->y = snapped.Y;
  }
  if (moving && (FormFlags & (ffStretchedVertically | ffStretchedHorizontally))) {
    // A form stretched to the work area by a double click on its border gets its own height back
    // as soon as it moves; moved sideways only, its own top too.
    if (FormFlags & ffStretchedVertically) {
      RECT now{};
      ::GetWindowRect(window, &now);
      if (position->y == now.top) position->y = StretchRestoreBounds.Top;
      position->cy = StretchRestoreBounds.Height();
      if (position->flags & SWP_NOSIZE) {
        position->cx = now.right - now.left;
        position->flags &= ~static_cast<UINT>(SWP_NOSIZE);
      }
    }
    FormFlags &= ~(ffStretchedVertically | ffStretchedHorizontally);
    message.Result = 0;
    return;
  }
  FollowShrinkWithBorder(*position);
  if ((position->flags & SWP_HIDEWINDOW) && HideAnimationWanted(*position) && !(FormFlags & ffHideSnapshot))
    TakeHidePicture();
  PassOn(message);
}

void TsSkinProvider::FollowShrinkWithBorder(const WINDOWPOS& position) {
  // The system's sizing shrinks the form before the border window is repainted for the new size:
  // the border window's hole is cut to the pending client first, and the form is kept right
  // behind it, so that no stale picture of the old client shows past the new edge.
  const HWND window = FormHandle();
  const HWND border = extBorderForm_ ? extBorderForm_->Window() : nullptr;
  if (!border || !window || !Manager() || !LayeredWindowsAvailable() || !drawNonClientArea_ || NoNextAnimation)
    return;
  if (position.cx == 0 || position.cy == 0 || (position.flags & SWP_NOCOPYBITS) == 0 ||
      (position.flags & (SWP_NOMOVE | SWP_NOSIZE)) != 0 || (position.flags & SWP_HIDEWINDOW) != 0)
    return;
  if (position.cx >= previousClientRect_.Right && position.cy >= previousClientRect_.Bottom) return;
  if ((::GetWindowLongPtrA(window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) != 0) return;
  FormFlags |= ffBorderResizing;
  extBorderForm_->ApplyResizingRegion({position.cx, position.cy});
  ::SetWindowPos(window, border, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  FormFlags &= ~ffBorderResizing;
}

bool TsSkinProvider::HideAnimationWanted(const WINDOWPOS& position) {
  auto* manager = dynamic_cast<TsSkinManager*>(Manager());
  const HWND window = FormHandle();
  const TBitmap* cache = skinData_->CacheBitmap.get();
  return manager && window && LayeredWindowsAvailable() && drawNonClientArea_ && !NoNextAnimation &&
         (position.flags & SWP_HIDEWINDOW) && cache && !cache->Empty() && !::IsIconic(window) &&
         manager->MinimizeState != TsSkinManager::kMinimizeStateMinimizing && AllowAnimation && manager->AnimEffects().FormHide.Active &&
         manager->AnimEffects().FormHide.Time > 0;
}

void TsSkinProvider::TakeHidePicture() {
  const HWND window = FormHandle();
  // The form as it looks now, shown in its stead while it goes: its cache becomes that picture.
  FormFlags |= ffHideSnapshot;
  if (auto picture = MakeFormBitmap(true)) skinData_->CacheBitmap = std::move(picture);
  if (lifetime_.Pending()) return;
  skinData_->BackgroundChanged = false;
  if (extBorderForm_) {
    // The whole picture on the border window, no longer cut around the client.
    extBorderForm_->UpdateBorderWindow(true, FormAlpha(*form_));
  } else {
    hideCover_ = CreateCoverForm(window);
  }
}

void TsSkinProvider::StartHideAnimation(TMessage& message) {
  const HWND window = FormHandle();
  const bool composition = DwmCompositionEnabled();
  if (composition) SetLayeredHidden(window, true);
  PassOn(message);
  if (lifetime_.Pending()) return;
  NoNextAnimation = true;
  if (TacFormSkinnerSlots* slots = FormSkinnerSlots()) slots->AnimateHide(*this);
  hideCover_.reset();
  if (Application && Application->Terminated()) return;
  if (composition && FormAlive() && FormHandle()) RemoveLayeredStyle(FormHandle());
  NoNextAnimation = false;
}

void TsSkinProvider::OnWindowPosChanged(TMessage& message) {
  const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
  const HWND window = FormHandle();
  if (!Manager() || !LayeredWindowsAvailable() || !drawNonClientArea_ || !position || !window) {
    PassOn(message);
    return;
  }
  UpdateSystemCaptionTaller();
  if (position->flags & SWP_HIDEWINDOW) {
    TsSkinManager* manager = mouse::SkinManagerOfTables(Manager());
    const TBitmap* cache = skinData_->CacheBitmap.get();
    if (manager && manager->MinimizeState == TsSkinManager::kMinimizeStateMinimizing && !NoNextAnimation && cache &&
        !cache->Empty() && !::IsIconic(window)) {
      // Hidden because the application minimises: no hide animation. The main form's going is the
      // minimise animation's (its own picture); another form just takes its frame along.
      if (Application && Application->MainForm() == form_) {
        // The program's handlers run inside and may free the form, this skinner too.
        const TacComponentWatch self(this);
        PassOn(message);
        if (self.Alive()) EndShowAnimatingForMinimize();
        return;
      }
      FreeBorderWindowWhileMinimized();
      PassOn(message);
      return;
    }
    // The picture taken before the window went: it fades out now.
    if ((FormFlags & ffHideSnapshot) && HideAnimationWanted(*position))
      StartHideAnimation(message);
    else
      PassOn(message);
    return;
  }
  PassOn(message);
  if (!FormAlive() || ShowAnimationRunning || !extBorderForm_ || !form_->Visible() || ::IsIconic(window) ||
      (position->flags & (SWP_NOREDRAW | SWP_FRAMECHANGED)) || (FormFlags & ffNoCaptionCover))
    return;
  if ((position->flags & SWP_NOSIZE) && (position->flags & SWP_NOMOVE)) {
    // Only the order changed: the border window right behind the form (on top with composition
    // when the main form is active).
    if (const HWND border = extBorderForm_->Window()) {
      const bool topmost = DwmCompositionEnabled() && Application && Application->MainForm() == form_ &&
                           ::GetActiveWindow() == window;
      // Shown and right above the form already, a restacking would change nothing but cost a round
      // of position messages.
      if (!topmost && ::IsWindowVisible(border) && ::GetWindow(border, GW_HWNDNEXT) == window) return;
      ::SetWindowPos(border, topmost ? HWND_TOPMOST : window, 0, 0, 0, 0, mouse::kBorderBehind);
    }
    return;
  }
  extBorderForm_->UpdateBorderWindow(false, 255);
}

}  // namespace tervane
