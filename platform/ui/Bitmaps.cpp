/*
 * Implements bitmaps and icons that own GDI objects and can be loaded, assigned and drawn. A
 * bitmap is in one of two states, told apart by deviceFormat_: a DIB section in dib_, whose rows
 * can be reached in memory, or a device bitmap in device_, which is read through GDI calls. GDI
 * lets a bitmap be selected into only one DC at a time, so the bitmap's own canvas has to give up
 * its DC before the bitmap is copied, replaced or freed. Replacing the pixels ends in Changed,
 * which marks the graphic modified and calls OnChange. BMP data passes through TBmpImage in both
 * directions, while an icon keeps a single handle that Adopt replaces.
 */
#include "platform/ui/Bitmaps.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tervane {

namespace {

// A device-dependent bitmap in the screen's format; null for an empty size.
HBITMAP CreateDeviceBitmap(Integer width, Integer height) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = ::GetDC(nullptr);
  // The screen's DC sets the format: a bitmap made compatible with a fresh memory DC would be
  // monochrome.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (!bitmap) throw EOutOfResources("Not enough storage is available to create the bitmap");
  return bitmap;
}

// A memory DC with one bitmap selected, for copies between bitmaps.
class TSelectedBitmap {
 public:
  // The bitmap must not be selected into another DC at this time. If no DC can be made, the
  // constructor throws and the destructor does not run, but there is nothing to release yet.
  explicit TSelectedBitmap(HBITMAP bitmap) : dc_(::CreateCompatibleDC(nullptr)) {
    if (!dc_) throw EOutOfResources("Cannot create a device context");
    old_ = ::SelectObject(dc_, bitmap);
  }
  // A copy would delete the same DC twice.
  TSelectedBitmap(const TSelectedBitmap&) = delete;
  TSelectedBitmap& operator=(const TSelectedBitmap&) = delete;
  ~TSelectedBitmap() {
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Copies the top-left part unscaled, and GDI converts between the two formats. Callers free any
// canvas DC that holds one of the bitmaps first. The flush finishes batched drawing, because the
// memory of a DIB section may be read directly afterwards.
void CopyPixels(HBITMAP from, HBITMAP to, Integer width, Integer height) {
  TSelectedBitmap source(from), target(to);
  ::BitBlt(target.Dc(), 0, 0, width, height, source.Dc(), 0, 0, SRCCOPY);
  ::GdiFlush();
}

}  // namespace

// TGraphic

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TGraphic::Changed() {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow, const TRect& rect,
                        const AnsiString& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  // Others may still read the file while it loads, but not write to it.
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
  ~TBitmapCanvas() override { FreeContext(); }

  // Detaches the canvas from its DC, then puts the old bitmap back so that the owner's bitmap is
  // free to be deleted or selected elsewhere. A second call does nothing, since dc_ is null by
  // then.
  void FreeContext() {
    if (!dc_) return;
    SetHandle(nullptr);
    ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
    dc_ = nullptr;
  }

 protected:
  void CreateHandle() override {
    dc_ = ::CreateCompatibleDC(nullptr);
    if (!dc_) throw EOutOfResources("Cannot create a device context");
    // An empty bitmap has a null handle; the DC then keeps the bitmap it was created with.
    HBITMAP bitmap = bitmap_.Handle();
    old_ = bitmap ? ::SelectObject(dc_, bitmap) : nullptr;
    SetHandle(dc_);
  }

 private:
  TBitmap& bitmap_;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer width, Integer height, TPixelFormat format) {
  SetPixelFormat(format);
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The canvas goes first, because GDI does not delete a bitmap that is still selected into a DC.
  canvas_.reset();
  if (device_) ::DeleteObject(device_);
}

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

// The canvas lets go of the old bitmap before it is freed.
void TBitmap::ReplaceDib(TDib dib) {
  FreeContext();
  if (device_) ::DeleteObject(device_);
  device_ = nullptr;
  deviceWidth_ = deviceHeight_ = 0;
  deviceFormat_ = false;
  dib_ = std::move(dib);
  Changed();
}

// Takes ownership of the bitmap and switches to the device state, dropping the DIB. A null bitmap
// gives an empty bitmap that is still of device format. The comparison before the deletion keeps
// the handle alive when the same one is passed again.
void TBitmap::ReplaceDevice(HBITMAP bitmap, Integer width, Integer height) {
  FreeContext();
  if (device_ && device_ != bitmap) ::DeleteObject(device_);
  device_ = bitmap;
  deviceWidth_ = bitmap ? width : 0;
  deviceHeight_ = bitmap ? height : 0;
  deviceFormat_ = true;
  dib_ = TDib();
  Changed();
}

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

TCanvas* TBitmap::Canvas() {
  // Made on first use and then kept: FreeContext drops its DC, not the canvas object.
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
  return canvas_.get();
}

void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  if (deviceFormat_) {
    // The new bitmap is created before the old one is touched, so a failure here leaves the
    // current picture as it was. The result is null when either side is 0, and ReplaceDevice then
    // empties the bitmap.
    HBITMAP created = CreateDeviceBitmap(width, height);
    if (created && device_) {
      FreeContext();
      // Only the area common to both sizes is copied: going from 100x50 to 60x80 copies 60x50.
      CopyPixels(device_, created, std::min(width, deviceWidth_), std::min(height, deviceHeight_));
    }
    ReplaceDevice(created, width, height);
    return;
  }
  FreeContext();
  dib_.SetSize(width, height);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // Formats with a palette can be chosen only while the bitmap is empty; one with pixels converts
  // only to device, 24-bit or 32-bit format.
  const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
  if (format != pfDevice && format != pf24bit && format != pf32bit && !(indexed && Empty()))
    throw EInvalidGraphicOperation("Only device, 24-bit and 32-bit bitmaps are supported");
  if (format == PixelFormat()) return;
  // Without pixels there is nothing to convert: the format is noted for a later SetSize, and
  // OnChange is not called.
  if (Empty()) {
    deviceFormat_ = format == pfDevice;
    if (!deviceFormat_) dib_.SetPixelFormat(format);
    return;
  }
  const Integer width = Width();
  const Integer height = Height();
  if (format == pfDevice) {
    HBITMAP created = CreateDeviceBitmap(width, height);
    FreeContext();
    // deviceFormat_ is still false here, so Handle() gives the DIB's handle as the source.
    CopyPixels(Handle(), created, width, height);
    ReplaceDevice(created, width, height);
  } else if (deviceFormat_) {
    // The copy is complete before ReplaceDib deletes the device bitmap it was read from.
    TDib created(width, height, format);
    FreeContext();
    CopyPixels(device_, static_cast<HBITMAP>(created.Handle()), width, height);
    ReplaceDib(std::move(created));
  } else {
    FreeContext();
    dib_.SetPixelFormat(format);
    Changed();
  }
}

