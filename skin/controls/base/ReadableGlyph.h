#pragma once
// A control's glyph as pixels that can be read (Windows): a bitmap in the device's own format has
// none, so a device-independent 24-bit copy stands in for it (24 bits, for a device bitmap has no
// alpha channel to lay over the look). The control's own glyph is left as it is.

#include "platform/ui/graphics/Bitmaps.h"

namespace tervane {

class TReadableGlyph {
 public:
  explicit TReadableGlyph(TBitmap& glyph);
  TReadableGlyph(const TReadableGlyph&) = delete;
  TReadableGlyph& operator=(const TReadableGlyph&) = delete;

  TBitmap& Bitmap() { return *readable_; }

 private:
  TBitmap converted_;
  TBitmap* readable_;
};

}  // namespace tervane
