/*
 * Holds the pixels of a bitmap in one of two forms, a device-dependent GDI bitmap or a DIB whose
 * pixels can be read directly, and wraps an icon handle in the same graphic interface. A flag says
 * which form is current, and the replace functions switch between them by releasing the old form,
 * storing the new one and reporting the change. GDI lets a bitmap be selected into one DC at a
 * time, so the canvas's DC is freed before the bitmap is copied through another DC or deleted, and
 * made again on demand. BMP streams pass through a plain image of 24 or 32 bits in both
 * directions.
 */
#include "platform/ui/graphics/Bitmaps.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

namespace {

// A device-dependent bitmap in the screen's format; null for an empty size.
HBITMAP CreateDeviceBitmap(Integer width, Integer height) {
  // Null here means an empty size, not a failure, which throws; callers test for it before
  // copying.
  if (width <= 0 || height <= 0) return nullptr;
  // The screen's DC decides the colour format; a fresh memory DC would yield a monochrome bitmap.
  TScreenDC screen;
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen.Handle(), width, height);
  if (!bitmap) throw EOutOfResources("Not enough storage is available to create the bitmap");
  return bitmap;
}

// Neither bitmap may be selected into another DC at this time, so callers free the canvas's
// context first. The flush completes batched drawing before a DIB's memory is read directly.
void CopyPixels(HBITMAP from, HBITMAP to, Integer width, Integer height) {
  TBitmapDC source(from), target(to);
  ::BitBlt(target.Handle(), 0, 0, width, height, source.Handle(), 0, 0, SRCCOPY);
  ::GdiFlush();
}

// The formats a bitmap converts to from any other.
bool IsBitmapFormat(TPixelFormat format) {
  return format == pfDevice || format == pf8bit || format == pf24bit || format == pf32bit;
}

// The pixel sizes a bitmap's DIB holds: these and no others are adopted or assigned. 1 and 4 bits
// come only with pixels made elsewhere (or an empty bitmap), as nothing converts to them.
bool IsDibBits(Integer bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

}  // namespace

// TGraphic

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

// Sets the modified flag before calling OnChange, so a handler already sees it.
void TGraphic::Changed() {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow, const TRect& rect,
                        const AnsiString& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// TBitmap

class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  // Done here, while the DC still exists, so that the base destructor is not left with its handle.
  ~TBitmapCanvas() override { FreeContext(); }

  // The reverse of CreateHandle: the canvas forgets the handle, the DC gets its old bitmap back,
  // and the DC is deleted last. Calling it again without a DC does nothing.
  void FreeContext() {
    if (!dc_) return;
    SetHandle(nullptr);
    selected_.reset();
    dc_.reset();
  }

 protected:
  void CreateHandle() override {
    dc_.emplace();
    // An empty bitmap may have no handle; the DC then keeps the bitmap it was created with, and
    // the canvas still gets a usable handle.
    if (HBITMAP bitmap = bitmap_.Handle()) selected_.emplace(dc_->Handle(), bitmap);
    SetHandle(dc_->Handle());
  }

 private:
  TBitmap& bitmap_;
  // Declared before selected_, so that the selection is undone before the DC goes when the members
  // are destroyed.
  std::optional<TMemoryDC> dc_;
  std::optional<TSelectedObject> selected_;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer width, Integer height, TPixelFormat format) {
  // The format is set while the bitmap is empty, so the pixels are made once, in the right format.
  // It is also the only moment at which 1 and 4 bits are accepted.
  SetPixelFormat(format);
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The canvas goes first, since GDI does not delete a bitmap that is still selected into a DC.
  canvas_.reset();
  DeleteDevice();
}

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

// A shared handle is only let go of.
void TBitmap::DeleteDevice() {
  if (device_ && ownsDevice_) ::DeleteObject(device_);
  device_ = nullptr;
  // Back to the default, so the next handle stored counts as owned unless ReplaceDevice says
  // otherwise.
  ownsDevice_ = true;
}

// The canvas lets go of the old bitmap before it is freed.
void TBitmap::ReplaceDib(TDib dib) {
  FreeContext();
  DeleteDevice();
  deviceWidth_ = deviceHeight_ = 0;
  deviceFormat_ = false;
  dib_ = std::move(dib);
  Changed();
}

