/*
 * Fills an image list with the linked PNG resources, decoding each one as a check before the
 * system list is built from them.
 */
#include "skin/engine/startup/GlyphList.h"

#include "platform/core/Win32.h"
#include "platform/graphics/GraphicErrors.h"
#include "platform/system/ResourceStream.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane {

std::unique_ptr<TsAlphaImageList> LoadGlyphImageList(void* module) {
  // A null handle gives the executable's module, so glyphs linked into a DLL need that DLL's
  // handle.
  if (module == nullptr) module = ::GetModuleHandleA(nullptr);
  auto list = std::make_unique<TsAlphaImageList>(nullptr, kGlyphImageWidth, kGlyphImageHeight);
  for (const char* name : kGlyphResourceNames) {
    TResourceStream stream(module, name);
    TsImgListItem* item = list->Items().Add();
    item->ImageFormat = ifPNG;
    item->PixelFormat = pf32bit;
    item->ImgData().LoadFromStream(stream);
    // Checked here, where the resource is named, rather than when the system list is built.
    item->ImgData().SetPosition(0);
    TPNGGraphic image;
    image.LoadFromStream(item->ImgData());
    if (image.Width() != kGlyphImageWidth || image.Height() != kGlyphImageHeight || image.PixelFormat() != pf32bit)
      throw EInvalidGraphic(AnsiString("The glyph ") + name + " is not a 48 x 16 image with alpha");
  }
  // Reached only when every glyph has passed; an exception above frees the partly filled list
  // through its unique_ptr.
  list->GenerateSystemList();
  return list;
}

}  // namespace tervane
