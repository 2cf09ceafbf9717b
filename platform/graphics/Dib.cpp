/*
 * Stores a bitmap's pixels in DIB layout and lets callers reach, resize and convert them. Allocate
 * turns a size, format, row order and palette into a TMemory, which owns a DIB section under
 * Windows and zeroed heap bytes elsewhere. Resizing and conversion fill a second TDib through Row
 * and then move it over the old one, so a failure on the way leaves the bitmap unchanged, and a
 * success makes earlier scan line pointers invalid. ReadPixel and WritePixel hold the packing of
 * each depth.
 */
#include "platform/graphics/Dib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

// Rows are addressed with 32-bit distances by the painters, so no bitmap may be larger.
constexpr Int64 MaxDibBytes = INT32_MAX;

// Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
// / 32 = 4 words, 16 bytes. The 64-bit product keeps large widths from overflowing before the size
// check.
Int64 RowBytesOf(Integer width, Integer bits) { return (static_cast<Int64>(width) * bits + 31) / 32 * 4; }

[[noreturn]] void NoStorage() { throw EOutOfResources("Not enough storage is available to create the bitmap"); }

// Spreads the levels evenly from 0 to 255: 1 bit gives 0 and 255, 4 bits give steps of 17, and
// with 8 bits entry i is grey i, which WritePixel relies on. Zero bits would divide by zero, so
// callers reject such formats first.
TPalette GreyRamp(Integer bits) {
  if (bits > 8) return {};
  const Integer count = 1 << bits;
  TPalette palette(static_cast<std::size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    const auto level = static_cast<Byte>(i * 255 / (count - 1));
    palette[static_cast<std::size_t>(i)] = {level, level, level, 0};
  }
  return palette;
}

// Repeats the top three bits at the bottom so that the full range is reached: 31 becomes 248 + 7 =
// 255 and 16 becomes 128 + 4 = 132.
Byte Expand5(unsigned value) { return static_cast<Byte>((value << 3) | (value >> 2)); }

// Neither x nor the palette index is checked: x must lie within the row, and the palette must hold
// all 2, 16 or 256 entries. Depths below 32 bits give alpha 0.
TBgra ReadPixel(const Byte* row, Integer x, Integer bits, const TPalette& palette) {
  auto fromPalette = [&](unsigned index) {
    const TPaletteEntry& entry = palette[index];
    return TBgra{entry.Blue, entry.Green, entry.Red, 0};
  };
  switch (bits) {
    case 1:
      // Pixel 10 is in byte 1, at bit 7 - 2 = 5.
      return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1u);
    case 4:
      return fromPalette((x & 1) ? row[x >> 1] & 0x0Fu : static_cast<unsigned>(row[x >> 1] >> 4));
    case 8:
      return fromPalette(row[x]);
    case 16: {
      const unsigned word = row[2 * x] | (row[2 * x + 1] << 8);
      return {Expand5(word & 31u), Expand5((word >> 5) & 31u), Expand5((word >> 10) & 31u), 0};
    }
    case 24:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default:
      return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
}

// There is no case for 1 or 4 bits; they would reach the default and write four bytes a pixel, so
// SetPixelFormat must refuse them beforehand.
void WritePixel(Byte* row, Integer x, Integer bits, TBgra pixel) {
  switch (bits) {
    case 8:  // the index of the grey-ramp entry nearest the colour: the rounded mean of its channels
      // Adding 1 before the division rounds to nearest: 10, 10 and 12 give 33 / 3 = 11, while a
      // grey of 200 gives 601 / 3 = 200 again.
      row[x] = static_cast<Byte>((unsigned{pixel.R} + pixel.G + pixel.B + 1) / 3);
      break;
    case 16: {
      // Each channel loses its low three bits; pure red becomes 31 << 10 = 0x7C00, and the top bit
      // of the word stays 0.
      const unsigned word = ((pixel.R >> 3u) << 10) | ((pixel.G >> 3u) << 5) | (pixel.B >> 3u);
      row[2 * x] = static_cast<Byte>(word);
      row[2 * x + 1] = static_cast<Byte>(word >> 8);
      break;
    }
    case 24:
      row[3 * x] = pixel.B;
      row[3 * x + 1] = pixel.G;
      row[3 * x + 2] = pixel.R;
      break;
    default:
      row[4 * x] = pixel.B;
      row[4 * x + 1] = pixel.G;
      row[4 * x + 2] = pixel.R;
      row[4 * x + 3] = pixel.A;
      break;
  }
}

}  // namespace

