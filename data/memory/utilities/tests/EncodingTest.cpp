/*
 * Converts the same two Korean characters between 8-bit text, UTF-16 text and the bytes of several
 * encodings, using both the shared Encoding instances and CodePageEncoding objects made for a code
 * page number. Whole conversions return a new array or string. Range forms take a start and a
 * count, write into the caller's array at an index and return the number of bytes written. The
 * failure tests separate ranges refused by an assertion from conversions that end in EOSError.
 */
#include "data/memory/utilities/Encoding.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

const AnsiString kKorean949 = "\xB0\xA1\xB3\xAA";  // 가나
const WideString kKoreanUtf16 = u"\uAC00\uB098";
// Each UTF-16 unit is stored low byte first, so U+AC00 becomes 00 AC.
const TBytes kKoreanUtf16Le{0x00, 0xAC, 0x98, 0xB0};
const TBytes kKoreanUtf8{0xEA, 0xB0, 0x80, 0xEB, 0x82, 0x98};

TEST(Encoding, SharedInstancesAndTheirClasses) {
  EXPECT_EQ(&Encoding::Default(), &Encoding::Default());
  EXPECT_TRUE(IsExactly<Encoding>(Encoding::Default()));
  EXPECT_TRUE(IsExactly<UnicodeEncoding>(Encoding::Unicode()));
  EXPECT_TRUE(IsExactly<UTF8Encoding>(Encoding::UTF8()));
}

TEST(Encoding, MaxByteCounts) {
  CodePageEncoding utf16be(1201), korean(949);
  // The table holds references, so the encodings declared above it must outlive it.
  struct Case {
    const Encoding& encoding;
    Integer expected;
  };
  // The answer for 10 characters is 10 times a fixed factor: 1 for the default encoding and code
  // page 949, 2 for UTF-16 in either byte order, 3 for UTF-8.
  const Case cases[] = {{Encoding::Default(), 10}, {Encoding::Unicode(), 20}, {Encoding::UTF8(), 30},
                        {utf16be, 20},             {korean, 10}};
  for (const Case& c : cases) EXPECT_EQ(c.encoding.GetMaxByteCount(10), c.expected) << c.encoding.ClassName();
}

