#pragma once
// TPicture: one picture of any graphic class, and the registry of picture file formats that
// decides which class reads a file. The registry starts with "bmp" (TBitmap), "ico" (TIcon),
// "jpg" and "jpeg" (TJPEGImage); other classes register at their module's start-up and unregister
// at its close-down. The registry belongs to the main thread.

#include <memory>
#include <vector>

#include "platform/ui/graphics/Bitmaps.h"

namespace tervane {

using TGraphicClass = TMetaClass<TGraphic>;

struct TFileFormat {
  AnsiString Extension;  // without the dot, lower case
  AnsiString Description;
  TGraphicClass GraphicClass;
};

class TPicture : public TPersistent {
  TERVANE_CLASS(TPicture, TPersistent)

 public:
  TPicture();
  ~TPicture() override;

  // Null while empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes `graphic` as the picture (null: empty).
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  Integer Width() const { return graphic_ ? graphic_->Width() : 0; }
  Integer Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Reads the file with the class registered for its extension; an extension no class is
  // registered for raises EInvalidGraphic "Unknown picture file extension (.ext)".
  void LoadFromFile(const AnsiString& fileName);

  TNotifyEvent OnChange;

  // Registers `graphicClass` for files with `extension` (without the dot, any case), replacing
  // an earlier registration of the extension.
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                 TGraphicClass graphicClass);
  // Removes every format of the class.
  static void UnregisterGraphicClass(TGraphicClass graphicClass);
  // The class registered for `extension` (without the dot, any case); empty when none is.
  static TGraphicClass FileFormatClass(const AnsiString& extension);
  static std::vector<TFileFormat> FileFormats();

 private:
  void Changed();

  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace tervane
