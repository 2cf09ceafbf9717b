#include "platform/graphics/JpegFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;

const std::string kFixtures = TERVANE_JPEG_FIXTURES;

const Byte* Bytes(const std::string& data) { return reinterpret_cast<const Byte*>(data.data()); }

struct TFixture {
  std::string name;
  Integer width = 0;
  Integer height = 0;
  Integer channels = 0;
};

std::vector<TFixture> Fixtures() {
  std::vector<TFixture> fixtures;
  std::ifstream list(kFixtures + "fixtures.txt");
  TFixture fixture;
  while (list >> fixture.name >> fixture.width >> fixture.height >> fixture.channels) fixtures.push_back(fixture);
  return fixtures;
}

// The pixel bytes of a binary PGM or PPM as djpeg writes it (maximum 255, one blank after it).
std::string PnmPixels(const std::string& file) {
  std::istringstream in(file);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  return file.substr(static_cast<std::size_t>(in.tellg()));
}

// Every decoded pixel against djpeg's, as R, G, B (or grey) bytes.
TEST(JpegFormat, DecodesToThePixelsOfLibjpegsOwnTools) {
  const std::vector<TFixture> fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 9u);
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::string jpeg = ReadFileBytes(kFixtures + f.name + ".jpg");
    const std::string expected = PnmPixels(ReadFileBytes(kFixtures + f.name + ".pnm"));
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(f.width * f.height * f.channels));

    const TJpegHeader header = ReadJpegHeader(Bytes(jpeg), jpeg.size());
    EXPECT_EQ(header.Width, f.width);
    EXPECT_EQ(header.Height, f.height);
    EXPECT_EQ(header.Grayscale, f.channels == 1);

    const TDib dib = DecodeJpeg(Bytes(jpeg), jpeg.size());
    ASSERT_EQ(dib.Width(), f.width);
    ASSERT_EQ(dib.Height(), f.height);
    ASSERT_EQ(dib.PixelFormat(), f.channels == 1 ? pf8bit : pf24bit);
    if (f.channels == 1) {
      ASSERT_EQ(dib.Palette().size(), 256u);
      EXPECT_EQ(dib.Palette()[0], (TPaletteEntry{0, 0, 0, 0}));
      EXPECT_EQ(dib.Palette()[200], (TPaletteEntry{200, 200, 200, 0}));
    }
    std::string decoded;
    for (Integer y = 0; y < dib.Height(); ++y) {
      const Byte* row = dib.ScanLine(y);
      for (Integer x = 0; x < dib.Width(); ++x) {
        if (f.channels == 1) {
          decoded += static_cast<char>(row[x]);
        } else {
          const Byte* pixel = row + x * 3;  // B, G, R
          decoded += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0])};
        }
      }
    }
    EXPECT_TRUE(decoded == expected) << "decoded pixels differ from djpeg's";
  }
}

// The offset of the first marker `code` (0xFF, code) in a JPEG file.
std::size_t FindMarker(const std::string& jpeg, unsigned char code) {
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == code) return i;
  return std::string::npos;
}

TEST(JpegFormat, RefusesWhatIsNoJpegItTakes) {
  const std::string good = ReadFileBytes(kFixtures + "colour420.jpg");
  ASSERT_FALSE(good.empty());
  const std::size_t frame = FindMarker(good, 0xC0);  // baseline start of frame: height at +5, width at +7
  ASSERT_NE(frame, std::string::npos);
  auto withSize = [&](unsigned height, unsigned width) {
    std::string changed = good;
    changed[frame + 5] = static_cast<char>(height >> 8);
    changed[frame + 6] = static_cast<char>(height);
    changed[frame + 7] = static_cast<char>(width >> 8);
    changed[frame + 8] = static_cast<char>(width);
    return changed;
  };
  struct Case {
    std::string data;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty"},
      {"BM\x36\x00\x00\x00", "a bitmap"},
      {good.substr(0, 2), "the start marker alone"},
      {withSize(60000, 60000), "beyond the pixel cap"},
      {withSize(10, 65535), "beyond the side cap"},
      {withSize(0, 37), "no height"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ReadJpegHeader(Bytes(c.data), c.data.size()), EInvalidGraphic) << c.why;
    EXPECT_THROW(DecodeJpeg(Bytes(c.data), c.data.size()), EInvalidGraphic) << c.why;
  }
  try {
    DecodeJpeg(Bytes(cases[1].data), cases[1].data.size());
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "JPEG image is not valid: Not a JPEG file: starts with 0x42 0x4d");
  }
}

// A file whose image data ends early decodes to its full size, the missing part filled, as
// libjpeg does; one that ends inside a header is damaged.
TEST(JpegFormat, TruncatedDataDecodesAsFarAsItGoes) {
  const std::string good = ReadFileBytes(kFixtures + "progressive.jpg");
  for (std::size_t keep : {good.size() / 2, good.size() - 2}) {
    const std::string cut = good.substr(0, keep);
    const TDib dib = DecodeJpeg(Bytes(cut), cut.size());
    EXPECT_EQ(dib.Width(), 64);
    EXPECT_EQ(dib.Height(), 48);
  }
  const std::string header = good.substr(0, FindMarker(good, 0xDA) + 4);
  EXPECT_THROW(DecodeJpeg(Bytes(header), header.size()), EInvalidGraphic);
}

// A progressive file whose first scan is repeated again and again: each scan decodes the whole
// picture, so their number is capped.
TEST(JpegFormat, TooManyScansAreRefused) {
  const std::string good = ReadFileBytes(kFixtures + "progressive.jpg");
  const std::size_t first = FindMarker(good, 0xDA);
  ASSERT_NE(first, std::string::npos);
  // The scan runs to the next marker that is not a stuffed byte or a restart marker.
  std::size_t end = first + 2;
  while (end + 1 < good.size()) {
    const auto next = static_cast<unsigned char>(good[end + 1]);
    if (static_cast<unsigned char>(good[end]) == 0xFF && next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
    ++end;
  }
  const std::string scan = good.substr(first, end - first);
  std::string many = good.substr(0, end);
  for (Integer i = 0; i < kMaxJpegScans + 5; ++i) many += scan;
  many += good.substr(end);
  try {
    DecodeJpeg(Bytes(many), many.size());
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "JPEG image is not valid: the image has more than 1000 scans");
  }
  // A few repeated scans are only odd, not refused.
  std::string some = good.substr(0, end) + scan + scan + good.substr(end);
  EXPECT_EQ(DecodeJpeg(Bytes(some), some.size()).Width(), 64);
}

}  // namespace
}  // namespace tervane
