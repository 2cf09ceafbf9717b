#pragma once
// Where the caption texts of a skinned title go, as pure functions: the band between the title
// icon and the title buttons, and in it the form's caption and the added title (after it, or alone
// in its place), centred vertically and aligned as the form skinner's CaptionAlignment says.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "skin/windows/frame/FrameMetrics.h"

namespace tervane {

enum class TacCaptionAlign { Left, Right, Centre };

struct TacCaptionAreaFacts {
  Integer IconWidth = 0;          // 0 when the icon is not shown
  bool CaptionSection = false;    // the skin has a "CAPTION" section
  Integer CacheWidth = 0;
  Integer TitleButtonsWidth = 0;
  bool Zoomed = false;
  bool Maximized = false;         // WindowState wsMaximized
};

// The band the texts may take, in cache coordinates; empty when there is no room.
TRect CaptionTextArea(const TacFrameMetrics& metrics, const TacCaptionAreaFacts& facts);

struct TacCaptionPlaces {
  TRect Main;   // the form's caption (drawn with an end ellipsis), empty when not shown
  TRect Added;  // the added title, empty when not shown
};

// The two texts in `area`: `mainWidth` and `addedWidth` are their measured widths (0 for no
// text), `textHeight` the main font's. Right to left swaps left and right alignment. The added
// title follows the main one 4 pixels on (or starts 4 pixels into the band without it) and is
// shown only when more than 8 pixels of it fit before the band's right end.
TacCaptionPlaces PlaceCaptions(TRect area, bool showMain, Integer mainWidth, Integer addedWidth, Integer textHeight,
                               TacCaptionAlign align, bool rightToLeft);

}  // namespace tervane