void TBitmap::ReplaceDevice(HBITMAP bitmap, Integer width, Integer height, bool owned) {
  FreeContext();
  // Handing in the current handle again keeps it alive and just updates its size and ownership.
  if (device_ != bitmap) DeleteDevice();
  device_ = bitmap;
  ownsDevice_ = owned;
  // A null bitmap has size 0 by 0 whatever was passed, yet the bitmap stays in device form.
  deviceWidth_ = bitmap ? width : 0;
  deviceHeight_ = bitmap ? height : 0;
  deviceFormat_ = true;
  dib_ = TDib();
  Changed();
}

// Only the current form counts; the handle may be null when the bitmap is empty.
HBITMAP TBitmap::Handle() const { return deviceFormat_ ? device_ : static_cast<HBITMAP>(dib_.Handle()); }

Integer TBitmap::RowBytes() const { return deviceFormat_ ? 0 : dib_.RowBytes(); }

void* TBitmap::ScanLine(Integer y) {
  if (deviceFormat_) throw EInvalidGraphicOperation("Scan line index out of range");
  return dib_.ScanLine(y);
}

TDib& TBitmap::Dib() {
  if (deviceFormat_) throw EInvalidGraphicOperation("A device bitmap has no pixels to access");
  return dib_;
}

// Gives pixels that can be read directly without changing the bitmap's format: a device bitmap is
// copied and the copy turned into 24 bits, while a DIB is returned as it is, in its own depth.
TDib ReadablePixels(TBitmap& bitmap) {
  bitmap.FreeContext();
  if (bitmap.PixelFormat() != pfDevice) return bitmap.Dib();
  TBitmap copy;
  copy.Assign(&bitmap);
  copy.SetPixelFormat(pf24bit);
  copy.FreeContext();
  return copy.Dib();
}

// The canvas is made on first use and kept as long as the bitmap; FreeContext takes only its DC,
// so the pointer returned here stays valid.
TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
  return canvas_.get();
}

// Negative sizes count as 0, and an unchanged size sends no OnChange.
void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  if (deviceFormat_) {
    HBITMAP created = CreateDeviceBitmap(width, height);
    if (created && device_) {
      FreeContext();
      // Keeps the top left part common to both sizes: going from 100x50 to 80x60 copies 80x50
      // pixels.
      CopyPixels(device_, created, std::min(width, deviceWidth_), std::min(height, deviceHeight_));
    }
    ReplaceDevice(created, width, height);
    return;
  }
  FreeContext();
  dib_.SetSize(width, height);
  Changed();
}

// Converts the pixels when there are any; an empty bitmap merely notes the format and sends no
// OnChange.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (!IsBitmapFormat(format) && !(Empty() && IsDibBits(DibBitsPerPixel(format))))
    throw EInvalidGraphicOperation("Only device, 8-bit, 24-bit and 32-bit bitmaps are supported");
  if (format == PixelFormat()) return;
  if (Empty()) {
    deviceFormat_ = format == pfDevice;
    if (!deviceFormat_) dib_.SetPixelFormat(format);
    return;
  }
  const Integer width = Width();
  const Integer height = Height();
  if (format == pfDevice) {
    // Made before anything is released, so if it throws the bitmap is still as it was.
    HBITMAP created = CreateDeviceBitmap(width, height);
    FreeContext();
    CopyPixels(Handle(), created, width, height);
    ReplaceDevice(created, width, height);
  } else if (deviceFormat_) {
    // GDI reads the device pixels exactly into 32 bits; the grey of 8 bits is the TDib's.
    TDib created(width, height, format == pf8bit ? pf32bit : format);
    FreeContext();
    CopyPixels(device_, static_cast<HBITMAP>(created.Handle()), width, height);
    created.SetPixelFormat(format);
    ReplaceDib(std::move(created));
  } else {
    FreeContext();
    dib_.SetPixelFormat(format);
    Changed();
  }
}

// Takes ownership of the handle; ShareHandle is the one that does not. Null empties the bitmap but
// keeps its form and, for a DIB, its pixel format.
void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap == Handle()) return;
  if (!bitmap) {
    if (deviceFormat_)
      ReplaceDevice(nullptr, 0, 0);
    else
      ReplaceDib(TDib(0, 0, dib_.PixelFormat()));
    return;
  }
  DIBSECTION section{};
  // The size returned tells the kinds apart: a DIB section fills the whole structure, a device
  // bitmap only the BITMAP at its start, so section.dsBm is valid in both cases.
  const int size = ::GetObjectA(bitmap, sizeof section, &section);
  if (size == sizeof section) {
    // Checked before the current pixels are replaced, so a refused handle leaves the bitmap
    // unchanged and is still the caller's.
    if (!IsDibBits(section.dsBmih.biBitCount) || section.dsBmih.biCompression != BI_RGB)
      throw EInvalidGraphicOperation("Only 1, 4, 8, 24 and 32-bit DIB sections can be adopted");
    ReplaceDib(TDib::FromHandle(bitmap));
  } else if (size >= static_cast<int>(sizeof(BITMAP))) {
    ReplaceDevice(bitmap, section.dsBm.bmWidth, section.dsBm.bmHeight);
  } else {
    throw EInvalidGraphicOperation("The handle is not a bitmap");
  }
}

