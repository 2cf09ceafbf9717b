#include "platform/text/StrUtils.h"

#include <gtest/gtest.h>

namespace tervane {
namespace {

TEST(Trim, BlanksAndControlCharactersOnEitherSide) {
  EXPECT_EQ(Trim(std::string_view(" \t\r\n a b \x01\0", 11)), "a b");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(std::u16string_view(u" \tx y\n")), u"x y");
  // Bytes above 0x7F are text, not blanks (code page 949 lead bytes).
  EXPECT_EQ(Trim("\xB0\xA1 "), "\xB0\xA1");
}

TEST(Quoting, DoublesAndUndoublesTheQuote) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "a");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("'open", '\''), "'open");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  std::size_t pos = 2;
  EXPECT_EQ(AnsiExtractQuotedStr("x='a''b' rest", pos, '\''), "a'b");
  EXPECT_EQ(pos, 8u);
}

TEST(Quoting, AQuoteByteInsideADoubleByteCharacterIsNoQuote) {
  // In code page 949, 0x81 0x5C is one character whose trail byte is a backslash.
  std::string text = "\x81\x5C";
  EXPECT_EQ(AnsiQuotedStr(text, '\\'), "\\\x81\x5C\\");
  EXPECT_EQ(AnsiDequotedStr("\\\x81\x5C\\", '\\'), text);
}

}  // namespace
}  // namespace tervane
