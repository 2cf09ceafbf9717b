/*
 * Checks the expansion of escapes and macros, which rewrites the given text in place. Valid
 * statements come from the shared case list, while bad ones stand here with the exact message they
 * must raise and must come back unchanged. Further tests cover the nesting limit and the lookup of
 * macro names. A small descendant without any tables then shows what a dialect can override and
 * what the base does by itself.
 */
#include "data/access/sql/UniSqlFormatter.h"

#include <gtest/gtest.h>

#include "data/access/tests/UniSqlFormatterCases.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using testing::ExpansionCase;
using testing::PgLikeFormatter;

// Works on a copy, so the input can still be compared or reused after the call.
AnsiString Expanded(TUniSqlFormatter& formatter, const AnsiString& text) {
  AnsiString result = text;
  formatter.Expand(result);
  return result;
}

TEST(UniSqlFormatter, ExpandsEscapesAndMacros) {
  // One formatter expands all the cases in turn, so an expansion that left something behind would
  // disturb a later one.
  PgLikeFormatter formatter;
  for (const ExpansionCase& c : testing::ExpansionCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expanded(formatter, c.input), c.expected);
  }
}

TEST(UniSqlFormatter, RaisesOnBadEscapesAndLeavesTheTextAlone) {
  struct Case {
    AnsiString input;
    AnsiString message;
  };
  // Messages repeat a function's name as the text spells it, as in NoSuch, but a macro's as its
  // list does: {loop_a} is reported as LOOP_A. An {if} opened inside an argument must also be
  // closed there.
  const Case cases[] = {
      {"{fn SUBSTRING(a, 1, 2, 3)}", "Wrong argument count for function: SUBSTRING"},
      {"{fn NoSuch(1)}", "Unknown function: NoSuch"},
      {"{else}", "Unexpected {else}"},
      {"{if POSTGRESQL}a{else}b{else}c{endif}", "Unexpected {else}"},
      {"{endif}", "Unexpected {endif}"},
      {"{if POSTGRESQL}a{endif}{endif}", "Unexpected {endif}"},
      {"{if POSTGRESQL}a", "{if} statement not completed"},
      {"{fn CHAR_LENGTH({if POSTGRESQL}x)}", "{if} statement not completed"},
      {"{ fn x}", "Empty macro or function name"},
      {"{1}", "Empty macro or function name"},
      {"{'x'}", "Empty macro or function name"},
      {"{fn+}", "Unexpected character"},
      {"{fn }", "Empty function name"},
      {"{fn (x)}", "Empty function name"},
      {"{fn CHAR_LENGTH x}", "Unexpected character"},
      {"{fn CHAR_LENGTH(x}", "Invalid bracket count in function call"},
      {"{fn CHAR_LENGTH((x)}", "Invalid bracket count in function call"},
      {"{fn CHAR_LENGTH(x))}", "Invalid bracket count in function call"},
      {"{fn CHAR_LENGTH(x) y}", "Invalid bracket count in function call"},
      {"{date 2010-01-31}", "Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}"},
      {"{date}", "Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}"},
      {"{time '}", "Invalid hour-minute-second string. The format is {time 'hh:mm:ss'}"},
      {"{timestamp x'1'}", "Invalid timestamp string. The format is {timestamp 'yyyy-mm-dd hh:mm:ss'}"},
      // A macro that reaches itself, directly or through another one.
      {"SELECT {SELF}", "Macro SELF refers to itself"},
      {"SELECT {loop_a}", "Macro LOOP_A refers to itself"},
  };
  // Reused after each error, so a failed expansion must leave the formatter fit for the next text.
  PgLikeFormatter formatter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    AnsiString text = c.input;
    try {
      formatter.Expand(text);
      ADD_FAILURE() << "expanded to " << text;
    } catch (const Exception& e) {
      // The exact class counts, not a descendant: this keeps the formatter's own errors apart from
      // the platform's EConvertError expected further down.
      EXPECT_TRUE(IsExactly<Exception>(e)) << e.ClassName();
      EXPECT_EQ(e.Message(), c.message);
    }
    // The text may be replaced only once the whole expansion has succeeded.
    EXPECT_EQ(text, c.input);
  }
  // More arguments than the format has items: the platform's format error.
  AnsiString text = "{fn SUBSTRING(a, 1)}";
  // The format of SUBSTRING has three items but gets two arguments, so formatting itself fails.
  // Four arguments, as in the first case above, are caught earlier by the count check.
  EXPECT_THROW(formatter.Expand(text), EConvertError);
  // Bytes the lexer does not know.
  text = "SELECT \x01";
  EXPECT_THROW(formatter.Expand(text), Exception);
}

