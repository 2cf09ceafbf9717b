// The dialog handler's window procedure: skin commands, window messages, the title buttons' hot,
// pressed and click behaviour, and the system menu.

#include <windowsx.h>

#include <algorithm>

#include "platform/ui/windows/Application.h"
#include "skin/controls/dialogwindow/DialogAnimations.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/dialogs/DialogProvider.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/titlebar/NonClientHitTest.h"

namespace tervane {

namespace dialog_window_messages {

bool titlePressed = false;  // `DialogTitlePressed`

TPoint PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

TRect BoundsOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

bool IsTitleButton(Integer code) {
  return code == kDialogHitMinimize || code == kDialogHitMaximize || code == kDialogHitClose || code == kDialogHitHelp;
}

const TacAnimEffects* EffectsOf(TacSkinTables* manager) {
  const auto* core = dynamic_cast<TacSkinManagerCore*>(manager);
  return core ? &core->AnimEffects() : nullptr;
}

bool ExtendedBordersOf(TacSkinTables* manager) {
  const auto* core = dynamic_cast<TacSkinManagerCore*>(manager);
  return core && core->ExtendedBorders();
}

bool GlowingAllowed(TacSkinTables* manager) {
  const auto* core = dynamic_cast<TacSkinManagerCore*>(manager);
  return core && core->Effects().AllowGlowing();
}

// `SendToChildWindows`: the message to each direct child window, in z-order.
void SendToChildWindows(HWND window, const TMessage& message) {
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, message.Msg, message.WParam, message.LParam);
}

}  // namespace dialog_window_messages

using namespace dialog_window_messages;

bool TacDialogWnd::DialogTitlePressed() { return titlePressed; }

void TacDialogWnd::CoverForHide() {
  TBitmap* cache = CurrentCache();
  if (!cache) return;
  PaintDialogToBitmap(*this, *cache, true);
  // With extended borders nothing is done to the border window now: the hiding itself hands it
  // over, with the dialog's whole picture painted then, to fade out (AnimateHideDialog), so the
  // picture is the one the dialog had as it went, and a dialog that stays open on the answer keeps
  // its border window as it was (no region to set again, no picture to take back).
  if (!ExtBorder) HideCover = CreateCoverForm(Handle());
}

void TacDialogWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_DESTROY:
      // The border window (owned by the dialog) goes first, while the handler still holds it.
      StopButtonAnimations();
      SetExtendedBorders(false);
      TacScrollWnd::WndProc(message);
      return;
    case WM_NCDESTROY:
      // The window's own routine gets the message once; the handler then lets go (never sent again:
      // that would come back here).
      TacScrollWnd::WndProc(message);
      return;
    default:
      break;
  }
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned()) {
    TacScrollWnd::WndProc(message);
    return;
  }
  if (IsSkinCommand(message)) {
    HandleSkinCommand(message);
    return;
  }
  HandleMessage(message);
}

void TacDialogWnd::HandleSkinCommand(TMessage& message) {
  TsCommonData& data = *SkinData();
  const NativeInt ownManager = reinterpret_cast<NativeInt>(Manager());
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      SetExtendedBorders(ExtendedBordersOf(Manager()));
      if (message.LParam == ownManager) {
        data.UpdateIndexes();
        LoadButtonImages();
        data.BackgroundChanged = true;
        SendToChildWindows(Handle(), message);
      }
      return;
    case scReloadLook:
      data.UpdateIndexes();
      SetExtendedBorders(ExtendedBordersOf(Manager()));
      LoadButtonImages();
      data.Invalidate();
      UpdateBorder(true);
      return;
    case scSetUpdatingFlag:
      data.SetUpdating(message.WParamLo() == 1);
      if (data.IsUpdating()) data.BackgroundChanged = true;
      break;
    case scQueryUpdating:
      message.Result = data.Updating ? 1 : 0;
      return;
    case scRepaintNow:
      if (ExtBorder) ExtBorder->UpdateBorderWindow(false, 255);
      break;
    case scQueryPatterned:
      if (const TsGeneralData* section = data.Section())
        message.Result = section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
      else
        message.Result = 0;
      return;
    case scQueryBackgroundColour:
      message.Result = static_cast<NativeInt>(data.GetBackgroundColour(0, Handle()));
      return;
    case scRescanDialog:
      if (OwnerProvider) OwnerProvider->SkinChildWindows(Handle());
      break;
    case scQueryBackground:
      if (message.LParam != 0 && SkinCommandIsTrusted(message)) {
        auto& query = *reinterpret_cast<TsBackgroundQuery*>(message.LParam);
        if (query.PaintThrough) {
          query.X += ClientOffsetX();
          query.Y += ClientOffsetY();
        }
        data.AnswerBackgroundQuery(query, 0, nullptr);
        if (query.Kind == bqBitmap && !query.PaintThrough) {
          if (!query.Bmp) {
            PaintAll();
            query.Bmp = data.CacheBitmap ? &data.CacheBitmap->Dib() : nullptr;
          }
          query.X = ClientOffsetX();
          query.Y = ClientOffsetY();
        }
        message.Result = 1;
      }
      return;
    case scQueryClientOrigin:
      message.Result = static_cast<NativeInt>(MAKELONG(ClientOffsetX(), ClientOffsetY()));
      return;
    case scSetPrintTarget:
      // While the dialog is printed into another DC (its picture taken for an animation), its
      // border window keeps what it shows.
      if (message.LParam != 0)
        data.SkinState |= ssPrinting;
      else
        data.SkinState &= static_cast<Word>(~ssPrinting);
      data.PrintTarget = reinterpret_cast<HDC>(message.LParam);
      break;
    default:
      break;
  }
  DefaultHandling(message);
}

