#pragma once
// TPNGGraphic: the PNG picture (Windows). A bitmap that loads itself from a PNG stream through
// TPNGReader and, when it has an alpha channel (32 bits), draws blended over what the canvas
// shows, also when scaled. Registered with the picture class for the extension "png" by
// RegisterPNGGraphic, so that every picture loaded from a ".png" file is one.

#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/png/PngReader.h"

namespace tervane {

class TPNGGraphic : public TBitmap {
  TERVANE_CLASS(TPNGGraphic, TBitmap)

 public:
  TPNGGraphic();
  ~TPNGGraphic() override;

  // Copies the image properties of another PNG picture, then the bitmap.
  void Assign(const TPersistent* source) override;
  // Replaces the picture with the PNG at the stream's position (transparency included). Format
  // and data errors raise EInvalidGraphic, a stream that ends early EReadError; the bitmap then
  // holds what was read before the error. The stages are told to OnProgress.
  void LoadFromStream(TStream& stream) override;

  const TImageProperties& ImageProperties() const { return properties_; }
  TColorManager& ColorManager() { return reader_.ColorManager(); }

  // A new icon of the picture (the caller destroys it). A 32-bit picture keeps its alpha and
  // masks nothing; any other, or any with forceMask, is made 32-bit and masks the pixels equal to
  // its top-left one.
  static HICON CreateIcon(TBitmap& picture, bool forceMask);

 protected:
  // A picture of fewer than 32 bits draws as a plain bitmap. A 32-bit one is blended onto a copy
  // of what the canvas shows under the rectangle, which then goes back in one copy; scaled, its
  // colour is stretched without smoothing and its alpha with halftone smoothing, each on its own.
  void Draw(TCanvas& canvas, const TRect& rect) override;

 private:
  void ReaderProgress(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow, const TRect& rect,
                      const AnsiString& message);
  void TakePicture();

  TPNGReader reader_;
  TImageProperties properties_;
};

// A new icon of the picture drawn over the colour: a picture of fewer than 32 bits is made 32-bit
// first, alpha 0 where it shows the key colour 0xFF00FF and 255 elsewhere; the icon's mask hides
// the pixels of alpha 0. The caller destroys the icon.
HICON CreateIconOverColor(TBitmap& picture, TColor colour);

// The PNG picture class for the extension "png", and its removal.
void RegisterPNGGraphic();
void UnregisterPNGGraphic();

}  // namespace tervane
