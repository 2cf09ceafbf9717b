/*
 * Walks the attached pixels of a bitmap row by row and rewrites them in place, either clearing
 * white with alpha 0 or scaling colour by alpha.
 */
#include "skin/engine/png/PngFixups.h"

#include "skin/engine/pixels/FastPixels.h"

namespace tervane {

namespace {

// Calls `fix` with every pixel of a bitmap the accessor attaches to.
template <class Fix>
void ForEachAttachedPixel(TDib& bitmap, Fix fix) {
  TacFast32 fast;
  if (!fast.Attach(bitmap)) return;
  for (Integer y = 0; y < fast.Height(); ++y) {
    Byte* pixel = fast.FirstLine() + y * fast.LineDelta();
    for (Integer x = 0; x < fast.Width(); ++x, pixel += 4) fix(pixel);
  }
}

}  // namespace

void ClearWhiteTransparentPixels(TDib& bitmap) {
  ForEachAttachedPixel(bitmap, [](Byte* pixel) {
    if (LoadPixel(pixel) == 0x00FFFFFFu) StorePixel(pixel, 0);
  });
}

void PremultiplyByOpacity(TDib& bitmap) {
  ForEachAttachedPixel(bitmap, [](Byte* pixel) {
    const unsigned alpha = pixel[3];
    // The division truncates: 200 at alpha 128 gives 25600 / 255 = 100, and alpha 255 leaves the
    // colour unchanged.
    for (int i = 0; i < 3; ++i) pixel[i] = Byte(pixel[i] * alpha / 255u);
  });
}

}  // namespace tervane
