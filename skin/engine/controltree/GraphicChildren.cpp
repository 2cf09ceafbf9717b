#include "skin/engine/controltree/GraphicChildren.h"

#include <memory>
#include <vector>

#include "platform/core/ScopeExit.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/ControlBackground.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/ComponentWatch.h"

namespace tervane {
namespace {

bool paintingGraphicChildren = false;

bool Designing(const TComponent& component) { return component.ComponentState().Contains(csDesigning); }

bool Qualifies(HDC dc, TControl* child) {
  if (!child->Visible() && !Designing(*child)) return false;
  if (!dynamic_cast<TGraphicControl*>(child)) return false;
  if (child->Width() <= 0 || child->Height() <= 0) return false;
  if (child->ComponentState().Contains(csDestroying)) return false;
  const TRect bounds = child->BoundsRect();
  const RECT rect{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
  return ::RectVisible(dc, &rect) != FALSE;
}

bool ClipBoxEmpty(HDC dc) {
  RECT box{};
  const int kind = ::GetClipBox(dc, &box);
  return kind == NULLREGION || kind == ERROR || box.right <= box.left || box.bottom <= box.top;
}

// What lies behind the child in the container: its own colour for an opaque child, else the part
// of the container's background bitmap or the answered colour. An answer of any other kind (a
// receiver that wrote a kind it does not know) gives the container's own plain colour: neither its
// bitmap pointer nor its colour can be trusted then.
void PrefillChild(HDC buffer, TControl* child, const TsBackgroundQuery& background, TWinControl* container) {
  const TRect bounds = child->BoundsRect();
  if (child->ControlStyle().Contains(csOpaque)) {
    FillRectSolid(buffer, bounds, ControlBackgroundColour(child));
  } else if (background.Kind == bqBitmap && background.Bmp != nullptr && background.Bmp->Handle() != nullptr) {
    const TBitmapDC source(static_cast<HBITMAP>(background.Bmp->Handle()));
    ::BitBlt(buffer, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), source.Handle(),
             background.X + bounds.Left, background.Y + bounds.Top, SRCCOPY);
  } else if (background.Kind == bqColour) {
    FillRectSolid(buffer, bounds, ColorToRGB(background.Color));
  } else {
    FillRectSolid(buffer, bounds, ColorToRGB(container->Color()));
  }
}

void PaintChild(HDC dc, HDC buffer, TControl* child, TWinControl* container) {
  const TRect bounds = child->BoundsRect();
  const RECT rect{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
  if (!::RectVisible(dc, &rect)) SendSkinCommandToControl(child, scFlagPartlyHidden);
  const TSavedDC saved(buffer);
  ::SetViewportOrgEx(buffer, bounds.Left, bounds.Top, nullptr);
  ::IntersectClipRect(buffer, 0, 0, bounds.Width(), bounds.Height());
  const TControlState state = child->ControlState();
  const bool paintCopy = container->ControlState().Contains(csPaintCopy);
  if (paintCopy) child->SetControlState(state | TControlState(csPaintCopy));
  try {
    child->Perform(WM_PAINT, reinterpret_cast<NativeUInt>(buffer), 0);
  } catch (...) {
    // A child that cannot paint leaves its background; the others still paint.
  }
  if (paintCopy) child->SetControlState(state);
}

}  // namespace

bool PaintingGraphicChildren() { return paintingGraphicChildren; }

void PaintChildrenForAnimation(HDC dc, TWinControl* container, TPoint offset, bool onlyWhenVisible) {
  if (paintingGraphicChildren || container == nullptr) return;
  paintingGraphicChildren = true;
  const TScopeExit clear([] { paintingGraphicChildren = false; });

  if ((!container->Visible() && !Designing(*container) && onlyWhenVisible) || container->ControlCount() == 0) return;
  if (ClipBoxEmpty(dc)) {
    SendSkinCommandToControl(container, scFlagPartlyHidden);
    return;
  }
  TsBackgroundQuery background;
  QueryControlBackground(background, container, false);

  auto* form = dynamic_cast<TCustomForm*>(container);
  const bool mdiParent = form != nullptr && form->FormStyle() == fsMDIForm;
  std::vector<TControl*> painted;
  for (Integer i = 0; i < container->ControlCount(); ++i)
    if (TControl* child = container->Controls(i); Qualifies(dc, child)) painted.push_back(child);
  if (painted.empty()) return;
  // A child's paint runs program code (a paint box's OnPaint) that may free a later sibling, move
  // it elsewhere, or free the container: each is watched, and a child gone or no longer the
  // container's is left out.
  const TacComponentWatch containerWatch(container);
  std::vector<std::unique_ptr<TacComponentWatch>> watches;
  watches.reserve(painted.size());
  for (TControl* child : painted) watches.push_back(std::make_unique<TacComponentWatch>(child));
  const auto stillHere = [&](std::size_t i) { return watches[i]->Alive() && painted[i]->Parent() == container; };
  TOwnedBitmap bitmap(CheckedGdiHandle(::CreateCompatibleBitmap(dc, container->Width(), container->Height()),
                                       "the graphic children's buffer"));
  auto buffer = std::make_unique<TBitmapDC>(bitmap.Get());
  // Every child's background first: a child's paint that reaches over a child painted before it
  // (overlapping children) must not be covered by the later child's background.
  for (TControl* child : painted) PrefillChild(buffer->Handle(), child, background, container);
  for (std::size_t i = 0; i < painted.size(); ++i) {
    if (!containerWatch.Alive()) return;
    if (!stillHere(i)) continue;
    TControl* child = painted[i];
    if (mdiParent && child->Align() != alNone) {
      PerformSkinCommand(child, scRepaintNow);  // which may run program code as well
      if (!containerWatch.Alive()) return;
      if (!stillHere(i)) continue;
    }
    PaintChild(dc, buffer->Handle(), child, container);
  }
  if (!containerWatch.Alive()) return;
  for (std::size_t i = 0; i < painted.size(); ++i) {
    if (!stillHere(i)) continue;
    TControl* child = painted[i];
    const TRect bounds = child->BoundsRect();
    if (::GetPixel(buffer->Handle(), bounds.Left, bounds.Top) == static_cast<COLORREF>(KeyColour)) continue;
    ::BitBlt(dc, bounds.Left + offset.X, bounds.Top + offset.Y, bounds.Width(), bounds.Height(), buffer->Handle(),
             bounds.Left, bounds.Top, SRCCOPY);
  }
  buffer.reset();
}

}  // namespace tervane
