#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include "platform/OsError.h"

namespace tervane {
namespace {

// "가나다 판매점" in each encoding.
const std::string kShop949 = "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";
const std::u16string kShopUtf16 = u"\uAC00\uB098\uB2E4 \uD310\uB9E4\uC810";
const std::string kShopUtf8 = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 \xED\x8C\x90\xEB\xA7\xA4\xEC\xA0\x90";

TEST(CodePage, AnsiCodePageIsKorean) {
  EXPECT_EQ(GetAnsiCodePage(), 949u);
  EXPECT_TRUE(IsFarEastCodePage());
  EXPECT_TRUE(IsDBCSLeadByte(code_page::Acp, 0xB0));
  EXPECT_FALSE(IsDBCSLeadByte(code_page::Acp, 'A'));
}

TEST(CodePage, HangulRoundTripsBetween949Utf8AndUtf16) {
  EXPECT_EQ(AnsiToWide(kShop949), kShopUtf16);
  EXPECT_EQ(AnsiToWide(kShop949, code_page::Korean), kShopUtf16);
  EXPECT_EQ(WideToAnsi(kShopUtf16), kShop949);
  EXPECT_EQ(WideToUtf8(kShopUtf16), kShopUtf8);
  EXPECT_EQ(Utf8ToWide(kShopUtf8), kShopUtf16);
  EXPECT_EQ(AnsiToUtf8(kShop949), kShopUtf8);
  EXPECT_EQ(Utf8ToAnsi(kShopUtf8), kShop949);
  EXPECT_EQ(AnsiToWide(""), u"");
  // A character outside the basic plane travels through UTF-8 as a surrogate pair.
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(CodePage, UnmappableCharacterBecomesDefaultChar) {
  const std::u16string text = u"A\u0E01B";  // a Thai letter: not in code page 949
  bool usedDefault = false;
  char buffer[16] = {};
  int written = WideToMultiByte(code_page::Korean, 0, text.data(), static_cast<int>(text.size()), buffer,
                                sizeof buffer, nullptr, &usedDefault);
  EXPECT_EQ(std::string(buffer, written), "A?B");
  EXPECT_TRUE(usedDefault);

  written = WideToMultiByte(code_page::Korean, 0, text.data(), static_cast<int>(text.size()), buffer,
                            sizeof buffer, "#", &usedDefault);
  EXPECT_EQ(std::string(buffer, written), "A#B");

  usedDefault = true;
  written = WideToMultiByte(code_page::Korean, 0, kShopUtf16.data(), static_cast<int>(kShopUtf16.size()),
                            buffer, sizeof buffer, nullptr, &usedDefault);
  EXPECT_EQ(std::string(buffer, written), kShop949);
  EXPECT_FALSE(usedDefault);
}

TEST(CodePage, TooSmallBufferAnswersZeroAndSizeQueryAnswersLength) {
  int length = static_cast<int>(kShop949.size());
  EXPECT_EQ(MultiByteToWide(code_page::Acp, 0, kShop949.data(), length, nullptr, 0), 7);
  char16_t small[3];
  SetLastOSError(0);
  EXPECT_EQ(MultiByteToWide(code_page::Acp, 0, kShop949.data(), length, small, 3), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);

  int wideLength = static_cast<int>(kShopUtf16.size());
  EXPECT_EQ(WideToMultiByte(code_page::Utf8, 0, kShopUtf16.data(), wideLength, nullptr, 0), 19);
  char narrow[5];
  SetLastOSError(0);
  EXPECT_EQ(WideToMultiByte(code_page::Utf8, 0, kShopUtf16.data(), wideLength, narrow, 5), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);

  // -1 counts the terminating NUL.
  char16_t withNul[8];
  EXPECT_EQ(MultiByteToWide(code_page::Acp, 0, "abc", -1, withNul, 8), 4);
  EXPECT_EQ(withNul[3], 0);
  SetLastOSError(0);
  EXPECT_EQ(MultiByteToWide(code_page::Acp, 0, "abc", 0, withNul, 8), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InvalidParameter);
}

TEST(CodePage, InvalidUtf8IsReplacedOrRefused) {
  const std::string bad = "a\xC0\x80z";  // an overlong NUL
  char16_t buffer[8];
  int written = MultiByteToWide(code_page::Utf8, 0, bad.data(), static_cast<int>(bad.size()), buffer, 8);
  ASSERT_GE(written, 3);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], 0xFFFD);
  EXPECT_EQ(buffer[written - 1], u'z');
  SetLastOSError(0);
  EXPECT_EQ(MultiByteToWide(code_page::Utf8, mb_flags::ErrInvalidChars, bad.data(), static_cast<int>(bad.size()),
                            buffer, 8),
            0);
  EXPECT_EQ(GetLastOSError(), os_error::NoUnicodeTranslation);
}

}  // namespace
}  // namespace tervane
