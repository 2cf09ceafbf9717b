/*
 * Paints an up-down control as two skin buttons and keeps their looks in step with the mouse.
 * WndProc records the button state and asks for redraws; PaintSpin works out both half states from
 * the cursor, has PaintCache build the picture in the skin data's cache bitmap, and copies it to
 * the screen. PaintCache relies on the geometry and half states PaintSpin has just read, so it
 * runs after them.
 */
#include "skin/controls/commoncontrols/SpinHandler.h"

#include <algorithm>

#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/commoncontrols/ControlLayout.h"
#include "skin/controls/commoncontrols/LentDC.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {

namespace spin_handler {
// RDW_UPDATENOW paints before RedrawWindow returns. The double-click case needs this: it sets
// MouseDown, redraws and clears the flag at once, and a deferred paint would find it cleared
// already.
constexpr UINT kRedrawFrame = RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME;
}  // namespace spin_handler

bool TacSpinWnd::IsVertical() const { return (::GetWindowLongPtrA(Handle(), GWL_STYLE) & UDS_HORZ) == 0; }

void TacSpinWnd::Redraw() { ::RedrawWindow(Handle(), nullptr, nullptr, spin_handler::kRedrawFrame); }

void TacSpinWnd::WndProc(TMessage& message) {
  if (IsSkinCommand(message) && SkinCommandOf(message) == scHoverEnd) Redraw();
  switch (message.Msg) {
    case WM_PAINT:
      PaintSpin(message);
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      message.Result = 0;
      return;
    case WM_LBUTTONDOWN: MouseDown = true; break;
    case WM_LBUTTONUP: MouseDown = false; break;
    case WM_MOUSELEAVE: ::InvalidateRect(Handle(), nullptr, FALSE); break;
    default: break;
  }
  // MouseDown has changed by now, so a paint that runs inside the base handler already sees the
  // new state. The redraws below come after it, to show the final look.
  TacMainWnd::WndProc(message);
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      Redraw();
      break;
    case WM_LBUTTONDBLCLK:
      // A double click shows the pressed look once.
      MouseDown = true;
      Redraw();
      MouseDown = false;
      break;
    case WM_MOUSEMOVE:
      TrackHover();
      break;
    default:
      break;
  }
}

// Runs on each mouse move over an enabled control. The first move inside makes it the manager's
// hover window; later moves only redraw, since the cursor may have crossed from one half to the
// other. Outside the rectangle, as can happen while the mouse is captured, the hover is given up,
// but only if this control holds it.
void TacSpinWnd::TrackHover() {
  TsSkinManager* manager = DefaultManager();
  if (!manager || manager->Designing() || !::IsWindowEnabled(Handle())) return;
  if (WindowRect.Contains(ReadCursorPos())) {
    // Under the mouse already: the hot half may have changed.
    if (manager->HoverWindow() == Handle())
      Redraw();
    else
      manager->SetActiveControl(Handle());
  } else if (manager->HoverWindow() == Handle()) {
    manager->SetActiveControl(nullptr);
  }
}

void TacSpinWnd::PaintSpin(TMessage& message) {
  ReadGeometry();
  const bool vertical = IsVertical();
  const auto states = SpinHalfStates(WindowRect, ReadCursorPos(), vertical, MouseDown);
  FirstButtonState = states[0];
  SecondButtonState = states[1];
  const TPaintDC paint(Handle());  // EndPaint however the painting ends
  TsCommonData& data = *SkinData();
  // While the skin data is updating nothing is drawn, but the BeginPaint above has validated the
  // window, so WM_PAINT does not keep coming back.
  data.Updating = data.IsUpdating();
  if (!data.Updating) {
    const TLentDC dc(Handle(), message.WParam, TLentDC::TArea::Client);
    if (dc.Handle()) {
      data.BackgroundChanged = true;
      PaintCache();
      ::GdiFlush();
      HDC cache = data.CacheBitmap->Canvas()->Handle();
      // Only a vertical control keeps its left strip: the copy starts at ButtonOffset and is
      // narrower by as much. The clamp keeps the copied width from going negative when the control
      // is narrower than the offset.
      const Integer left = vertical ? std::clamp<Integer>(ButtonOffset, 0, WindowSize.cx) : 0;
      ::BitBlt(dc.Handle(), left, 0, WindowSize.cx - left, WindowSize.cy, cache, left, 0, SRCCOPY);
    }
  }
}

Integer TacSpinWnd::GlyphIndex(int half) const {
  const TacSkinTables* manager = SkinData()->GetSkinManager();
  if (!manager) return -1;
  // SCROLLBTNTOP, SCROLLBTNBOTTOM for a vertical control; SCROLLBTNLEFT, SCROLLBTNRIGHT otherwise.
  const std::size_t which = static_cast<std::size_t>((IsVertical() ? 0 : 2) + half);
  // Entries 0 and 1 serve a vertical control, 2 and 3 a horizontal one: the second half of a
  // horizontal control reads 2 + 1 = 3.
  const Integer index = manager->CommonIndexes().ScrollBtnGlyphs[which];
  return ImageIndexValid(manager, index) ? index : -1;
}

void TacSpinWnd::PaintCache() {
  TsCommonData& data = *SkinData();
  TacSkinTables* manager = data.GetSkinManager();
  // A section the skin does not have is replaced for good by the plain button section, so the
  // halves still get a look.
  if (manager && SectionIndexOf(manager, data.SkinSection) < 0) data.SetSkinSection("BUTTON");
  const Integer width = WindowSize.cx, height = WindowSize.cy;
  data.PrepareCacheBitmap();
  data.CacheBitmap->SetSize(width, height);
  if (width <= 0 || height <= 0 || !manager) return;

  TsBackgroundQuery query;
  if (ParentHwnd) QueryWindowBackground(query, ParentHwnd, false);
  const TsBackgroundInfo background = BackgroundQueryToInfo(query);
  TDib& cache = data.CacheBitmap->Dib();
  const auto halves = SpinHalves(width, height, IsVertical(), ButtonOffset);
  const Integer states[2] = {FirstButtonState, SecondButtonState};
  for (int k = 0; k < 2; ++k) {
    const TRect& half = halves[static_cast<std::size_t>(k)];
    if (half.Width() <= 0 || half.Height() <= 0) continue;
    // The parent offset is moved on by the half's own corner, so that each half takes the piece of
    // background lying under it.
    PaintControlItem(data, background, false, cache, TPoint{ParentOffset.X + half.Left, ParentOffset.Y + half.Top},
                     half, states[k]);
    const Integer glyph = GlyphIndex(k);
    if (glyph < 0) continue;
    const TsMaskData& mask = manager->ImageTable()[static_cast<std::size_t>(glyph)];
    const TSize frame = ImageFrameSize(mask);
    // Centres the glyph in its half: a half 16 × 10 with its top at 10 and a glyph 8 × 4 give x =
    // 4 and y = 3 + 10 = 13.
    const TPoint place{(half.Width() - frame.cx) / 2 + half.Left, (half.Height() - frame.cy) / 2 + half.Top};
    DrawMaskImage(cache, place, states[k], MakeBackgroundInfo(&cache, 0, 0), mask, mbNormal);
  }
}

void RegisterUpDownHandlerKind() { RegisterHandlerKind(tpUpDownBtn, &MakeAdaptedHandler<TacSpinWnd>); }

}  // namespace tervane