void TacDialogWnd::HandleMessage(TMessage& message) {
  const HWND window = Handle();
  switch (message.Msg) {
    case WM_SIZE:
      HandleSize(message);
      return;
    case WM_SETFOCUS:
      CallSavedProc(message);
      if (HWND active = ::GetActiveWindow())
        ::RedrawWindow(active, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      return;
    case WM_ENABLE:
      if (!IsVisible()) break;
      CallSavedProc(message);
      SkinData()->BackgroundChanged = true;
      ::SendMessageA(window, WM_NCPAINT, 0, 0);
      return;
    case WM_SETTEXT:
      if (!IsVisible()) {
        DefaultHandling(message);
        WindowText = ReadWindowCaptionAnsi(window);
        return;
      }
      CallSavedProc(message);
      WindowText = ReadWindowCaptionAnsi(window);
      SkinData()->BackgroundChanged = true;
      // The border window shows the new title at its next update; repainting it here would flicker.
      if (ExtBorder && ExtBorder->Visible())
        ExtBorder->UpdateBorderWindow(false, 255);
      else
        ::SendMessageA(window, WM_NCPAINT, 0, 0);
      return;
    case WM_PAINT:
      if (SuppressPaint) {
        const TPaintDC paint(window);
        message.Result = 0;
        return;
      }
      CallSavedProc(message);
      return;
    case WM_ERASEBKGND:
      HandleEraseBackground(message);
      return;
    case WM_SHOWWINDOW:
      HandleShowWindow(message);
      return;
    case WM_DRAWITEM:
      if (message.LParam != 0) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        if (item->CtlType == ODT_STATIC) ::SetBkMode(item->hDC, TRANSPARENT);
      }
      break;
    case WM_WINDOWPOSCHANGED:
      HandleWindowPosChanged(message);
      return;
    case WM_NCHITTEST:
      NCHitTest(message);
      return;
    case WM_NCPAINT:
      if (!IsVisible()) break;
      HandleNCPaint(message);
      return;
    case WM_NCACTIVATE:
      if (!IsVisible()) break;
      // The system's own caption is not drawn meanwhile: the window is not visible to it.
      ::SendMessageA(window, WM_SETREDRAW, 0, 0);
      CallSavedProc(message);
      DrawnActive = LOWORD(message.WParam) != 0;
      ::SendMessageA(window, WM_SETREDRAW, 1, 0);
      RepaintAll();
      return;
    case WM_GETDLGCODE:
      message.Result = 0;
      return;
    case WM_PRINT:
      // The window prints its client area; the frame comes from the cache.
      CallSavedProc(message);
      if (message.LParam & PRF_NONCLIENT) CopyFrameToDC(reinterpret_cast<HDC>(message.WParam));
      return;
    case WM_NCLBUTTONDOWN:
      if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
        // The dialog's own skinned scroll bars track the press themselves.
        HandleNCLButtonDown(message);
        return;
      }
      if (ExtBorder && message.WParam == static_cast<WPARAM>(kHitObject)) break;
      if (ExtBorder && message.WParam == static_cast<WPARAM>(kHitNowhere)) {
        // Forwarded by the border window: its hit test names the part.
        message.WParam = static_cast<WPARAM>(ExtBorder->HitTest(PointOf(message.LParam)));
      } else if (message.WParam != HTBOTTOMRIGHT) {
        // The title's own parts by the handler's hit test; anywhere else (the caption between them,
        // the frame) the system's code stays, so that a press there still moves or sizes the dialog.
        // The bottom-right corner is the size grip's: its code is never asked again.
        if (const Integer code = HitTest(PointOf(message.LParam)); code != 0) message.WParam = static_cast<WPARAM>(code);
      }
      NCLButtonDown(message);
      return;
    case WM_LBUTTONUP:
      // A title button's release while its press holds the capture, or one the border window
      // forwards; any other release (its wParam holds key flags, not a hit code) is the dialog's.
      if (!titlePressed && !(ExtBorder && message.WParam == static_cast<WPARAM>(kHitNowhere))) break;
      [[fallthrough]];
    case WM_NCLBUTTONUP:
      if (ExtBorder && message.WParam == static_cast<WPARAM>(kHitNowhere))
        message.WParam = static_cast<WPARAM>(ExtBorder->HitTest(PointOf(message.LParam)));
      NCLButtonUp(message);
      return;
    case WM_NCLBUTTONDBLCLK:
      if (message.WParam == HTHSCROLL || message.WParam == HTVSCROLL) {
        HandleNCLButtonDown(message);
        return;
      }
      NCLButtonDblClk(message);
      return;
    case WM_NCRBUTTONDOWN:
      if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) return;
      break;
    case WM_NCRBUTTONUP:
      if (ExtBorder && message.WParam == static_cast<WPARAM>(kHitNowhere))
        message.WParam = static_cast<WPARAM>(ExtBorder->HitTest(PointOf(message.LParam)));
      if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) {
        SetHotButton(0, true);
        const TPoint at = PointOf(message.LParam);
        ShowSystemMenu(at.X, at.Y);
        return;
      }
      break;
    case WM_COMMAND:
      if (message.WParam == IDCANCEL || message.WParam == IDYES)
        if (const TacAnimEffects* effects = EffectsOf(Manager());
            effects && effects->DialogHide.Active && effects->DialogHide.Time > 0) {
          CoverForHide();
          DefaultHandling(message);
          // A dialog that does not close on the answer stays in sight: the picture laid over it for
          // the hide goes (a closing one has hidden itself, and its hide took the picture).
          if (::IsWindow(window) && ::IsWindowVisible(window)) HideCover.reset();
          return;
        }
      break;
    case WM_CTLCOLORDLG:
      message.Result = reinterpret_cast<NativeInt>(DialogBrush());
      return;
    case WM_MOUSEMOVE:
      if (::IsWindowEnabled(window))
        if (TsSkinManager* manager = DefaultManager()) manager->SetActiveControl(nullptr);
      break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      SetHotButton(0, true);
      break;
    case CM_VISIBLECHANGED:
      if (message.WParam == 0) StopButtonAnimations();
      break;
    case DM_SETDEFID:
      DefaultHandling(message);
      if (OwnerProvider && !Unhooked()) OwnerProvider->SkinChildWindows(window);
      return;
    case 0x52E:
      CallSavedProc(message);
      if (Unhooked()) return;  // the dialog procedure switched the skin off or ended the dialog
      if (OwnerProvider) OwnerProvider->SkinChildWindows(window);
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
      return;
    default:
      break;
  }
  DefaultHandling(message);
}

