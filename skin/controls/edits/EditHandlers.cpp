/*
 * Skins edit-like windows by taking over their frame, scroll bars and colours while the control
 * goes on painting its own client area. A message enters TacEditWnd::WndProc, which answers focus,
 * painting, printing and some skin commands itself and sends the rest through InheritedHandling to
 * TacBaseWnd and the scroll window handler. The frame is drawn into the skin data's cache bitmap,
 * rebuilt when BackgroundChanged is set, and copied from there to the window. Updating, StyleGuard
 * and a running animation hold painting back. Several steps test Unhooked() again after calls that
 * can run the program's code.
 */
#include "skin/controls/edits/EditHandlers.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/SkinProperties.h"
#include "skin/windows/composition/DwmServices.h"

namespace tervane {

namespace edit_handlers {

constexpr const char* kFocusColor = "FocusColor";
// Section of a list view's skin data (its visual style stays under desktop composition).
constexpr Integer kListViewKind = 10;

// IsWindowVisible looks at the ancestors too, so a control on a hidden form counts as hidden.
bool Visible(HWND window) { return ::IsWindowVisible(window) != FALSE; }

// Marks the skin data updating and the handler busy with its own style while colours change, and
// clears both on every way out.
class TColourChange {
 public:
  TColourChange(TsCommonData& data, bool& styleGuard) : data_(data), styleGuard_(styleGuard) {
    data_.SetUpdating(true);
    styleGuard_ = true;
  }
  // Clears both flags instead of restoring earlier values, so two of these must not be nested on
  // the same data; SetSkinParams keeps to that by returning early while StyleGuard is set.
  ~TColourChange() {
    data_.SetUpdating(false);
    styleGuard_ = false;
  }
  TColourChange(const TColourChange&) = delete;
  TColourChange& operator=(const TColourChange&) = delete;

 private:
  // Both are references the destructor writes through, so the skin data and the handler must
  // outlive the scope.
  TsCommonData& data_;
  bool& styleGuard_;
};

}  // namespace edit_handlers

// ---- TacBaseWnd ------------------------------------------------------------------------------------

void TacBaseWnd::WndProc(TMessage& message) {
  // Without skinned data the message goes straight on, and none of the steps before or after the
  // inherited call are taken.
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned()) {
    TacScrollWnd::WndProc(message);
    return;
  }
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scReloadLook:
        // LParam names the manager whose look is reloaded; a command meant for another manager is
        // only passed on.
        if (message.LParam != reinterpret_cast<NativeInt>(DataManager())) break;
        TacScrollWnd::WndProc(message);
        if (edit_handlers::Visible(Handle())) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
        return;
      case scRebuildCache:
        if (!DialogMode) PaintWindowBackgroundCache(data, Handle(), false);
        break;
      default:
        break;
    }
  } else {
    switch (message.Msg) {
      case WM_SIZE:
      case WM_EXITSIZEMOVE:
        // Set before the message goes on, so that a frame painted while it is handled already
        // rebuilds the cache.
        data->BackgroundChanged = true;
        break;
      case WM_SETCURSOR:
        HandleSetCursor(message);
        return;
      case 0x2100:  // passed on by no one
        message.Result = 0;
        return;
      default:
        break;
    }
  }
  TacScrollWnd::WndProc(message);
  switch (message.Msg) {
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The window has handled the size or scroll message by now, so the bars read its new range
      // and position.
      if (!ScrollMessageBusy) ReloadScrollInfo(true);
      break;
    case WM_ENABLE:
    case CM_ENABLEDCHANGED:
      if (edit_handlers::Visible(Handle())) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      break;
    default:
      break;
  }
}

// ---- TacEditWnd: creation and colours ---------------------------------------------------------------

void TacEditWnd::PrepareSection(const AnsiString& section) {
  SkinData()->SetSkinSection(section.empty() ? AnsiString("EDIT") : section);
}

bool TacEditWnd::KeepsVisualStyle(bool) const {
  const TsCommonData* data = SkinData();
  return data && data->ControlKind == edit_handlers::kListViewKind && DwmCompositionEnabled();
}

