/*
 * Converts between the bytes of a BMP file and a TBmpImage of 24 or 32 bits per pixel whose rows
 * run top to bottom. Decoding validates the headers first, then collects a palette or channel
 * masks, then proves that the whole pixel block lies inside the buffer, and only then converts
 * pixel by pixel; the unchecked pointer reads in the loop rely on that order. Encoding writes the
 * 40-byte header form without compression and turns the rows bottom-up again. Input that fails a
 * check raises EInvalidGraphic, and both directions take their row stride from the same padding
 * formula.
 */
#include "platform/graphics/BmpFormat.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Dib.h"

namespace tervane {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::uint32_t CompressionRgb = 0;
constexpr std::uint32_t CompressionBitFields = 3;
constexpr std::uint32_t CompressionAlphaBitFields = 6;

// Little-endian reads inside a bounded buffer.
class TByteReader {
 public:
  TByteReader(const Byte* data, std::size_t size) : data_(data), size_(size) {}

  std::uint16_t U16(std::size_t offset) const {
    Need(offset, 2);
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::uint32_t U32(std::size_t offset) const {
    Need(offset, 4);
    // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more does not
    // run into the sign bit of an int.
    return static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  void Need(std::size_t offset, std::size_t count) const {
    // Compares by subtraction because offset + count could wrap around. With size 10, offset 8 and
    // count 4, only 2 bytes are left, so it throws.
    if (offset > size_ || count > size_ - offset)
      throw EInvalidGraphic("Bitmap image is not valid: the data is truncated");
  }
  // Does no bounds check; the caller must have covered the range with Need first.
  const Byte* At(std::size_t offset) const { return data_ + offset; }
  std::size_t Size() const { return size_; }

 private:
  const Byte* data_;
  std::size_t size_;
};

// Reads one channel out of a pixel value through its bit mask, scaled to 8 bits.
class TChannel {
 public:
  TChannel() = default;
  explicit TChannel(std::uint32_t mask) : mask_(mask) {
    // An absent channel stops here: counting the trailing zeros of 0 gives 32, and shifting a
    // 32-bit value by 32 is undefined.
    if (mask_ == 0) return;
    shift_ = std::countr_zero(mask_);
    bits_ = std::popcount(mask_ >> shift_);
    // A contiguous mask, shifted down, equals 2^bits - 1. 0x07E0 becomes 0x3F with 6 bits and
    // passes; 0x5 has 2 bits set, 5 & 3 is 1, and it is refused.
    if (((mask_ >> shift_) & ((bits_ >= 32 ? 0u : (1u << bits_)) - 1u)) != (mask_ >> shift_))
      throw EInvalidGraphic("Bitmap image is not valid: a colour mask is not contiguous");
  }
  bool Present() const { return mask_ != 0; }
  Byte Read(std::uint32_t value) const {
    if (!mask_) return 0;
    std::uint32_t raw = (value & mask_) >> shift_;
    // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (bits_ >= 8) return static_cast<Byte>(raw >> (bits_ - 8));
    std::uint32_t max = (1u << bits_) - 1u;
    // Adding max / 2 rounds to nearest, so full scale maps to 255. For 5 bits, raw 16 gives (4080
    // + 15) / 31 = 132.
    return static_cast<Byte>((raw * 255u + max / 2) / max);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
};

void Fail(const char* why) { throw EInvalidGraphic(AnsiString("Bitmap image is not valid: ") + why); }

}  // namespace

Integer TBmpImage::RowBytes() const { return BmpRowBytes(Width, BitsPerPixel); }

Integer BmpRowBytes(Integer width, Integer bitsPerPixel) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes. The Int64 product keeps a large width from overflowing before the
  // division.
  return static_cast<Integer>(((static_cast<Int64>(width) * bitsPerPixel + 31) / 32) * 4);
}

TBmpImage DecodeBmp(const Byte* data, std::size_t size) {
  TByteReader reader(data, size);
  // Covers the signature and the fields up to the end of the shortest header, which makes the
  // direct reads of data[0] and data[1] valid.
  reader.Need(0, FileHeaderSize + CoreHeaderSize);
  if (data[0] != 'B' || data[1] != 'M') Fail("no BM signature");
  const std::uint32_t pixelOffset = reader.U32(10);
  const std::uint32_t headerSize = reader.U32(FileHeaderSize);

  Integer width = 0;
  Integer height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = CompressionRgb;
  std::uint32_t colorsUsed = 0;
  std::size_t paletteEntrySize = 4;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  bool hasMasks = false;

  if (headerSize == CoreHeaderSize) {
    // The 12-byte header holds unsigned 16-bit dimensions, so its height cannot be negative and
    // its rows are always taken as bottom-up.
    width = reader.U16(FileHeaderSize + 4);
    height = reader.U16(FileHeaderSize + 6);
    planes = reader.U16(FileHeaderSize + 8);
    bitCount = reader.U16(FileHeaderSize + 10);
    paletteEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124) {
    reader.Need(FileHeaderSize, headerSize);
    width = reader.I32(FileHeaderSize + 4);
    height = reader.I32(FileHeaderSize + 8);
    planes = reader.U16(FileHeaderSize + 12);
    bitCount = reader.U16(FileHeaderSize + 14);
    compression = reader.U32(FileHeaderSize + 16);
    colorsUsed = reader.U32(FileHeaderSize + 32);
    if (compression == CompressionBitFields || compression == CompressionAlphaBitFields) {
      // The masks follow a 40-byte header and lie inside the larger ones.
      const std::size_t maskCount = compression == CompressionAlphaBitFields ? 4 : 3;
      // Both layouts put the masks at file offset 54 (14 + 40), so one formula serves a 40-byte
      // header and the larger ones.
      for (std::size_t i = 0; i < maskCount; ++i) masks[i] = reader.U32(FileHeaderSize + InfoHeaderSize + 4 * i);
      // Headers of 56 bytes or more have room for an alpha mask at offset 66; a 52-byte header
      // ends exactly there.
      if (headerSize >= 56) masks[3] = reader.U32(FileHeaderSize + InfoHeaderSize + 12);
      hasMasks = true;
    } else if (compression == CompressionRgb && headerSize >= 56 && bitCount == 32) {
      masks[3] = reader.U32(FileHeaderSize + InfoHeaderSize + 12);
    }
  } else {
    Fail("unknown header size");
  }

  if (planes != 1) Fail("the plane count is not 1");
  if (width <= 0 || width > MaxBmpDimension) Fail("bad width");
  const bool topDown = height < 0;
  // The smallest 32-bit value has no positive counterpart, so it must be refused before std::abs.
  if (height == INT32_MIN) Fail("bad height");
  height = std::abs(height);
  if (height == 0 || height > MaxBmpDimension) Fail("bad height");
  if (compression != CompressionRgb && !hasMasks) Fail("compressed bitmaps are not supported");
  if (hasMasks && bitCount != 16 && bitCount != 32) Fail("bit fields need 16 or 32 bits per pixel");
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: Fail("unsupported bits per pixel");
  }

