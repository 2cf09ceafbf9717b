/*
 * Turns the messages of a panel's window into painting from one cached picture. WndProc answers
 * the skin commands first and then, while the panel is skinned, the Windows messages that draw or
 * change it; the rest goes to the base handler. PaintWindow decides whether the cache is stale and
 * has PaintPanel rebuild it, caption included, before copying it out; PaintBorder copies from the
 * same cache. Two flags in the skin data carry state between messages: BackgroundChanged asks for
 * a rebuild at the next paint, and Updating marks a paint put off until scUpdateFinished.
 */
#include "skin/controls/panels/PanelHandler.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/panels/PanelLayout.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

namespace panel_handler {


// A window DC taken when none was given, released with the object.
class TWindowDC {
 public:
  // Get() is null when GetWindowDC fails, so callers test it before drawing; a DC passed in is
  // never released here.
  TWindowDC(HWND window, HDC given) : window_(window), dc_(given ? given : ::GetWindowDC(window)), own_(!given) {}
  ~TWindowDC() {
    if (own_ && dc_) ::ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  bool own_;
};

TRect WindowBounds(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

Integer ClientWidth(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return rect.right - rect.left;
}

}  // namespace panel_handler

void TacPanelWnd::Created(const AnsiString& section) {
  Panel = dynamic_cast<TCustomPanel*>(SkinData()->OwnerControl);
  // A section named by the caller stays. For an owner that is no panel none is chosen here, since
  // there are no bevels to read.
  if (!section.empty() || !Panel) return;
  SkinData()->SetSkinSection(
      PanelSectionFor(Panel->BevelOuter(), Panel->BevelInner(), Panel->BorderStyle() == bsSingle));
}

TWinControl* TacPanelWnd::OwnerContainer() const { return dynamic_cast<TWinControl*>(SkinData()->OwnerControl); }

void TacPanelWnd::PassToChildren(TMessage& message) {
  if (TWinControl* container = OwnerContainer()) BroadcastToControls(container, message);
}

void TacPanelWnd::DefaultHandling(TMessage& message) {
  TacMainWnd::WndProc(message);
  if (message.Msg == WM_WINDOWPOSCHANGING) ::SendMessageA(Handle(), WM_NCPAINT, 0, 0);
}

void TacPanelWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  TControl* owner = data.OwnerControl;
  if (!owner || !owner->ControlStyle().Contains(csAcceptsControls)) return TacMainWnd::WndProc(message);

  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scSkinApplied:
      case scReloadLook:
        TacMainWnd::WndProc(message);
        PassToChildren(message);
        return;
      case scSkinRemoved:
        // Both changes come before the base handler runs, so it already finds the panel without a
        // section and no longer declared to fill its whole area.
        data.SectionIndex = -1;
        owner->SetControlStyle(TControlStyle(owner->ControlStyle()).Exclude(csOpaque));
        return TacMainWnd::WndProc(message);
      case scUpdateFinished:
        // Only a panel that was waiting repaints: the form sends this after every paint of its
        // client, and a panel redrawn each time would flicker under any small change on the form.
        if (!data.Updating) return;
        data.SetUpdating(false);
        ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return;
      case scQueryHandled:
        message.Result = 1;
        return;
      // Nothing is rebuilt on request: PaintWindow does that when its flags say so. PaintBorder
      // sends this command to its own window and then copies the picture as it stands.
      case scRebuildCache:
        return;
      case scQueryAppObject:
        message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
        return;
      default:
        return DefaultHandling(message);
    }
  }
  if (!data.Skinned()) return DefaultHandling(message);

  switch (message.Msg) {
    case WM_SETTEXT:
      // A hidden panel takes the default way: the WM_SETREDRAW pair below would give its window
      // the visible style and so show it.
      if (!::IsWindowVisible(Handle())) break;
      ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
      TacMainWnd::WndProc(message);
      ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
      // The caption is part of the cached picture, so without this flag the paint sent next would
      // show the old text.
      data.BackgroundChanged = true;
      ::SendMessageA(Handle(), WM_PAINT, 0, 0);
      return;
    case WM_PAINT: {
      // The picture comes from the erase that BeginPaint sends.
      ::InvalidateRect(Handle(), nullptr, TRUE);
      { const TPaintDC paint(Handle()); }
      return;
    }
    case WM_ERASEBKGND:
      PaintWindow(reinterpret_cast<HDC>(message.WParam));
      message.Result = 1;
      return;
    case WM_UPDATEUISTATE:
      message.Result = 1;
      return;
    case WM_NCPAINT:
      PaintBorder(nullptr);
      message.Result = 0;
      return;
    case WM_PRINT:
      PaintWindow(reinterpret_cast<HDC>(message.WParam));
      PaintBorder(reinterpret_cast<HDC>(message.WParam));
      return;
    case WM_PARENTNOTIFY:
      if (LOWORD(message.WParam) != WM_CREATE && LOWORD(message.WParam) != WM_DESTROY) break;
      TacMainWnd::WndProc(message);
      if (LOWORD(message.WParam) == WM_CREATE) NotifyParentFormOfChange(owner);
      return;
    case CM_TEXTCHANGED:
      data.BackgroundChanged = true;
      break;
    case CM_SHOWINGCHANGED:
      if (owner->Visible()) {
        NotifyParentFormOfChange(owner);
        const NativeInt manager = reinterpret_cast<NativeInt>(data.GetSkinManager());
        TMessage applied{SM_ALPHACMD, SkinCommandWParam(scSkinApplied), manager, 0};
        PassToChildren(applied);
        TMessage reload{SM_ALPHACMD, SkinCommandWParam(scReloadLook), manager, 0};
        PassToChildren(reload);
      }
      break;
    default:
      break;
  }
  DefaultHandling(message);
}

