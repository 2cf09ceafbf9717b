#include "platform/ui/Bitmaps.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tervane {

namespace {

Integer BitsOf(TPixelFormat format) { return format == pf24bit ? 24 : 32; }

struct TNewBitmap {
  HBITMAP Handle = nullptr;
  void* Bits = nullptr;
};

TNewBitmap CreateBitmapOf(Integer width, Integer height, TPixelFormat format) {
  if (width <= 0 || height <= 0) return {};
  TNewBitmap result;
  if (format == pfDevice) {
    HDC screen = ::GetDC(nullptr);
    result.Handle = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
  } else {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(BitsOf(format));
    info.bmiHeader.biCompression = BI_RGB;
    result.Handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &result.Bits, nullptr, 0);
  }
  if (!result.Handle) throw EOutOfResources("Not enough storage is available to create the bitmap");
  return result;
}

// A memory DC with one bitmap selected, for copies between bitmaps.
class TSelectedBitmap {
 public:
  explicit TSelectedBitmap(HBITMAP bitmap) : dc_(::CreateCompatibleDC(nullptr)) {
    if (!dc_) throw EOutOfResources("Cannot create a device context");
    old_ = ::SelectObject(dc_, bitmap);
  }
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
  ~TBitmapCanvas() override { FreeContext(); }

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
    old_ = bitmap_.handle_ ? ::SelectObject(dc_, bitmap_.handle_) : nullptr;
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
  canvas_.reset();
  if (handle_) ::DeleteObject(handle_);
}

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

void TBitmap::Replace(HBITMAP bitmap, void* bits, Integer width, Integer height, TPixelFormat format, bool bottomUp) {
  FreeContext();
  if (handle_ && handle_ != bitmap) ::DeleteObject(handle_);
  handle_ = bitmap;
  bits_ = bits;
  width_ = width;
  height_ = height;
  format_ = format;
  bottomUp_ = bottomUp;
  Changed();
}

Integer TBitmap::RowBytes() const { return format_ == pfDevice ? 0 : BmpRowBytes(width_, BitsOf(format_)); }

void* TBitmap::ScanLine(Integer y) {
  if (!bits_ || y < 0 || y >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  ::GdiFlush();
  const Integer row = bottomUp_ ? height_ - 1 - y : y;
  return static_cast<Byte*>(bits_) + static_cast<std::size_t>(row) * static_cast<std::size_t>(RowBytes());
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
  return canvas_.get();
}

void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  TNewBitmap created = CreateBitmapOf(width, height, format_);
  if (created.Handle && handle_) {
    const Integer copyWidth = std::min(width, width_);
    const Integer copyHeight = std::min(height, height_);
    if (format_ == pfDevice) {
      FreeContext();
      TSelectedBitmap from(handle_), to(created.Handle);
      ::BitBlt(to.Dc(), 0, 0, copyWidth, copyHeight, from.Dc(), 0, 0, SRCCOPY);
    } else {
      ::GdiFlush();
      const std::size_t bytes = static_cast<std::size_t>(BmpRowBytes(copyWidth, BitsOf(format_)));
      const std::size_t newRow = static_cast<std::size_t>(BmpRowBytes(width, BitsOf(format_)));
      for (Integer y = 0; y < copyHeight; ++y)
        std::memcpy(static_cast<Byte*>(created.Bits) + newRow * static_cast<std::size_t>(y), ScanLine(y),
                    std::min(bytes, newRow));
    }
  }
  Replace(created.Handle, created.Bits, width, height, format_);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format != pfDevice && format != pf24bit && format != pf32bit)
    throw EInvalidGraphicOperation("Only device, 24-bit and 32-bit bitmaps are supported");
  if (format == format_) return;
  if (Empty()) {
    format_ = format;
    return;
  }
  TNewBitmap created = CreateBitmapOf(width_, height_, format);
  if (format_ != pfDevice && format != pfDevice) {
    ::GdiFlush();
    const Integer fromBytes = BitsOf(format_) / 8;
    const Integer toBytes = BitsOf(format) / 8;
    const std::size_t newRow = static_cast<std::size_t>(BmpRowBytes(width_, BitsOf(format)));
    for (Integer y = 0; y < height_; ++y) {
      const Byte* from = static_cast<const Byte*>(ScanLine(y));
      Byte* to = static_cast<Byte*>(created.Bits) + newRow * static_cast<std::size_t>(y);
      for (Integer x = 0; x < width_; ++x) {
        std::memcpy(to + x * toBytes, from + x * fromBytes, 3);
        if (toBytes == 4) to[x * 4 + 3] = 0;
      }
    }
  } else {
    FreeContext();
    TSelectedBitmap from(handle_), to(created.Handle);
    ::BitBlt(to.Dc(), 0, 0, width_, height_, from.Dc(), 0, 0, SRCCOPY);
  }
  Replace(created.Handle, created.Bits, width_, height_, format);
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  if (bitmap == handle_) return;
  if (!bitmap) {
    Replace(nullptr, nullptr, 0, 0, format_);
    return;
  }
  DIBSECTION section{};
  const int size = ::GetObjectA(bitmap, sizeof section, &section);
  if (size == sizeof section) {
    const Integer bits = section.dsBmih.biBitCount;
    if (bits != 24 && bits != 32) throw EInvalidGraphicOperation("Only 24-bit and 32-bit DIB sections can be adopted");
    Replace(bitmap, section.dsBm.bmBits, section.dsBm.bmWidth, section.dsBm.bmHeight, bits == 24 ? pf24bit : pf32bit,
            section.dsBmih.biHeight > 0);
  } else if (size >= static_cast<int>(sizeof(BITMAP))) {
    Replace(bitmap, nullptr, section.dsBm.bmWidth, section.dsBm.bmHeight, pfDevice);
  } else {
    throw EInvalidGraphicOperation("The handle is not a bitmap");
  }
}

HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HBITMAP handle = std::exchange(handle_, nullptr);
  bits_ = nullptr;
  width_ = height_ = 0;
  bottomUp_ = false;
  return handle;
}

TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  // The bottom-left pixel.
  if (bits_) {
    const Byte* pixel = static_cast<const Byte*>(const_cast<TBitmap*>(this)->ScanLine(height_ - 1));
    return RGBColor(pixel[2], pixel[1], pixel[0]);
  }
  TSelectedBitmap selected(handle_);
  return static_cast<TColor>(::GetPixel(selected.Dc(), 0, height_ - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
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
  const int oldMode = ::SetStretchBltMode(target, COLORONCOLOR);
  if (Transparent()) {
    ::TransparentBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, width_, height_,
                     ColorToRGB(TransparentColor()));
  } else {
    ::StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, width_, height_,
                 canvas.CopyMode());
  }
  ::SetStretchBltMode(target, oldMode);
}

void TBitmap::Assign(const TPersistent* source) {
  if (!source) {
    Replace(nullptr, nullptr, 0, 0, format_);
    return;
  }
  if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    if (bitmap == this) return;
    TNewBitmap created = CreateBitmapOf(bitmap->width_, bitmap->height_, bitmap->format_);
    if (created.Handle) {
      if (bitmap->format_ == pfDevice) {
        const_cast<TBitmap*>(bitmap)->FreeContext();
        TSelectedBitmap from(bitmap->handle_), to(created.Handle);
        ::BitBlt(to.Dc(), 0, 0, bitmap->width_, bitmap->height_, from.Dc(), 0, 0, SRCCOPY);
      } else {
        ::GdiFlush();
        auto* from = const_cast<TBitmap*>(bitmap);
        const std::size_t row = static_cast<std::size_t>(bitmap->RowBytes());
        for (Integer y = 0; y < bitmap->height_; ++y)
          std::memcpy(static_cast<Byte*>(created.Bits) + row * static_cast<std::size_t>(y), from->ScanLine(y), row);
      }
    }
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    SetTransparent(bitmap->Transparent());
    Replace(created.Handle, created.Bits, bitmap->width_, bitmap->height_, bitmap->format_);
    return;
  }
  TGraphic::Assign(source);
}

TBmpImage TBitmap::ToImage() const {
  TBmpImage image;
  if (Empty()) return image;
  auto* self = const_cast<TBitmap*>(this);
  image.Width = width_;
  image.Height = height_;
  if (format_ == pfDevice) {
    image.BitsPerPixel = 32;
    image.Pixels.assign(static_cast<std::size_t>(image.RowBytes()) * static_cast<std::size_t>(height_), 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    self->FreeContext();
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, handle_, 0, static_cast<UINT>(height_), image.Pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return image;
  }
  image.BitsPerPixel = BitsOf(format_);
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  image.Pixels.resize(row * static_cast<std::size_t>(height_));
  for (Integer y = 0; y < height_; ++y) std::memcpy(image.Row(y), self->ScanLine(y), row);
  return image;
}

void TBitmap::LoadFromImage(const TBmpImage& image) {
  const TPixelFormat format = image.BitsPerPixel == 32 ? pf32bit : pf24bit;
  if (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)
    throw EInvalidGraphic("Only 24 and 32-bit images can be loaded");
  const std::size_t row = static_cast<std::size_t>(image.RowBytes());
  if (image.Pixels.size() < row * static_cast<std::size_t>(image.Height))
    throw EInvalidGraphic("Bitmap pixels are missing");
  TNewBitmap created = CreateBitmapOf(image.Width, image.Height, format);
  for (Integer y = 0; created.Bits && y < image.Height; ++y)
    std::memcpy(static_cast<Byte*>(created.Bits) + row * static_cast<std::size_t>(y), image.Row(y), row);
  Replace(created.Handle, created.Bits, created.Handle ? image.Width : 0, created.Handle ? image.Height : 0, format);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // The file header tells the file's length; a stream may hold more after it.
  const Int64 available = stream.Size() - stream.Position();
  if (available < 14) throw EInvalidGraphic("Bitmap image is not valid: the data is truncated");
  Byte header[14];
  stream.ReadBuffer(header, sizeof header);
  Int64 fileSize = header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<Int64>(header[5]) << 24);
  if (fileSize < 14 || fileSize > available) fileSize = available;
  std::vector<Byte> data(static_cast<std::size_t>(fileSize));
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
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
  Changed();
}

void TIcon::SetSize(Integer width, Integer height) {
  if (!Empty()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
  width_ = width;
  height_ = height;
}

void TIcon::SetHandle(HICON icon) {
  if (icon != handle_) Adopt(icon);
}

HICON TIcon::ReleaseHandle() {
  width_ = height_ = 0;
  return std::exchange(handle_, nullptr);
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const char* name) {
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
    if (icon != this) Adopt(icon->handle_ ? ::CopyIcon(icon->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::LoadFromStream(TStream& stream) {
  constexpr Int64 MaxIconFile = 16 * 1024 * 1024;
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
  if (imageOffset > data.size() || imageSize > data.size() - imageOffset || imageSize < 40)
    throw EInvalidGraphic("Icon image is not valid");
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