TEST(UniSqlFormatter, LimitsTheNestingOfEscapes) {
  PgLikeFormatter formatter;
  AnsiString shallow, deep;
  for (int i = 0; i < 20; ++i) shallow += "{fn CHAR_LENGTH(";
  shallow += "x";
  for (int i = 0; i < 20; ++i) shallow += ")}";
  AnsiString text = shallow;
  formatter.Expand(text);
  // Twenty levels are within the limit. CHAR_LENGTH( has 12 characters, so the first 24 cover the
  // two outermost calls.
  EXPECT_EQ(text.substr(0, 24), "CHAR_LENGTH(CHAR_LENGTH(");

  // Unclosed escapes by the hundred thousand must not exhaust the stack.
  for (int i = 0; i < 100000; ++i) deep += "{x ";
  text = deep;
  try {
    formatter.Expand(text);
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The depth is what gets reported, not a missing brace, so the expansion stops on the way in,
    // long before it reaches the end of the text.
    EXPECT_EQ(e.Message(), "SQL escapes or macros are nested too deeply");
  }
}

TEST(UniSqlFormatter, KnowsDefinedMacros) {
  PgLikeFormatter formatter;
  // A blank name counts as defined, in line with the shared case where {if} without a name keeps
  // its branch. Other names are trimmed and compared without regard to case.
  EXPECT_TRUE(formatter.IsDefinedMacro(""));
  EXPECT_TRUE(formatter.IsDefinedMacro("  "));
  EXPECT_TRUE(formatter.IsDefinedMacro(" postgresql "));
  EXPECT_TRUE(formatter.IsDefinedMacro("Table_Name"));
  EXPECT_FALSE(formatter.IsDefinedMacro("ORACLE"));
  // Without connection macros only the predefined ones are left.
  formatter.SetMacros(nullptr, nullptr);
  EXPECT_FALSE(formatter.IsDefinedMacro("TABLE_NAME"));
  EXPECT_TRUE(formatter.IsDefinedMacro("DATETIME"));
  // With its list gone, TABLE_NAME expands to nothing instead of raising, while the predefined
  // DATETIME still gives TIMESTAMP.
  EXPECT_EQ(Expanded(formatter, "SELECT {TABLE_NAME}{DATETIME}"), "SELECT TIMESTAMP");
}

// A formatter of another dialect: its own quotes and a fallback for unknown functions.
class BracketFormatter : public TUniSqlFormatter {
 public:
  AnsiChar LeftQuote() const override { return '['; }
  AnsiChar RightQuote() const override { return ']'; }
  // Joins the name and the raw arguments with bars, so that a test can see where the arguments
  // were split and which blanks they kept.
  AnsiString ProcessUnknownFunction(const AnsiString& name, const std::vector<AnsiString>& args) override {
    AnsiString text = "<" + name;
    for (const AnsiString& arg : args) text += "|" + arg;
    return text + ">";
  }
};

TEST(UniSqlFormatter, DescendantsChooseQuotesAndUnknownFunctions) {
  BracketFormatter formatter;
  // Closed quoted names get the dialect's quotes, even an empty one, but a quote that is never
  // closed stays as it was written.
  EXPECT_EQ(Expanded(formatter, "SELECT \"a b\", \"\", \"open"), "SELECT [a b], [], \"open");
  // The comma inside the brackets does not split, which makes three arguments, the second with its
  // blanks. Bare has no argument list and arrives with no arguments at all.
  EXPECT_EQ(Expanded(formatter, "{fn Mine(a, (b, c) ,'d')}{fn Bare}"), "<Mine|a| (b, c) |'d'><Bare>");
  // A formatter without tables has no literal formats.
  AnsiString text = "{date '2010-01-31'}";
  // Unlike an unknown function, a literal has no fallback to override here: its format must come
  // from a function table, and none was set.
  EXPECT_THROW(formatter.Expand(text), EAssertionFailed);
  EXPECT_EQ(formatter.ParserClass(), TSQLParserClass::Of<TSQLParser>());
}

}  // namespace
}  // namespace tervane
