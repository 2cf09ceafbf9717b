#pragma once
// TDib: the pixels of a device-independent bitmap, in the memory layout of a Windows DIB, on every
// system. Under Windows the memory is a DIB section, so GDI can draw on it (Handle()); elsewhere it
// is heap memory with the same layout, so painters that work on pixels run and are tested natively.
//
// Layout: rows of RowBytes() bytes (padded to 4), pixels from left to right; 1, 4 and 8 bits are
// indexes into the palette (the highest bits are the leftmost pixel), 15 bits are 5-5-5 words
// (blue in the low bits), 24 bits are B, G, R bytes and 32 bits B, G, R, A bytes. A top-down bitmap
// keeps row 0 first in memory; a bottom-up one (the Windows default for DIBs) keeps it last, so
// the distance from ScanLine(0) to ScanLine(1) is negative. Code that walks rows by address takes
// that distance from the scan lines, never from RowBytes().
//
// Converting to 24 or 32 bits reads every format; 32 bits made from fewer leave the alpha bytes 0,
// as GDI does, and code that wants opaque pixels sets them itself. Converting to 8 bits gives the
// grey ramp as palette and each pixel the grey nearest its colour (the rounded mean of its red,
// green and blue), so grey levels convert exactly.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/graphics/GraphicErrors.h"

namespace tervane {

// pfDevice (a bitmap in the screen's own format), pf16bit (5-6-5) and pfCustom exist for the
// bitmap classes that wrap a TDib; a TDib itself holds the other formats.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

enum class TRowOrder { TopDown, BottomUp };

// One colour of a palette, in the order of a DIB colour table.
struct TPaletteEntry {
  Byte Blue = 0;
  Byte Green = 0;
  Byte Red = 0;
  Byte Reserved = 0;

  friend constexpr bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};
using TPalette = std::vector<TPaletteEntry>;

// One pixel as 24- and 32-bit rows hold it (B, G, R, then A in 32 bits).
struct TBgra {
  Byte B = 0, G = 0, R = 0, A = 0;
};

class TDib {
 public:
  // An empty 32-bit top-down bitmap.
  TDib();
  // New pixels are 0; an indexed format gets a grey ramp as its palette (black first, white last).
  // Negative sizes count as 0. Raises EOutOfResources when the memory cannot be had.
  TDib(Integer width, Integer height, TPixelFormat format = pf32bit, TRowOrder order = TRowOrder::TopDown);
  TDib(const TDib& other);
  TDib& operator=(const TDib& other);
  TDib(TDib&& other) noexcept;
  TDib& operator=(TDib&& other) noexcept;
  ~TDib();

  Integer Width() const { return width_; }
  Integer Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  TRowOrder RowOrder() const { return order_; }
  Integer BitsPerPixel() const;
  // Bytes of one row in memory, padded to 4.
  Integer RowBytes() const;

  // Keeps the pixels of the part that both sizes cover; new pixels are 0.
  void SetSize(Integer width, Integer height);
  // Converts the pixels: to 8 (grey), 24 or 32 bits from any format, to 15 bits from 24 or 32;
  // the same format does nothing; other conversions of a non-empty bitmap raise
  // EInvalidGraphicOperation.
  // An empty bitmap takes any format a TDib holds.
  void SetPixelFormat(TPixelFormat format);

  // Row y from the top; raises EInvalidGraphicOperation for a row outside the bitmap.
  Byte* ScanLine(Integer y);
  const Byte* ScanLine(Integer y) const;

  // The colour table of an indexed format (2, 16 or 256 entries); empty for the others.
  const TPalette& Palette() const { return palette_; }
  // Raises EInvalidGraphicOperation for a format without a palette or for more entries than the
  // format indexes; missing entries are black.
  void SetPalette(const TPalette& palette);

  // Under Windows the DIB section (an HBITMAP) that holds the pixels, null while empty; null on
  // other systems.
  void* Handle() const;

#ifdef _WIN32
  // Takes ownership of a DIB section made elsewhere (1, 4, 8, 15, 24 or 32 bits, either row order).
  // Raises EInvalidGraphicOperation for anything else; the handle stays the caller's then.
  static TDib FromHandle(void* section);
  // Gives the DIB section up to the caller; the bitmap is empty afterwards.
  void* ReleaseHandle();
#endif

 private:
  class TMemory;

  void Allocate(Integer width, Integer height, TPixelFormat format, TRowOrder order, const TPalette& palette);
#ifdef _WIN32
  bool StoredBottomUp() const;
#endif
  Byte* Row(Integer y) const;

  std::unique_ptr<TMemory> memory_;
  Integer width_ = 0;
  Integer height_ = 0;
  TPixelFormat format_ = pf32bit;
  TRowOrder order_ = TRowOrder::TopDown;
  TPalette palette_;
};

// Bits per pixel of the formats a TDib holds; 0 for the others.
Integer DibBitsPerPixel(TPixelFormat format);

}  // namespace tervane
