// The BMP reader and writer: the depths and header forms met in practice, and refusal of
// everything malformed before anything is allocated for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/BmpFormat.h"

namespace tervane {
namespace {

// Builds BMP files field by field.
class TBmpBuilder {
 public:
  // Writes the low byte first, as BMP files store numbers: 0x7C00 becomes 00 7C.
  TBmpBuilder& U16(std::uint32_t value) {
    bytes_.push_back(static_cast<Byte>(value));
    bytes_.push_back(static_cast<Byte>(value >> 8));
    return *this;
  }
  // Shifts out four bytes from the lowest up, so the result does not depend on the host's byte
  // order.
  TBmpBuilder& U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<Byte>(value >> (8 * i)));
    return *this;
  }
  TBmpBuilder& Bytes(std::initializer_list<int> values) {
    for (int value : values) bytes_.push_back(static_cast<Byte>(value));
    return *this;
  }
  TBmpBuilder& Zeros(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  // Gives the builder's own vector by reference, because Decode takes an lvalue.
  std::vector<Byte>& Data() { return bytes_; }

  // File header and a 40-byte info header; the pixel offset follows `extra` bytes (palette, masks).
  static TBmpBuilder Info(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression = 0,
                          std::uint32_t extra = 0, std::uint32_t colorsUsed = 0) {
    TBmpBuilder b;
    // The file size field stays zero, so files built here decode only if the reader does not
    // insist on it. Without extra bytes the pixels start at 54.
    b.Bytes({'B', 'M'}).U32(0).U32(0).U32(14 + 40 + extra);
    // A negative height keeps its two's complement bits in the cast: -2 is stored as 0xFFFFFFFE,
    // which marks rows stored from the top.
    b.U32(40).U32(static_cast<std::uint32_t>(width)).U32(static_cast<std::uint32_t>(height)).U16(1).U16(bits);
    b.U32(compression).U32(0).U32(0).U32(0).U32(colorsUsed).U32(0);
    return b;
  }

 private:
  std::vector<Byte> bytes_;
};

TBmpImage Decode(std::vector<Byte>& data) { return DecodeBmp(data.data(), data.size()); }

// Packs a pixel as 0xAARRGGBB from bytes lying in memory as blue, green, red and, at 32 bits,
// alpha. At 24 bits the top byte stays zero.
std::uint32_t PixelOf(const TBmpImage& image, Integer x, Integer y) {
  const Byte* p = image.Row(y) + x * (image.BitsPerPixel / 8);
  std::uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
  if (image.BitsPerPixel == 32) value |= static_cast<std::uint32_t>(p[3]) << 24;
  return value;
}

TEST(BmpFormatTest, EncodedImagesDecodeToTheSamePixels) {
  for (Integer bits : {24, 32}) {
    SCOPED_TRACE(bits);
    TBmpImage image;
    image.Width = 3;  // odd, so 24-bit rows are padded
    image.Height = 2;
    image.BitsPerPixel = bits;
    image.Pixels.resize(static_cast<std::size_t>(image.RowBytes()) * 2);
    // Both depths give 24 bytes here, with values from 1 to 162 and none repeated, so swapped
    // rows, pixels or channels would be noticed.
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = static_cast<Byte>(i * 7 + 1);
    if (bits == 24) {
      // A 24-bit row is 9 bytes of pixels and 3 of padding. The whole buffers are compared below,
      // padding included, so it must hold the zeros that decoding gives.
      for (Integer y = 0; y < 2; ++y) image.Row(y)[9] = image.Row(y)[10] = image.Row(y)[11] = 0;  // padding
    }
    std::vector<Byte> file = EncodeBmp(image);
    EXPECT_EQ(file[0], 'B');
    TBmpImage decoded = Decode(file);
    EXPECT_EQ(decoded.Width, 3);
    EXPECT_EQ(decoded.Height, 2);
    EXPECT_EQ(decoded.BitsPerPixel, bits);
    EXPECT_EQ(decoded.Pixels, image.Pixels);
  }
}

TEST(BmpFormatTest, RowsComeFromTheTopWhicheverWayTheFileStoresThem) {
  // Bottom-up 1 x 2: the file's first row is the picture's bottom row.
  TBmpBuilder bottomUp = TBmpBuilder::Info(1, 2, 24);
  // Each row is one pixel of three bytes plus one padding byte to reach a multiple of four.
  bottomUp.Bytes({1, 2, 3, 0, 4, 5, 6, 0});
  TBmpImage image = Decode(bottomUp.Data());
  EXPECT_EQ(PixelOf(image, 0, 0), 0x060504u);
  EXPECT_EQ(PixelOf(image, 0, 1), 0x030201u);
  // The same bytes with a negative height: now the first stored row is the top one.
  TBmpBuilder topDown = TBmpBuilder::Info(1, -2, 24);
  topDown.Bytes({1, 2, 3, 0, 4, 5, 6, 0});
  image = Decode(topDown.Data());
  EXPECT_EQ(PixelOf(image, 0, 0), 0x030201u);
}

TEST(BmpFormatTest, PaletteDepthsBecomeTwentyFourBits) {
  // 1 bit: two colours, pixels 1,0,1 in the high bits of the first byte.
  TBmpBuilder mono = TBmpBuilder::Info(3, 1, 1, 0, 8);
  // Palette entries take four bytes each, here black and then white. 0xA0 is 1010 0000, which
  // gives the pixels 1, 0, 1.
  mono.Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}).Bytes({0xA0, 0, 0, 0});
  TBmpImage image = Decode(mono.Data());
  EXPECT_EQ(image.BitsPerPixel, 24);
  EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(image, 1, 0), 0u);
  EXPECT_EQ(PixelOf(image, 2, 0), 0xFFFFFFu);
  // 4 bits with a two-entry palette: an index past the palette reads black.
  TBmpBuilder nibbles = TBmpBuilder::Info(2, 1, 4, 0, 8, 2);
  // 0x1F holds index 1 in the high nibble, the entry 40, 50, 60 read as 0x3C3228, and then index
  // 15, which the two entries do not reach.
  nibbles.Bytes({10, 20, 30, 0, 40, 50, 60, 0}).Bytes({0x1F, 0, 0, 0});
  image = Decode(nibbles.Data());
  EXPECT_EQ(PixelOf(image, 0, 0), 0x3C3228u);
  EXPECT_EQ(PixelOf(image, 1, 0), 0u);
  // 8 bits.
  TBmpBuilder bytes = TBmpBuilder::Info(1, 1, 8, 0, 4, 1);
  bytes.Bytes({7, 8, 9, 0}).Bytes({0, 0, 0, 0});
  EXPECT_EQ(PixelOf(Decode(bytes.Data()), 0, 0), 0x090807u);
}

