/*
 * Checks the PNG reader against a folder of fixture files and, where libpng is available, against
 * that library as well. A text list names the fixtures and says which must load and which must
 * fail with what message. Load feeds file bytes through a memory stream, and ToRgba brings the
 * resulting bitmap, whatever its format, to one row layout that can be compared byte by byte.
 * Further tests cover properties, the stream position, progress reports and the checksum. Several
 * tests load more than one picture into the same reader, so anything left over from an earlier
 * load would show.
 */
#include "skin/engine/png/PngReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "skin/engine/png/Crc32.h"

#ifdef TERVANE_TEST_LIBPNG
#include <png.h>
#endif

namespace tervane {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TFixture {
  std::string Name;
  bool Ok = false;
  std::string Error;
};

// A line holds a name, a kind and, for failures, the message. Reading the message with getline
// keeps its inner spaces, and skipping blanks first drops the gap after the kind. On a line that
// ends after "ok" the message stays empty.
std::vector<TFixture> Fixtures() {
  std::vector<TFixture> list;
  std::istringstream lines(ReadFile(TERVANE_PNG_FIXTURES "fixtures.txt"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    TFixture f;
    std::string kind;
    words >> f.Name >> kind;
    f.Ok = kind == "ok";
    std::getline(words >> std::ws, f.Error);
    list.push_back(f);
  }
  return list;
}

void Load(TPNGReader& png, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), Int64(bytes.size()));
  // Writing leaves the position at the end, and the reader starts at the current position, so it
  // has to go back first.
  stream.SetPosition(0);
  png.LoadFromStream(stream);
}

// The bitmap's pixels as R, G, B, A rows: indexes looked up in the palette, alpha 255 where the
// format keeps none.
std::vector<Byte> ToRgba(const TDib& dib) {
  std::vector<Byte> out;
  const Integer bits = dib.BitsPerPixel();
  for (Integer y = 0; y < dib.Height(); ++y) {
    const Byte* row = dib.ScanLine(y);
    for (Integer x = 0; x < dib.Width(); ++x) {
      if (bits <= 8) {
        const Integer bit = x * bits;
        // Pixels are packed from the high bits down. With 4 bits, x = 3 gives bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, mask 15, so the low half of the second byte. With 8 bits the shift
        // is 0 and the whole byte is the index.
        const Integer index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        const TPaletteEntry& e = dib.Palette()[std::size_t(index)];
        out.insert(out.end(), {e.Red, e.Green, e.Blue, 255});
      } else {
        const Byte* p = row + x * (bits / 8);
        // The bitmap stores blue first, so the colour bytes are taken in reverse.
        out.insert(out.end(), {p[2], p[1], p[0], Byte(bits == 32 ? p[3] : 255)});
      }
    }
  }
  return out;
}

// The bitmap format each colour type and depth must give ("c6_d16_..." → pf32bit).
TPixelFormat ExpectedFormat(const std::string& name) {
  int type = 0, depth = 0;
  // Names that do not begin with a type and a depth give pfDevice, which the caller takes as no
  // format to check.
  if (std::sscanf(name.c_str(), "c%d_d%d", &type, &depth) != 2) return pfDevice;
  if (type == 6) return pf32bit;
  if (type == 2) return pf24bit;
  // Type 4 gives an 8-bit bitmap at any depth. For the remaining types a depth of 16 also ends
  // here, and a depth of 2 falls through to pf4bit.
  if (type == 4 || depth >= 8) return pf8bit;
  return depth == 1 ? pf1bit : pf4bit;
}

TEST(PngReaderTest, EveryFixtureDecodesOrFailsAsExpected) {
  const auto fixtures = Fixtures();
  // Guards against a missing or shortened list, with which the loop would pass without testing
  // much.
  ASSERT_GT(fixtures.size(), 150u);
  // One picture loads them all: each load must replace the last completely, also after a failure.
  TPNGReader png;
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.Name);
    const std::string bytes = ReadFile(TERVANE_PNG_FIXTURES + f.Name + ".png");
    if (f.Ok) {
      ASSERT_NO_THROW(Load(png, bytes));
      const std::string expected = ReadFile(TERVANE_PNG_FIXTURES + f.Name + ".rgba");
      const std::vector<Byte> got = ToRgba(png.Bitmap());
      // The sizes must agree before memcmp, which reads that many bytes from both buffers.
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size()), 0);
      if (ExpectedFormat(f.Name) != pfDevice) {
        EXPECT_EQ(png.Bitmap().PixelFormat(), ExpectedFormat(f.Name));
      }
      continue;
    }
    // Either exception type is accepted with the listed message. One of another type is not caught
    // here and fails the test.
    try {
      Load(png, bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), f.Error);
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), f.Error);
    }
  }
}