void TacPanelWnd::PaintWindow(HDC given) {
  TsCommonData& data = *SkinData();
  TControl* owner = data.OwnerControl;
  if (owner && (owner->ComponentState().Contains(csDestroying) ||
                (owner->Parent() && owner->Parent()->ControlState().Contains(csCreating))))
    return;
  // The answer is stored, not just tested: scUpdateFinished repaints only a panel that has
  // Updating set, as a paint skipped here leaves it.
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  ReadGeometry();
  panel_handler::TWindowDC dc(Handle(), given);
  if (!dc.Get()) return;
  // The DC's state comes back however the painting ends.
  const TSavedDC saved(dc.Get());

  // Read before PartlyHidden is set anew, so a panel cut off at its last paint is rebuilt at this
  // one. When it must repaint with its parent, a 200 by 100 panel clipped to 200 by 60 sets the
  // flag now, and the next paint redraws the whole cache.
  const bool rebuild = data.PartlyHidden || data.BackgroundChanged;
  if (data.MustRepaintWithParent()) {
    RECT clip{};
    ::GetClipBox(dc.Get(), &clip);
    const Integer width = owner ? owner->Width() : WindowSize.cx, height = owner ? owner->Height() : WindowSize.cy;
    data.PartlyHidden = clip.right - clip.left != width || clip.bottom - clip.top != height;
  } else {
    data.PartlyHidden = false;
  }
  if (rebuild) PaintPanel();

  // A window 204 wide with a client 200 wide has a border of 2; at a height of 104 the area is 200
  // by 100. The height is cut by the same border, which is measured on the width alone.
  const Integer border = NonClientBorder(WindowSize.cx, panel_handler::ClientWidth(Handle()));
  const Integer width = WindowSize.cx - 2 * border, height = WindowSize.cy - 2 * border;
  if (TWinControl* container = OwnerContainer()) {
    PaintChildControlsBackground(container, data, TRect{border, border, border + width, border + height}, true,
                                 dc.Get(), TRect{0, 0, width, height});
    PaintChildrenForAnimation(dc.Get(), container, TPoint{0, 0}, false);
    RepaintChildControls(container);
  }
}

// The order matters: the item is painted over the parent's background, and the caption over both.
// BackgroundChanged is cleared last, once the cache is whole.
void TacPanelWnd::PaintPanel() {
  TsCommonData& data = *SkinData();
  TControl* owner = data.OwnerControl;
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  if (!owner) cache.SetSize(WindowSize.cx, WindowSize.cy);
  TsBackgroundInfo background;
  data.GetParentBackgroundInfo(background);
  const TPoint offset = owner ? TPoint{owner->Left(), owner->Top()} : ParentOffset;
  PaintControlItem(data, background, false, cache.Dib(), offset, TRect{0, 0, cache.Width(), cache.Height()}, 0);
  TRect inner = owner ? owner->ClientRect() : TRect{0, 0, cache.Width(), cache.Height()};
  if (Panel) {
    const Integer inset =
        PanelCaptionInset(Panel->BevelOuter(), Panel->BevelInner(), Panel->BevelWidth(), Panel->BorderWidth());
    inner.Inflate(-inset, -inset);
  }
  PaintCaption(inner, *cache.Canvas());
  data.BackgroundChanged = false;
}

// The rectangle is a copy, so narrowing it to one line leaves the caller's alone. The clear brush
// and transparent mode keep the background visible between the letters.
void TacPanelWnd::PaintCaption(TRect rect, TCanvas& canvas) {
  TControl* owner = SkinData()->OwnerControl;
  if (owner) canvas.Font()->Assign(owner->Font());
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  rect = CaptionLineRect(rect, canvas.TextHeight("W"));
  UINT flags = DT_CENTER | DT_VCENTER;
  // A panel's own alignment replaces the centring that other owners get.
  if (Panel && owner) flags = DT_VCENTER | DT_WORDBREAK | ControlTextFlags(*Panel, Panel->Alignment());
  WriteControlText(canvas, WindowText.c_str(), owner ? owner->Enabled() : true, false, *SkinData(), flags, rect);
}

void TacPanelWnd::PaintBorder(HDC given) {
  const TRect bounds = panel_handler::WindowBounds(Handle());
  WindowSize = {bounds.Width(), bounds.Height()};
  panel_handler::TWindowDC dc(Handle(), given);
  SendSkinCommand(Handle(), scRebuildCache, 0);
  const Integer border = NonClientBorder(bounds.Width(), panel_handler::ClientWidth(Handle()));
  TBitmap* cache = SkinData()->CacheBitmap.get();
  // Without a border, a DC or a cache there is nothing to copy. The cache covers the whole window,
  // border included, so source and target share the corner 0, 0.
  if (border <= 0 || !dc.Get() || !cache) return;
  CopyDCRect(dc.Get(), 0, 0, border, 0, 0, cache->Canvas()->Handle(), bounds.Height(), bounds.Width());
}

void RegisterPanelHandlerKind() { RegisterHandlerKind(tpPanel, &MakeAdaptedHandler<TacPanelWnd>); }

}  // namespace tervane
