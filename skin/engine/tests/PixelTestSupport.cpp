/*
 * Builds small 32-bit bitmaps for tests, reads their pixels back and saves them as PNG pictures.
 * Pixel access goes through PixelOf and SetPixelOf, which find the row with ScanLine, so the other
 * helpers work in x and y and need not care about the row order. The PNG output needs no
 * compression library: WritePngDump lays out the rows, and TPngWriter wraps them in stored deflate
 * blocks and adds the checksums.
 */
#include "PixelTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tervane::testing {

TDib FilledBitmap(Integer width, Integer height, TPixel32 fill, TRowOrder order) {
  TDib bitmap(width, height, pf32bit, order);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) SetPixelOf(bitmap, x, y, fill);
  return bitmap;
}

// The list may be shorter or longer than the bitmap: when it runs out, the remaining pixels stay
// as the constructor left them, and surplus entries are ignored.
TDib BitmapOf(Integer width, Integer height, std::initializer_list<TPixel32> pixels, TRowOrder order) {
  TDib bitmap(width, height, pf32bit, order);
  auto pixel = pixels.begin();
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width && pixel != pixels.end(); ++x) SetPixelOf(bitmap, x, y, *pixel++);
  return bitmap;
}

// Pixel (2, 1) has blue 33, green 18, red 197 and alpha 103, together 0x67C51221. From column or
// row 16 on, a product reaches 256 and would run into the neighbouring byte.
TDib PatternBitmap(Integer width, Integer height, TRowOrder order) {
  TDib bitmap(width, height, pf32bit, order);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x)
      SetPixelOf(bitmap, x, y,
                 static_cast<TPixel32>((x * 16 + y) | ((y * 16 + x) << 8) | ((200 - x - y) << 16) |
                                       (static_cast<TPixel32>(100 + x + y) << 24)));
  return bitmap;
}

// The offset of 4 bytes a pixel holds for 32-bit bitmaps, and x and y are not checked against the
// size.
TPixel32 PixelOf(const TDib& bitmap, Integer x, Integer y) { return LoadPixel(bitmap.ScanLine(y) + 4 * x); }

void SetPixelOf(TDib& bitmap, Integer x, Integer y, TPixel32 pixel) { StorePixel(bitmap.ScanLine(y) + 4 * x, pixel); }

std::vector<TPixel32> PixelsOf(const TDib& bitmap) {
  std::vector<TPixel32> pixels;
  for (Integer y = 0; y < bitmap.Height(); ++y)
    for (Integer x = 0; x < bitmap.Width(); ++x) pixels.push_back(PixelOf(bitmap, x, y));
  return pixels;
}

TPixelBox BoxWhere(const TDib& bitmap, const std::function<bool(TPixel32)>& holds) {
  // The box starts inside out, so the first match sets all four edges. Right and Bottom are
  // inclusive: a single match at (3, 2) gives Left = Right = 3 and Top = Bottom = 2. With no match
  // Count stays 0 and Right stays below Left.
  TPixelBox box;
  for (Integer y = 0; y < bitmap.Height(); ++y)
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      if (!holds(PixelOf(bitmap, x, y))) continue;
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x);
      box.Top = std::min(box.Top, y);
      box.Bottom = std::max(box.Bottom, y);
      ++box.Count;
    }
  return box;
}

std::string PixelText(TPixel32 pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(pixel));
  return text;
}

namespace {

class TPngWriter {
 public:
  // The length counts the data alone, while the checksum covers the four type letters as well.
  // Chunks land in the file in the order of the calls.
  void Chunk(const char* type, const std::string& data) {
    Big32(static_cast<std::uint32_t>(data.size()), out_);
    const std::string body = std::string(type, 4) + data;
    out_ += body;
    Big32(Crc32(body), out_);
  }
  const std::string& Bytes() const { return out_; }

  static void Big32(std::uint32_t value, std::string& to) {
    for (int shift = 24; shift >= 0; shift -= 8) to += static_cast<char>((value >> shift) & 0xFF);
  }

  // A zlib stream of stored (uncompressed) deflate blocks.
  static std::string Stored(const std::string& data) {
    std::string z("\x78\x01", 2);
    std::size_t at = 0;
    // A stored block has a 16-bit length, hence the limit: 70000 bytes become blocks of 65535 and
    // 4465. The test at the end of the loop lets empty data still produce its one final block.
    do {
      const std::size_t size = std::min<std::size_t>(data.size() - at, 65535);
      const bool last = at + size == data.size();
      // The lowest bit marks the last block and the two type bits above it are 0 for stored data.
      // The length and its complement follow with the low byte first, unlike the big-endian
      // numbers elsewhere in a PNG.
      z += static_cast<char>(last ? 1 : 0);
      z += static_cast<char>(size & 0xFF);
      z += static_cast<char>(size >> 8);
      z += static_cast<char>(~size & 0xFF);
      z += static_cast<char>((~size >> 8) & 0xFF);
      z.append(data, at, size);
      at += size;
    } while (at < data.size());
    // Adler-32 over the uncompressed data, which ends a zlib stream. For the single byte 97 both
    // sums become 98, giving 0x00620062.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
      a = (a + c) % 65521;
      b = (b + a) % 65521;
    }
    Big32((b << 16) | a, z);
    return z;
  }

 private:
  static std::uint32_t Crc32(const std::string& data) {
    // The table is built once, on the first call, and then shared by later ones.
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
  }

  std::string out_ = std::string("\x89PNG\r\n\x1a\n", 8);
};

}  // namespace

void WritePngDump(const std::string& name, const TDib& bitmap, bool keepAlpha) {
  std::string header;
  TPngWriter::Big32(static_cast<std::uint32_t>(bitmap.Width()), header);
  TPngWriter::Big32(static_cast<std::uint32_t>(bitmap.Height()), header);
  // The explicit length keeps the zero bytes, at which a plain literal conversion would stop.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string rows;
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    // Each PNG row begins with its filter type, here 0 for none, so a row takes 1 + 4 × width
    // bytes.
    rows += '\0';
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      const TPixel32 pixel = PixelOf(bitmap, x, y);
      rows += static_cast<char>((pixel >> 16) & 0xFF);
      rows += static_cast<char>((pixel >> 8) & 0xFF);
      rows += static_cast<char>(pixel & 0xFF);
      rows += static_cast<char>(keepAlpha ? pixel >> 24 : 0xFF);
    }
  }
  TPngWriter png;
  png.Chunk("IHDR", header);
  png.Chunk("IDAT", TPngWriter::Stored(rows));
  png.Chunk("IEND", "");
  // An existing folder is no error here, and a dump of the same name is overwritten.
  std::filesystem::create_directories("dumps");
  std::ofstream file("dumps/" + name + ".png", std::ios::binary | std::ios::trunc);
  file.write(png.Bytes().data(), static_cast<std::streamsize>(png.Bytes().size()));
}

}  // namespace tervane::testing
