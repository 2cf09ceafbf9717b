#include "data/memory/utilities/CodePageFunctions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/memory/utilities/BcdDigits.h"
#include "data/memory/utilities/PointerArithmetic.h"

namespace tervane {
namespace {

const WideString kAEEuro = u"a\u00E9\u20AC";  // 1 + 2 + 3 bytes of UTF-8

TEST(CodePageFunctions, UnicodeToUtf8BufTerminatesWithoutCuttingACharacter) {
  struct Case {
    Integer size;
    Integer result;
    std::string content;  // up to and including the terminator
  };
  const Case cases[] = {
      {16, 7, std::string("a\xC3\xA9\xE2\x82\xAC\0", 7)},  // room: the terminator follows
      {7, 7, std::string("a\xC3\xA9\xE2\x82\xAC\0", 7)},
      {6, 4, std::string("a\xC3\xA9\0", 4)},  // exactly full: the euro sign gives way
      {5, 0, ""},                             // too small: the conversion fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(UnicodeToUtf8Buf(buffer, c.size, kAEEuro.data(), 3), c.result);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(c.result)), c.content);
    EXPECT_EQ(buffer[c.size], '#');
  }
  // Exactly full with a one-byte last character: it is replaced.
  char two[2];
  EXPECT_EQ(UnicodeToUtf8Buf(two, 2, u"ab", 2), 2);
  EXPECT_EQ(std::string(two, 2), std::string("a\0", 2));
  // Measuring, nothing to convert, and a source with its terminator.
  EXPECT_EQ(UnicodeToUtf8Buf(nullptr, 0, kAEEuro.data(), 3), 6);
  EXPECT_EQ(UnicodeToUtf8Buf(nullptr, 0, kAEEuro.c_str(), -1), 7);
  char buffer[8];
  EXPECT_EQ(UnicodeToUtf8Buf(buffer, 8, nullptr, 3), 0);
  EXPECT_EQ(UnicodeToUtf8Buf(buffer, 8, kAEEuro.c_str(), -1), 7);
  EXPECT_EQ(buffer[6], '\0');
}

TEST(CodePageFunctions, Utf8ToUnicodeBufDropsACutSurrogatePairWhole) {
  const std::string source = "ab\xF0\x9F\x98\x80";  // a, b, U+1F600
  WideChar buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 4, source.data(), 6), 3);
  EXPECT_EQ(WideString(buffer, 3), WideString(u"ab\0", 3));
  EXPECT_EQ(buffer[3], 0xDE00);  // the low surrogate written by the conversion stays behind the terminator
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 5, source.data(), 6), 5);
  EXPECT_EQ(WideString(buffer, 5), WideString(u"ab\U0001F600\0", 5));
  // A plain last unit gives way alone, a substituted one too.
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 2, "ab", 2), 2);
  EXPECT_EQ(WideString(buffer, 2), WideString(u"a\0", 2));
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 1, "\xFF", 1), 1);
  EXPECT_EQ(buffer[0], 0);
  // Measuring and the terminator forms.
  EXPECT_EQ(Utf8ToUnicodeBuf(nullptr, 0, source.data(), 6), 4);
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 0, source.c_str(), -1), 5);
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 8, source.c_str(), -1), 5);
  // One unit short of the pair: Windows refuses the conversion, Wine writes the high surrogate
  // alone. Either way no half pair is left before the terminator.
  Integer written = Utf8ToUnicodeBuf(buffer, 3, source.data(), 6);
  if (written != 0) {
    EXPECT_EQ(written, 3);
    EXPECT_EQ(WideString(buffer, 3), WideString(u"ab\0", 3));
  }
  EXPECT_EQ(Utf8ToUnicodeBuf(buffer, 8, nullptr, 6), 0);
}

