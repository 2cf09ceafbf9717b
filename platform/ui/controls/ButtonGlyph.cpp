/*
 * Works out where a button's image and caption go, and draws one image of a strip bitmap. A change
 * to the bitmap or to a setting ends in Changed, which calls the owner's event. Place measures the
 * caption, takes one image's size and hands both to CalcButtonLayout, whose GlyphPos suits Draw.
 * The image count ties these steps together: ImageSize divides the strip by it, and Draw steps
 * through the strip by the resulting width.
 */
#include "platform/ui/controls/ButtonGlyph.h"

#include <algorithm>

#include "platform/graphics/Colors.h"

namespace tervane {

TButtonLayoutResult CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, Integer margin,
                                     Integer spacing) {
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const Integer clientExtent = horizontal ? client.Width() : client.Height();
  const Integer glyphExtent = horizontal ? glyph.cx : glyph.cy;
  const Integer textExtent = horizontal ? text.cx : text.cy;
  if (glyphExtent == 0 || textExtent == 0) spacing = 0;
  // With a client 100 wide, a glyph of 16, a text of 40 and spacing 4, the margin becomes (100 -
  // 16 - 4 - 40) / 2 = 20. For blGlyphLeft the glyph then starts at 20 and the text at 40.
  if (margin == -1) {
    margin = (clientExtent - glyphExtent - spacing - textExtent) / 2;
  }
  // Centred across the other axis.
  TButtonLayoutResult result;
  const TPoint center{client.Left + client.Width() / 2, client.Top + client.Height() / 2};
  Integer glyphStart = 0;
  Integer textStart = 0;
  if (layout == blGlyphLeft || layout == blGlyphTop) {
    glyphStart = margin;
    textStart = margin + glyphExtent + spacing;
  } else {
    // Here the margin counts from the far edge and the text goes before the glyph: with the same
    // numbers the glyph starts at 100 - 20 - 16 = 64 and the text at 64 - 4 - 40 = 20.
    glyphStart = clientExtent - margin - glyphExtent;
    textStart = glyphStart - spacing - textExtent;
  }
  if (horizontal) {
    result.GlyphPos = {client.Left + glyphStart, center.Y - glyph.cy / 2};
    result.TextBounds = Bounds(client.Left + textStart, center.Y - text.cy / 2, text.cx, text.cy);
  } else {
    result.GlyphPos = {center.X - glyph.cx / 2, client.Top + glyphStart};
    result.TextBounds = Bounds(center.X - text.cx / 2, client.Top + textStart, text.cx, text.cy);
  }
  return result;
}

TButtonGlyph::TButtonGlyph(TNotifyEvent onChange) : onChange_(onChange), bitmap_(std::make_unique<TBitmap>()) {
  bitmap_->OnChange = TNotifyEvent(this, &TButtonGlyph::BitmapChanged);
}

void TButtonGlyph::BitmapChanged(TObject*) {
  // The height test comes first to keep the modulo from dividing by zero. A 48x16 bitmap gives 3
  // images; a shape that gives none, more than 4 or a fraction keeps the earlier count.
  if (bitmap_->Height() > 0 && bitmap_->Width() % bitmap_->Height() == 0) {
    const Integer count = bitmap_->Width() / bitmap_->Height();
    if (count >= 1 && count <= 4) numGlyphs_ = count;
  }
  Changed();
}

void TButtonGlyph::Changed() {
  if (onChange_) onChange_(nullptr);
}

void TButtonGlyph::SetNumGlyphs(Integer count) {
  // Clamping before the comparison means that asking for 9 when the count is already 4 raises no
  // event.
  count = std::clamp(count, 1, 4);
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Changed();
}

void TButtonGlyph::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed();
}

void TButtonGlyph::SetMargin(Integer margin) {
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  Changed();
}

void TButtonGlyph::SetSpacing(Integer spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Changed();
}

TSize TButtonGlyph::ImageSize() const {
  return bitmap_->Empty() ? TSize{} : TSize{bitmap_->Width() / numGlyphs_, bitmap_->Height()};
}

TButtonLayoutResult TButtonGlyph::Place(TCanvas& canvas, const AnsiString& caption, const TRect& client) const {
  TSize textSize{};
  if (!caption.empty()) {
    TRect measured = Rect(0, 0, client.Width(), 0);
    // DT_CALCRECT sizes the rectangle to the text and draws nothing.
    canvas.DrawText(caption, measured, DT_CALCRECT | DT_SINGLELINE);
    textSize = {measured.Width(), measured.Height()};
  }
  return CalcButtonLayout(client, ImageSize(), textSize, layout_, margin_, spacing_);
}

void TButtonGlyph::Draw(HDC dc, TPoint at, Integer index) const {
  if (bitmap_->Empty()) return;
  if (index < 0 || index >= numGlyphs_) index = 0;
  const TSize size = ImageSize();
  ::TransparentBlt(dc, at.X, at.Y, size.cx, size.cy, bitmap_->Canvas()->Handle(), index * size.cx, 0, size.cx, size.cy,
                   ColorToRGB(bitmap_->TransparentColor()));
}

}  // namespace tervane
