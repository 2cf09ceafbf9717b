#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include "platform/core/OsError.h"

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

// Ill-formed UTF-8 gets the system's substitution: the same U+FFFD count and placement as
// MultiByteToWideChar gives under Wine (this test runs there too).
TEST(CodePage, IllFormedUtf8IsSubstitutedAsTheSystemDoes) {
  struct Case {
    const char* bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a\xC0\x80z", u"a\uFFFD\uFFFDz"},        // C0 and C1 start nothing
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\x80\x80", u"\uFFFD\uFFFD"},            // stray continuations
      {"\xF5\x80", u"\uFFFD\uFFFD"},            // F5-FF start nothing
      {"\xFE\xFE\xFF\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // An overlong, surrogate or too large value is refused at its first continuation, which it takes.
      {"\xE0\x80\x80", u"\uFFFD\uFFFD"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD"},
      {"\xE0\x80zz", u"\uFFFDzz"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD"},
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD"},
      {"\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80z", u"\uFFFD\uFFFDz"},
      // A sequence cut by a byte that is no continuation is one U+FFFD; that byte stays.
      {"\xC2z", u"\uFFFDz"},
      {"\xE2\x82z", u"\uFFFDz"},
      {"\xF0\x9F\x98z", u"\uFFFDz"},
      {"\xC2\xC2\xA9", u"\uFFFD\u00A9"},
      {"\xE2(\xA1", u"\uFFFD(\uFFFD"},
      {"\xF0(\x8C\xBC", u"\uFFFD(\uFFFD\uFFFD"},
      {"\xF0\x90(\xBC", u"\uFFFD(\uFFFD"},
      {"\xE1\x80\xE1\x80\x80", u"\uFFFD\u1000"},
      // A sequence that would run past the end takes the rest of the input with it.
      {"\xC2", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xE2z", u"\uFFFD"},
      {"\xF0zz", u"\uFFFD"},
      {"\xF4\x8F\xBF", u"\uFFFD"},
      // Well-formed limits pass, noncharacters included.
      {"\xC2\x80", u"\u0080"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBE", u"\uFFFE"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    char16_t buffer[16] = {};
    int written = MultiByteToWide(code_page::Utf8, 0, bytes.data(), static_cast<int>(bytes.size()), buffer, 16);
    EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(written)), c.expected) << "bytes " << ::testing::PrintToString(bytes);
    EXPECT_EQ(MultiByteToWide(code_page::Utf8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), written);
  }
  // A lone surrogate becomes U+FFFD on the way back.
  EXPECT_EQ(WideToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(WideToUtf8(std::u16string(1, static_cast<char16_t>(0xDC00))), "\xEF\xBF\xBD");
}

// Code page 949 converts straight into the destination; a size query counts through a scratch
// buffer of a few KiB, so the text here is longer than that.
TEST(CodePage, LongKoreanTextConvertsAndMeasuresAlike) {
  std::string text949;
  std::u16string text16;
  for (int i = 0; i < 1000; ++i) {
    text949 += kShop949 + " ";
    text16 += kShopUtf16 + u" ";
  }
  const int length949 = static_cast<int>(text949.size());
  const int length16 = static_cast<int>(text16.size());
  EXPECT_EQ(MultiByteToWide(code_page::Korean, 0, text949.data(), length949, nullptr, 0), length16);
  EXPECT_EQ(WideToMultiByte(code_page::Korean, 0, text16.data(), length16, nullptr, 0), length949);
  EXPECT_EQ(AnsiToWide(text949), text16);
  EXPECT_EQ(WideToAnsi(text16), text949);

  std::u16string wide(static_cast<std::size_t>(length16) - 1, u'\0');
  SetLastOSError(0);
  EXPECT_EQ(MultiByteToWide(code_page::Korean, 0, text949.data(), length949, wide.data(), length16 - 1), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);
  std::string narrow(static_cast<std::size_t>(length949) - 1, '\0');
  SetLastOSError(0);
  EXPECT_EQ(WideToMultiByte(code_page::Korean, 0, text16.data(), length16, narrow.data(), length949 - 1), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);

  // A destination that ends where a replaced character would go.
  const std::u16string unmappable = u"A\u0E01B";
  char two[2];
  SetLastOSError(0);
  EXPECT_EQ(WideToMultiByte(code_page::Korean, 0, unmappable.data(), 3, two, 2, "##"), 0);
  EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);
}

// Measuring a text (a conversion without a destination) answers the length its conversion
// writes, whatever it holds: runs of ASCII, Hangul, characters the code page lacks (one of them a
// surrogate pair), lone surrogates; and a whole-string conversion writes what the two calls would.
TEST(CodePage, MeasuringAnswersTheConvertedLength) {
  std::u16string longMixed;
  while (longMixed.size() < 20000) longMixed += u"\uAC00\uB098\uB2E4 order 1234, \u00FC\u0E01;";
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"ascii", u"plain text, 1234"},
      {"hangul", kShopUtf16},
      {"mixed", u"M\u00FCller \uAC00 \U0001F600 \u0E01 x"},
      {"lone surrogates", {u'a', char16_t{0xD83D}, u'b', char16_t{0xDE00}, u'c', char16_t{0xD83D}}},
      {"long mixed", longMixed},
  };
  for (unsigned codePage : {code_page::Acp, code_page::Korean, code_page::Latin1, code_page::Utf8}) {
    for (const Case& c : cases) {
      const int length = static_cast<int>(c.text.size());
      const int measured = WideToMultiByte(codePage, 0, c.text.data(), length, nullptr, 0);
      std::string written(static_cast<std::size_t>(measured) + 8, '\0');
      EXPECT_EQ(WideToMultiByte(codePage, 0, c.text.data(), length, written.data(), static_cast<int>(written.size())),
                measured)
          << c.name << " in " << codePage;
      written.resize(static_cast<std::size_t>(measured));
      EXPECT_EQ(WideToAnsi(c.text, codePage), written) << c.name << " in " << codePage;
    }
  }
}

#ifndef _WIN32
// On host, a 949 byte sequence that maps to nothing is one '?' (a lead byte takes its trail byte
// with it), or refuses the conversion under ErrInvalidChars.
TEST(CodePage, InvalidKoreanBytesBecomeQuestionMarksOnHost) {
  const std::string bad = "a\xB0\x20\xFF" + kShop949 + "\xB0";
  EXPECT_EQ(AnsiToWide(bad), u"a??" + kShopUtf16 + u"?");
  char16_t buffer[32];
  SetLastOSError(0);
  EXPECT_EQ(MultiByteToWide(code_page::Korean, mb_flags::ErrInvalidChars, bad.data(), static_cast<int>(bad.size()),
                            buffer, 32),
            0);
  EXPECT_EQ(GetLastOSError(), os_error::NoUnicodeTranslation);
}
#endif

// The ASCII runs are converted eight bytes at a time: lengths around that stride and a destination
// that ends inside a run.
TEST(CodePage, Utf8RunsAroundTheFastStride) {
  for (std::size_t length = 0; length < 20; ++length) {
    std::string text(length, 'x');
    text += "\xEA\xB0\x80";  // U+AC00
    text += std::string(length, 'y');
    std::u16string expected = std::u16string(length, u'x') + u"\uAC00" + std::u16string(length, u'y');
    EXPECT_EQ(Utf8ToWide(text), expected);
    EXPECT_EQ(WideToUtf8(expected), text);
    if (length == 0) continue;  // a zero-length destination asks for the length
    std::u16string small(expected.size() - 1, u'\0');
    SetLastOSError(0);
    EXPECT_EQ(MultiByteToWide(code_page::Utf8, 0, text.data(), static_cast<int>(text.size()), small.data(),
                              static_cast<int>(small.size())),
              0);
    EXPECT_EQ(GetLastOSError(), os_error::InsufficientBuffer);
  }
}

}  // namespace
}  // namespace tervane
