// A skin load from an arbitrary description text, with a small master bitmap and one image of its
// own at hand: every image value form, every reading rule, inheritance chains and the caches, then
// hue and saturation (chosen by the first bytes). Every failure is a clear load error (a conversion
// error, a division by zero, an image the decoders refuse), never an overrun, a hang or undefined
// behaviour; every success leaves lookups that answer within the tables.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Exceptions.h"
#include "platform/core/MathErrors.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/GraphicErrors.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"

using namespace tervane;

namespace {

void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

std::vector<Byte> Bitmap(Integer width, Integer height) {
  TBmpImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(static_cast<std::size_t>(image.RowBytes() * height), 0);
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = static_cast<Byte>(i * 37);
  return EncodeBmp(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 16384) return 0;
  TacSkinLoadSettings settings;
  settings.HueOffset = static_cast<Integer>(data[0] % 8) * 45 - 90;
  settings.Saturation = static_cast<Integer>(static_cast<std::int8_t>(data[1]));
  settings.ExtendedBorders = (data[0] & 0x80) != 0;
  const AnsiString text(reinterpret_cast<const char*>(data) + 2, size - 2);
  static const std::vector<Byte> master = Bitmap(48, 32);
  static const std::vector<Byte> own = Bitmap(9, 6);
  TacMemorySkinSource source(&text);
  source.AddItem("MASTER.BMP", master);
  source.AddItem("A.BMP", own);
  TacSkinTableStore tables;
  try {
    LoadSkin(tables, &source, settings);
  } catch (const EConvertError&) {
    return 0;
  } catch (const EDivByZero&) {
    return 0;
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  const auto sections = static_cast<Integer>(tables.SectionTable().size());
  for (Integer i = 0; i < sections; ++i) {
    const TsGeneralData& row = tables.SectionTable()[static_cast<std::size_t>(i)];
    for (Integer index : {row.BordersMaskIndex, row.TopLeftImageIndex, row.PatternIndex})
      Check(index == -1 || ImageIndexValid(&tables, index));
    Check(SectionIndexOf(&tables, row.SectionName) <= i);
    // The lookups scan the tables at each link of a chain, as painters call them once at a time:
    // asked for every row of a deep chain they would take the run's time; some rows show them.
    if (i >= 32) continue;
    const Integer mask = InheritedImageIndexOf(&tables, i, row.SectionName, "BORDERSMASK");
    if (ImageIndexValid(&tables, mask)) {
      MaskLeftWidth(tables, mask);
      MaskTopWidth(tables, mask);
      MaskRightWidth(tables, mask);
      MaskBottomWidth(tables, mask);
    }
  }
  for (const TsMaskData& image : tables.ImageTable()) Check(image.OwnerManager == &tables);
  SelectionColor(&tables, true);
  SelectionTextColor(&tables, true);
  GlobalColor(&tables);
  return 0;
}
