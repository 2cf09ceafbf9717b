#pragma once
// TButtonGlyph: the glyph of a speed button or a bitmap button and how it goes beside the caption.
// The bitmap holds NumGlyphs images side by side (a bitmap loaded with square images tells their
// count by its shape); its bottom-left pixel's colour is transparent. Every change calls OnChange,
// by which the button repaints.

#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/Graphics.h"

namespace tervane {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Where a button's glyph and caption go (speed buttons and bitmap buttons share it).
struct TButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextBounds;
};
// Places a glyph and a caption of the given sizes in `client`: along the layout's axis the glyph
// starts `margin` from its edge (-1: glyph and caption centred together) and the caption follows
// `spacing` after it (no spacing when either is empty); across it both are centred.
TButtonLayoutResult CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, Integer margin,
                                     Integer spacing);

class TButtonGlyph {
 public:
  explicit TButtonGlyph(TNotifyEvent onChange);
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TBitmap* Bitmap() { return bitmap_.get(); }
  Integer NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(Integer count);  // 1 to 4
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // -1: glyph and caption centred together.
  Integer Margin() const { return margin_; }
  void SetMargin(Integer margin);
  // Pixels between glyph and caption.
  Integer Spacing() const { return spacing_; }
  void SetSpacing(Integer spacing);

  // One image's size; empty without a bitmap.
  TSize ImageSize() const;
  // Where the glyph and `caption`, in the canvas's font, go in `client`.
  TButtonLayoutResult Place(TCanvas& canvas, const AnsiString& caption, const TRect& client) const;
  // Draws image `index` (0 when the bitmap has no such image) at `at`, its transparent colour left out.
  void Draw(HDC dc, TPoint at, Integer index) const;

 private:
  void BitmapChanged(TObject* sender);
  void Changed();

  TNotifyEvent onChange_;
  std::unique_ptr<TBitmap> bitmap_;
  Integer numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  Integer spacing_ = 4;
};

}  // namespace tervane