TEST(CodePageFunctions, WholeTextConversions) {
  const std::string korean949 = "\xB0\xA1\xB3\xAA \xC6\xC7\xB8\xC5";  // 가나 판매
  const std::string koreanUtf8 = "\xEA\xB0\x80\xEB\x82\x98 \xED\x8C\x90\xEB\xA7\xA4";
  const WideString koreanUtf16 = u"\uAC00\uB098 \uD310\uB9E4";
  EXPECT_EQ(UnicodeToUtf8(koreanUtf16), koreanUtf8);
  EXPECT_EQ(Utf8ToUnicode(koreanUtf8), koreanUtf16);
  EXPECT_EQ(AnsiToUtf8Text(korean949), koreanUtf8);
  EXPECT_EQ(Utf8TextToAnsi(koreanUtf8), korean949);
  EXPECT_EQ(UnicodeToUtf8(u""), "");
  EXPECT_EQ(Utf8ToUnicode(""), u"");
  EXPECT_EQ(UnicodeToUtf8(kAEEuro), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToUnicode("a\xC3\xA9\xE2\x82\xAC"), kAEEuro);
  // Ill-formed input is substituted, never an error; embedded zeros are text.
  EXPECT_EQ(Utf8ToUnicode("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(UnicodeToUtf8(WideString(u"a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(Utf8ToUnicode(std::string("a\0b", 3)), WideString(u"a\0b", 3));
  EXPECT_EQ(Utf8ToUnicode(std::string("ab\0", 3)), WideString(u"ab\0", 3));  // a final NUL is text too
  EXPECT_EQ(UnicodeToUtf8(WideString(u"ab\0", 3)), std::string("ab\0", 3));
  // A 949 character the UTF-8 side cannot hold does not exist; a UTF-8 one 949 lacks becomes '?'.
  EXPECT_EQ(Utf8TextToAnsi("\xE0\xB8\x81"), "?");
}

// Digits as text ("00123400") with a scale.
TBcd MakeBcd(const std::string& digits, int scale) {
  TBcd bcd;
  bcd.Precision = static_cast<Byte>(digits.size());
  bcd.SignSpecialPlaces = static_cast<Byte>(scale);
  for (std::size_t i = 0; i < digits.size(); ++i) SetBcdDigit(bcd, static_cast<int>(i), digits[i] - '0');
  return bcd;
}

TEST(BcdDigits, CountsDigitsAndScale) {
  struct Case {
    std::string digits;
    int scale, significant, usedScale;
    bool integral;
  };
  const Case cases[] = {
      {"00123400", 0, 4, 0, true},  {"0", 0, 0, 0, true},        {"05", 1, 1, 1, false},
      {"1230", 2, 3, 1, false},     {"1200", 2, 2, 0, true},      {"7000", 3, 1, 0, true},
      {"12340", 3, 4, 2, false},    {"123", 1, 3, 1, false},      {"10001", 5, 5, 5, false},
      {"000", 3, 0, 0, true},       {"900", 0, 1, 0, true},       {"0000000", 6, 0, 0, true},
      {"1000001", 6, 7, 6, false},  {std::string(64, '9'), 64, 64, 64, false},
      {"", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits + " scale " + std::to_string(c.scale));
    TBcd bcd = MakeBcd(c.digits, c.scale);
    EXPECT_EQ(BcdSignificantDigits(bcd), c.significant);
    EXPECT_EQ(BcdUsedScale(bcd), c.usedScale);
    EXPECT_EQ(IsBcdIntegral(bcd), c.integral);
    bcd.SignSpecialPlaces |= BcdSignBit;  // the sign is no part of the scale
    EXPECT_EQ(BcdUsedScale(bcd), c.usedScale);
  }
  // From text: 12.30 keeps its scale of 2.
  EXPECT_EQ(BcdUsedScale(StrToBcd("12.30")), 1);
  // A record whose precision breaks the layout is read only within its 64 digits.
  TBcd broken = MakeBcd("1", 0);
  broken.Precision = 200;
  broken.SignSpecialPlaces = 100;
  EXPECT_EQ(BcdSignificantDigits(broken), 1);
  EXPECT_EQ(BcdUsedScale(broken), 1);
  EXPECT_FALSE(IsBcdIntegral(broken));
}

TEST(PointerArithmetic, TreatsAddressesAsUnsignedNumbers) {
  char block[16] = {};
  EXPECT_EQ(PtrOffset(block, 5), block + 5);
  EXPECT_EQ(PtrOffset(block + 5, -5), block);
  EXPECT_EQ(PtrOffset64(block, Int64{3}), block + 3);
  EXPECT_EQ(PtrSubtract(block + 7, block + 2), 5);
  EXPECT_EQ(PtrSubtract(block + 2, block + 7), -5);
  const void* low = reinterpret_cast<const void*>(NativeUInt{0x1000});
  const void* high = reinterpret_cast<const void*>(~NativeUInt{0} - 0x1000);  // "negative" if signed
  EXPECT_EQ(PtrCompare(high, low), 1);
  EXPECT_EQ(PtrCompare(low, high), -1);
  EXPECT_EQ(PtrCompare(low, low), 0);
}

}  // namespace
}  // namespace tervane