void TacDialogWnd::DefaultHandling(TMessage& message) {
  const UINT msg = message.Msg;
  const WPARAM command = message.WParam & 0xFFF0;
  TacScrollWnd::WndProc(message);
  if (Unhooked()) return;
  if (msg == WM_SIZING && !(DialogFlags & kDialogBlendMoving)) UpdateBorder(false);
  if (msg != WM_SYSCOMMAND) return;
  if (command == SC_MAXIMIZE || command == SC_RESTORE) {
    if (SavedStyle & WS_MAXIMIZEBOX) ActiveButtonCode = kDialogHitMaximize;
    SetHotButton(0, true);
  } else if ((message.WParam & 0xFFFF) == 0xF012) {
    ::UpdateWindow(Handle());
    UpdateBorder(false);
  }
}

void TacDialogWnd::HandleSize(TMessage& message) {
  const HWND window = Handle();
  TsCommonData& data = *SkinData();
  if (!ExtBorder) {
    data.BackgroundChanged = true;
    RegionDirty = true;
    CallSavedProc(message);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    return;
  }
  if (data.Updating) {
    CallSavedProc(message);
    return;
  }
  RECT client{};
  ::GetClientRect(window, &client);
  // Corner images hang from the bottom right of the client area: where the old one was is stale
  // unless the window grew both ways.
  const bool grewBothWays = client.right > PrevClientRect.Right && client.bottom > PrevClientRect.Bottom;
  if (!grewBothWays || PrevClientRect.IsEmpty()) InvalidateOldCornerImages();

  data.Updating = true;
  CallSavedProc(message);
  data.Updating = false;
  ::GetClientRect(window, &client);
  if (IsVisible() && !AnimationPlaying()) {
    TBitmap* cache = data.CacheBitmap.get();
    const bool iconicUnderComposition = ::IsIconic(window) && DwmCompositionEnabled();
    const TSize wanted = CurrentCacheSize();
    const bool cacheMatches = iconicUnderComposition ||
                              (cache && !cache->Empty() && cache->Width() == wanted.cx && cache->Height() == wanted.cy);
    if (!cacheMatches) {
      const bool smaller = cache && !cache->Empty() && (wanted.cx < cache->Width() || wanted.cy < cache->Height());
      RegionDirty = true;
      data.BackgroundChanged = true;
      const bool barShown = (HorzBar && HorzBar->InFrame) || (VertBar && VertBar->InFrame);
      if (!barShown) DialogFlags |= kDialogBorderUpdating;
      ExtBorder->UpdateBorderWindow(true, 255);
      DialogFlags &= ~kDialogBorderUpdating;
      ::SendMessageA(window, WM_NCPAINT, 0, 0);
      const bool heightChanged = client.bottom != PrevClientRect.Bottom;
      const bool widthChanged = client.right != PrevClientRect.Right;
      if (((data.BackgroundKind & bkDependsOnHeight) && heightChanged) ||
          ((data.BackgroundKind & bkDependsOnWidth) && widthChanged)) {
        TMessage moved{};
        moved.Msg = SM_ALPHACMD;
        moved.WParam = SkinCommandWParam(scBackgroundMoved, 1);
        BroadcastToChildWindows(window, moved);
      }
      if (barShown) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOFRAME | RDW_NOERASE);
      } else {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOFRAME | RDW_ERASE);
        if (HWND border = ExtBorder->Window())
          ::SetWindowPos(border, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
      }
      if (smaller && !DwmCompositionEnabled()) ::InvalidateRect(window, nullptr, FALSE);
    }
  } else {
    data.BackgroundChanged = true;
  }
  PrevClientRect = {client.left, client.top, client.right, client.bottom};
}

