/*
 * Stateless integer arithmetic: the panel handler asks for the section at creation and for the
 * caption's place when it rebuilds its cache.
 */
#include "skin/controls/panels/PanelLayout.h"

namespace tervane {

const char* PanelSectionFor(Integer bevelOuter, Integer bevelInner, bool singleBorder) {
  switch (bevelOuter) {
    case bevLowered: return bevelInner == bevRaised ? "GROUPBOX" : "PANEL_LOW";
    case bevRaised: return bevelInner == bevLowered ? "GROUPBOX" : "PANEL";
    default: return singleBorder ? "PANEL_LOW" : "CHECKBOX";
  }
}

Integer PanelCaptionInset(Integer bevelOuter, Integer bevelInner, Integer bevelWidth, Integer borderWidth) {
  return (bevelInner != bevNone ? bevelWidth : 0) + (bevelOuter != bevNone ? bevelWidth : 0) + borderWidth;
}

TRect CaptionLineRect(TRect rect, Integer lineHeight) {
  // From 10 to 50 with a line of 16 the band runs from 22 to 38; a taller line sticks out above
  // and below.
  rect.Top = (rect.Top + rect.Bottom - lineHeight) / 2;
  rect.Bottom = rect.Top + lineHeight;
  return rect;
}

}  // namespace tervane
