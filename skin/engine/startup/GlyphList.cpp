#include "skin/engine/startup/GlyphList.h"

#include "platform/graphics/GraphicErrors.h"
#include "platform/system/ResourceStream.h"
#include "platform/core/Win32.h"

namespace tervane {

TacGlyphList::TacGlyphList(void* module) {
  if (module == nullptr) module = ::GetModuleHandleA(nullptr);
  for (std::size_t i = 0; i < images_.size(); ++i) {
    TResourceStream stream(module, ResourceNames[i]);
    auto image = std::make_unique<TPNGGraphic>();
    image->LoadFromStream(stream);
    if (image->Width() != ImageWidth || image->Height() != ImageHeight || image->PixelFormat() != pf32bit)
      throw EInvalidGraphic(AnsiString("The glyph ") + ResourceNames[i] + " is not a 48 x 16 image with alpha");
    images_[i] = std::move(image);
  }
}

}  // namespace tervane
