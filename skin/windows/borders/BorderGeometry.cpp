#include "skin/windows/borders/BorderGeometry.h"

namespace tervane {

namespace {

// Closed intervals: the border window's ranges include both ends.
bool Within(Integer value, Integer low, Integer high) { return value >= low && value <= high; }

}  // namespace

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

Integer BorderFormLeft(const TacBorderFacts& facts) {
  return facts.BorderWidth - facts.SystemFrame + facts.Shadow.Left;
}

Integer BorderCaptionTop(const TacBorderFacts& facts) {
  return facts.Shadow.Top + (facts.Caption != 0 ? facts.TitleHeight : 0) - facts.SystemFrame - facts.Caption;
}

TPoint BorderOffset(const TacBorderFacts& facts) {
  const Integer y = facts.SystemCaptionTaller ? facts.Shadow.Top + facts.TopShadow + 4 : BorderCaptionTop(facts);
  return {BorderFormLeft(facts), y};
}

TRect BorderWindowRect(const TacBorderFacts& facts, const TRect& ownerRect) {
  const TPoint offset = BorderOffset(facts);
  return Bounds(ownerRect.Left - offset.X, ownerRect.Top - offset.Y, facts.Size.cx, facts.Size.cy);
}

TRect ClientHole(const TacClientHoleFacts& hole, Cardinal ownerFlags) {
  TRect rect{hole.Left, hole.Top, hole.Client.cx + hole.Left + hole.VScrollWidth,
             hole.Client.cy + hole.Top + hole.HScrollHeight};
  // The form's own menu bar shows through too.
  if (hole.MenuLineCount > 0 && (ownerFlags & kMenuLinesInTitle) == 0) rect.Top -= hole.MenuLineCount * hole.MenuLineHeight;
  return rect;
}

TacBorderRegion BorderRegion(const TacBorderFacts& facts, const TRect& hole) {
  const Integer bw = facts.Size.cx, bh = facts.Size.cy;
  const Integer f = facts.SystemFrame, s = facts.SideShadow;
  const TRect& sm = facts.Shadow;
  TacBorderRegion region;
  if (facts.Zoomed) {
    region.Empty = false;
    region.Outer = {sm.Left + f + s, sm.Top + 4, bw - f - s - sm.Right, bh - f - s - sm.Bottom};
  }
  // While animations drive the window, it shows its whole picture (the inner rectangle of a zoomed
  // form, else none).
  if (facts.OwnerFlags & (kSkinChanging | kMinimizing | kBlendOnMoving | kHideAnimation)) return region;
  if (!facts.Zoomed) region = {false, {0, 0, bw, bh}, {}};
  region.Hole = Intersection(hole, region.Outer);
  return region;
}

bool InBorderShadow(const TacBorderFacts& facts, TPoint point) {
  if (facts.Zoomed) return false;
  const TRect& sm = facts.Shadow;
  return !(Within(point.X, sm.Left, facts.Size.cx - sm.Right) && Within(point.Y, sm.Top, facts.Size.cy - sm.Bottom));
}

Integer BorderNcHitTest(const TacBorderFacts& facts, TPoint point) {
  return InBorderShadow(facts, point) ? kHitClient : kHitObject;
}

Integer BorderHitTest(const TacBorderFacts& facts, const TacTitleButtonLayout& layout, const TacSysMenuAnswers& answers,
                      bool help, TPoint point) {
  if (facts.OwnerDisabled) return kHitNowhere;
  if (const Integer button = TitleButtonHitCode(layout, answers, facts.Iconic, help, point); button != 0) return button;

  const Integer bw = facts.Size.cx, bh = facts.Size.cy, f = facts.SystemFrame;
  const TRect& sm = facts.Shadow;
  if (!facts.Zoomed && facts.ThickFrame) {
    Integer code = 0;
    if (Within(point.Y, sm.Top, sm.Top + 4))
      code = kHitTop;
    else if (Within(point.Y, bh - f - sm.Bottom, bh - sm.Bottom))
      code = kHitBottom;
    if (Within(point.X, sm.Left, sm.Left + f))
      code = code == kHitTop ? kHitTopLeft : code == kHitBottom ? kHitBottomLeft : kHitLeft;
    else if (Within(point.X, bw - f - sm.Right, bw - sm.Right))
      code = code == kHitTop ? kHitTopRight : code == kHitBottom ? kHitBottomRight : kHitRight;
    if (code != 0) return code;
  }
  if (Within(point.Y, 0, facts.CaptionExtended + sm.Top))
    return facts.IconRect.Contains(point) ? kHitSysMenu : kHitCaption;
  if (point.Y <= facts.CaptionExtended + facts.MenuHeight) return kHitMenu;
  if (facts.GripShown && facts.GripImage && point.X > facts.GripPosition.X && point.Y > facts.GripPosition.Y)
    return kHitBottomRight;
  return kHitNowhere;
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
      return TacBorderCursor::None;
  }
}

}  // namespace tervane