TEST(BmpFormatTest, SixteenBitPixelsAndBitFieldsAreScaledToEightBits) {
  // 5-5-5 by default: white and pure red.
  TBmpBuilder plain = TBmpBuilder::Info(2, 1, 16);
  // Each colour has five bits, and a full 31 must become 255 rather than 248, so a plain shift by
  // three would not pass.
  plain.U16(0x7FFF).U16(0x7C00);
  TBmpImage image = Decode(plain.Data());
  EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(image, 1, 0), 0xFF0000u);
  // 5-6-5 bit fields after the header: pure green.
  TBmpBuilder fields = TBmpBuilder::Info(1, 1, 16, 3, 12);
  // The three masks fill the 12 extra bytes. The pixel has all six green bits set, and the final
  // zero pads the row to four bytes.
  fields.U32(0xF800).U32(0x07E0).U32(0x001F).U16(0x07E0).U16(0);
  EXPECT_EQ(PixelOf(Decode(fields.Data()), 0, 0), 0x00FF00u);
}

TEST(BmpFormatTest, ThirtyTwoBitsKeepTheAlphaAMaskNames) {
  // A 108-byte header with masks in unusual places: alpha in the low byte.
  TBmpBuilder b;
  b.Bytes({'B', 'M'}).U32(0).U32(0).U32(14 + 108);
  // Compression 3 announces bit fields, whose masks lie inside this longer header instead of after
  // it.
  b.U32(108).U32(1).U32(1).U16(1).U16(32).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0);
  b.U32(0xFF000000).U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF);  // red, green, blue, alpha
  // The fields up to colours used and important take 40 bytes and the four masks 16, which leaves
  // 52 to fill.
  b.Zeros(108 - 56);
  b.U32(0x11223344);
  TBmpImage image = Decode(b.Data());
  EXPECT_EQ(image.BitsPerPixel, 32);
  EXPECT_EQ(PixelOf(image, 0, 0), 0x44112233u);  // A=0x44, R=0x11, G=0x22, B=0x33
}

