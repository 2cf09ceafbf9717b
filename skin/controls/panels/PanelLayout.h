#pragma once
// The arithmetic of a skinned panel (portable, tested natively): the skin section its bevels and
// border choose, how far its caption stays inside its edges, and the one-line band the caption is
// written in.

#include "platform/core/Geometry.h"

namespace tervane {

// Bevel cuts as the panel reports them.
enum TacBevel : Integer { bevNone, bevLowered, bevRaised, bevSpace };

// "GROUPBOX" for a lowered outer bevel over a raised inner one or the reverse, "PANEL_LOW" for
// another lowered outer bevel, "PANEL" for another raised one; without an outer bevel
// "PANEL_LOW" with a single border and "CHECKBOX" without one.
const char* PanelSectionFor(Integer bevelOuter, Integer bevelInner, bool singleBorder);

// The caption's inset from the client edges: the bevel width for each bevel that is not none, plus
// the border width.
Integer PanelCaptionInset(Integer bevelOuter, Integer bevelInner, Integer bevelWidth, Integer borderWidth);

// One text line lineHeight high centred vertically in the rectangle.
TRect CaptionLineRect(TRect rect, Integer lineHeight);

// The width of a non-client border: half the difference of the window and client widths.
inline Integer NonClientBorder(Integer windowWidth, Integer clientWidth) { return (windowWidth - clientWidth) / 2; }

}  // namespace tervane
