/*
 * Answers where the border window lies around its form, which part of it stays, what a point hits
 * and where a moving window snaps, without keeping state between calls. BorderFactsOf gathers
 * facts from the frame metrics, and the border window's code sets the size, flags or disabled
 * state a question depends on before asking it. The form's offset feeds the window rectangle, and
 * the client hole feeds the region. Owner rectangles, work areas and snapped places are screen
 * coordinates; the other points and rectangles are the cache's.
 */
#include "skin/windows/borders/BorderGeometry.h"

#include "skin/windows/titlebar/OutlineDrag.h"

namespace tervane {

namespace {

// Closed intervals: the border window's ranges include both ends.
bool Within(Integer value, Integer low, Integer high) { return value >= low && value <= high; }

}  // namespace

// OwnerDisabled, OwnerFlags, the icon rectangle and the grip fields keep their defaults here, so a
// caller must set them before BorderRegion or BorderHitTest can take them into account. Without a
// skin manager the shadow margins are zero.
TacBorderFacts BorderFactsOf(const TacFrameMetrics& metrics, TSize cacheSize) {
  const TacFormFrameFacts& form = metrics.Facts();
  TacBorderFacts facts;
  facts.Shadow = form.Manager ? form.Manager->Shadows().ShadowMargins : TRect{};
  facts.SystemFrame = FormFrameWidth(form.Style, nullptr, false, form.System);
  facts.Caption = metrics.CaptionHeight(false);
  facts.CaptionExtended = metrics.CaptionHeight(true);
  facts.MenuHeight = metrics.MenuLineHeight();
  facts.TitleHeight = BorderFormTitleHeight(metrics.BorderForm());
  facts.BorderWidth = BorderFormBorderWidth(metrics.BorderForm());
  facts.SideShadow = metrics.BorderFormSideShadow();
  facts.TopShadow = metrics.BorderFormTopShadow();
  facts.SystemCaptionTaller = form.SystemCaptionTaller;
  facts.Size = cacheSize;
  facts.Zoomed = form.Style.Zoomed;
  facts.Iconic = form.Style.Iconic;
  facts.ThickFrame = form.Style.ThickFrame;
  return facts;
}

// Chosen so that the form's left edge plus its system frame falls where the shadow and the skin's
// border end. With a shadow of 10, a border of 6 and a system frame of 8 the form starts at 8, and
// 8 + 8 = 10 + 6.
Integer BorderFormLeft(const TacBorderFacts& facts) {
  return facts.BorderWidth - facts.SystemFrame + facts.Shadow.Left;
}

// The same balance vertically: shadow 10, title 30, system frame 8 and caption 23 give 9. A form
// without a caption drops the title height too, giving 10 - 8 = 2.
Integer BorderCaptionTop(const TacBorderFacts& facts) {
  return facts.Shadow.Top + (facts.Caption != 0 ? facts.TitleHeight : 0) - facts.SystemFrame - facts.Caption;
}

TPoint BorderOffset(const TacBorderFacts& facts) {
  const Integer y = facts.SystemCaptionTaller ? facts.Shadow.Top + facts.TopShadow + 4 : BorderCaptionTop(facts);
  return {BorderFormLeft(facts), y};
}

// The offset is subtracted because it runs from the border window to the form: a form at (100,
// 100) with offset (8, 9) puts the border window at (92, 91).
TRect BorderWindowRect(const TacBorderFacts& facts, const TRect& ownerRect) {
  const TPoint offset = BorderOffset(facts);
  return Bounds(ownerRect.Left - offset.X, ownerRect.Top - offset.Y, facts.Size.cx, facts.Size.cy);
}

namespace {

// One side of the hole while a resize is followed: the last client edge while the client grows,
// the client edge of the pending size while it shrinks (and stays above the minimum), else now's.
Integer ResizingClientEdge(Integer client, Integer lastClientEdge, Integer window, Integer pending, Integer minimum) {
  // Growth is tested first, so a pending size counts only while the client is no wider than
  // before. The frame's share of the window is kept when shrinking: client 500, window 516 and
  // pending 416 give 500 - 100 = 400.
  if (client > lastClientEdge) return lastClientEdge;
  if (pending > 0 && pending > minimum) return client - (window - pending);
  return client;
}

}  // namespace

TRect ClientHole(const TacClientHoleFacts& hole, Cardinal ownerFlags) {
  // The client size leaves out the skinned scroll bars, so their thickness widens the hole: left
  // 8, client 500 and a bar of 17 end it at 525.
  TRect rect{hole.Left, hole.Top, hole.Client.cx + hole.Left + hole.VScrollWidth,
             hole.Client.cy + hole.Top + hole.HScrollHeight};
  if ((ownerFlags & kBorderResizing) != 0 && !hole.Showing) {
    rect.Right = hole.Left + ResizingClientEdge(hole.Client.cx, hole.LastClient.Right, hole.Window.cx, hole.NewSize.cx,
                                                hole.MinSize.cx);
    rect.Bottom = hole.Top + ResizingClientEdge(hole.Client.cy, hole.LastClient.Bottom, hole.Window.cy,
                                                hole.NewSize.cy, hole.MinSize.cy);
  }
  // The form's own menu bar shows through too.
  if (hole.MenuLineCount > 0 && (ownerFlags & kMenuLinesInTitle) == 0) rect.Top -= hole.MenuLineCount * hole.MenuLineHeight;
  return rect;
}

// Flags and size must be set in the facts. An Empty result means no region at all, which
// MakeRegion turns into a null handle, leaving the window unshaped.
TacBorderRegion BorderRegion(const TacBorderFacts& facts, const TRect& hole) {
  const Integer bw = facts.Size.cx, bh = facts.Size.cy;
  const Integer f = facts.SystemFrame, s = facts.SideShadow;
  const TRect& sm = facts.Shadow;
  TacBorderRegion region;
  if (facts.Zoomed) {
    region.Empty = false;
    // With a width of 1000, shadows of 10, a frame of 8 and a side shadow of 2, columns 20 to 979
    // remain.
    region.Outer = {sm.Left + f + s, sm.Top + 4, bw - f - s - sm.Right, bh - f - s - sm.Bottom};
  }
  // While animations drive the window, it shows its whole picture (the inner rectangle of a zoomed
  // form, else none).
  if (facts.OwnerFlags & (kSkinChanging | kMinimizing | kBlendOnMoving | kHideAnimation)) return region;
  if (!facts.Zoomed) region = {false, {0, 0, bw, bh}, {}};
  // The hole must not reach past the outer rectangle: MakeRegion combines the two with RGN_XOR,
  // which would add any part outside instead of cutting it.
  region.Hole = Intersection(hole, region.Outer);
  return region;
}

bool InBorderShadow(const TacBorderFacts& facts, TPoint point) {
  if (facts.Zoomed) return false;
  const TRect& sm = facts.Shadow;
  // Both ends belong to the frame: with a width of 400 and a right margin of 10, column 390 is
  // still frame and 391 is shadow.
  return !(Within(point.X, sm.Left, facts.Size.cx - sm.Right) && Within(point.Y, sm.Top, facts.Size.cy - sm.Bottom));
}

Integer BorderNcHitTest(const TacBorderFacts& facts, TPoint point) {
  return InBorderShadow(facts, point) ? kHitClient : kHitObject;
}

Integer BorderHitTest(const TacBorderFacts& facts, const TacTitleButtonLayout& layout, const TacSysMenuAnswers& answers,
                      bool help, TPoint point) {
  if (facts.OwnerDisabled) return kHitNowhere;
  // Buttons come before the sizing edges, so a button that reaches into an edge strip still gets
  // its click.
  if (const Integer button = TitleButtonHitCode(layout, answers, facts.Iconic, help, point); button != 0) return button;

  const Integer bw = facts.Size.cx, bh = facts.Size.cy, f = facts.SystemFrame;
  const TRect& sm = facts.Shadow;
  if (!facts.Zoomed && facts.ThickFrame) {
    // The edges are tested in turn and the later one kept: where a window is too low (narrow) for
    // its two edges to lie apart, the bottom (right) one answers.
    Integer edge = 0;
    if (Within(point.Y, sm.Top, sm.Top + 4)) edge = kHitTop;
    // With a height of 300, a frame of 8 and a bottom shadow of 10 this strip covers rows 282 to
    // 290. The top strip is a fixed 4 pixels deep instead of the frame's width.
    if (Within(point.Y, bh - f - sm.Bottom, bh - sm.Bottom)) edge = kHitBottom;
    Integer code = edge;
    // The side tests build on the edge found above, so a corner needs both strips, while a side
    // alone gives plain left or right.
    if (Within(point.X, sm.Left, sm.Left + f))
      code = edge == kHitTop ? kHitTopLeft : edge == kHitBottom ? kHitBottomLeft : kHitLeft;
    if (Within(point.X, bw - f - sm.Right, bw - sm.Right))
      code = edge == kHitTop ? kHitTopRight : edge == kHitBottom ? kHitBottomRight : kHitRight;
    if (code != 0) return code;
  }
  // The strip starts at row 0, not below the shadow, and comes after the edge tests so that the
  // top edge still resizes.
  if (Within(point.Y, 0, facts.CaptionExtended + sm.Top))
    return facts.IconRect.Contains(point) ? kHitSysMenu : kHitCaption;
  if (point.Y <= facts.CaptionExtended + facts.MenuHeight) return kHitMenu;
  // The square between both scroll bars lies in the client hole: the owner's own hit test answers
  // there, not this window.
  if (facts.GripShown && facts.GripImage && point.X > facts.GripPosition.X && point.Y > facts.GripPosition.Y)
    return kHitBottomRight;
  return kHitNowhere;
}

// Pixels are read straight from the bitmap's memory, so pending GDI drawing must be flushed first,
// as BuildBlurRegion does. Outer is filled in even when nothing can be removed.
TacBlurPlan BlurPlan(const TacBorderFacts& facts, const TDib& cache, Integer cornerSize) {
  const TRect& sm = facts.Shadow;
  TacBlurPlan plan;
  plan.Outer = {sm.Left - 1, sm.Top - 1, facts.Size.cx - sm.Right + 1, facts.Size.cy - sm.Bottom + 1};
  if (cache.PixelFormat() != pf32bit || cache.Empty() || cornerSize <= 0) return plan;
  const TRect& r = plan.Outer;
  // Each square includes its last row and column (cornerSize + 1 pixels a side).
  const TPoint corners[] = {{r.Left, r.Top},
                            {r.Right - cornerSize, r.Top},
                            {r.Left, r.Bottom - cornerSize},
                            {r.Right - cornerSize, r.Bottom - cornerSize}};
  // In a small window the squares overlap and a pixel may be listed twice, which does no harm
  // because the caller subtracts each one with RGN_DIFF.
  for (const TPoint corner : corners) {
    for (Integer y = corner.Y; y <= corner.Y + cornerSize; ++y) {
      // Outer is one pixel larger than the frame, so with a zero shadow margin it starts at -1,
      // outside the cache.
      if (y < 0 || y >= cache.Height()) continue;
      const Byte* row = cache.ScanLine(y);
      for (Integer x = corner.X; x <= corner.X + cornerSize; ++x) {
        if (x < 0 || x >= cache.Width()) continue;
        const Byte* pixel = row + 4 * x;
        // Only the three colour bytes count; the fourth, alpha, is ignored.
        if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) plan.Removed.push_back({x, y});
      }
    }
  }
  return plan;
}