TEST(PngReaderTest, PropertiesAndAncillaryChunks) {
  TPNGReader png;
  Load(png, ReadFile(TERVANE_PNG_FIXTURES "rgb16_trns_bkgd.png"));
  // A reference into the reader, used up to the next load; after that the properties are fetched
  // again.
  const TImageProperties& p = png.ImageProperties();
  EXPECT_EQ(p.Width, 6u);
  EXPECT_EQ(p.Height, 5u);
  EXPECT_EQ(p.ColorScheme, csRGB);
  EXPECT_EQ(p.BitsPerSample, 16);
  EXPECT_EQ(p.Compression, 2);
  EXPECT_FALSE(p.HasAlpha);
  EXPECT_EQ(png.TransparentColor(), 0x000000u);  // 1, 2, 3 of 65535 scale to 0
  EXPECT_EQ(png.BackgroundColor(), 0xFF00FFu);

  Load(png, ReadFile(TERVANE_PNG_FIXTURES "rgba_ancillary.png"));
  EXPECT_TRUE(png.ImageProperties().Flags & TImageProperties::ipGammaApplied);
  EXPECT_NEAR(png.ImageProperties().FileGamma, 0.45455, 1e-6);
  EXPECT_TRUE(png.ImageProperties().HasAlpha);
  EXPECT_EQ(png.BackgroundColor(), 0x1E140Au);

  Load(png, ReadFile(TERVANE_PNG_FIXTURES "palette_trns.png"));
  EXPECT_EQ(png.PaletteAlpha()[1], 2);
  EXPECT_EQ(png.PaletteAlpha()[200], 255);
  EXPECT_EQ(png.Bitmap().Palette().size(), 256u);

  Load(png, ReadFile(TERVANE_PNG_FIXTURES "c6_d8_f0_adam7.png"));
  EXPECT_TRUE(png.ImageProperties().Interlaced);
  // The same reader took a gamma of 0.45455 from an earlier picture, so 1.0 shows that a load
  // resets it.
  EXPECT_EQ(png.ImageProperties().FileGamma, 1.0f);
}

TEST(PngReaderTest, LoadsFromTheStreamPosition) {
  const std::string bytes = "prefix" + ReadFile(TERVANE_PNG_FIXTURES "c2_d8_f4_plain.png");
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), Int64(bytes.size()));
  // Skips the six letters of "prefix". The check of the position below shows that the reader
  // consumes the stream up to the end of the picture.
  stream.SetPosition(6);
  TPNGReader png;
  png.LoadFromStream(stream);
  EXPECT_EQ(png.Bitmap().Width(), 13);
  EXPECT_EQ(stream.Position(), stream.Size());
}

// What a progress listener hears of one load.
struct TProgressLog {
  std::vector<std::string> Stages;
  TRect LastRect;
  Byte LastPercent = 0;
  TObject* Sender = nullptr;

  void Heard(TObject* sender, TProgressStage stage, Byte percent, bool, const TRect& rect, const AnsiString& text) {
    Sender = sender;
    if (stage == psRunning) {
      LastRect = rect;
      LastPercent = percent;
      // Rows reported one after another are logged as a single entry. This relies on a start
      // having been logged before, since back needs a list that is not empty.
      if (Stages.back() != "rows") Stages.push_back("rows");
      return;
    }
    // The text is joined to the stage name, so the plain "end" expected below also proves that an
    // ending comes without text.
    Stages.push_back((stage == psStarting ? "start " : "end") + text);
  }
};

TEST(PngReaderTest, ReportsItsStagesAndTheRowsDone) {
  for (const char* name : {"c2_d8_f4_plain", "c2_d8_f4_adam7"}) {
    SCOPED_TRACE(name);
    TPNGReader png;
    TProgressLog log;
    png.OnProgress = TProgressEvent(&log, &TProgressLog::Heard);
    Load(png, ReadFile(TERVANE_PNG_FIXTURES + std::string(name) + ".png"));
    EXPECT_EQ(log.Stages, (std::vector<std::string>{"start Preparing...", "end", "start Transfering...", "rows", "end"}));
    // The last report must cover the whole picture at 100 percent, for the interlaced file as for
    // the plain one.
    EXPECT_EQ(log.LastRect, Rect(0, 0, png.Bitmap().Width(), png.Bitmap().Height()));
    EXPECT_EQ(log.LastPercent, 100);
    EXPECT_EQ(log.Sender, &png);
  }

  // A failed load ends its stage too; the rows it could not read keep the background fill (white,
  // no bKGD) that the bitmap got before the rows.
  TPNGReader png;
  TProgressLog log;
  png.OnProgress = TProgressEvent(&log, &TProgressLog::Heard);
  EXPECT_THROW(Load(png, ReadFile(TERVANE_PNG_FIXTURES "truncated_data.png")), EInvalidGraphic);
  EXPECT_EQ(log.Stages.back(), "end");
  const TDib& dib = png.Bitmap();
  // The four bytes read below are one pixel just in this format, so the test stops if it differs.
  ASSERT_EQ(dib.PixelFormat(), pf32bit);
  const Byte* last = dib.ScanLine(dib.Height() - 1);
  EXPECT_EQ(std::vector<Byte>(last, last + 4), (std::vector<Byte>{255, 255, 255, 0}));
}

