// TPNGReader::LoadFromStream on arbitrary bytes, as a skin or a glyph file hands them in. Every
// failure is a clear error of the reader (EInvalidGraphic, EReadError, EGraphicCompression), never
// an assertion, an overrun, a hang or an allocation beyond the size caps. Every success holds a
// bitmap of the size the header announced.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/classes/Streams.h"
#include "skin/engine/png/PngReader.h"

using namespace tervane;

namespace {

void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream source;
  source.WriteBuffer(data, static_cast<Int64>(size));
  source.SetPosition(0);
  TPNGReader png;
  try {
    png.LoadFromStream(source);
  } catch (const Exception& e) {
    Check(IsExactly<EInvalidGraphic>(e) || IsExactly<EReadError>(e) || IsExactly<EGraphicCompression>(e));
    return 0;
  }
  const TImageProperties& p = png.ImageProperties();
  Check(p.Width >= 1 && p.Width <= kMaxPngSide && p.Height >= 1 && p.Height <= kMaxPngSide);
  Check(png.Bitmap().Width() == Integer(p.Width) && png.Bitmap().Height() == Integer(p.Height));
  return 0;
}
