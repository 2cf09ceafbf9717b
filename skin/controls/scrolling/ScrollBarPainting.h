#pragma once
// Painting of the skinned scroll bars (Windows). A bar is composed in an off-screen 32-bit bitmap
// and copied to the window in one BitBlt: the two track parts meet under the thumb's middle, the
// arrows and the thumb go over them (their transparent pixels show the track), and a disabled bar
// is dimmed towards what lies behind the window. A bar shorter than two arrows shows two
// half-length arrows and no thumb.
//
// Sections: "SCROLLBTNLEFT"/"SCROLLBTNRIGHT" and "SCROLLBTNTOP"/"SCROLLBTNBOTTOM" for the arrows,
// "SCROLLBAR1H"/"SCROLLBAR2H" and "SCROLLBAR1V"/"SCROLLBAR2V" for the track before and after the
// thumb, "SCROLLSLIDERH"/"SCROLLSLIDERV" for the thumb, each with its border mask, patterns and
// (arrows and thumbs) glyph, from the manager's common indexes.

#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"
#include "platform/graphics/Dib.h"
#include "skin/controls/scrolling/ScrollBars.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// The look of a bar, part by part (paint states sbsNormal, sbsHot, sbsPressed).
struct TacBarLook {
  Integer FirstArrow = sbsNormal;
  Integer SecondArrow = sbsNormal;
  Integer TrackBefore = sbsNormal;
  Integer TrackAfter = sbsNormal;
  bool ShowThumb = false;
  Integer ThumbStart = 0;  // along the bar, in the bitmap's coordinates
  Integer ThumbLength = 0;
  Integer Thumb = sbsNormal;
  bool Dimmed = false;
  bool Dragged = false;  // a thumb drag's picture: its background takes no MDI client offset
};

// `PaintScrollBar`: `PaintHorzScrollBar` or `PaintVertScrollBar` by the bar's kind. rect is in
// window coordinates; pressed is the part drawn pressed; thumbOverride other than -1 places the
// thumb (window coordinates along the bar). True when painted.
bool PaintScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed, const TRect& rect);
bool PaintHorzScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed,
                        const TRect& rect);
bool PaintVertScrollBar(TacScrollBar& bar, HWND window, HDC dc, Integer thumbOverride, Integer pressed,
                        const TRect& rect);

// Composes `look` over the bar's background and copies it to dc at rect (window coordinates);
// arrow is the arrows' length. The drag paints through this too.
void PaintBarLook(TacScrollBar& bar, HWND window, HDC dc, const TRect& rect, Integer arrow, const TacBarLook& look);

// The part painters: one part in `state` into rect of the bitmap, over what the bitmap holds there.
void PaintArrowLeft(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);
void PaintArrowRight(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);
void PaintArrowTop(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);
void PaintArrowBottom(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);
void PaintHorzThumb(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);
void PaintVertThumb(const TRect& rect, Integer state, TDib& bitmap, TacSkinTables* manager);

// `DrawCentredGlyph`: one state of the image centred in rect; nothing for an invalid image or an
// image whose frames have no size.
void DrawCentredGlyph(TDib& bitmap, Integer image, Integer state, const TRect& rect, TacSkinTables* manager);

}  // namespace tervane