// The caller gets the handle and the bitmap no longer deletes it. No OnChange is sent.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  if (!deviceFormat_) return static_cast<HBITMAP>(dib_.ReleaseHandle());
  deviceWidth_ = deviceHeight_ = 0;
  ownsDevice_ = true;
  return std::exchange(device_, nullptr);
}

// The owner must keep the handle alive while it is used here. It is held in device form even if it
// is a DIB section, so ScanLine and Dib refuse it.
void TBitmap::ShareHandle(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || ::GetObjectA(bitmap, sizeof info, &info) < static_cast<int>(sizeof info))
    throw EInvalidGraphicOperation("The handle is not a bitmap");
  ReplaceDevice(bitmap, info.bmWidth, info.bmHeight, false);
}

void TBitmap::AssignDib(TDib dib) {
  if (!IsDibBits(dib.BitsPerPixel()))
    throw EInvalidGraphicOperation("Only 1, 4, 8, 24 and 32-bit pixels can be assigned");
  ReplaceDib(std::move(dib));
}

TColor TBitmap::TransparentColor() const {
  // A fixed mode without a chosen colour falls through to the corner pixel, just like the
  // automatic mode.
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  // The bottom-left pixel.
  if (!deviceFormat_) {
    const Byte* pixel = dib_.ScanLine(dib_.Height() - 1);
    const Integer bits = dib_.BitsPerPixel();
    if (bits <= 8) {
      // The leftmost pixel sits in the highest bits of the first byte. At 4 bits a byte 0xA3 gives
      // 0xA3 >> 4 = 10, at 1 bit the shift is 7, and at 8 bits it is 0.
      const TPaletteEntry& entry = dib_.Palette()[pixel[0] >> (8 - bits)];
      return RGBColor(entry.Red, entry.Green, entry.Blue);
    }
    // DIB pixels are stored as blue, green, red.
    return RGBColor(pixel[2], pixel[1], pixel[0]);
  }
  const_cast<TBitmap*>(this)->FreeContext();
  TBitmapDC selected(device_);
  return static_cast<TColor>(::GetPixel(selected.Handle(), 0, deviceHeight_ - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  // Colour and mode move together: clDefault returns to the automatic corner pixel, and a real
  // colour fixes it.
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  transparentMode_ = mode;
  // Forgets the chosen colour, so a later return to tmFixed uses the corner pixel until a colour
  // is set again.
  if (mode == tmAuto) transparentColor_ = clDefault;
  Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  HDC target = canvas.Handle();
  HDC source = Canvas()->Handle();
  // The target DC belongs to the caller's canvas, so its stretch mode is remembered here and
  // restored at the end.
  const int oldMode = ::SetStretchBltMode(target, COLORONCOLOR);
  if (Transparent()) {
    ::TransparentBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, Width(), Height(),
                     ColorToRGB(TransparentColor()));
  } else {
    ::StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, Width(), Height(),
                 canvas.CopyMode());
  }
  ::SetStretchBltMode(target, oldMode);
}

void TBitmap::Assign(const TPersistent* source) {
  if (!source) {
    if (deviceFormat_)
      ReplaceDevice(nullptr, 0, 0);
    else
      ReplaceDib(TDib(0, 0, dib_.PixelFormat()));
    return;
  }
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    if (bitmap == this) return;
    // Set without a notification of their own; the replacement of the pixels below calls Changed
    // in either form.
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    SetTransparent(bitmap->Transparent());
    if (bitmap->deviceFormat_) {
      // The pixels are copied into a bitmap of its own, so the result is owned even if the source
      // only shares its handle.
      HBITMAP created = CreateDeviceBitmap(bitmap->deviceWidth_, bitmap->deviceHeight_);
      if (created) {
        const_cast<TBitmap*>(bitmap)->FreeContext();
        CopyPixels(bitmap->device_, created, bitmap->deviceWidth_, bitmap->deviceHeight_);
      }
      ReplaceDevice(created, bitmap->deviceWidth_, bitmap->deviceHeight_);
    } else {
      ReplaceDib(TDib(bitmap->dib_));
    }
    return;
  }
  TGraphic::Assign(source);
}

