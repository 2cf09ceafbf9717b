// DecodeBmp on arbitrary bytes: it raises EInvalidGraphic or answers an image whose pixels fill
// its rows; it never reads outside the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/BmpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tervane::TBmpImage image = tervane::DecodeBmp(data, size);
    if (image.Pixels.size() != static_cast<std::size_t>(image.RowBytes()) * static_cast<std::size_t>(image.Height))
      std::abort();
    (void)tervane::EncodeBmp(image);
  } catch (const tervane::EInvalidGraphic&) {
  }
  return 0;
}