TSize TacDialogWnd::CurrentCacheSize() {
  TacSkinTables* manager = Manager();
  if (!manager) return {};
  ReadGeometry();
  return TacNonClientPainter(TacFrameMetrics(FrameFacts()), *manager, ButtonLayout(), NonClientLook()).CacheSize();
}

void TacDialogWnd::InvalidateOldCornerImages() {
  TacSkinTables* manager = Manager();
  const Integer section = SkinData()->SectionIndex;
  if (!manager || !SectionIndexValid(manager, section)) return;
  const TsGeneralData& record = manager->SectionTable()[static_cast<std::size_t>(section)];
  const TsMaskArray& images = manager->ImageTable();
  for (const Integer index : {record.TopRightImageIndex, record.BottomRightImageIndex}) {
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) continue;
    const TsMaskData& image = images[static_cast<std::size_t>(index)];
    // One picture of the image: its frames side by side, its bands one under the other.
    const Integer width = image.SourceRect.Width() / std::max<Integer>(image.FrameCount, 1);
    const Integer height = image.SourceRect.Height() / (std::max<Integer>(image.MaskLayout, 0) + 1);
    const RECT rect{PrevClientRect.Right - width, PrevClientRect.Bottom - height, PrevClientRect.Right,
                    PrevClientRect.Bottom};
    ::InvalidateRect(Handle(), &rect, FALSE);
  }
}