TEST(PngReaderTest, Crc32) {
  EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
  // A result can be passed back in to continue, so a checksum taken in two pieces equals the one
  // over the whole text.
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  // A null buffer gives 0 and drops the running value 0x1234.
  EXPECT_EQ(UpdateCrc32(0x1234, nullptr, 3), 0u);
  const Byte be[4] = {0x12, 0x34, 0x56, 0x78};
  Cardinal value;
  std::memcpy(&value, be, 4);
  EXPECT_EQ(SwapLong(value), 0x12345678u);
}

#ifdef TERVANE_TEST_LIBPNG
// libpng's reading of a file as R, G, B, A rows of 8 or 16-bit samples (16-bit ones big-endian).
struct TLibPngImage {
  Integer Depth = 8;
  std::vector<Byte> Pixels;
};

TLibPngImage DecodeWithLibPng(const std::string& bytes) {
  // No error handlers and no setjmp are set up, so an error inside libpng would end the program.
  // The one caller passes just fixtures marked as good.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct TSource {
    const std::string* Bytes;
    std::size_t At;
  } source{&bytes, 0};
  // libpng fetches the file through this callback, piece by piece, and At remembers how far it has
  // come. The source must therefore outlive the reading of the image.
  png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t count) {
    auto* s = static_cast<TSource*>(png_get_io_ptr(p));
    std::memcpy(out, s->Bytes->data() + s->At, count);
    s->At += count;
  });
  TLibPngImage result;
  png_read_info(png, info);
  // Order matters: the header is read first, then the conversions are requested, and
  // png_read_update_info applies them before the row size is asked for. Expanding turns palette
  // indexes into colours, small grey samples into 8 bits and tRNS data into alpha.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  result.Depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
  // Fills in opaque alpha for pictures that have none, so there are four samples a pixel, as in
  // the output of ToRgba.
  if (result.Depth == 16)
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  else
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run the passes of interlaced files and deliver complete rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const std::size_t height = png_get_image_height(png, info);
  result.Pixels.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < height; ++y) rows[y] = result.Pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// The second oracle: every good fixture equals libpng's pixels (16-bit samples taken to 8 bits by
// x255/65535; alpha compared for the formats that keep it).
TEST(PngReaderTest, PixelsEqualLibPng) {
  for (const TFixture& f : Fixtures()) {
    if (!f.Ok) continue;
    SCOPED_TRACE(f.Name);
    const std::string bytes = ReadFile(TERVANE_PNG_FIXTURES + f.Name + ".png");
    TPNGReader png;
    Load(png, bytes);
    const std::vector<Byte> ours = ToRgba(png.Bitmap());
    const TLibPngImage theirs = DecodeWithLibPng(bytes);
    // Bytes for one libpng sample, 1 or 2; ours are always one byte, so the buffers differ in size
    // by this factor.
    const std::size_t step = theirs.Depth / 8;
    ASSERT_EQ(theirs.Pixels.size(), ours.size() * step);
    const bool alpha = png.Bitmap().PixelFormat() == pf32bit;
    std::size_t differences = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // Every fourth byte is alpha. Outside 32-bit bitmaps ToRgba puts 255 there, while libpng may
      // have real values from a tRNS chunk, so the two are not compared.
      if (i % 4 == 3 && !alpha) continue;
      const Byte* s = &theirs.Pixels[i * step];
      // 16-bit samples are scaled with rounding down: 0x8000 is 32768, and 32768 × 255 / 65535 is
      // about 127.502, which gives 127.
      const unsigned value = step == 2 ? (unsigned(s[0]) << 8 | s[1]) * 255u / 65535u : s[0];
      differences += value != ours[i];
    }
    EXPECT_EQ(differences, 0u);
  }
}
#endif

}  // namespace
}  // namespace tervane
