/*
 * Reads straight from the caller's glyph, which must outlive this object, unless device-format
 * pixels need converting.
 */
#include "skin/controls/base/ReadableGlyph.h"

namespace tervane {

TReadableGlyph::TReadableGlyph(TBitmap& glyph) : readable_(&glyph) {
  if (glyph.PixelFormat() != pfDevice) return;
  converted_.Assign(&glyph);
  converted_.SetPixelFormat(pf24bit);
  readable_ = &converted_;
}

}  // namespace tervane