const TRect& TacEditWnd::CachedClientRect() {
  // Top alone is the marker, so WM_NCCALCSIZE needs to reset only that one number to force a new
  // computation.
  if (ClientRectCache.Top == -1) ClientRectCache = ClientRectInWindow(Handle());
  return ClientRectCache;
}

// Must run before the first SetSkinParams, or the skin's colours would be saved as the control's
// own. With no owner control nothing is saved, and RestoreStdParams then puts no colours back
// either.
void TacEditWnd::SaveStdParams() {
  TControl* owner = SkinData() ? SkinData()->OwnerControl : nullptr;
  if (!owner) return;
  SavedColor = owner->Color();
  SavedFontColor = owner->Font()->Color();
  if (HasPublishedProperty(owner, edit_handlers::kFocusColor))
    SavedFocusColor = GetOrdPropertyByName(owner, edit_handlers::kFocusColor);
}

void TacEditWnd::RestoreStdParams() {
  // SWP_FRAMECHANGED makes the window compute its frame again through WM_NCCALCSIZE; the other
  // flags keep its size, place and order as they are.
  if (::IsWindow(Handle()) && edit_handlers::Visible(Handle()))
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  TControl* owner = SkinData() ? SkinData()->OwnerControl : nullptr;
  // A control already being destroyed is left alone, as setting its colours would start changes
  // and repaints in a half-gone object.
  if (!owner || owner->ComponentState().Contains(csDestroying)) return;
  owner->SetColor(SavedColor);
  owner->Font()->SetColor(SavedFontColor);
  // The same test as in SaveStdParams, so a control without the property never gets the unset 0
  // written to it.
  if (HasPublishedProperty(owner, edit_handlers::kFocusColor))
    SetOrdPropertyByName(owner, edit_handlers::kFocusColor, SavedFocusColor);
}

void TacEditWnd::SetSkinParams() {
  // Setting the owner's colours sends messages that can lead back here; the guard ends such a
  // nested call at once.
  if (StyleGuard) return;
  TsCommonData* data = SkinData();
  if (!data) {
    BorderPenColor = 0;
    return;
  }
  const edit_handlers::TColourChange change(*data, StyleGuard);
  TacBaseWnd::SetSkinParams();
  TacSkinTables* manager = data->GetSkinManager();
  // The index is checked before it is used on the section table, since the section may not exist
  // in the current skin.
  if (!manager || !SectionIndexValid(manager, data->SectionIndex)) {
    BorderPenColor = 0;
    return;
  }
  const TsGeneralData& section = manager->SectionTable()[static_cast<std::size_t>(data->SectionIndex)];
  if (TControl* owner = data->OwnerControl) {
    // The hot look needs a second state: a section with States 1 gives false here even while the
    // control is highlighted.
    ApplyOwnerColours(*owner, section, data->IsHighlighted() && section.States > 1);
    // A font change may have re-created the control's window and so cost the handler its window:
    // the skin data then serves the next handler, which must find it not updating.
    if (Unhooked()) return;
  } else {
    EditColor = DialogMode ? clWindow : section.Color;
    BorderPenColor = 0;
  }
  // The cached frame was drawn with the former look, so the next frame paint has to rebuild it.
  data->BackgroundChanged = true;
}

// Gives the owner control the section's background and font colours, leaving out whichever the
// program reserved through CustomColor or CustomFont. Colours are compared first, so that an
// unchanged Color or font colour does not set off needless change messages.
void TacEditWnd::ApplyOwnerColours(TControl& owner, const TsGeneralData& section, bool hot) {
  TsCommonData& data = *SkinData();
  if (!data.CustomColor) {
    const TColor colour = data.GetBackgroundColour(hot ? 1 : 0, Handle());
    if (HasPublishedProperty(&owner, edit_handlers::kFocusColor)) {
      // The control keeps one colour whether focused or not.
      if (GetOrdPropertyByName(&owner, "Color") != colour) SetOrdPropertyByName(&owner, "Color", colour);
      SetOrdPropertyByName(&owner, edit_handlers::kFocusColor, colour);
    } else if (owner.Color() != colour) {
      owner.SetColor(colour);
    }
  }
  if (!data.CustomFont) {
    const TColor font = section.StateProps[hot ? StateHot : StateNormal].FontColor;
    // This can re-create the control's window, which is why SetSkinParams tests Unhooked() after
    // the call.
    if (owner.Font()->Color() != font) owner.Font()->SetColor(font);
  }
}

