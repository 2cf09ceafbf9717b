/*
 * Tests the record filter from text to verdict: what the parser accepts and refuses, the tree it
 * builds, and whether a record passes. Most tests go through a store with a fixed set of fields:
 * setting the filter text parses it, and the parsed filter is evaluated on a record filled from a
 * Row. The tree's shape is read from an expression built directly, and mask matching is tested
 * without a store.
 */
#include "data/memory/memstore/FilterExpression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/memory/store/tests/RecordStoreTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/values/DateTime.h"
#include "platform/values/DateTimeText.h"

namespace tervane {
namespace {

using test::FieldPlan;
using test::TestRecord;
using test::TTestData;

// NAME, NOTE, QTY, PRICE, First Name, BORN, WNAME
std::vector<FieldPlan> FilterFields() {
  // The order matters: Accepts writes its values by position, NAME as field 1 up to WNAME as field
  // 7.
  return {{"NAME", dtString, 20},     {"NOTE", dtString, 20}, {"QTY", dtInt32},
          {"PRICE", dtFloat},         {"First Name", dtString, 20}, {"BORN", dtDate},
          {"WNAME", dtWideString, 20}};
}

// Starts all Null, so a case sets just the field it is about and Row() serves as the all-null
// record.
struct Row {
  Variant name = Null(), note = Null(), qty = Null(), price = Null(), firstName = Null(), born = Null(),
          wname = Null();
};

class FilterTest : public ::testing::Test {
 protected:
  FilterTest() : data_(FilterFields()) {
    data_.InitFields();
    data_.Open();
  }

  // Whether the filter accepts a record holding `row`.
  bool Accepts(const std::string& filter, const Row& row) {
    data_.SetFilterText(filter);
    TestRecord record(data_);
    const Variant* values[] = {&row.name, &row.note, &row.qty, &row.price, &row.firstName, &row.born, &row.wname};
    for (int k = 0; k < 7; ++k) data_.PutFieldAsVariant(k + 1, record, *values[k], false);
    EXPECT_NE(data_.ParsedFilter(), nullptr);
    return data_.ParsedFilter()->Eval(record);
  }