// Adopts a bitmap made elsewhere, which then belongs to this object. Null empties the bitmap but
// keeps its format, and the handle already held is ignored. When the handle is refused with an
// exception nothing has been replaced, and it still belongs to the caller.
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
  // GetObject tells the two kinds apart by the size it returns: the whole DIBSECTION for a DIB
  // section, only the leading BITMAP for a device bitmap. dsBm is that leading part, so it is
  // filled in both cases.
  const int size = ::GetObjectA(bitmap, sizeof section, &section);
  if (size == sizeof section) {
    const Integer bits = section.dsBmih.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || section.dsBmih.biCompression != BI_RGB)
      throw EInvalidGraphicOperation("Only 1, 4, 8, 24 and 32-bit DIB sections can be adopted");
    ReplaceDib(TDib::FromHandle(bitmap));
  } else if (size >= static_cast<int>(sizeof(BITMAP))) {
    ReplaceDevice(bitmap, section.dsBm.bmWidth, section.dsBm.bmHeight);
  } else {
    throw EInvalidGraphicOperation("The handle is not a bitmap");
  }
}

// Hands the bitmap to the caller, who must delete it from now on. The canvas lets go first so that
// the handle comes back unselected, and OnChange is not called here.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  if (!deviceFormat_) return static_cast<HBITMAP>(dib_.ReleaseHandle());
  deviceWidth_ = deviceHeight_ = 0;
  return std::exchange(device_, nullptr);
}