// ---- TacEditWnd: messages ---------------------------------------------------------------------------

void TacEditWnd::InheritedHandling(TMessage& message) {
  // The base goes first: the steps below read the size, text and scroll state that the window has
  // only after handling the message.
  TacBaseWnd::WndProc(message);
  switch (message.Msg) {
    case WM_SIZE:
      if (edit_handlers::Visible(Handle())) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
      break;
    case WM_SETFONT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case CN_KEYDOWN:
    case CN_KEYUP:
      // Typing, clicking or a new font can scroll an edit without any WM_VSCROLL, so the bars are
      // brought in line here.
      if (!ScrollMessageBusy) ReloadScrollInfo(true);
      break;
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX:
      // Changes of text or list items reload the bars even while ScrollMessageBusy is set, unlike
      // the keys and clicks above.
      ReloadScrollInfo(true);
      break;
    case WM_MOUSEMOVE:
      // The manager is told only when the mouse enters from another window; further moves over the
      // same window change nothing.
      if (TsSkinManager* manager = DefaultManager();
          manager && !manager->Designing() && ::IsWindowEnabled(Handle()) && manager->HoverWindow() != Handle())
        manager->SetActiveControl(Handle());
      // The scroll position follows a selection dragged past the edge. The program's OnMouseMove
      // may have freed the skin data with the form skinner: a handler that let go asks nothing.
      if (!Unhooked() && SkinData() && !SkinData()->IsUpdating() && ::GetCapture()) ReloadScrollInfo(true);
      break;
    default:
      break;
  }
}

void TacEditWnd::WndProc(TMessage& message) {
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned()) {
    TacBaseWnd::WndProc(message);
    return;
  }
  if (IsSkinCommand(message)) {
    // True means the command is fully answered. False passes it on, which may follow some work
    // already done, as with scUpdateFinished.
    if (!HandleSkinCommand(message)) InheritedHandling(message);
    return;
  }
  switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      HandleFocus(message);
      return;
    case WM_PAINT:
      HandlePaint(message);
      return;
    case WM_ERASEBKGND:
      HandleEraseBackground(message);
      return;
    case WM_NCPAINT:
      HandleNCPaint(message);
      return;
    case WM_NCCALCSIZE:
      // The frame may change its width: the strips follow it.
      ClientRectCache.Top = -1;
      break;
    case WM_PRINT:
      HandlePrint(message);
      return;
    case CM_FONTCHANGED:
      // Without RDW_UPDATENOW this only marks the window for painting, so the repaint normally
      // comes after the font change has been handled below.
      if (!data->Updating) ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      break;
    default:
      break;
  }
  InheritedHandling(message);
}

