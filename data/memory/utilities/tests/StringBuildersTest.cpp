/*
 * Checks how the 8-bit and wide string builders grow their buffers and edit text in place. When
 * the free room is too small, the new capacity is the length plus the added characters plus half
 * the old capacity, rounded down. Length and capacity are separate, so shortening the text keeps
 * both the buffer and the characters in it.
 */
#include "data/memory/utilities/StringBuilders.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

TEST(AnsiStringBuilder, GrowsByHalfAgain) {
  AnsiStringBuilder builder(0);
  std::vector<Integer> capacities;
  for (int i = 0; i < 5; ++i) {
    builder.AppendChar(static_cast<char>('a' + i));
    capacities.push_back(builder.Capacity());
  }
  // From 0 the steps are 0+1+0, 1+1+0 and 2+1+1; the fourth character fits, and the fifth gives
  // 4+1+2 = 7.
  EXPECT_EQ(capacities, (std::vector<Integer>{1, 2, 4, 4, 7}));
  EXPECT_EQ(builder.ToString(), "abcde");
  builder.Append("0123");  // free room 2 < 4: 5 + 4 + 7 / 2
  EXPECT_EQ(builder.Capacity(), 12);
  EXPECT_EQ(builder.ToString(), "abcde0123");
}

TEST(AnsiStringBuilder, EditsTheText) {
  AnsiStringBuilder builder(4);
  builder.Append("held");
  builder.Append("");
  builder.AppendSubstring("xyz", 1, 2);
  // A start at the very end is accepted when the count is 0.
  builder.AppendSubstring("xyz", 3, 0);
  builder.Insert(0, "[");
  builder.Insert(builder.Length(), "]");
  builder.Insert(3, "-");
  EXPECT_EQ(builder.ToString(), "[he-ldyz]");
  // Source and target are the same buffer here, so growing must not lose the 9 characters being
  // appended.
  builder.AppendBuilder(&builder);
  builder.AppendBuilder(nullptr);
  EXPECT_EQ(builder.ToString(), "[he-ldyz][he-ldyz]");
  Integer capacity = builder.Capacity();
  builder.SetLength(0);
  EXPECT_EQ(builder.ToString(), "");
  EXPECT_EQ(builder.Capacity(), capacity);
  builder.SetLength(3);  // lengthens over what the buffer holds
  EXPECT_EQ(builder.ToString(), "[he");
  EXPECT_THROW(builder.AppendSubstring("ab", 1, 2), EAssertionFailed);
  // The length is 3, so 3 is the last valid place to insert.
  EXPECT_THROW(builder.Insert(4, "x"), EAssertionFailed);
  EXPECT_THROW(builder.SetLength(-1), EAssertionFailed);
}

TEST(WideStringBuilder, ReplaceNeverRescansWhatItBroughtIn) {
  struct Case {
    std::u16string text, oldText, newText, expected;
  };
  const Case cases[] = {
      {u"xaya", u"a", u"aaaaa", u"xaaaaayaaaaa"},  // the copies of "a" brought in are not replaced again
      {u"abcabc", u"bc", u"", u"aa"},
      {u"abcabc", u"abc", u"x", u"xx"},
      {u"abcabc", u"b", u"B", u"aBcaBc"},
      {u"aaaa", u"aa", u"a", u"aa"},
      {u"none", u"x", u"y", u"none"},
      {u"\uAC00=\uAC00", u"\uAC00", u"::", u"::=::"},
  };
  for (const Case& c : cases) {
    WideStringBuilder builder = WideStringBuilder::CreateWithText(c.text, 1);
    builder.Replace(c.oldText, c.newText);
    EXPECT_EQ(builder.ToString(), c.expected);
  }
  WideStringBuilder growing(2);
  growing.Append(u"ab");
  growing.Replace(u"b", u"0123456789");
  EXPECT_EQ(growing.ToString(), u"a0123456789");
  // The replacement adds 10 - 1 = 9 characters to a length of 2, plus half the old capacity of 2.
  EXPECT_EQ(growing.Capacity(), 2 + 9 + 1);
}

}  // namespace
}  // namespace tervane