  // The palette follows the header (and the three masks of a 40-byte bit-field header).
  std::vector<TBgra> palette;
  if (bitCount <= 8) {
    std::size_t paletteOffset = FileHeaderSize + headerSize;
    const std::uint32_t maxColors = 1u << bitCount;
    // A stored count of 0 means the full table, for example 16 entries at 4 bits. The limit below
    // also keeps the size product small.
    const std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > maxColors) Fail("too many palette entries");
    reader.Need(paletteOffset, count * paletteEntrySize);
    palette.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const Byte* entry = reader.At(paletteOffset + i * paletteEntrySize);
      palette[i] = {entry[0], entry[1], entry[2], 0};
    }
  } else if (bitCount == 16 && !hasMasks) {
    // 16-bit pixels without masks are read as 5-5-5 with the top bit ignored. This must be set
    // before the channels are built from masks.
    masks = {0x7C00, 0x03E0, 0x001F, 0};
    hasMasks = true;
  }

  const std::size_t sourceRowBytes = static_cast<std::size_t>(BmpRowBytes(width, bitCount));
  // One check for all rows lets the loop below use At and raw pointers without testing each pixel.
  reader.Need(pixelOffset, sourceRowBytes * static_cast<std::size_t>(height));

  TBmpImage image;
  image.Width = width;
  image.Height = height;
  // Only 32-bit sources keep a fourth byte; palette, 16-bit and 24-bit sources all become 24-bit.
  image.BitsPerPixel = bitCount == 32 ? 32 : 24;
  image.Pixels.assign(static_cast<std::size_t>(image.RowBytes()) * static_cast<std::size_t>(height), 0);

  const TChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  // True when the colour bytes already lie in blue, green, red order, so they can be copied
  // without going through the masks.
  const bool plain32 =
      bitCount == 32 && (!hasMasks || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF));

  for (Integer y = 0; y < height; ++y) {
    // Target rows run from the top. In a bottom-up file of height 3, target row 0 comes from
    // source row 2.
    const Integer sourceY = topDown ? y : height - 1 - y;
    const Byte* source = reader.At(pixelOffset + sourceRowBytes * static_cast<std::size_t>(sourceY));
    Byte* target = image.Row(y);
    for (Integer x = 0; x < width; ++x) {
      TBgra pixel;
      if (bitCount <= 8) {
        const int perByte = 8 / bitCount;
        const Byte packed = source[x / perByte];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 gives shift 4 (high half
        // of byte 1) and x = 3 gives shift 0 (low half).
        const int shift = 8 - bitCount * (x % perByte + 1);
        const unsigned index = (packed >> shift) & ((1u << bitCount) - 1u);
        if (index < palette.size()) pixel = palette[index];
      } else if (bitCount == 24) {
        pixel = {source[3 * x], source[3 * x + 1], source[3 * x + 2], 0};
      } else if (plain32) {
        const Byte* p = source + 4 * x;
        // Without masks the fourth byte is passed on as alpha; with colour masks but no alpha mask
        // it is set to 0.
        pixel = {p[0], p[1], p[2], alpha.Present() || !hasMasks ? p[3] : Byte{0}};
      } else {
        const Byte* p = source + (bitCount == 16 ? 2 : 4) * x;
        std::uint32_t value = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        if (bitCount == 32)
          value |= (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        pixel = {blue.Read(value), green.Read(value), red.Read(value), alpha.Read(value)};
      }
      if (image.BitsPerPixel == 32) {
        Byte* p = target + 4 * x;
        p[0] = pixel.B;
        p[1] = pixel.G;
        p[2] = pixel.R;
        p[3] = pixel.A;
      } else {
        Byte* p = target + 3 * x;
        p[0] = pixel.B;
        p[1] = pixel.G;
        p[2] = pixel.R;
      }
    }
  }
  return image;
}

std::vector<Byte> EncodeBmp(const TBmpImage& image) {
  if (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)
    throw EInvalidGraphic("Only 24 and 32-bit bitmaps can be saved");
  if (image.Width <= 0 || image.Height <= 0 || image.Width > MaxBmpDimension || image.Height > MaxBmpDimension)
    throw EInvalidGraphic("Cannot save an empty bitmap");
  // This stride includes the padding, so the size check and the row copies below deal in whole
  // padded rows.
  const std::size_t rowBytes = static_cast<std::size_t>(image.RowBytes());
  if (image.Pixels.size() < rowBytes * static_cast<std::size_t>(image.Height))
    throw EInvalidGraphic("Bitmap pixels are missing");

  const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(image.Height);
  const std::size_t offset = FileHeaderSize + InfoHeaderSize;
  // The zero fill matters: header fields not written below, such as the reserved bytes and the
  // colour counts, stay 0.
  std::vector<Byte> file(offset + pixelBytes, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    file[at] = static_cast<Byte>(v);
    file[at + 1] = static_cast<Byte>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<Byte>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, static_cast<std::uint32_t>(offset));
  put32(14, InfoHeaderSize);
  put32(18, static_cast<std::uint32_t>(image.Width));
  // A positive height declares bottom-up rows, so it has to agree with the reversed row order of
  // the loop below.
  put32(22, static_cast<std::uint32_t>(image.Height));
  put16(26, 1);
  put16(28, static_cast<std::uint32_t>(image.BitsPerPixel));
  put32(30, CompressionRgb);
  put32(34, static_cast<std::uint32_t>(pixelBytes));
  put32(38, 3780);  // 96 dots per inch
  put32(42, 3780);
  for (Integer y = 0; y < image.Height; ++y) {
    // The first row written is the last image row. In-memory rows have the same stride as file
    // rows, so each is copied whole, padding included.
    const Byte* row = image.Row(image.Height - 1 - y);
    std::copy(row, row + rowBytes,
              file.begin() + static_cast<std::ptrdiff_t>(offset + rowBytes * static_cast<std::size_t>(y)));
  }
  return file;
}

}  // namespace tervane