// 0 marks a format that a TDib cannot hold, and callers test for it. pf15bit counts as 16 because
// its pixels occupy whole 16-bit words.
Integer DibBitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

// The memory of the pixels: a DIB section under Windows, zeroed heap memory elsewhere.
class TDib::TMemory {
 public:
  // Expects a positive width and height and at most 256 palette entries, which Allocate ensures.
  TMemory(Integer width, Integer height, Integer bits, TRowOrder order, const TPalette& palette) {
    const Int64 bytes = RowBytesOf(width, bits) * height;
    // A 32-bit bitmap of 32768 by 16384 needs 2147483648 bytes, one more than the limit, and is
    // refused.
    if (bytes > MaxDibBytes) NoStorage();
#ifdef _WIN32
    struct {
      BITMAPINFOHEADER Header;
      RGBQUAD Colors[256];
    } info{};
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    // A negative height is how a DIB header asks for the top row first in memory.
    info.Header.biHeight = order == TRowOrder::TopDown ? -height : height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = static_cast<WORD>(bits);
    info.Header.biCompression = BI_RGB;
    info.Header.biClrUsed = static_cast<DWORD>(palette.size());
    std::memcpy(info.Colors, palette.data(), palette.size() * sizeof(TPaletteEntry));
    void* pixels = nullptr;
    section_ = ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!section_) NoStorage();
    bits_ = static_cast<Byte*>(pixels);
#else
    (void)order;
    (void)palette;
    // The trailing parentheses zero the bytes, and the nothrow form returns null, so a failure is
    // raised as EOutOfResources and not as std::bad_alloc.
    heap_.reset(new (std::nothrow) Byte[static_cast<std::size_t>(bytes)]());
    if (!heap_) NoStorage();
    bits_ = heap_.get();
#endif
  }
  TMemory(const TMemory&) = delete;
  TMemory& operator=(const TMemory&) = delete;

#ifdef _WIN32
  // Adopts an existing section, which the destructor will then delete.
  TMemory(HBITMAP section, Byte* bits) : section_(section), bits_(bits) {}
  ~TMemory() {
    if (section_) ::DeleteObject(section_);
  }
  HBITMAP Section() const { return section_; }
  // Leaves null behind, so the destructor has nothing to delete and the caller owns the section.
  HBITMAP Release() { return std::exchange(section_, nullptr); }
  // GDI changes the colour table of a section only while it is selected into a device context,
  // hence the temporary one.
  void SetColorTable(const TPalette& palette) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return;
    HGDIOBJ old = ::SelectObject(dc, section_);
    ::SetDIBColorTable(dc, 0, static_cast<UINT>(palette.size()), reinterpret_cast<const RGBQUAD*>(palette.data()));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
#endif

  // Under Windows, GDI may still be drawing into the section: its queue is flushed first.
  Byte* Bits() const {
#ifdef _WIN32
    ::GdiFlush();
#endif
    return bits_;
  }

 private:
#ifdef _WIN32
  HBITMAP section_ = nullptr;
#else
  std::unique_ptr<Byte[]> heap_;
#endif
  // Points into the section or heap block and does not own it.
  Byte* bits_ = nullptr;
};

// The palette is copied and cast to RGBQUAD as raw bytes, which needs this size.
static_assert(sizeof(TPaletteEntry) == 4, "a palette entry has the layout of a DIB colour");

TDib::TDib() = default;

TDib::TDib(Integer width, Integer height, TPixelFormat format, TRowOrder order) {
  if (DibBitsPerPixel(format) == 0) throw EInvalidGraphicOperation("Unsupported pixel format");
  Allocate(width, height, format, order, GreyRamp(DibBitsPerPixel(format)));
}

// Format, size and row order are equal on both sides, so the whole block can be copied at once,
// padding included.
TDib::TDib(const TDib& other) {
  Allocate(other.width_, other.height_, other.format_, other.order_, other.palette_);
  if (!Empty())
    std::memcpy(memory_->Bits(), other.memory_->Bits(),
                static_cast<std::size_t>(RowBytes()) * static_cast<std::size_t>(height_));
}

// The copy is complete before anything is replaced, so running out of memory leaves this bitmap as
// it was.
TDib& TDib::operator=(const TDib& other) {
  if (this != &other) *this = TDib(other);
  return *this;
}