TEST(BmpFormatTest, MalformedFilesAreRefused) {
  struct TCase {
    const char* What;
    std::vector<Byte> Data;
  };
  // Two pixels take 6 bytes, padded to 8, so two rows need exactly 16.
  auto valid = [] {
    TBmpBuilder b = TBmpBuilder::Info(2, 2, 24);
    b.Zeros(16);
    return b.Data();
  };
  // Overwrites bytes at an offset from the start of the file, so each case breaks one field: 10 is
  // the pixel offset, 14 the header size, 18 the width, 22 the height, 26 the planes, 28 the depth
  // and 30 the compression.
  auto patched = [&](std::size_t offset, std::initializer_list<int> values) {
    std::vector<Byte> data = valid();
    std::size_t i = offset;
    for (int value : values) data[i++] = static_cast<Byte>(value);
    return data;
  };
  std::vector<Byte> truncatedPixels = valid();
  truncatedPixels.resize(truncatedPixels.size() - 1);
  // The width patched to 0, 0, 1, 0 is 65536. The lowest height is -2147483648, whose negation
  // does not fit in 32 signed bits, so it cannot simply be flipped to a row count.
  std::vector<TCase> cases = {
      {"empty", {}},
      {"too short", {'B', 'M', 0, 0}},
      {"no signature", patched(0, {'X', 'Y'})},
      {"unknown header size", patched(14, {41})},
      {"zero width", patched(18, {0, 0, 0, 0})},
      {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"width too large", patched(18, {0, 0, 1, 0})},
      {"zero height", patched(22, {0, 0, 0, 0})},
      {"lowest height", patched(22, {0, 0, 0, 0x80})},
      {"two planes", patched(26, {2})},
      {"odd depth", patched(28, {7})},
      {"run-length compressed", patched(30, {1})},
      {"pixels past the end", truncatedPixels},
      {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
      {"pixel offset overflowing", patched(10, {0xFF, 0xFF, 0xFF, 0xFF})},
  };
  {
    TBmpBuilder palette = TBmpBuilder::Info(1, 1, 1, 0, 8, 3);  // three colours at one bit
    palette.Zeros(12);
    cases.push_back({"too many palette entries", palette.Data()});
    // A colour count of zero means the full palette for the depth, 1024 bytes at 8 bits, yet the
    // pixels are said to start right after the header.
    TBmpBuilder missing = TBmpBuilder::Info(1, 1, 8, 0, 0, 0);  // 256 entries announced, none there
    missing.Zeros(4);
    cases.push_back({"palette missing", missing.Data()});
    TBmpBuilder gaps = TBmpBuilder::Info(1, 1, 16, 3, 12);
    // 0xF0F0 has clear bits between its set ones, so it does not describe one run of bits to
    // scale.
    gaps.U32(0xF0F0).U32(0x0F00).U32(0x000F).U16(0).U16(0);
    cases.push_back({"mask with a gap", gaps.Data()});
    TBmpBuilder fields24 = TBmpBuilder::Info(1, 1, 24, 3, 12);
    fields24.U32(0xFF).U32(0xFF00).U32(0xFF0000).Zeros(4);
    cases.push_back({"bit fields at 24 bits", fields24.Data()});
  }
  for (TCase& test : cases) {
    SCOPED_TRACE(test.What);
    EXPECT_THROW(DecodeBmp(test.Data.data(), test.Data.size()), EInvalidGraphic);
  }
  // The valid base case itself reads.
  std::vector<Byte> base = valid();
  // Guards the cases above: if the unpatched file were refused too, they would pass without
  // testing their own fault.
  EXPECT_EQ(Decode(base).Width, 2);
}

TEST(BmpFormatTest, EncodingRefusesWhatItCannotWrite) {
  TBmpImage image;
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
  image.Width = 2;
  image.Height = 2;
  image.BitsPerPixel = 16;
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
  image.BitsPerPixel = 24;
  // Size and depth are now valid, but two padded rows of 8 bytes need 16.
  image.Pixels.resize(3);  // too few
  EXPECT_THROW(EncodeBmp(image), EInvalidGraphic);
}

}  // namespace
}  // namespace tervane
