#pragma once
// Pictures: the abstract TGraphic, TBitmap (a DIB section with a memory-DC canvas) and TIcon.
//
// A TBitmap of pf1bit, pf4bit, pf8bit (with a palette), pf24bit or pf32bit wraps a TDib
// (platform/graphics/Dib.h), a DIB section that is top-down unless adopted otherwise: ScanLine(y) is row y
// from the top, palette indexes, BGR or BGRA bytes. pfDevice makes a device-dependent bitmap (no
// pixel access). Converting to 24 or 32 bits reads every format; 32 bits made from fewer leave the
// alpha bytes 0, as GDI does, and code that wants opaque pixels sets them itself.
// An indexed bitmap made here has a grey palette (for 8 bits, index i is grey level i) unless its
// pixels came with another one; converting to 8 bits makes each colour its nearest grey, so grey
// levels (an alpha channel copied out) convert to 8 bits and back exactly.
// A bitmap can also draw from a handle owned elsewhere (ShareHandle): it never changes or deletes
// that handle.
// Transparency: with Transparent set, Draw leaves out the pixels of TransparentColor, which is the
// bottom-left pixel's colour unless set (TransparentMode tmFixed).

#include <memory>

#include "platform/classes/Streams.h"
#include "platform/core/Progress.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/Dib.h"
#include "platform/ui/graphics/Graphics.h"

namespace tervane {

class TGraphic : public TPersistent, public IStreamPersist {
  TERVANE_CLASS(TGraphic, TPersistent)

 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual void SetSize(Integer width, Integer height) = 0;
  void SetWidth(Integer width) { SetSize(width, Height()); }
  void SetHeight(Integer height) { SetSize(Width(), height); }
  virtual bool Empty() const = 0;

  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);

  void LoadFromStream(TStream& stream) override = 0;
  void SaveToStream(TStream& stream) const override = 0;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;

  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  TNotifyEvent OnChange;
  // Told of the stages of a long load (a decoder's rows); no picture has to report any.
  TProgressEvent OnProgress;

 protected:
  friend class TCanvas;
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual void Changed();
  virtual void Progress(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow, const TRect& rect,
                        const AnsiString& message);

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

class TBitmap : public TGraphic {
  TERVANE_CLASS(TBitmap, TGraphic)

 public:
  TBitmap();
  TBitmap(Integer width, Integer height, TPixelFormat format = pf32bit);
  ~TBitmap() override;

  Integer Width() const override { return deviceFormat_ ? deviceWidth_ : dib_.Width(); }
  Integer Height() const override { return deviceFormat_ ? deviceHeight_ : dib_.Height(); }
  // Keeps the pixels of the part that both sizes cover; new pixels are 0.
  void SetSize(Integer width, Integer height) override;
  bool Empty() const override { return Width() == 0 || Height() == 0; }

  TPixelFormat PixelFormat() const { return deviceFormat_ ? pfDevice : dib_.PixelFormat(); }
  // pfDevice, pf8bit, pf24bit or pf32bit from any format; an empty bitmap also takes pf1bit and
  // pf4bit. Raises EInvalidGraphicOperation for the others.
  void SetPixelFormat(TPixelFormat format);
  TBitmapHandleType HandleType() const { return deviceFormat_ ? bmDDB : bmDIB; }

  // Row y from the top of a DIB; raises for a device bitmap or a row outside it.
  void* ScanLine(Integer y);
  Integer RowBytes() const;
  // The pixels, for the painters that work on them: their values, not their size or format (the
  // canvas keeps the DIB section selected). Raises for a device bitmap.
  TDib& Dib();

  TCanvas* Canvas();

  // The bitmap's handle (null when empty). SetHandle takes ownership of a DIB section (1, 4, 8, 24
  // or 32 bits, uncompressed) or a device bitmap and reads its size, format and palette;
  // ReleaseHandle gives the handle up to the caller.
  HBITMAP Handle() const;
  void SetHandle(HBITMAP bitmap);
  HBITMAP ReleaseHandle();
  // Draws from `bitmap`, which stays its owner's (a control's image): it is used as a device
  // bitmap, never changed or deleted; changing this bitmap's size, format or content lets go of it
  // first. Raises EInvalidGraphicOperation when the handle is not a bitmap.
  void ShareHandle(HBITMAP bitmap);
  bool HandleShared() const { return deviceFormat_ && device_ && !ownsDevice_; }
  // Takes `dib`'s pixels (1, 4, 8, 24 or 32 bits).
  void AssignDib(TDib dib);
  // Lets the canvas put the bitmap out of its DC, so the handle can be selected into another one
  // (image lists, other DCs); the canvas takes a new DC when it is drawn on again.
  void FreeContext();

  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  void Assign(const TPersistent* source) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // The pixels as a BMP image (24 or 32-bit; a device bitmap is read as 32-bit, an indexed one as
  // 24-bit).
  TBmpImage ToImage() const;
  void LoadFromImage(const TBmpImage& image);

 protected:
  void Draw(TCanvas& canvas, const TRect& rect) override;

 private:
  class TBitmapCanvas;
  void ReplaceDib(TDib dib);
  void ReplaceDevice(HBITMAP bitmap, Integer width, Integer height, bool owned = true);
  void DeleteDevice();

  TDib dib_;                  // the pixels of a DIB
  HBITMAP device_ = nullptr;  // or a device-dependent bitmap (pfDevice)
  bool ownsDevice_ = true;     // false for a shared handle
  Integer deviceWidth_ = 0;
  Integer deviceHeight_ = 0;
  bool deviceFormat_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  std::unique_ptr<TBitmapCanvas> canvas_;
};

// A copy of the bitmap's pixels that can be read whatever its format: its DIB, or a 24-bit copy of
// a device bitmap (which has no pixels of its own to read, nor an alpha channel).
TDib ReadablePixels(TBitmap& bitmap);

class TIcon : public TGraphic {
  TERVANE_CLASS(TIcon, TGraphic)

 public:
  TIcon() = default;
  ~TIcon() override;

  Integer Width() const override { return width_; }
  Integer Height() const override { return height_; }
  // Icons have the size of their image: a size can only be requested before loading.
  void SetSize(Integer width, Integer height) override;
  bool Empty() const override { return handle_ == nullptr; }

  HICON Handle() const { return handle_; }
  // Takes ownership of `icon`.
  void SetHandle(HICON icon);
  HICON ReleaseHandle();
  // A copy of a shared icon (LoadIcon of a system icon, a resource icon).
  void LoadFromResourceName(HINSTANCE instance, const char* name);

  void Assign(const TPersistent* source) override;
  // The first image of an .ico file.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;

 protected:
  void Draw(TCanvas& canvas, const TRect& rect) override;

 private:
  void Adopt(HICON icon);

  HICON handle_ = nullptr;
  Integer width_ = 0;
  Integer height_ = 0;
};

}  // namespace tervane
