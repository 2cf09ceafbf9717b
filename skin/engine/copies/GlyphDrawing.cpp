/*
 * Picks one image out of a button's glyph strip and draws it into a 32-bit target.
 * DrawBlendedGlyph works on a 32-bit copy, handles a single image and a strip on separate paths,
 * and leaves the pixel work to the shared copy and blend routines, with the transparent colour
 * taken from a bottom-left pixel. DrawAlphaGlyph uses no key colour and does its own clipping and
 * blending, reading four bytes per pixel on both sides, so both bitmaps must already be 32-bit.
 */
#include "skin/engine/copies/GlyphDrawing.h"

#include <algorithm>

#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

namespace {

// The colour value of a 32-bit pixel (red and blue exchanged, alpha byte kept).
TColor ColourAt(const TDib& bitmap, Integer x, Integer y) {
  return static_cast<TColor>(ExchangeRedBlue(LoadPixel(bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x))));
}

}  // namespace

Integer GlyphImageIndex(Integer kind, Integer index, Integer count, bool enabled, bool sixteenColours) {
  if (!enabled || kind == gkNormal) return 0;
  if (kind == gkHot) return sixteenColours ? 0 : 1;
  if (kind != gkIndexed) return -1;
  // In a strip of 4, index 1 shows image 3, while index 3 would need image 5 and falls back to
  // image 1. Indexes below −2 are raised to image 0.
  const Integer chosen = std::max(index + 2, 0);
  if (chosen < count) return chosen;
  return sixteenColours ? 0 : std::min(1, count - 1);
}

void DrawBlendedGlyph(const TDib& glyph, TDib& target, const TRect& rect, Integer index, Integer blend, Integer kind,
                      Integer disabledFlags, bool enabled, Integer count) {
  if (glyph.Empty()) return;
  TDib image(glyph);
  image.SetPixelFormat(pf32bit);
  const double ratio = blend / 100.0;
  const Integer last = image.Height() - 1;
  // Counts of 0 and below are treated as a single image too, which keeps the division further down
  // from dividing by zero.
  if (count <= 1) {
    TColor transparent = ColourAt(image, 0, last);
    const TRect whole = Rect(0, 0, rect.Width(), rect.Height());
    if (enabled) {
      if (kind != gkNormal || blend < 1)
        CopyNonKeyPixels(target, image, rect.Left, transparent, rect.Top);
      else
        BlendWithKeyColour(target, rect.Left, rect.Top, KeyPixel, ratio, whole, image);
      return;
    }
    if (disabledFlags & DisabledGrey) {
      GreyBitmap(image);
      // Greying changes the key pixel along with the rest, so the transparent colour has to be
      // read again.
      transparent = ColourAt(image, 0, last);
    }
    if (disabledFlags & DisabledFade)
      BlendWithKeyColour(target, rect.Left, rect.Top, ExchangeRedBlue(static_cast<LongWord>(transparent)), 0.5, whole,
                         image);
    else
      CopyNonKeyPixels(target, image, rect.Left, transparent, rect.Top);
    return;
  }
  // Columns left over by the division are not drawn: 50 columns for 4 images give a width of 12
  // and leave out the last 2. A strip with fewer columns than images gives 0 and draws nothing.
  const Integer width = image.Width() / count;
  if (width <= 0) return;
  // The format is asked of the original glyph, because the copy is 32-bit by now.
  const Integer chosen = GlyphImageIndex(kind, index, count, enabled, glyph.PixelFormat() == pf4bit);
  if (chosen < 0) return;
  // The image's own columns, its right column and bottom row included.
  const TRect columns = Rect(chosen * width, 0, chosen * width + width - 1, last);
  if (!enabled && kind == gkNormal && blend > 0) {
    BlendWithKeyColour(target, rect.Left, rect.Top, KeyPixel, ratio, columns, image);
    return;
  }
  CopyNonKeyRect(target, image, rect.Left, TsBackgroundInfo{}, ColourAt(image, columns.Left, last), columns, rect.Top);
}

void DrawAlphaGlyph(const TDib& glyph, TDib& target, TPoint at) {
  for (Integer y = 0; y < glyph.Height(); ++y) {
    const Integer ty = at.Y + y;
    if (ty < 0 || ty >= target.Height()) continue;
    for (Integer x = 0; x < glyph.Width(); ++x) {
      const Integer tx = at.X + x;
      if (tx < 0 || tx >= target.Width()) continue;
      const Byte* s = glyph.ScanLine(y) + x * 4;
      Byte* t = target.ScanLine(ty) + tx * 4;
      const unsigned alpha = s[3];
      // Adding 127 rounds to the nearest value. Alpha 255 gives exactly the glyph's byte and alpha
      // 0 keeps the target's.
      for (int c = 0; c < 3; ++c) t[c] = static_cast<Byte>((s[c] * alpha + t[c] * (255 - alpha) + 127) / 255);
      t[3] = static_cast<Byte>(t[3] + alpha * (255 - t[3]) / 255);
    }
  }
}

}  // namespace tervane