bool TacEditWnd::HandleSkinCommand(TMessage& message) {
  TsCommonData& data = *SkinData();
  switch (SkinCommandOf(message)) {
    case scReloadLook:
      if (message.LParam != reinterpret_cast<NativeInt>(DataManager())) return false;
      TacBaseWnd::WndProc(message);
      // Comes after the base has handled the command, so that the colours are taken from the
      // section as it then stands.
      SetSkinParams();
      return true;
    case scUpdateFinished:
      if (data.Updating) {
        // The handler's own flag is dropped before IsUpdating() is asked. If that still answers
        // true, the flag is set again and no redraw is made now.
        data.Updating = false;
        data.Updating = data.IsUpdating();
        if (!data.Updating)
          ::RedrawWindow(Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      }
      return false;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scRebuildCache:
      ReadGeometry();
      PaintWindowBackgroundCache(&data, Handle(), DialogMode);
      RestoreCornerBackground(&data, 0, *this);
      return true;
    case scQuerySectionIndex:
      // LParam is an address to write to, so it is used only when it is non-zero and
      // SkinCommandIsTrusted accepts the message. Otherwise the command still counts as answered,
      // with nothing written.
      if (message.LParam != 0 && SkinCommandIsTrusted(message))
        reinterpret_cast<TacSectionInfo*>(message.LParam)->SkinIndex = data.SectionIndex;
      return true;
    case scQueryAppObject:
      // The address is that of the TObject part, so the receiver has to read it back as a TObject
      // pointer and not as another class.
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return true;
    default:
      return false;
  }
}

void TacEditWnd::HandleFocus(TMessage& message) {
  TacBaseWnd::WndProc(message);
  // OnEnter/OnExit ran: a handler released meanwhile has no skin data or control left to read.
  if (Unhooked()) return;
  TsCommonData* data = SkinData();
  // A section without a hot state looks the same focused or not, so no repaint is needed.
  if (!data || !SectionHasHotState(data)) return;
  auto* owner = dynamic_cast<TWinControl*>(data->OwnerControl);
  if (!owner || !owner->CanFocus() || !owner->TabStop()) return;
  // Has to be set before the WM_NCPAINT below: that message is handled at once, and HandleNCPaint
  // rebuilds the cache only when it finds the flag.
  data->BackgroundChanged = true;
  data->Focused = message.Msg == WM_SETFOCUS;
  if (owner->HandleAllocated()) ::SendMessageA(owner->Handle(), WM_NCPAINT, 0, 0);
}

bool TacEditWnd::ClipIsEmpty(HDC dc) const {
  // A null DC is the usual case of a WM_PAINT without one and must not count as empty. A failing
  // GetClipBox returns ERROR, not NULLREGION, so painting goes ahead then too.
  if (!dc || dc == SkinData()->PrintTarget) return false;
  RECT clip{};
  return ::GetClipBox(dc, &clip) == NULLREGION;
}

void TacEditWnd::HandlePaint(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (!edit_handlers::Visible(Handle()) || StyleGuard) {
    InheritedHandling(message);
    return;
  }
  const HDC given = reinterpret_cast<HDC>(message.WParam);
  if (ClipIsEmpty(given)) return;
  data.Updating = data.IsUpdating();
  if (data.Updating || (AnimationPlaying() && !data.PrintTarget)) {
    // Begins and ends a paint without drawing, which validates the update region; otherwise
    // Windows would keep sending WM_PAINT for as long as painting is held back. When an update
    // ends, scUpdateFinished invalidates the window again.
    const TPaintDC validated(Handle());
    return;
  }
  PaintScrollBars(given, -1);
  if (!SkinParamsApplied) SetSkinParams();
  InheritedHandling(message);
}

void TacEditWnd::HandleEraseBackground(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (!edit_handlers::Visible(Handle()) || StyleGuard) {
    InheritedHandling(message);
    return;
  }
  const HDC given = reinterpret_cast<HDC>(message.WParam);
  if (ClipIsEmpty(given)) return;
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  if (!SkinParamsApplied) SetSkinParams();
  // Every system this runs on is version 6 or later: during an animation nothing is erased.
  if (AnimationPlaying() && given != data.PrintTarget) {
    // Tells Windows the background is dealt with, so it does not stay marked for erasing.
    message.Result = 1;
    return;
  }
  InheritedHandling(message);
}

// Takes the client area's top as the frame width for all sides: with a client top of 2, strips two
// pixels wide are copied. An empty cache leaves the DC as it was.
void TacEditWnd::CopyFrameToDC(HDC dc) {
  TsCommonData& data = *SkinData();
  if (!data.CacheBitmap || data.CacheBitmap->Empty()) return;
  TBitmap& cache = *data.CacheBitmap;
  // Holds the cache's canvas so that its DC stays valid during the copy.
  const TCanvasLock lock(*cache.Canvas());
  CopyDCRect(dc, 0, 0, CachedClientRect().Top, 0, 0, cache.Canvas()->Handle(), cache.Height(), cache.Width());
}

void TacEditWnd::HandleNCPaint(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (!edit_handlers::Visible(Handle()) || StyleGuard) {
    InheritedHandling(message);
    return;
  }
  if (AnimationPlaying()) return;
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  // The update region in WParam is not used: the whole frame is painted each time, which is why
  // other methods can send WM_NCPAINT with zeros.
  const TWindowDC dc(Handle());
  if (ClipIsEmpty(dc.Handle())) return;
  if (data.BackgroundChanged) {
    if (!SkinParamsApplied) SetSkinParams();
    if (Unhooked()) return;
    PaintWindowBackgroundCache(&data, Handle(), DialogMode);
  }
  const TSavedDC saved(dc.Handle());
  PaintScrollBars(dc.Handle(), -1);
  CopyFrameToDC(dc.Handle());
  // The message ends here without reaching the window's own procedure, so the system draws no
  // frame over the skinned one.
  message.Result = 0;
}

void TacEditWnd::HandlePrint(TMessage& message) {
  // The window prints itself first; an answer of 2 means it printed everything. Its printing may
  // leave the DC clipped to its client area: the frame goes over the DC as it was given.
  const HDC dc = reinterpret_cast<HDC>(message.WParam);
  {
    const TSavedDC given(dc);
    CallSavedProc(message);
  }
  if (message.Result == 2 || !dc) return;
  TsCommonData& data = *SkinData();
  ReadGeometry();
  // A print has to show the present look, so a pending update does not stop the frame and the
  // cache is treated as out of date.
  data.Updating = false;
  data.BackgroundChanged = true;
  if (!SkinParamsApplied) SetSkinParams();
  if (Unhooked()) return;
  PaintWindowBackgroundCache(&data, Handle(), DialogMode);
  RestoreCornerBackground(&data, 0, *this);
  CopyFrameToDC(dc);
  PaintScrollBars(dc, -1);
  if (!data.CacheBitmap) return;
  // The client area over the frame: moved in by the border, clipped short of the bars.
  const TSavedDC saved(dc);
  // For example, BorderLeft 2 and a 100 by 20 cache without bars give an inset of 4: the origin
  // moves to (2, 2) and the clip is 96 by 16, leaving two pixels of frame on each side. A 17-pixel
  // vertical bar in the frame cuts the clip's width to 79.
  const Integer inset = 2 * BorderLeft;
  const Integer vertical = VertBar && VertBar->InFrame ? GetScrollMetric(*VertBar, 1, false) : 0;
  const Integer horizontal = HorzBar && HorzBar->InFrame ? GetScrollMetric(*HorzBar, 1, false) : 0;
  MoveWindowOrg(dc, BorderLeft, BorderLeft);
  ::IntersectClipRect(dc, 0, 0, data.CacheBitmap->Width() - inset - vertical,
                      data.CacheBitmap->Height() - inset - horizontal);
  // Erasing comes first, as it would wipe out anything painted before it. The first two messages
  // come back through HandleEraseBackground and HandlePaint with this DC in WParam.
  const WPARAM target = reinterpret_cast<WPARAM>(dc);
  ::SendMessageA(Handle(), WM_ERASEBKGND, target, 0);
  ::SendMessageA(Handle(), WM_PAINT, target, 0);
  ::SendMessageA(Handle(), WM_PRINTCLIENT, target, PRF_CLIENT | PRF_OWNED);
  // The window's own printing is not asked again: it would draw its own frame over the skinned one.
}

// ---- keeping a handler in step -----------------------------------------------------------------------

void UpdateEditWndHandler(TsCommonData& skinData, TacHandlerPtr<TacEditWnd>& handler) {
  if (skinData.Skinned()) {
    // Freeing a handler that lost its window leaves the pointer null, so the same call goes on to
    // make a new one. With a working handler the call changes nothing and can be repeated freely.
    if (handler && handler->Unhooked()) handler.reset();
    if (handler) return;
    auto* owner = dynamic_cast<TWinControl*>(skinData.OwnerControl);
    // Hooking needs an existing window; until there is one the handler stays null, and a later
    // call can make it.
    if (!owner || !owner->HandleAllocated()) return;
    handler = TacMainWnd::Create<TacEditWnd>(owner->Handle(), &skinData, skinData.GetSkinManager(),
                                             skinData.SkinSection, true);
  } else {
    handler.reset();
  }
}

}  // namespace tervane
