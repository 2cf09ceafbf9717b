// ReadJpegHeader and DecodeJpeg on arbitrary bytes: they raise EInvalidGraphic or answer a picture
// within the caps whose size the header told; they never hang on a file of endless scans.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/JpegFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tervane::TJpegHeader header = tervane::ReadJpegHeader(data, size);
    const tervane::TDib dib = tervane::DecodeJpeg(data, size);
    if (dib.Width() != header.Width || dib.Height() != header.Height) std::abort();
    if (tervane::UInt64(dib.Width()) * tervane::UInt64(dib.Height()) > tervane::kMaxJpegPixels) std::abort();
  } catch (const tervane::EInvalidGraphic&) {
  }
  return 0;
}
