/*
 * Holds one graphic and picks the class that loads a file by looking up its extension in a list
 * shared by the whole program. Keys are stored in lower case and lookups lower their argument, so
 * case doesn't matter. LoadFromFile and SetGraphic both replace the graphic first and then raise
 * OnChange, so a handler sees the new one.
 */
#include "platform/ui/graphics/Picture.h"

#include "platform/classes/Files.h"
#include "platform/text/Locale.h"
#include "platform/ui/graphics/JpegImage.h"

namespace tervane {

namespace {

std::vector<TFileFormat>& Formats() {
  // Built on first use, so code registering a format during static initialisation finds the four
  // built-in entries in place.
  static std::vector<TFileFormat> formats{
      {"bmp", "Bitmaps", TGraphicClass::Of<TBitmap>()},
      {"ico", "Icons", TGraphicClass::Of<TIcon>()},
      {"jpg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>()},
      {"jpeg", "JPEG Image File", TGraphicClass::Of<TJPEGImage>()},
  };
  return formats;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
  AnsiString extension = ExtractFileExt(fileName);
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  const TGraphicClass graphicClass = FileFormatClass(extension);
  if (!graphicClass) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
  // Loaded into a local: if reading throws, the old graphic stays and OnChange isn't raised.
  std::unique_ptr<TGraphic> graphic = graphicClass.Create();
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  TGraphicClass graphicClass) {
  const AnsiString key = LowerCase(extension);
  auto& formats = Formats();
  // Removing the old entry first keeps one entry per extension; the lookup takes the first match.
  std::erase_if(formats, [&](const TFileFormat& format) { return format.Extension == key; });
  formats.push_back({key, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  std::erase_if(Formats(), [&](const TFileFormat& format) { return format.GraphicClass == graphicClass; });
}

TGraphicClass TPicture::FileFormatClass(const AnsiString& extension) {
  const AnsiString key = LowerCase(extension);
  for (const TFileFormat& format : Formats())
    if (format.Extension == key) return format.GraphicClass;
  return {};
}

std::vector<TFileFormat> TPicture::FileFormats() { return Formats(); }

}  // namespace tervane