void TacDialogWnd::HandleNCPaint(TMessage& message) {
  ReadGeometry();
  WindowText = ReadWindowCaptionAnsi(Handle());
  if (ExtBorder && !ExtBorder->Visible() && !AnimationPlaying()) {
    // The first paint of a shown dialog brings its border window along.
    if (DwmCompositionEnabled()) {
      ApplyRegion(false);
      ExtBorder->UpdateBorderWindow(true, 255);
      // The border window's showing took the focus from the dialog.
      ::SetFocus(Handle());
    } else {
      ExtBorder->UpdateBorderWindow(false, 255);
    }
  }
  // With extended borders the region shows the dialog's own menu bar: the system draws it (the
  // rest of what it paints lies outside the region).
  if (ExtBorder && MenuBarHeight() > 0) CallSavedProc(message);
  PaintNonClient();
  // The skinned scroll bars beside the client area, which the frame strips leave out.
  if (!ScrollMessageBusy) PaintScrollBars(nullptr, -1);
  message.Result = 1;
}

void TacDialogWnd::HandleEraseBackground(TMessage& message) {
  ReadGeometry();
  if (!ChildrenScanned) {
    ChildrenScanned = true;
    if (OwnerProvider) OwnerProvider->SkinChildWindows(Handle());
  }
  const TBitmap* cache = SkinData()->CacheBitmap.get();
  const auto dc = reinterpret_cast<HDC>(message.WParam);
  if (dc && !ExtBorder && (!cache || cache->Width() != WindowSize.cx)) {
    const TColor colour = ColorToRGB(SkinData()->GetBackgroundColour(0, Handle()));
    TOwnedBrush brush(::CreateSolidBrush(static_cast<COLORREF>(colour)));
    RECT client{};
    ::GetClientRect(Handle(), &client);
    ::FillRect(dc, &client, brush.Get());
  }
  PaintBackground(dc);
  message.Result = 1;
}

void TacDialogWnd::HandleShowWindow(TMessage& message) {
  const HWND window = Handle();
  // A message box has centred itself by now: it goes where the program asked for it.
  if (message.WParam == 1 && OwnerProvider) OwnerProvider->MoveToMessageBoxPlace();
  const bool composition = DwmCompositionEnabled();
  const LONG_PTR exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (composition) ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  CallSavedProc(message);
  if (composition) ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  SetDwmTransitionsDisabled(window, true);
  if (message.WParam != 1) return;
  const TacAnimEffects* effects = EffectsOf(Manager());
  if (!effects || !effects->DialogShow.Active || effects->DialogShow.Time == 0) return;
  WindowText = ReadWindowCaptionAnsi(window);
  if (OwnerProvider) OwnerProvider->SkinChildWindows(window);
  AnimateShowDialog(this, effects->DialogShow.Time, 255, effects->DialogShow.Mode);
}

void TacDialogWnd::HandleWindowPosChanged(TMessage& message) {
  const auto* place = reinterpret_cast<const WINDOWPOS*>(message.LParam);
  const bool hiding = place && (place->flags & SWP_HIDEWINDOW) && LayeredWindowsAvailable();
  // A fade laid over a button would stay behind where the button was.
  if (place && ((place->flags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW)) || !(place->flags & SWP_NOMOVE)))
    StopButtonAnimations();
  if (hiding) RegionDirty = true;
  CallSavedProc(message);
  if (Unhooked()) return;
  if (hiding) {
    const TacAnimEffects* effects = EffectsOf(Manager());
    if (effects && effects->DialogHide.Active && effects->DialogHide.Time > 0) {
      AnimateHideDialog(this);
      // The animation leaves the window layered and transparent; shown again it must be seen.
      TsSkinProvider::SetLayeredHidden(Handle(), false);
    }
    SetExtendedBorders(false);
    return;
  }
  if (ExtBorder && IsVisible() && !(DialogFlags & kDialogBlendMoving)) ExtBorder->UpdateBorderWindow(false, 255);
}

// ---- title buttons ----------------------------------------------------------------------------------