// The source's size is set to 0 to match the memory it has lost; Empty() and Row depend on that.
TDib::TDib(TDib&& other) noexcept
    : memory_(std::move(other.memory_)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      format_(other.format_),
      order_(other.order_),
      palette_(std::move(other.palette_)) {}

TDib& TDib::operator=(TDib&& other) noexcept {
  if (this != &other) {
    memory_ = std::move(other.memory_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    format_ = other.format_;
    order_ = other.order_;
    palette_ = std::move(other.palette_);
  }
  return *this;
}

TDib::~TDib() = default;

// Work that can throw comes before the first member changes, so a failure leaves the object
// intact.
void TDib::Allocate(Integer width, Integer height, TPixelFormat format, TRowOrder order, const TPalette& palette) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const Integer bits = DibBitsPerPixel(format);
  TPalette colours = palette;
  // Fills a short palette up with black, so each index a pixel can hold has an entry.
  if (bits <= 8) colours.resize(std::size_t{1} << bits);
  std::unique_ptr<TMemory> memory;
  if (width > 0 && height > 0) memory = std::make_unique<TMemory>(width, height, bits, order, colours);
  memory_ = std::move(memory);
  // If either side is 0 both become 0: a request for 5 by 0 is stored as 0 by 0.
  width_ = memory_ ? width : 0;
  height_ = memory_ ? height : 0;
  format_ = format;
  order_ = order;
  palette_ = std::move(colours);
}

Integer TDib::BitsPerPixel() const { return DibBitsPerPixel(format_); }

Integer TDib::RowBytes() const { return static_cast<Integer>(RowBytesOf(width_, BitsPerPixel())); }

// Maps a row counted from the top to its place in memory: with 4 bottom-up rows, row 0 is the
// last, at 3. An empty bitmap has no valid row.
Byte* TDib::Row(Integer y) const {
  if (!memory_ || y < 0 || y >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  const Integer row = order_ == TRowOrder::TopDown ? y : height_ - 1 - y;
  return memory_->Bits() + static_cast<std::size_t>(row) * static_cast<std::size_t>(RowBytes());
}

Byte* TDib::ScanLine(Integer y) { return Row(y); }

const Byte* TDib::ScanLine(Integer y) const { return Row(y); }

void TDib::SetSize(Integer width, Integer height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  TDib resized;
  resized.Allocate(width, height, format_, order_, palette_);
  const Integer rows = std::min(resized.height_, height_);
  const auto bytes = static_cast<std::size_t>(std::min(RowBytes(), resized.RowBytes()));
  // Row counts from the top in both bitmaps, so the picture stays anchored at the top left even
  // when rows are stored bottom-up. With an empty side the loop does not run.
  for (Integer y = 0; y < rows; ++y) std::memcpy(resized.Row(y), Row(y), bytes);
  *this = std::move(resized);
}

void TDib::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const Integer toBits = DibBitsPerPixel(format);
  if (toBits == 0) throw EInvalidGraphicOperation("Unsupported pixel format");
  // Without pixels there is nothing to convert, so 1 and 4 bits are accepted here too.
  if (Empty()) {
    Allocate(0, 0, format, order_, GreyRamp(toBits));
    return;
  }
  const Integer fromBits = BitsPerPixel();
  const bool readable = toBits == 8 || toBits == 24 || toBits == 32 || (toBits == 16 && fromBits >= 24);
  if (!readable) throw EInvalidGraphicOperation("Cannot convert the bitmap to this pixel format");
  TDib converted;
  // Pixels are read through the old palette_, which must stay in place until the final move; the
  // new bitmap has its own grey ramp.
  converted.Allocate(width_, height_, format, order_, GreyRamp(toBits));
  for (Integer y = 0; y < height_; ++y) {
    const Byte* from = Row(y);
    Byte* to = converted.Row(y);
    for (Integer x = 0; x < width_; ++x) WritePixel(to, x, toBits, ReadPixel(from, x, fromBits, palette_));
  }
  *this = std::move(converted);
}

// Only the table changes: the pixels keep their indexes and so take on the new colours.
void TDib::SetPalette(const TPalette& palette) {
  const Integer bits = BitsPerPixel();
  if (bits > 8) throw EInvalidGraphicOperation("The pixel format has no palette");
  if (palette.size() > (std::size_t{1} << bits)) throw EInvalidGraphicOperation("Too many palette entries");
  TPalette colours = palette;
  // A 4-bit format given 3 entries gets 13 black ones, since ReadPixel looks indexes up unchecked.
  colours.resize(std::size_t{1} << bits);
#ifdef _WIN32
  if (memory_) memory_->SetColorTable(colours);
#endif
  palette_ = std::move(colours);
}

void* TDib::Handle() const {
#ifdef _WIN32
  // The section stays owned by this object; ReleaseHandle is the call that gives it away.
  return memory_ ? memory_->Section() : nullptr;
#else
  return nullptr;
#endif
}

#ifdef _WIN32

TDib TDib::FromHandle(void* section) {
  DIBSECTION info{};
  // For a bitmap that is not a DIB section GetObject fills in only the smaller BITMAP part, so the
  // returned size tells them apart.
  if (!section || ::GetObjectA(static_cast<HBITMAP>(section), sizeof info, &info) != sizeof info)
    throw EInvalidGraphicOperation("The handle is not a DIB section");
  TPixelFormat format = pfCustom;
  // Bit-field sections are refused because their masks may place channels differently from
  // ReadPixel's layout.
  if (info.dsBmih.biCompression == BI_RGB) {
    switch (info.dsBmih.biBitCount) {
      case 1:
        format = pf1bit;
        break;
      case 4:
        format = pf4bit;
        break;
      case 8:
        format = pf8bit;
        break;
      case 16:
        format = pf15bit;
        break;
      case 24:
        format = pf24bit;
        break;
      case 32:
        format = pf32bit;
        break;
      default:
        break;
    }
  }
  if (format == pfCustom) throw EInvalidGraphicOperation("Unsupported DIB section format");
  TDib dib;
  dib.width_ = info.dsBm.bmWidth;
  dib.height_ = info.dsBm.bmHeight;
  dib.format_ = format;
  // Only a first guess, checked against the pixels below.
  dib.order_ = info.dsBmih.biHeight > 0 ? TRowOrder::BottomUp : TRowOrder::TopDown;
  const Integer bits = DibBitsPerPixel(format);
  if (bits <= 8) {
    dib.palette_.resize(std::size_t{1} << bits);
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (dc) {
      HGDIOBJ old = ::SelectObject(dc, static_cast<HBITMAP>(section));
      ::GetDIBColorTable(dc, 0, static_cast<UINT>(dib.palette_.size()),
                         reinterpret_cast<RGBQUAD*>(dib.palette_.data()));
      ::SelectObject(dc, old);
      ::DeleteDC(dc);
    }
  }
  // Ownership passes here; the exceptions thrown above leave the handle with the caller.
  dib.memory_ = std::make_unique<TMemory>(static_cast<HBITMAP>(section), static_cast<Byte*>(info.dsBm.bmBits));
  if (dib.width_ <= 0 || dib.height_ <= 0) dib.width_ = dib.height_ = 0;
  // The check reads the memory, size, format and palette, so it must come after them. A single row
  // is the same in either order.
  if (dib.order_ == TRowOrder::BottomUp && dib.height_ > 1 && !dib.StoredBottomUp()) dib.order_ = TRowOrder::TopDown;
  return dib;
}

// GetObject reports the height of a top-down section as positive (on Windows and under Wine), so
// the header cannot tell the order: the rows GDI reads back from the top are compared with the
// memory taken as bottom-up. Only a picture that is the same upside down matches both ways, and
// then either order shows it alike.
bool TDib::StoredBottomUp() const {
  TDib topDown(width_, height_, pf32bit, TRowOrder::TopDown);
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width_;
  // Negative, so that GDI delivers the top row first whatever order the section uses.
  request.bmiHeader.biHeight = -height_;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  const int read = ::GetDIBits(screen, memory_->Section(), 0, static_cast<UINT>(height_), topDown.memory_->Bits(),
                               &request, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  // If GDI cannot read all the rows there is nothing to compare, and the order from the header
  // stands.
  if (read != height_) return true;
  const Integer bits = BitsPerPixel();
  for (Integer y = 0; y < height_; ++y) {
    // Takes the memory as bottom-up: of 3 rows, y = 0 reads stored row 2.
    const Byte* stored = memory_->Bits() + static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(RowBytes());
    const Byte* shown = topDown.ScanLine(y);
    for (Integer x = 0; x < width_; ++x) {
      const TBgra pixel = ReadPixel(stored, x, bits, palette_);
      // Alpha is left out, as ReadPixel merely fills in 0 for it below 32 bits. For 16 bits a
      // match needs GDI to widen channels as Expand5 does.
      if (pixel.B != shown[4 * x] || pixel.G != shown[4 * x + 1] || pixel.R != shown[4 * x + 2]) return false;
    }
  }
  return true;
}

void* TDib::ReleaseHandle() {
  // The section must be released before the reset, or the destructor would delete the handle being
  // returned. Format, row order and palette stay as they were.
  void* handle = memory_ ? memory_->Release() : nullptr;
  memory_.reset();
  width_ = height_ = 0;
  return handle;
}

#endif

}  // namespace tervane
