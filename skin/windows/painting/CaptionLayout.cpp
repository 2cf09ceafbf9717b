/*
 * Works out in two steps where a skinned title's texts go. CaptionTextArea takes frame, icon,
 * buttons and shadow off the cache width to get the band; PlaceCaptions centres a text line
 * vertically in that band, aligns the main and added texts as one block and gives each its
 * rectangle. An empty band passes through as empty places.
 */
#include "skin/windows/painting/CaptionLayout.h"

#include <algorithm>

namespace tervane {

TRect CaptionTextArea(const TacFrameMetrics& metrics, const TacCaptionAreaFacts& facts) {
  const TacFormFrameFacts& form = metrics.Facts();
  // Without a manager the skin's left inset counts as 0 and the skin offsets below are skipped.
  const TsSkinData* skin = form.Manager ? &form.Manager->LoadedSkin() : nullptr;
  const TRect shadow = metrics.ShadowMargins();
  const Integer frame = FormFrameWidth(form.Style, metrics.BorderForm(), true, form.System);
  const Integer ownFrame = OwnFrameWidth(form.Style, metrics.BorderForm(), false, form.System);
  TRect area;
  area.Left = frame + facts.IconWidth + (skin ? skin->BILeft : 0) + shadow.Left + (facts.CaptionSection ? 2 : 0) + 4;
  area.Right = facts.CacheWidth - facts.TitleButtonsWidth - shadow.Right - 12;
  area.Bottom = ownFrame + metrics.CaptionHeight(true) + shadow.Top;
  area.Top = shadow.Top + (facts.Zoomed ? (metrics.BorderForm() ? 1 : 3) : 2);
  if (metrics.BorderForm() && skin) {
    area.Offset(0, metrics.CentreOffset());
    if (facts.Maximized && skin->MaxTitleHeight != 0 && skin->MaxTitleHeight != skin->TitleHeight)
      area.Offset(0, (skin->TitleHeight - skin->MaxTitleHeight) / 2);
  }
  if (area.Right <= area.Left || area.Bottom <= area.Top) return {};
  return area;
}

TacCaptionPlaces PlaceCaptions(TRect area, bool showMain, Integer mainWidth, Integer addedWidth, Integer textHeight,
                               TacCaptionAlign align, bool rightToLeft) {
  TacCaptionPlaces places;
  if (area.IsEmpty()) return places;
  const Integer main = showMain ? mainWidth : 0;
  // Kept because centring narrows area.Right to the main text, while the added title may run on to
  // the band's end.
  const Integer bandRight = area.Right;
  area.Top += (area.Height() - textHeight) / 2;
  area.Bottom = area.Top + textHeight;
  if (rightToLeft && align != TacCaptionAlign::Centre)
    align = align == TacCaptionAlign::Left ? TacCaptionAlign::Right : TacCaptionAlign::Left;
  const Integer both = main + addedWidth + 4;
  if (align == TacCaptionAlign::Right) {
    // When both do not fit, the block keeps the band's left end.
    if (both < area.Width()) area.Left = area.Right - both;
  } else if (align == TacCaptionAlign::Centre) {
    // Band 0 to 200, main 60, added 40: both is 104, so Main spans 48 to 108 and Added 112 to 156.
    area.Left = std::max(area.Left, area.Left + (area.Width() - both) / 2);
    area.Right = std::min(area.Left + main, area.Right);
  }
  Integer left = area.Left;
  if (showMain) {
    places.Main = area;
    left = std::min(area.Left + main, area.Right);
  }
  if (addedWidth > 0) {
    left += 4;
    // Never over the title buttons: the band's end bounds it.
    const Integer right = std::min(left + addedWidth + 4, bandRight);
    if (left + 8 < right) places.Added = {left, area.Top, right, area.Bottom};
  }
  return places;
}

}  // namespace tervane