// Leaves the bitmap's format alone: device pixels are read as 32 bits, a DIB below 24 bits is
// widened in a copy, and 24 and 32 bits are taken as they are. An empty bitmap gives an empty
// image.
TBmpImage TBitmap::ToImage() const {
  TBmpImage image;
  if (Empty()) return image;
  image.Width = Width();
  image.Height = Height();
  if (deviceFormat_) {
    image.BitsPerPixel = 32;
    image.Pixels.assign(static_cast<std::size_t>(image.RowBytes()) * static_cast<std::size_t>(image.Height), 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.Width;
    // A negative height asks GDI for the rows from the top down.
    info.bmiHeader.biHeight = -image.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // GetDIBits requires that the bitmap is not selected into a DC.
    const_cast<TBitmap*>(this)->FreeContext();
    TScreenDC screen;
    ::GetDIBits(screen.Handle(), device_, 0, static_cast<UINT>(image.Height), image.Pixels.data(), &info,
                DIB_RGB_COLORS);
    return image;
  }
  // The BMP writer takes 24 and 32 bits: indexes are looked up in the palette.
  TDib wide;
  const TDib* pixels = &dib_;
  if (dib_.BitsPerPixel() < 24) {
    wide = dib_;
    wide.SetPixelFormat(pf24bit);
    pixels = &wide;
  }
  image.BitsPerPixel = pixels->BitsPerPixel();
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  image.Pixels.resize(row * static_cast<std::size_t>(image.Height));
  // Copying row by row through both accessors makes the result independent of how either side
  // orders its rows in memory.
  for (Integer y = 0; y < image.Height; ++y) std::memcpy(image.Row(y), pixels->ScanLine(y), row);
  return image;
}

void TBitmap::LoadFromImage(const TBmpImage& image) {
  const TPixelFormat format = image.BitsPerPixel == 32 ? pf32bit : pf24bit;
  if (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)
    throw EInvalidGraphic("Only 24 and 32-bit images can be loaded");
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  // The row copies below rely on this much data being there. The max keeps a negative height from
  // becoming a huge unsigned number.
  if (image.Pixels.size() < row * static_cast<std::size_t>(std::max(image.Height, 0)))
    throw EInvalidGraphic("Bitmap pixels are missing");
  TDib created(image.Width, image.Height, format);
  for (Integer y = 0; y < created.Height(); ++y) std::memcpy(created.ScanLine(y), image.Row(y), row);
  // The new pixels are complete by now, so an error above leaves the old bitmap in place.
  ReplaceDib(std::move(created));
}
void TBitmap::LoadFromStream(TStream& stream) {
  // The file header tells the file's length; a stream may hold more after it.
  const Int64 available = stream.Size() - stream.Position();
  if (available < 14) throw EInvalidGraphic("Bitmap image is not valid: the data is truncated");
  Byte header[14];
  stream.ReadBuffer(header, sizeof header);
  // The length is stored low byte first in bytes 2 to 5: 36 04 00 00 in hex gives 0x436 = 1078.
  // The last byte is widened to 64 bits before shifting, so a value of 0x80 or more does not turn
  // negative.
  Int64 fileSize = header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<Int64>(header[5]) << 24);
  // A length that is too small or runs past the stream's end is not used; all the remaining bytes
  // are taken instead.
  if (fileSize < 14 || fileSize > available) fileSize = available;
  std::vector<Byte> data(static_cast<std::size_t>(fileSize));
  std::memcpy(data.data(), header, sizeof header);
  // The header has been read already and goes in front of the rest, which leaves the stream just
  // behind the bitmap.
  stream.ReadBuffer(data.data() + sizeof header, fileSize - static_cast<Int64>(sizeof header));
  LoadFromImage(DecodeBmp(data.data(), data.size()));
}

void TBitmap::SaveToStream(TStream& stream) const {
  const std::vector<Byte> file = EncodeBmp(ToImage());
  stream.WriteBuffer(file.data(), static_cast<Int64>(file.size()));
}

// TIcon

TIcon::~TIcon() {
  if (handle_) ::DestroyIcon(handle_);
}

