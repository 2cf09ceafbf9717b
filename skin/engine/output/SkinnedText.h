#pragma once
// Skinned text output (Windows): text drawn in the colours of a skin section's state: the font
// colour, up to four one-pixel contour copies in the section's TCLEFT, TCTOP, TCRIGHT and TCBOTTOM
// colours (drawn first, in that order, left, up, right and down of the text), a blurred glow
// (GCOL, GSIZE) and a faded colour for disabled elements, recoloured by the element's hue offset
// and saturation. Also the anti-aliased text of 32-bit bitmaps and the small measuring wrappers.

#include <memory>
#include <string>

#include "platform/graphics/Dib.h"
#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/Graphics.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// The blurred mask of the last glow drawn, kept by the caller between calls. It is used again only
// for the same text, font and area size; any other text or font makes a new mask (a cache keyed by
// the size alone would show the previous text's glow around a new caption).
class TacGlowMaskCache {
 public:
  bool Holds(const AnsiString& text, const std::string& font, Integer width, Integer height) const;
  void Keep(const AnsiString& text, std::string font, Integer size);
  TDib& Mask() { return mask_; }
  // How many masks were made (a test's view of the cache).
  Integer MasksMade() const { return masksMade_; }

 private:
  TDib mask_;
  AnsiString text_;
  std::string font_;
  Integer size_ = -1;
  Integer masksMade_ = 0;
};

// Writes text in the section's colours onto the canvas (background mode transparent). Enabled:
// the contours that are not -1, then the state's FONTCOLOR (the hot state with hot). Disabled:
// 40 % of the normal FONTCOLOR over 60 % of the section's COLOR. Nothing for a null text, without
// a manager (null: the default) or for an invalid section.
void WriteSectionText(TCanvas& canvas, const char* text, bool enabled, TacSkinTables* manager, bool hot,
                      Integer sectionIndex, UINT format, TRect rect);

// Writes a control's caption in its skin colours, clipped to rect, the canvas's DC state restored
// afterwards. An unskinned control, or one with its own font, gets plain text (engraved when
// disabled). A skinned one gets its section's (or, for labels and other graphic controls with
// ParentFont over a mostly transparent section, the nearest opaque parent's) glow, contours and
// font colour, shifted by its hue offset and saturation; disabled, 40 % of the normal FONTCOLOR
// over 60 % of the skin's global colour. Hot text of the "WEBBUTTON" section is underlined.
void WriteControlText(TCanvas& canvas, const char* text, bool enabled, bool hot, TsCommonData& skinData,
                      UINT format, TRect rect);

// The same look drawn into a 32-bit bitmap with anti-aliased edges and alpha 255 (contours only
// with contour). An invalid section draws in the bitmap canvas's font colour.
void DrawSectionText(TBitmap& bitmap, const char* text, bool contour, TacSkinTables* manager, bool hot,
                     Integer sectionIndex, UINT format, TRect rect);

// A disabled owner's text in the same way: 40 % of the section's normal FONTCOLOR over 60 % of its
// COLOR, no contours. Nothing for an invalid section.
void DrawDisabledSectionText(TBitmap& bitmap, const char* text, TacSkinTables* manager, Integer sectionIndex,
                             UINT format, TRect rect);

// Draws one text in one colour into a 32-bit bitmap with the bitmap canvas's font; pixels outside
// the strokes stay as they were.
void DrawTextMasked(TBitmap& bitmap, const AnsiString& text, TColor colour, UINT format, const TRect& rect);

// Draws a glow of the text (blurred by size, with the contour copies of contourFlags, gcLeft..
// gcBottom) in colour into a 32-bit bitmap, around rect.
void DrawGlowingText(TBitmap& bitmap, const AnsiString& text, const TRect& rect, TacGlowMaskCache& cache,
                     TColor colour, Integer size, Byte contourFlags, UINT format);

// DrawGlowingText whose glow ends above row `bottom`: the rows from there down stay as they were
// (a caption's glow never reaches into what lies under its title).
void DrawGlowingTextAbove(TBitmap& bitmap, const AnsiString& text, const TRect& rect, TacGlowMaskCache& cache,
                          TColor colour, Integer size, Byte contourFlags, UINT format, Integer bottom);

// The text when it fits width on the canvas, else cut with "..." (CutTextWithEllipsis).
AnsiString CutTextWithEllipsis(TCanvas& canvas, const AnsiString& text, Integer width);

// DrawTextA of the text with its length.
void DrawTextOnDC(HDC dc, const AnsiString& text, TRect& rect, UINT format);
// GetTextExtentPoint32A of the text on the DC.
TSize DCTextExtent(HDC dc, const AnsiString& text);
// The canvas's own text measures and clipped output, in its font.
Integer CanvasTextWidth(TCanvas& canvas, const AnsiString& text);
TSize CanvasTextExtent(TCanvas& canvas, const AnsiString& text);
// The text at (x, y) clipped to rect; the brush fills rect unless its style is bsClear.
void CanvasTextRect(TCanvas& canvas, const TRect& rect, Integer x, const AnsiString& text, Integer y);

}  // namespace tervane
