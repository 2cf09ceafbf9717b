/*
 * Loads a picture file by choosing a graphic class from the file's extension, and keeps the table
 * of those classes. The table is one shared object guarded by a lock; the static functions add,
 * remove and look up entries in it, and LoadFromFile uses the same lookup. Extensions are
 * lower-cased both when stored and when searched, so "PNG" finds "png".
 */
#include "platform/ui/Picture.h"

#include <algorithm>
#include <vector>

#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Threads.h"

namespace tervane {

namespace {

struct TFileFormat {
  AnsiString Extension;  // lower case, no dot
  AnsiString Description;
  TGraphicClass GraphicClass;
};

// Registrations happen at start-up and shutdown; pictures may load on any thread.
class TFileFormats {
 public:
  TFileFormats() {
    formats_.push_back({"ico", "Icons", TGraphicClass::Of<TIcon>()});
    formats_.push_back({"bmp", "Bitmaps", TGraphicClass::Of<TBitmap>()});
  }

  void Add(const AnsiString& extension, const AnsiString& description, TGraphicClass graphicClass) {
    TCriticalSectionGuard guard(lock_);
    formats_.push_back({LowerCase(extension), description, graphicClass});
  }

  void Remove(TGraphicClass graphicClass) {
    TCriticalSectionGuard guard(lock_);
    // Built-in entries are not exempt. Where a removed class had overridden an extension, the
    // earlier entry is found again.
    std::erase_if(formats_, [&](const TFileFormat& f) { return f.GraphicClass == graphicClass; });
  }

  // The latest registration for the extension.
  TFileFormat Find(const AnsiString& extension) {
    const AnsiString wanted = LowerCase(extension);
    TCriticalSectionGuard guard(lock_);
    // Searching from the back makes the newest entry win. The entry is returned by value, so it
    // stays valid after the lock is released even if the table changes.
    for (auto f = formats_.rbegin(); f != formats_.rend(); ++f)
      if (f->Extension == wanted) return *f;
    return {};
  }

 private:
  TCriticalSection lock_;
  std::vector<TFileFormat> formats_;
};

TFileFormats& FileFormats() {
  // Built on first use, so registrations made during static initialisation find it ready.
  static TFileFormats formats;
  return formats;
}

}  // namespace

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const AnsiString& fileName) {
  AnsiString extension = ExtractFileExt(fileName);
  // ".PNG" becomes "PNG", as the table holds extensions without the dot.
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  const TGraphicClass graphicClass = FileFormats().Find(extension).GraphicClass;
  if (!graphicClass) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
  std::unique_ptr<TGraphic> graphic = graphicClass.Create();
  graphic->LoadFromFile(fileName);
  // Reached only when the load did not throw; until then the old graphic stays. Pointers obtained
  // from Graphic() earlier are invalid after this line.
  graphic_ = std::move(graphic);
  if (OnChange) OnChange(this);
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  TGraphicClass graphicClass) {
  FileFormats().Add(extension, description, graphicClass);
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) { FileFormats().Remove(graphicClass); }

TGraphicClass TPicture::FileFormatClass(const AnsiString& extension) {
  return FileFormats().Find(extension).GraphicClass;
}

AnsiString TPicture::FileFormatDescription(const AnsiString& extension) {
  return FileFormats().Find(extension).Description;
}

}  // namespace tervane