// Takes ownership of the icon, destroys a different one held before, and reads the size from the
// icon's bitmaps. The size stays 0 by 0 for null or if the system gives no information.
void TIcon::Adopt(HICON icon) {
  if (handle_ && handle_ != icon) ::DestroyIcon(handle_);
  handle_ = icon;
  width_ = height_ = 0;
  ICONINFO info{};
  if (icon && ::GetIconInfo(icon, &info)) {
    BITMAP bitmap{};
    if (info.hbmColor && ::GetObjectA(info.hbmColor, sizeof bitmap, &bitmap)) {
      width_ = bitmap.bmWidth;
      height_ = bitmap.bmHeight;
    } else if (info.hbmMask && ::GetObjectA(info.hbmMask, sizeof bitmap, &bitmap)) {
      width_ = bitmap.bmWidth;
      // For example, a 32x64 mask belongs to a 32x32 icon.
      height_ = bitmap.bmHeight / 2;  // a monochrome icon's mask holds the AND and XOR halves
    }
    // GetIconInfo creates these bitmaps for the caller, so they would leak if not deleted here.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
  Changed();
}

void TIcon::SetSize(Integer width, Integer height) {
  // A size can only be noted while there is no icon; Adopt then overwrites it with the real one.
  if (!Empty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
  width_ = width;
  height_ = height;
}

void TIcon::SetHandle(HICON icon) {
  if (icon != handle_) Adopt(icon);
}

// The caller must destroy the icon from now on. No OnChange is sent.
HICON TIcon::ReleaseHandle() {
  width_ = height_ = 0;
  return std::exchange(handle_, nullptr);
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const char* name) {
  HICON shared = ::LoadIconA(instance, name);
  if (!shared) RaiseLastOSError();
  // LoadIcon returns a shared icon that must not be destroyed, whereas the destructor destroys
  // what it holds; hence the copy.
  Adopt(::CopyIcon(shared));
}

void TIcon::Assign(const TPersistent* source) {
  if (!source) {
    Adopt(nullptr);
    return;
  }
  if (auto* icon = dynamic_cast<const TIcon*>(source)) {
    if (icon != this) Adopt(icon->handle_ ? ::CopyIcon(icon->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::LoadFromStream(TStream& stream) {
  constexpr Int64 MaxIconFile = 16 * 1024 * 1024;
  const Int64 available = stream.Size() - stream.Position();
  // At least the 6-byte header and one 16-byte directory entry, 22 bytes in all, must be there.
  // The icon takes everything up to the stream's end, so the upper limit bounds the buffer.
  if (available < 6 + 16 || available > MaxIconFile) throw EInvalidGraphic("Icon image is not valid");
  std::vector<Byte> data(static_cast<std::size_t>(available));
  stream.ReadBuffer(data.data(), available);
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(data[at] | (data[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(data[at]) | (static_cast<std::size_t>(data[at + 1]) << 8) |
           (static_cast<std::size_t>(data[at + 2]) << 16) | (static_cast<std::size_t>(data[at + 3]) << 24);
  };
  // The header's three words: a reserved 0, the type 1 for icons, and the number of images, which
  // may not be 0.
  if (u16(0) != 0 || u16(2) != 1 || u16(4) == 0) throw EInvalidGraphic("Icon image is not valid");
  // The first image of the directory.
  const std::size_t imageSize = u32(6 + 8);
  const std::size_t imageOffset = u32(6 + 12);
  // Written as a subtraction so that the sum of offset and size cannot overflow; the offset test
  // before it keeps the difference from wrapping. With 100 bytes and an offset of 60, at most 40
  // remain for the image.
  if (imageOffset > data.size() || imageSize > data.size() - imageOffset || imageSize < 40)
    throw EInvalidGraphic("Icon image is not valid");
  // Zero width and height without LR_DEFAULTSIZE keep the image's own size.
  HICON icon = ::CreateIconFromResourceEx(data.data() + imageOffset, static_cast<DWORD>(imageSize), TRUE, 0x00030000, 0,
                                          0, LR_DEFAULTCOLOR);
  if (!icon) throw EInvalidGraphic("Icon image is not valid");
  Adopt(icon);
}

void TIcon::SaveToStream(TStream&) const { throw EInvalidGraphicOperation("Icons cannot be saved"); }

// Stretches the icon to the rectangle, using its mask so that the background shows through;
// without an icon nothing is drawn.
void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
  if (!handle_) return;
  ::DrawIconEx(canvas.Handle(), rect.Left, rect.Top, handle_, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

}  // namespace tervane