TEST(Encoding, WholeConversionsOfEachEncoding) {
  CodePageEncoding korean(949), utf8(65001);
  struct Case {
    const char* name;
    const Encoding& encoding;
    TBytes bytes;  // of 가나
  };
  const Case cases[] = {{"default", Encoding::Default(), TBytes::FromString(kKorean949)},
                        {"unicode", Encoding::Unicode(), kKoreanUtf16Le},
                        {"utf8", Encoding::UTF8(), kKoreanUtf8},
                        {"code page 949", korean, TBytes::FromString(kKorean949)},
                        {"code page 65001", utf8, kKoreanUtf8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 8-bit text is itself in code page 949, so its 4 bytes become 6 in UTF-8 and stay as they
    // are for the default encoding.
    EXPECT_TRUE(c.encoding.GetBytes(kKorean949).SameContent(c.bytes));
    EXPECT_TRUE(c.encoding.GetBytes(kKoreanUtf16).SameContent(c.bytes));
    EXPECT_EQ(c.encoding.GetString(c.bytes), kKorean949);
    EXPECT_EQ(c.encoding.GetWideString(c.bytes), kKoreanUtf16);
    EXPECT_EQ(c.encoding.GetString(TBytes()), "");
    EXPECT_EQ(c.encoding.GetWideString(TBytes()), u"");
    EXPECT_TRUE(c.encoding.GetBytes(AnsiString()).IsEmpty());
    EXPECT_TRUE(c.encoding.GetBytes(WideString()).IsEmpty());
  }
}

TEST(Encoding, RangeForms) {
  // 8-bit bytes as they are; the count is answered whatever it is.
  TBytes bytes(6);
  // Takes 3 characters from index 2, "cde", and puts them at bytes 1 to 3; the bytes around them
  // keep their zeros.
  EXPECT_EQ(Encoding::Default().GetBytes(AnsiString("abcdef"), 2, 3, bytes, 1), 3);
  EXPECT_EQ(bytes.ToString(), std::string("\0cde\0\0", 6));
  EXPECT_EQ(Encoding::Default().GetString(TBytes::FromString("abcdef"), 1, 3), "bcd");
  EXPECT_EQ(Encoding::Default().GetString(TBytes::FromString("abcdef"), 1, 0), "");

  // UTF-16: two bytes a character; an odd last byte is no part of the text.
  TBytes wide(8);
  // The count is in characters but the target index and the result are in bytes: 2 characters fill
  // bytes 2 to 5.
  EXPECT_EQ(Encoding::Unicode().GetBytes(WideString(u"xyz"), 1, 2, wide, 2), 4);
  EXPECT_TRUE(wide.SameContent(TBytes{0, 0, 'y', 0, 'z', 0, 0, 0}));
  EXPECT_EQ(Encoding::Unicode().GetWideString(TBytes{'a', 0, 'b', 0, 'c'}), u"ab");
  EXPECT_EQ(Encoding::Unicode().GetWideString(TBytes{'a', 0, 'b', 0, 'c'}, 2, 3), u"b");

  // A range of double-byte or wide text converts as a whole: no character is cut.
  TBytes room(8);
  EXPECT_EQ(Encoding::Default().GetBytes(WideString(u"\uAC00\uB098\uB2E4"), 1, 2, room, 0), 4);
  EXPECT_EQ(room.ToString().substr(0, 4), "\xB3\xAA\xB4\xD9");
  // For 8-bit text the count is in bytes, so 4 covers both double-byte characters.
  EXPECT_EQ(Encoding::Unicode().GetBytes(kKorean949, 0, 4, room, 0), 4);
  EXPECT_TRUE(room.Copy(0, 4).SameContent(kKoreanUtf16Le));

  // The code page's bytes, at most the room left after the index.
  CodePageEncoding korean(949);
  TBytes target(5);
  // Index 1 of 5 leaves 4 bytes, exactly what two Korean characters need; one byte less raises an
  // error instead of cutting the text.
  EXPECT_EQ(korean.GetBytes(kKoreanUtf16, 0, 2, target, 1), 4);
  EXPECT_EQ(target.ToString().substr(1), kKorean949);
  EXPECT_EQ(korean.GetBytes(kKoreanUtf16, 0, 0, target, 1), 0);
  EXPECT_THROW(korean.GetBytes(kKoreanUtf16, 0, 2, target, 2), EOSError);  // 3 bytes of room
  EXPECT_THROW(korean.GetBytes(kKoreanUtf16, 0, 2, target, 5), EOSError);  // none
  EXPECT_EQ(korean.GetWideString(TBytes::FromString(kKorean949), 2, 2), u"\uB098");
}

TEST(Encoding, FailuresAreReported) {
  TBytes bytes(8);
  // UTF-8 supports whole conversions but not the range form, for either kind of text.
  EXPECT_THROW(Encoding::UTF8().GetBytes(AnsiString("a"), 0, 1, bytes, 0), EAssertionFailed);
  EXPECT_THROW(Encoding::UTF8().GetBytes(WideString(u"a"), 0, 1, bytes, 0), EAssertionFailed);
  try {
    Encoding::UTF8().GetBytes(AnsiString("a"), 0, 1, bytes, 0);
  } catch (const EAssertionFailed& e) {
    // Finding the words at position 0 is a starts-with test, which leaves the rest of the message
    // free to change.
    EXPECT_EQ(e.Message().rfind("not implemented", 0), 0u) << e.Message();
  }
  // Ranges outside the text or the array are refused, never read or written.
  EXPECT_THROW(Encoding::Default().GetBytes(AnsiString("abc"), 2, 2, bytes, 0), EAssertionFailed);
  EXPECT_THROW(Encoding::Default().GetBytes(AnsiString("abc"), 0, 3, bytes, 6), EAssertionFailed);
  EXPECT_THROW(Encoding::Unicode().GetWideString(bytes, 6, 4), EAssertionFailed);
  // A code page the system does not know.
  CodePageEncoding unknown(54321);
  EXPECT_THROW(unknown.GetBytes(WideString(u"a")), EOSError);
  EXPECT_THROW(unknown.GetWideString(TBytes{'a'}), EOSError);
}

}  // namespace
}  // namespace tervane