Integer TacDialogWnd::HitTest(TPoint screen) {
  const TRect bounds = BoundsOf(Handle());
  const TPoint point{screen.X - bounds.Left, screen.Y - bounds.Top};
  const Integer caption = CaptionHeight();
  // With extended borders the title lies on the border window, which hit-tests it.
  if (caption > 0 && !ExtBorder) {
    const TacDialogFacts facts = Facts();
    const TacTitleButtonLayout layout = ButtonLayout();
    const Integer buttonHeight = CloseButton.Rect.IsEmpty() ? kDefaultTitleButtonSize : CloseButton.Rect.Height();
    const Integer bandTop = (OwnFrameWidth() + caption - buttonHeight) / 2;
    Integer code = 0;
    if (point.Y >= bandTop && point.Y <= bandTop + buttonHeight) {
      const Integer frame = FormFrameWidth();
      if (point.X >= frame && point.X <= frame + ::GetSystemMetrics(SM_CXSMICON)) code = kDialogHitSysMenu;
      for (const TacPlacedButton& button : layout.Buttons)
        if (point.X >= button.Rect.Left && point.X < button.Rect.Right) code = DialogButtonHitCode(facts, button.Code);
    }
    if (code != 0) {
      SetHotButton(code, true);
      return code;
    }
  }
  if (::IsZoomed(Handle())) {
    TRect inner = bounds;
    inner.Inflate(-2, -2);
    if (!inner.Contains(screen)) {
      SetHotButton(0, true);
      return HTTRANSPARENT;
    }
  }
  return 0;
}

void TacDialogWnd::NCHitTest(TMessage& message) {
  const Integer code = HitTest(PointOf(message.LParam));
  if (code == 0 || code == HTCAPTION) {
    // The skinned scroll bars' codes, else the dialog's own answer.
    TacScrollWnd::HitTest(message);
    SetHotButton(0, true);
    return;
  }
  message.Result = code;
}

void TacDialogWnd::SetHotButton(Integer code, bool repaint) {
  if (code == ActiveButtonCode) return;
  const Integer old = ActiveButtonCode;
  if (TacTitleButtonState* button = ButtonOf(old); button && button->State > 0) button->State = 0;
  if (repaint) RepaintButton(old);
  ActiveButtonCode = code;
  if (TacTitleButtonState* button = ButtonOf(code); button && button->State >= 0) {
    button->State = 1;
    // The pointer leaving the window over the button must make it normal again (on the border
    // window its fade or its next mouse message tells).
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_NONCLIENT, Handle(), 0};
    if (!ExtBorder) ::TrackMouseEvent(&track);
  }
  titlePressed = false;
  if (repaint) RepaintButton(code);
}

void TacDialogWnd::SetPressedButton(Integer code) {
  if (code != ActiveButtonCode) {
    if (TacTitleButtonState* old = ButtonOf(ActiveButtonCode); old && old->State > 0) old->State = 0;
    RepaintButton(ActiveButtonCode);
  }
  ActiveButtonCode = code;
  if (TacTitleButtonState* button = ButtonOf(code); button && button->State >= 0) {
    const TacDialogFacts facts = Facts();
    if (code != kDialogHitMaximize || facts.CanMaximize() || (facts.Zoomed && facts.CanRestore())) button->State = 2;
  }
  titlePressed = true;
  RepaintButton(code);
}

void TacDialogWnd::RepaintButton(Integer code) {
  TacTitleButtonState* button = ButtonOf(code);
  if (!button || button->State < 0 || !IsTitleButton(code)) return;
  if (GlowingAllowed(Manager()) && !(DialogFlags & kDialogBlendMoving) && !button->Rect.IsEmpty()) {
    // The new look fades in (or the old one out) on the button's overlay; the cache keeps the
    // normal look.
    AnimateTitleButton(
        *button, button->State, TitleFadeSteps(button->State), [this] { return MakeDialogAnimationOwner(*this); },
        button->State != kButtonNormal);
    return;
  }
  const Integer iconRight = CacheFrameWidth() + ShadowMargins().Left + ::GetSystemMetrics(SM_CXSMICON);
  if (button->Rect.Left <= iconRight) return;
  TBitmap* cache = SkinData()->CacheBitmap.get();
  if (!cache || cache->Empty() || !painter_) return;
  cache->FreeContext();
  if (!painter_->RepaintButton(cache->Dib(), code, button->State, iconRight)) return;
  if (button->State != kButtonHot) {
    ReleaseGlowEffect(button->GlowId);
    button->GlowId = -1;
  }
  if (!IsVisible()) return;
  if (ExtBorder) {
    ExtBorder->UpdateBorderWindow(true, 255);
    return;
  }
  const TWindowDC dc(Handle());
  CopyCacheRect(dc.Handle(), cache->Dib(), button->Rect, button->Rect.TopLeft());
}

