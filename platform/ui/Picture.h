#pragma once
// TPicture: one graphic of whatever registered class a picture file needs, and the registry of
// those classes by file extension. A graphic class registers for an extension when its unit starts
// (the skin engine's PNG picture for "png") and unregisters when it ends; "bmp" (TBitmap) and
// "ico" (TIcon) are known from the start. The class registered last for an extension wins.
// Loading a file whose extension no class claims raises EInvalidGraphic
// "Unknown picture file extension (.<ext>)".

#include <memory>

#include "platform/ClassInfo.h"
#include "platform/ui/Bitmaps.h"

namespace tervane {

using TGraphicClass = TMetaClass<TGraphic>;

class TPicture : public TPersistent {
  TERVANE_CLASS(TPicture, TPersistent)

 public:
  TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture() override;

  // The current graphic, or none.
  TGraphic* Graphic() const { return graphic_.get(); }
  Integer Width() const { return graphic_ ? graphic_->Width() : 0; }
  Integer Height() const { return graphic_ ? graphic_->Height() : 0; }

  // A new graphic of the class registered for the file's extension (letter case ignored) loads
  // the file and replaces the current one; on failure the current one stays.
  void LoadFromFile(const AnsiString& fileName);

  // Extensions are given without the dot; letter case does not matter.
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                 TGraphicClass graphicClass);
  // Removes every extension registered for the class.
  static void UnregisterGraphicClass(TGraphicClass graphicClass);
  // The class and description registered for the extension; an empty class when there is none.
  static TGraphicClass FileFormatClass(const AnsiString& extension);
  static AnsiString FileFormatDescription(const AnsiString& extension);

  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace tervane
