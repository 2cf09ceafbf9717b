#pragma once
// JPEG pictures, decoded by libjpeg into a portable pixel store: baseline, progressive and
// arithmetic-coded files, with any sampling factors and restart markers. Grey pictures become
// 8-bit bitmaps with a grey palette (black first), colour (YCbCr or RGB) pictures 24-bit BGR
// bitmaps; both top-down. CMYK and YCCK pictures are refused. Decoding settings are libjpeg's
// defaults (the accurate integer transform, smooth upsampling), so the pixels equal what djpeg
// gives for the same file.
//
// Input comes from outside (skins): the picture's size is checked against a per-side and a total
// cap before any pixel memory is taken, libjpeg's own memory is capped, and so is the number of
// scans (a file of many empty scans would otherwise decode for ever). A file that ends early
// decodes as far as it goes, the rest grey, as libjpeg does.

#include <cstddef>

#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/GraphicErrors.h"

namespace tervane {

// The largest width or height (libjpeg's own limit), the most pixels and the most scans a JPEG
// may have.
constexpr Integer kMaxJpegSide = 65500;
constexpr UInt64 kMaxJpegPixels = UInt64(1) << 25;
constexpr Integer kMaxJpegScans = 1000;

struct TJpegHeader {
  Integer Width = 0;
  Integer Height = 0;
  bool Grayscale = false;
};

// The size and kind of the picture in `data`, from its header alone. Raises EInvalidGraphic for
// data that is not a JPEG this decoder takes, or a picture beyond the caps.
TJpegHeader ReadJpegHeader(const Byte* data, std::size_t size);

// The picture's pixels. Raises EInvalidGraphic as ReadJpegHeader does and for damaged data.
TDib DecodeJpeg(const Byte* data, std::size_t size);

}  // namespace tervane
