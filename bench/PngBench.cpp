// Decoding a 2048x2048 RGBA PNG (every row filter in turn, the data in 64 KiB chunks) with the
// skin engine's reader beside libpng's reading of the same file into 8-bit B, G, R, A rows.

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "platform/classes/Streams.h"
#include "skin/engine/png/PngReader.h"

using namespace tervane;

namespace {

constexpr int kSide = 2048;
constexpr int kRuns = 5;

// Writes the low 32 bits of the value high byte first, the order PNG uses for its numbers: 2048
// goes out as 00 00 08 00.
void PutBig32(std::string& out, unsigned long value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

// The length field counts the data alone, while the CRC covers the type and the data, so the two
// are joined before the sum is taken.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, data.size());
  std::string body = type + data;
  out += body;
  PutBig32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
}

std::string MakePng() {
  std::string raw;
  for (int y = 0; y < kSide; ++y) {
    // Each row starts with its filter type, 0 to 4 in turn. The bytes after it are therefore read
    // as filtered differences, so the decoded pixels are not these formulas' values, except in
    // rows of type 0.
    raw.push_back(char(y % 5));
    for (int x = 0; x < kSide; ++x) {
      raw.push_back(char((x * 3 + y) & 0xFF));
      raw.push_back(char((x ^ y) & 0xFF));
      raw.push_back(char((y * 7) & 0xFF));
      raw.push_back(char((x + y * 2) & 0xFF));
    }
  }
  // compressBound gives the worst case; compress2 then sets packedSize to the bytes really
  // written, and the resize cuts off the rest.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 6);
  packed.resize(packedSize);
  std::string file = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBig32(ihdr, kSide);
  PutBig32(ihdr, kSide);
  // The explicit length keeps the zero bytes, which would otherwise end the string after two: 8
  // bits a channel, colour type 6 (RGBA), no interlace.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  PutChunk(file, "IHDR", ihdr);
  for (std::size_t at = 0; at < packed.size(); at += 65536) PutChunk(file, "IDAT", packed.substr(at, 65536));
  PutChunk(file, "IEND", "");
  return file;
}

void DecodeWithLibPng(const std::string& file, std::vector<png_byte>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct TSource {
    const std::string* Bytes;
    std::size_t At;
  } source{&file, 0};
  png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t count) {
    auto* s = static_cast<TSource*>(png_get_io_ptr(p));
    std::memcpy(out, s->Bytes->data() + s->At, count);
    s->At += count;
  });
  png_read_info(png, info);
  // Transformations must be set before png_read_update_info, which works out the row size with
  // them: here 2048 * 4 = 8192 bytes.
  png_set_bgr(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * kSide);
  for (int y = 0; y < kSide; ++y) png_read_row(png, pixels.data() + std::size_t(y) * rowBytes, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace

int main() {
  const std::string file = MakePng();
  TMemoryStream stream;
  stream.WriteBuffer(file.data(), Int64(file.size()));
  TPNGReader reader;
  const double ours = bench::BestCpuSeconds(kRuns, [&] {
    // The write above, and each load, leave the stream past its start, so every run rewinds first.
    stream.SetPosition(0);
    reader.LoadFromStream(stream);
  });
  std::vector<png_byte> theirs;
  const double peer = bench::BestCpuSeconds(kRuns, [&] { DecodeWithLibPng(file, theirs); });
  bool same = true;
  for (int y = 0; y < kSide && same; ++y)
    same = std::memcmp(reader.Bitmap().ScanLine(y), theirs.data() + std::size_t(y) * kSide * 4, kSide * 4) == 0;
  if (!same) {
    // Byte i lies in row i / 8192 at offset i % 8192: byte 10000 is row 1, offset 1808, the blue
    // of pixel 452.
    for (std::size_t i = 0; i < theirs.size(); ++i)
      if (reader.Bitmap().ScanLine(int(i / (kSide * 4)))[i % (kSide * 4)] != theirs[i]) {
        std::printf("first difference at byte %zu\n", i);
        break;
      }
  }
  std::printf("input: %dx%d RGBA, %.2f MB of PNG, CPU time, best of %d runs\n", kSide, kSide,
              double(file.size()) / 1e6, kRuns);
  std::printf("TPNGReader:   %8.2f ms\n", ours * 1e3);
  std::printf("libpng:       %8.2f ms\n", peer * 1e3);
  std::printf("same pixels:  %s\n", same ? "yes" : "NO");
  std::printf("ratio: %.3f\n", ours / peer);
  return same ? 0 : 1;
}