TPoint SnapBorderWindow(TPoint place, const TacBorderFacts& facts, const TRect& workArea, Integer alignOffset,
                        Integer distance) {
  const TRect& sm = facts.Shadow;
  TPoint snapped = place;
  // The last argument is how far the frame's edge lies from the window's left: width 400, right
  // shadow 10 and no align offset give 390, so meeting a work area edge at 1920 means a left of
  // 1530.
  snapped.X = SnapCoordinate(snapped.X, workArea.Right, distance, facts.Size.cx - sm.Right + alignOffset);
  snapped.Y = SnapCoordinate(snapped.Y, workArea.Bottom, distance, facts.Size.cy - sm.Bottom + alignOffset);
  // These start from what the right and bottom steps returned, so the left and top edges have the
  // last word.
  snapped.X = SnapCoordinate(snapped.X, workArea.Left, distance, sm.Left - alignOffset);
  snapped.Y = SnapCoordinate(snapped.Y, workArea.Top, distance, sm.Top - alignOffset);
  return snapped;
}

TacBorderCursor BorderCursorFor(Integer hitCode) {
  switch (hitCode) {
    case kHitCaption:
    case kHitMenu:
      return TacBorderCursor::Arrow;
    case kHitLeft:
    case kHitRight:
      return TacBorderCursor::SizeWE;
    case kHitTop:
    case kHitBottom:
      return TacBorderCursor::SizeNS;
    case kHitTopLeft:
    case kHitBottomRight:
      return TacBorderCursor::SizeNWSE;
    case kHitTopRight:
    case kHitBottomLeft:
      return TacBorderCursor::SizeNESW;
    default:
      // Title buttons, the icon and kHitNowhere end here; UpdateCursor then sets nothing and the
      // window's previous procedure handles the message.
      return TacBorderCursor::None;
  }
}

}  // namespace tervane