  // Gives the message of the exception thrown for the text. A filter that parses gives
  // "(accepted)", which equals no expected message, so the check fails.
  std::string ParseError(const std::string& filter) {
    try {
      data_.SetFilterText(filter);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(accepted)";
  }

  TTestData data_;
};

// A date as the process's settings write it (and the filter reads it).
std::string DateText(int year, int month, int day) { return DateToStr(EncodeDate(year, month, day)); }

Row Named(const char* name) {
  Row row;
  row.name = name;
  return row;
}

TEST_F(FilterTest, GrammarOnARecord) {
  Row withNote;
  withNote.note = "x";
  Row priced;
  priced.price = -1.0;
  Row quantity;
  quantity.qty = 10;
  Row first;
  first.firstName = "Kim";
  Row born;
  born.born = VarFromDateTime(EncodeDate(2001, 2, 3));
  Row wide;
  wide.wname = u"Kimchi";

  // Each row gets a new record. A comparison with a null field is false both ways: NOTE > 'a' and
  // NOTE <= 'a' both reject Row(). Masks work for <> too, so NAME <> 'A*' rejects Apple.
  struct Case {
    std::string filter;
    Row row;
    bool expected;
  } cases[] = {
      // Masks with "=": "*" any run, and only when the left side is text.
      {"NAME = 'A*'", Named("Apple"), true},
      {"NAME = 'A*'", Named("A"), true},
      {"NAME = 'A*'", Named("Banana"), false},
      {"NAME = 'A'", Named("AB"), false},
      {"NAME LIKE '_b%'", Named("ab"), true},
      {"NAME LIKE '_b%'", Named("abc"), true},
      {"NAME LIKE '_b%'", Named("b"), false},
      {"NAME LIKE '%c'", Named("abcbc"), true},
      {"NAME LIKE '*a*b*'", Named("xxaxxbxx"), true},
      {"NAME NOT LIKE 'A%'", Named("Banana"), true},
      {"NAME NOT LIKE 'A%'", Named("Apple"), false},
      {"NAME <> 'A*'", Named("Apple"), false},
      {"'O''Brien' = NAME", Named("O'Brien"), true},
      {"NAME = \"O'Brien\"", Named("O'Brien"), true},
      {"name = 'kim' or NAME = 'Lee'", Named("Lee"), true},
      // Numbers: integers and signed doubles.
      {"QTY = 10", quantity, true},
      {"QTY >= 10 AND QTY <= 10", quantity, true},
      {"QTY > 10", quantity, false},
      {"QTY < 10.5", quantity, true},
      {"PRICE > -1.5", priced, true},
      {"PRICE < +0.5", priced, true},
      {"PRICE > -0.5", priced, false},
      // Fields named in brackets, blanks included.
      {"[First Name] = 'Kim'", first, true},
      // Null.
      {"NOTE IS NULL", Row(), true},
      {"NOTE IS NULL", withNote, false},
      {"NOTE IS NOT NULL", withNote, true},
      {"NOTE IS NOT NULL", Row(), false},
      {"NOTE > 'a'", Row(), false},
      {"NOTE <= 'a'", Row(), false},
      {"NOT (NOTE IS NULL)", withNote, true},
      {"NOT NOT (NOTE IS NULL)", withNote, false},
      // Logic: precedence of AND over OR, constants.
      {"TRUE", Row(), true},
      {"FALSE OR TRUE AND FALSE", Row(), false},
      {"(FALSE OR TRUE) AND TRUE", Row(), true},
      {"TRUE AND TRUE AND FALSE", Row(), false},
      {"FALSE OR FALSE OR TRUE", Row(), true},
      // Dates: text on the other side of a date field is read as a date.
      {"BORN = '" + DateText(2001, 2, 3) + "'", born, true},
      {"BORN < '" + DateText(2001, 2, 4) + "' AND '" + DateText(2001, 2, 2) + "' < BORN", born, true},
      // UTF-16 text.
      {"WNAME = 'Kim*'", wide, true},
      {"WNAME LIKE 'K_mchi'", wide, true},
      {"WNAME = 'Lee'", wide, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Accepts(c.filter, c.row), c.expected) << c.filter;
}

TEST_F(FilterTest, Options) {
  data_.SetFilterNoPartialCompare(true);
  // Without partial compare the star is an ordinary character: 'A*' equals the name A* and no
  // longer matches Apple.
  EXPECT_FALSE(Accepts("NAME = 'A*'", Named("Apple")));
  EXPECT_TRUE(Accepts("NAME = 'A*'", Named("A*")));
  data_.SetFilterNoPartialCompare(false);

  // The same filter and record are tried before and after the option is set, so only the option
  // can change the answer.
  EXPECT_FALSE(Accepts("NAME = 'abc'", Named("ABC")));
  data_.SetFilterCaseInsensitive(true);
  EXPECT_TRUE(Accepts("NAME = 'abc'", Named("ABC")));
  EXPECT_TRUE(Accepts("NAME LIKE 'a%'", Named("ABC")));
}

TEST_F(FilterTest, MalformedExpressionsFail) {
  const char* illegal[] = {"QTY = 1 B", "NAME = 1 AND", "TRUE = NAME", "NAME", "NAME =", "= 1",
                           "(NAME = 1",  "NAME = 1)",    "NAME IS 1",   "NAME NOT = 1", "NAME IS NOT 1",
                           "- NAME = 1", "NAME = -'a'",  "NULL = NAME", "NAME = 'a' \x01", "OR",
                           "NOT",        "()",           "NAME = ()"};
  for (const char* text : illegal) EXPECT_EQ(ParseError(text), "Illegal filter expression") << text;

  // An unknown field has its own message, with the name as looked up: brackets dropped, and A.B.C
  // kept whole with its dots.
  EXPECT_EQ(ParseError("MISSING = 1"), "Field MISSING not found");
  EXPECT_EQ(ParseError("[No Such] = 1"), "Field No Such not found");
  EXPECT_EQ(ParseError("A.B.C = 1"), "Field A.B.C not found");
}

TEST_F(FilterTest, FailedParseKeepsTheOldTextAndNoFilter) {
  data_.SetFilterText("QTY = 1");
  ASSERT_NE(data_.ParsedFilter(), nullptr);
  // The failed text does not replace the old one, yet the old filter is gone: FilterText still
  // gives QTY = 1 while ParsedFilter is null, so the text alone does not tell whether a filter is
  // active.
  EXPECT_THROW(data_.SetFilterText("QTY = "), Exception);
  EXPECT_EQ(data_.FilterText(), "QTY = 1");
  EXPECT_EQ(data_.ParsedFilter(), nullptr);
  data_.SetFilterText("  ");
  EXPECT_EQ(data_.ParsedFilter(), nullptr);
}

TEST_F(FilterTest, TreeShape) {
  // NOT binds tighter than AND, and AND tighter than OR, so this reads as NOTE IS NOT NULL OR (QTY
  // = 1 AND (NOT (PRICE > 2))) and the root is the OR.
  TFilterExpression expression(data_, "NOTE IS NOT NULL OR QTY = 1 AND NOT PRICE > 2");
  const TExpressionNode* root = expression.Root();
  ASSERT_EQ(root->NodeType, ntOr);
  // IS NOT NULL becomes a not-equal node with a Null constant on the right.
  EXPECT_EQ(root->LeftOperand->NodeType, ntNoEqual);
  EXPECT_TRUE(VarIsNull(root->LeftOperand->RightOperand->Value));
  ASSERT_EQ(root->RightOperand->NodeType, ntAnd);
  // An integer literal is held as Int64, though QTY is a 32-bit field.
  EXPECT_EQ(root->RightOperand->LeftOperand->RightOperand->Value.VType(), varInt64);
  ASSERT_EQ(root->RightOperand->RightOperand->NodeType, ntNot);
  EXPECT_EQ(root->RightOperand->RightOperand->LeftOperand->NodeType, ntMore);
}

TEST_F(FilterTest, DeepInputStaysBounded) {
  // Long runs are evaluated without deep recursion; deep nesting is refused.
  std::string chain = "QTY = 1";
  // Makes 100001 comparisons in one run; code that recursed once per AND could run out of stack on
  // it.
  for (int k = 0; k < 100000; ++k) chain += " AND QTY = 1";
  Row quantity;
  quantity.qty = 1;
  EXPECT_TRUE(Accepts(chain, quantity));

  // One level more than kMaxNesting, for brackets here and for NOT below, whose loop counts from 0
  // to kMaxNesting inclusive.
  std::string nested(TFilterExpression::kMaxNesting + 1, '(');
  nested += "TRUE" + std::string(TFilterExpression::kMaxNesting + 1, ')');
  EXPECT_EQ(ParseError(nested), "Illegal filter expression");
  std::string nots;
  for (int k = 0; k <= TFilterExpression::kMaxNesting; ++k) nots += "NOT ";
  EXPECT_EQ(ParseError(nots + "TRUE"), "Illegal filter expression");
}

TEST(FilterMask, Matching) {
  // A mask must cover the whole text, and a star must be able to take more after a first fit: for
  // aXbXb and *b the first b leaves Xb over, so the star has to grow to aXbX.
  struct Case {
    const char* text;
    const char* mask;
    bool expected;
  } cases[] = {
      {"", "", true},          {"", "*", true},          {"", "_", false},       {"a", "", false},
      {"abc", "a*", true},     {"abc", "*c", true},      {"abc", "a%c", true},   {"abc", "a_c", true},
      {"abc", "a_", false},    {"abc", "*b", false},     {"aXbXb", "*b", true},  {"abab", "*ab*ab", true},
      {"a*c", "a*c", true},    {"mississippi", "m*iss*p*i", true}, {"aaaa", "a*a*a*a*a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(std::string_view(c.text), c.mask), c.expected) << c.text << " ~ " << c.mask;

  // A hostile pattern answers at once.
  std::string text(5000, 'a');
  // The mask ends in a b that the text of 5000 a's lacks. A matcher that tried each way to share
  // the text among the 200 stars would not finish in useful time.
  std::string mask;
  for (int k = 0; k < 200; ++k) mask += "*a";
  mask += "b";
  EXPECT_FALSE(MatchesMask(text, mask));

  // A double-byte character is one character for "_" (code page 949: "\xB0\xA1" is one syllable).
  EXPECT_TRUE(MatchesMask(std::string_view("\xB0\xA1z"), "_z"));
}

}  // namespace
}  // namespace tervane