TColor TBitmap::TransparentColor() const {
  // A fixed colour counts only when one was set; clDefault falls through to the pixel below.
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  // The bottom-left pixel.
  if (!deviceFormat_) {
    const Byte* pixel = dib_.ScanLine(dib_.Height() - 1);
    const Integer bits = dib_.BitsPerPixel();
    if (bits <= 8) {
      // The leftmost pixel sits in the highest bits of the first byte, so the shift brings its
      // index down: with 4 bits, a byte of 0xA3 gives 0xA3 >> 4 = 10.
      const TPaletteEntry& entry = dib_.Palette()[pixel[0] >> (8 - bits)];
      return RGBColor(entry.Red, entry.Green, entry.Blue);
    }
    // 24 and 32-bit rows store blue, green, red in that order.
    return RGBColor(pixel[2], pixel[1], pixel[0]);
  }
  TSelectedBitmap selected(device_);
  return static_cast<TColor>(::GetPixel(selected.Dc(), 0, deviceHeight_ - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  // Colour and mode move together: setting clDefault returns to the automatic choice.
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  transparentMode_ = mode;
  if (mode == tmAuto) transparentColor_ = clDefault;
  Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  HDC target = canvas.Handle();
  HDC source = Canvas()->Handle();
  // Shrinking drops rows and columns instead of combining their colours. The target's own mode is
  // restored at the end, as the DC belongs to the caller's canvas.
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
    // The transparency settings are copied ahead of the pixels. SetTransparent calls Changed if
    // the flag differs, so OnChange can run here and once more after the replacement.
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    SetTransparent(bitmap->Transparent());
    if (bitmap->deviceFormat_) {
      HBITMAP created = CreateDeviceBitmap(bitmap->deviceWidth_, bitmap->deviceHeight_);
      if (created) {
        // The source is const, but its canvas may hold the bitmap in a DC, and CopyPixels needs to
        // select it into another. Only that DC is lost, not any pixels.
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
    // A negative height asks GDI for rows from the top down, matching the order in which Row(y) is
    // used below.
    info.bmiHeader.biHeight = -image.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // GetDIBits requires that the bitmap is not selected into a DC.
    const_cast<TBitmap*>(this)->FreeContext();
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, device_, 0, static_cast<UINT>(image.Height), image.Pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return image;
  }
  // The BMP writer takes 24 and 32 bits: indexes are looked up in the palette.
  TDib wide;
  // Points at the bitmap's own DIB or at the widened copy, which is declared outside the branch so
  // that it lives until the rows are copied.
  const TDib* pixels = &dib_;
  if (dib_.BitsPerPixel() < 24) {
    wide = dib_;
    wide.SetPixelFormat(pf24bit);
    pixels = &wide;
  }
  image.BitsPerPixel = pixels->BitsPerPixel();
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  image.Pixels.resize(row * static_cast<std::size_t>(image.Height));
  for (Integer y = 0; y < image.Height; ++y) std::memcpy(image.Row(y), pixels->ScanLine(y), row);
  return image;
}

void TBitmap::LoadFromImage(const TBmpImage& image) {
  const TPixelFormat format = image.BitsPerPixel == 32 ? pf32bit : pf24bit;
  if (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)
    throw EInvalidGraphic("Only 24 and 32-bit images can be loaded");
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  // Each copy below reads a whole row, so the buffer must hold all of them. A negative height
  // counts as 0 here.
  if (image.Pixels.size() < row * static_cast<std::size_t>(std::max(image.Height, 0)))
    throw EInvalidGraphic("Bitmap pixels are missing");
  // The rows go into a separate DIB first, so an exception up to this point leaves the current
  // picture in place.
  TDib created(image.Width, image.Height, format);
  for (Integer y = 0; y < created.Height(); ++y) std::memcpy(created.ScanLine(y), image.Row(y), row);
  ReplaceDib(std::move(created));
}
void TBitmap::LoadFromStream(TStream& stream) {
  // The file header tells the file's length; a stream may hold more after it.
  const Int64 available = stream.Size() - stream.Position();
  if (available < 14) throw EInvalidGraphic("Bitmap image is not valid: the data is truncated");
  Byte header[14];
  stream.ReadBuffer(header, sizeof header);
  // Bytes 2 to 5 hold the length, lowest byte first: 0x36, 0x10, 0, 0 gives 0x1036 = 4150. The top
  // byte is widened before its shift because 0xFF << 24 does not fit an int.
  Int64 fileSize = header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<Int64>(header[5]) << 24);
  // A length that is too small or runs past the stream is not usable; everything that remains is
  // taken instead.
  if (fileSize < 14 || fileSize > available) fileSize = available;
  std::vector<Byte> data(static_cast<std::size_t>(fileSize));
  // The decoder expects the file from its first byte, so the header already read is put back in
  // front.
  std::memcpy(data.data(), header, sizeof header);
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

// Takes ownership of the icon, destroys the previous one unless it is the same, and reads the size
// from the icon's bitmaps. The size stays 0 for a null icon or when GetIconInfo fails.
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
      height_ = bitmap.bmHeight / 2;  // a monochrome icon's mask holds the AND and XOR halves
    }
    // GetIconInfo makes new bitmaps for the caller, so they are deleted here on each call.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
  Changed();
}

void TIcon::SetSize(Integer width, Integer height) {
  // A loaded icon's size comes from its handle; a size can be set only beforehand, and Adopt
  // overwrites it.
  if (!Empty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
  width_ = width;
  height_ = height;
}

void TIcon::SetHandle(HICON icon) {
  if (icon != handle_) Adopt(icon);
}

HICON TIcon::ReleaseHandle() {
  // The caller owns the icon from here on, and the destructor finds null.
  width_ = height_ = 0;
  return std::exchange(handle_, nullptr);
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const char* name) {
  // LoadIcon returns a shared icon that must not be destroyed. The copy is one this object may own
  // and later destroy.
  HICON shared = ::LoadIconA(instance, name);
  if (!shared) RaiseLastOSError();
  Adopt(::CopyIcon(shared));
}

void TIcon::Assign(const TPersistent* source) {
  if (!source) {
    Adopt(nullptr);
    return;
  }
  if (auto* icon = dynamic_cast<const TIcon*>(source)) {
    // Each object destroys its own handle, so the source's icon is copied rather than shared.
    if (icon != this) Adopt(icon->handle_ ? ::CopyIcon(icon->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::LoadFromStream(TStream& stream) {
  constexpr Int64 MaxIconFile = 16 * 1024 * 1024;
  // The icon takes all that remains in the stream, so nothing can follow it. The minimum of 22
  // bytes is the 6-byte header plus one 16-byte directory entry.
  const Int64 available = stream.Size() - stream.Position();
  if (available < 6 + 16 || available > MaxIconFile) throw EInvalidGraphic("Icon image is not valid");
  std::vector<Byte> data(static_cast<std::size_t>(available));
  stream.ReadBuffer(data.data(), available);
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(data[at] | (data[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(data[at]) | (static_cast<std::size_t>(data[at + 1]) << 8) |
           (static_cast<std::size_t>(data[at + 2]) << 16) | (static_cast<std::size_t>(data[at + 3]) << 24);
  };
  if (u16(0) != 0 || u16(2) != 1 || u16(4) == 0) throw EInvalidGraphic("Icon image is not valid");
  // The first image of the directory.
  const std::size_t imageSize = u32(6 + 8);
  const std::size_t imageOffset = u32(6 + 12);
  // The offset is tested first so that the subtraction cannot wrap around. In 1000 bytes with
  // offset 900, a size of 200 is refused because only 100 remain.
  if (imageOffset > data.size() || imageSize > data.size() - imageOffset || imageSize < 40)
    throw EInvalidGraphic("Icon image is not valid");
  // TRUE asks for an icon rather than a cursor. The old icon is replaced only once this has
  // succeeded.
  HICON icon = ::CreateIconFromResourceEx(data.data() + imageOffset, static_cast<DWORD>(imageSize), TRUE, 0x00030000, 0,
                                          0, LR_DEFAULTCOLOR);
  if (!icon) throw EInvalidGraphic("Icon image is not valid");
  Adopt(icon);
}

void TIcon::SaveToStream(TStream&) const { throw EInvalidGraphicOperation("Icons cannot be saved"); }

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
  if (!handle_) return;
  ::DrawIconEx(canvas.Handle(), rect.Left, rect.Top, handle_, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

}  // namespace tervane
