/*
 * Compresses and expands one repetitive text, both through DoCompress and DoUncompress, which
 * depend on the CompressProc and UncompressProc hooks, and through ZCompress and ZUncompress
 * called directly. The length argument goes both ways: it carries the target's room in and the
 * number of bytes produced out. Sample builds the text, and Compressed packs it for tests that
 * need a valid stream to damage, cut or expand. The hooks are shared by the whole process, so the
 * test that clears them has to put them back.
 */
#include "data/memory/utilities/Compression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tervane {
namespace {

// The text is 15458 bytes long: 54 full rounds of the numbers 0 to 36 at 286 bytes each, then
// "shop 0;" and "shop 1;". So much repetition makes the size limits in the tests easy to meet.
std::string Sample() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "shop " + std::to_string(i % 37) + ";";
  return text;
}

std::vector<Byte> Compressed(const std::string& text) {
  std::vector<Byte> target(text.size() + 64);
  Cardinal length = static_cast<Cardinal>(target.size());
  ZCompress(target.data(), length, text.data(), static_cast<Cardinal>(text.size()));
  // Cuts the buffer to the stream itself. With the unused tail left on, half of the vector could
  // still hold the entire stream, and the truncation test would no longer cut anything.
  target.resize(length);
  return target;
}

TEST(Compression, RoundTripThroughTheHooks) {
  std::string text = Sample();
  std::vector<Byte> target(text.size());
  Cardinal length = static_cast<Cardinal>(target.size());
  DoCompress(target.data(), length, text.data(), static_cast<Cardinal>(text.size()));
  EXPECT_LT(length, text.size() / 4);
  std::string back(text.size(), '\0');
  Cardinal produced = static_cast<Cardinal>(back.size());
  DoUncompress(back.data(), produced, target.data(), length);
  EXPECT_EQ(back, text);
  EXPECT_EQ(produced, text.size());
  EXPECT_NO_THROW(CheckZLibLinked());
}

TEST(Compression, TooSmallTargetIsAClearError) {
  std::string text = Sample();
  std::vector<Byte> target(16);
  Cardinal length = static_cast<Cardinal>(target.size());
  try {
    ZCompress(target.data(), length, text.data(), static_cast<Cardinal>(text.size()));
    ADD_FAILURE();
  } catch (const EZlibError& e) {
    // The catch clause would also accept a descendant, so the exact class is checked separately.
    EXPECT_TRUE(IsExactly<EZlibError>(e));
    EXPECT_EQ(e.Message(), "ZLib error: target buffer may be too small");
  }
  std::vector<Byte> packed = Compressed(text);
  std::string small(100, '\0');
  Cardinal smallLength = 100;
  EXPECT_THROW(ZUncompress(small.data(), smallLength, packed.data(), static_cast<Cardinal>(packed.size())), EZlibError);
}

TEST(Compression, DamagedInputIsADecompressionError) {
  std::string text = Sample();
  std::vector<Byte> packed = Compressed(text);
  std::string target(text.size(), '\0');
  Cardinal length = static_cast<Cardinal>(target.size());

  std::vector<Byte> damaged = packed;
  // Flipping the bits turns the method number in the low half of the byte from 8, deflate, into 7,
  // which zlib rejects.
  damaged[0] ^= 0xFF;  // the stream header
  EXPECT_THROW(ZUncompress(target.data(), length, damaged.data(), static_cast<Cardinal>(damaged.size())),
               EDecompressionError);
  std::vector<Byte> truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  EXPECT_THROW(ZUncompress(target.data(), length, truncated.data(), static_cast<Cardinal>(truncated.size())),
               EZlibError);
  EXPECT_THROW(ZUncompress(target.data(), length, packed.data(), 0), EZlibError);
}

TEST(Compression, UncompressTellsTheBytesProduced) {
  std::string text = Sample();
  std::vector<Byte> packed = Compressed(text);
  // A target larger than the value: the produced length shows the stream ended early.
  std::string target(text.size() + 500, '#');
  Cardinal length = static_cast<Cardinal>(target.size());
  ZUncompress(target.data(), length, packed.data(), static_cast<Cardinal>(packed.size()));
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(target.substr(0, text.size()), text);
}

TEST(Compression, UnlinkedHooks) {
  TCompressProc compress = CompressProc, uncompress = UncompressProc;
  CompressProc = nullptr;
  Cardinal length = 0;
  EXPECT_THROW(DoCompress(nullptr, length, nullptr, 0), EAssertionFailed);
  try {
    CheckZLibLinked();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Compressor function is not linked");
  }
  // The first hook returns before the second is cleared, so the next message can only be about the
  // missing uncompressor.
  CompressProc = compress;
  UncompressProc = nullptr;
  EXPECT_THROW(DoUncompress(nullptr, length, nullptr, 0), EAssertionFailed);
  try {
    CheckZLibLinked();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Uncompressor function is not linked");
  }
  UncompressProc = uncompress;
}

}  // namespace
}  // namespace tervane