void TacDialogWnd::NCLButtonDown(TMessage& message) {
  const HWND window = Handle();
  const auto code = static_cast<Integer>(message.WParam);
  switch (code) {
    case kDialogHitSysMenu: {
      SetHotButton(0, true);
      const TRect bounds = BoundsOf(window);
      ShowSystemMenu(bounds.Left + FormFrameWidth(), bounds.Top + OwnFrameWidth() + ::GetSystemMetrics(SM_CYSMICON));
      return;
    }
    case kDialogHitMinimize:
    case kDialogHitMaximize:
    case kDialogHitClose:
    case kDialogHitHelp:
    case 101:
    case 102:
    case 103:
      SetPressedButton(code);
      return;
    default:
      break;
  }
  if (::IsIconic(window)) {
    ::SendMessageA(window, WM_SYSCOMMAND, 0xF012, 0);
    return;
  }
  SetHotButton(0, true);
  if (::IsZoomed(window)) {
    const TRect bounds = BoundsOf(window);
    const TPoint point = PointOf(message.LParam);
    if (point.Y - bounds.Top < TopFrameHeight()) {
      if (::GetActiveWindow() != window) ::SetFocus(window);
      return;
    }
  }
  if (code == HTCAPTION)
    if (const TacAnimEffects* effects = EffectsOf(Manager());
        effects && effects->BlendOnMoving.Active && effects->BlendOnMoving.BlendValue < 255) {
      SkinData()->BackgroundChanged = true;
      DrawnActive = true;
      PaintAll();
      StartDialogBlendMoving(*this);
      return;
    }
  CallSavedProc(message);
}

void TacDialogWnd::NCLButtonUp(TMessage& message) {
  const HWND window = Handle();
  const auto code = static_cast<Integer>(message.WParam);
  const bool pressed = titlePressed;  // SetHotButton lowers it
  const TPoint point = CachePoint(PointOf(message.LParam));
  switch (code) {
    case kDialogHitMinimize:
      if (pressed && MinButton.Rect.Contains(point)) {
        SetHotButton(0, true);
        ::SendMessageA(window, WM_SYSCOMMAND, ::IsIconic(window) ? SC_RESTORE : SC_MINIMIZE, 0);
      } else if (pressed) {
        CallSavedProc(message);
      } else {
        SetHotButton(0, true);
      }
      break;
    case kDialogHitMaximize:
      if (::IsIconic(window) && !Facts().CanMaximize()) {
        CallSavedProc(message);
        break;
      }
      SetHotButton(0, true);
      if (pressed) {
        ::SendMessageA(window, WM_SYSCOMMAND, ::IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
        if (DialogMenu) DialogMenu->UpdateItems();
      }
      break;
    case kDialogHitClose:
      if (!pressed) {
        SetHotButton(0, true);
        break;
      }
      if (CloseButton.State >= 0) CloseButton.State = 0;
      SetHotButton(0, true);
      ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      StopButtonAnimations();
      // The close may have taken the window (and this handler's hold on it) away.
      if (!Unhooked() && ::IsWindow(window) && ::IsWindowVisible(window)) SetHotButton(0, true);
      break;
    case kDialogHitHelp:
      SetHotButton(0, true);
      if (pressed) {
        ::SendMessageA(window, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        if (DialogMenu) DialogMenu->UpdateItems();
        ::SendMessageA(window, WM_NCPAINT, 0, 0);
      }
      break;
    default:
      CallSavedProc(message);
      break;
  }
  message.WParam = 0;
}

void TacDialogWnd::NCLButtonDblClk(TMessage& message) {
  const HWND window = Handle();
  if (message.WParam == HTCAPTION) {
    const TacDialogFacts facts = Facts();
    if (facts.CanMaximize() || facts.CanRestore()) {
      ::SendMessageA(window, WM_SYSCOMMAND, ::IsZoomed(window) || ::IsIconic(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
      if (DialogMenu && !Unhooked()) DialogMenu->UpdateItems();
    }
    message.WParam = 0;
  } else if (message.WParam == HTSYSMENU) {
    ::SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  message.Result = 0;
}

void TacDialogWnd::ShowSystemMenu(Integer x, Integer y) {
  if (!DialogMenu) return;
  DialogMenu->UpdateItems();
  DialogMenu->Popup(x, y);
}

}  // namespace tervane
