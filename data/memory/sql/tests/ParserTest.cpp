/*
 * Checks the base and SQL lexers over text held in memory, together with the lexeme lists they
 * search. A table of cases covers what GetNext returns under each option; separate tests cover
 * errors, line and column counts, stepping back, the ToLexem searches and the clause order. LexAll
 * drives a parser to lcEnd and collects code and text pairs, which are compared whole with the
 * expected list. A small dialect at the end shows how symbols of several characters are matched.
 */
#include "data/memory/sql/Parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/memory/sql/SQLParser.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

struct Lexeme {
  Integer code;
  AnsiString text;
  bool operator==(const Lexeme&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Lexeme.
// PrintToString escapes control characters, which keeps blanks and line breaks readable in a
// failure.
void PrintTo(const Lexeme& lexeme, std::ostream* os) { *os << lexeme.code << ":" << ::testing::PrintToString(lexeme.text); }

enum class Dialect { Base, Sql };

// Both kinds come back as TParser, so the table loop sets options and scans through the base
// interface, and the SQL behaviour comes from the overrides and lists.
std::unique_ptr<TParser> MakeParser(Dialect dialect, const AnsiString& text) {
  if (dialect == Dialect::Sql) return std::make_unique<TSQLParser>(text);
  return std::make_unique<TParser>(text);
}

std::vector<Lexeme> LexAll(TParser& parser) {
  std::vector<Lexeme> result;
  AnsiString text;
  // lcEnd ends the loop and is not recorded, which is why empty input and skipped blanks expect an
  // empty list.
  for (Integer code = parser.GetNext(text); code != lcEnd; code = parser.GetNext(text)) result.push_back({code, text});
  return result;
}

// The loop passes every one of these to the parser, so a case depends on the defaults given here
// and not on the parser's own. A designated initializer changes just the options it names.
struct Options {
  bool skipBlanks = true;
  bool skipComments = false;
  bool upperKeywords = true;
  bool keywordsOff = false;
  bool keepQuotes = false;
  bool dollarQuoting = false;
  bool nestedComments = false;
};

struct LexCase {
  const char* name;
  Dialect dialect;
  AnsiString text;
  Options options;
  std::vector<Lexeme> expected;
};

TEST(Parser, LexesTheTableOfCases) {
  const Options blanks{.skipBlanks = false};
  const Options skipComments{.skipComments = true};
  const Options keepQuotes{.keepQuotes = true};
  const Options dollars{.dollarQuoting = true};
  const Options dollarsKept{.keepQuotes = true, .dollarQuoting = true};
  const Options nested{.nestedComments = true};
  // Expected codes depend on the lexer's symbol list: "*" is 10 to the base lexer and lxAsterisk
  // to SQL. A symbol missing from the list comes out as lcSymbol, as "<" does in SQL, where the
  // base list gives 18. Keywords are expected in upper case unless upperKeywords is off, while
  // identifiers keep their case. In "1.5e3.2" the number stops at "e", since exponents are not
  // read, and the later point is a symbol of its own.
  const LexCase cases[] = {
      {"empty", Dialect::Sql, "", {}, {}},
      {"only blanks", Dialect::Sql, " \t\r\n", {}, {}},
      {"closing delimiter overlaps the opening one", Dialect::Base, "/*/ x */", {},
       {{lcComment, "/*/"}, {lcIdent, "x"}, {10, "*"}, {15, "/"}}},
      {"SQL inline comment", Dialect::Sql, "a--b", {}, {{lcIdent, "a"}, {lcComment, "--b"}}},
      {"-- with nothing after is no comment", Dialect::Sql, "a --", {},
       {{lcIdent, "a"}, {lcSymbol, "-"}, {lcSymbol, "-"}}},
      {"skipped comments", Dialect::Sql, "a /* x\r\n */ -- y\r\nb", skipComments, {{lcIdent, "a"}, {lcIdent, "b"}}},
      {"unclosed block comment runs to the end", Dialect::Sql, "a /* b", {}, {{lcIdent, "a"}, {lcComment, "/* b"}}},
      {"flat comments end at the first end", Dialect::Sql, "/* a /* b */ c */", {},
       {{lcComment, "/* a /* b */"}, {lcIdent, "c"}, {lxAsterisk, "*"}, {lxSlash, "/"}}},
      {"nested comments", Dialect::Sql, "/* a /* b */ c */ d", nested, {{lcComment, "/* a /* b */ c */"}, {lcIdent, "d"}}},
      {"nested: the opening delimiter is no end", Dialect::Sql, "/*/ x */", nested, {{lcComment, "/*/ x */"}}},
      {"nested: unclosed inner comment runs to the end", Dialect::Sql, "/* /* */ x", nested,
       {{lcComment, "/* /* */ x"}}},
      {"nested: stars before the end", Dialect::Sql, "/***/x", nested, {{lcComment, "/***/"}, {lcIdent, "x"}}},
      {"base inline comment", Dialect::Base, "a //x", {}, {{lcIdent, "a"}, {lcComment, "//x"}}},
      {"// at the end is two symbols", Dialect::Base, "a //", {}, {{lcIdent, "a"}, {15, "/"}, {15, "/"}}},
      {"doubled quote closes and reopens", Dialect::Sql, "select 'it''s'", {},
       {{lxSELECT, "SELECT"}, {lcString, "it"}, {lcString, "s"}}},
      {"keywords as written", Dialect::Sql, "Select", Options{.upperKeywords = false}, {{lxSELECT, "Select"}}},
      {"keywords off", Dialect::Sql, "Select", Options{.keywordsOff = true}, {{lcIdent, "Select"}}},
      {"quoted identifier keeps its quotes", Dialect::Sql, "\"Order\"", {}, {{lcIdent, "\"Order\""}}},
      {"unclosed quoted identifier", Dialect::Sql, "\"abc", {}, {{lcIdent, "\"abc"}}},
      {"unclosed string", Dialect::Sql, "'abc", {}, {{lcString, "abc"}}},
      {"unclosed string with quotes kept", Dialect::Sql, "'abc", keepQuotes, {{lcString, "'abc"}}},
      {"string with quotes kept", Dialect::Sql, "'it' ''", keepQuotes, {{lcString, "'it'"}, {lcString, "''"}}},
      {"base strings take either quote", Dialect::Base, "\"a\" 'b'", {}, {{lcString, "a"}, {lcString, "b"}}},
      {"dollar before a digit is a symbol", Dialect::Sql, "$1", dollars, {{lcSymbol, "$"}, {lcNumber, "1"}}},
      {"dollar-quoted string", Dialect::Sql, "$x$a$b$x$", dollars, {{lcString, "a$b"}}},
      {"dollar-quoted string kept", Dialect::Sql, "$x$a$b$x$", dollarsKept, {{lcString, "$x$a$b$x$"}}},
      {"empty dollar tag", Dialect::Sql, "$$a 'b' c$$ d", dollars, {{lcString, "a 'b' c"}, {lcIdent, "d"}}},
      {"unclosed dollar body runs to the end", Dialect::Sql, "$q$abc", dollars, {{lcString, "abc"}}},
      {"unclosed dollar tag runs to the end", Dialect::Sql, "$abc", dollarsKept, {{lcString, "$abc"}}},
      {"dollars off: part of a name in SQL", Dialect::Sql, "$x$a", {}, {{lcSymbol, "$"}, {lcIdent, "x$a"}}},
      {"decimal number", Dialect::Sql, "12.5", {}, {{lcNumber, "12.5"}}},
      {"a point without digits ends the number", Dialect::Sql, "12.", {}, {{lcNumber, "12"}, {lxPoint, "."}}},
      {"a point without digits, base list", Dialect::Base, "12.", {}, {{lcNumber, "12"}, {14, "."}}},
      {"no exponent and no second point", Dialect::Sql, "1.5e3.2", {},
       {{lcNumber, "1.5"}, {lcIdent, "e3"}, {lxPoint, "."}, {lcNumber, "2"}}},
      {"# and $ continue SQL names", Dialect::Sql, "a$b#c", {}, {{lcIdent, "a$b#c"}}},
      {"# and $ are symbols to the base lexer", Dialect::Base, "a$b#c", {},
       {{lcIdent, "a"}, {4, "$"}, {lcIdent, "b"}, {3, "#"}, {lcIdent, "c"}}},
      {"underscore starts a name", Dialect::Sql, "_a1 from_x FROM", {},
       {{lcIdent, "_a1"}, {lcIdent, "from_x"}, {lxFROM, "FROM"}}},
      {"Hangul bytes are letters", Dialect::Sql, "\xB0\xA1\xB3\xAA=1", {},
       {{lcIdent, "\xB0\xA1\xB3\xAA"}, {lxEqual, "="}, {lcNumber, "1"}}},
      {"SQL symbols", Dialect::Sql, ":p,a.b<=c", {},
       {{lxColon, ":"}, {lcIdent, "p"}, {lxComma, ","}, {lcIdent, "a"}, {lxPoint, "."}, {lcIdent, "b"},
        {lcSymbol, "<"}, {lxEqual, "="}, {lcIdent, "c"}}},
      {"base symbols are single entries", Dialect::Base, "<=(", {}, {{18, "<"}, {19, "="}, {8, "("}}},
      {"base keywords", Dialect::Base, "a and not b Or c", {},
       {{lcIdent, "a"}, {29, "AND"}, {30, "NOT"}, {lcIdent, "b"}, {31, "OR"}, {lcIdent, "c"}}},
      {"blanks as lexemes", Dialect::Sql, "a \t b\r\n", blanks,
       {{lcIdent, "a"}, {lcBlank, " \t "}, {lcIdent, "b"}, {lcBlank, "\r\n"}}},
  };
  for (const LexCase& c : cases) {
    // Names the case in a failure message, as all the cases share the same assertions.
    SCOPED_TRACE(c.name);
    auto parser = MakeParser(c.dialect, c.text);
    parser->SetSkipBlanks(c.options.skipBlanks);
    parser->SetSkipComments(c.options.skipComments);
    parser->SetUpperKeywords(c.options.upperKeywords);
    parser->SetKeywordsOff(c.options.keywordsOff);
    parser->SetKeepQuotes(c.options.keepQuotes);
    parser->SetDollarQuoting(c.options.dollarQuoting);
    parser->SetNestedComments(c.options.nestedComments);
    EXPECT_EQ(LexAll(*parser), c.expected);
    // The text starts filled so that the check for "" proves GetNext clears it. LexAll has already
    // met the end, so this also shows that lcEnd can be asked for again.
    AnsiString text = "not cleared";
    EXPECT_EQ(parser->GetNext(text), lcEnd);
    EXPECT_EQ(text, "");
  }
}

TEST(Parser, UnknownByteRaisesAndStaysPut) {
  // Zero is among the bytes because GetChar also gives '\0' past the end; a zero byte inside the
  // text must still raise and not pass for the end.
  for (Byte bad : {Byte{7}, Byte{0}, Byte{0x1F}, Byte{0x7F}}) {
    AnsiString text = "ab ";
    text.push_back(static_cast<char>(bad));
    TSQLParser parser(text);
    EXPECT_EQ(parser.GetNextCode(), lcIdent);
    // Four hex digits and the terminating zero: byte 7 is written as "0007".
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", bad);
    try {
      parser.GetNextCode();
      ADD_FAILURE() << "no exception for byte " << int{bad};
    } catch (const Exception& e) {
      // The one-character string is built with an explicit length, so a zero byte stays in the
      // expected message.
      EXPECT_EQ(e.Message(), "Parser: The unknown symbol '" + AnsiString(1, static_cast<char>(bad)) + "'  $" + hex);
      // A class derived from Exception would also land in this catch, so the exact type is checked
      // separately.
      EXPECT_TRUE(IsExactly<Exception>(e));
    }
    // "ab" and the blank take offsets 0 to 2, so the scan passes the blank and stops on the bad
    // byte without consuming it.
    EXPECT_EQ(parser.CurrentPosition(), 3);
  }
}

TEST(Parser, CountsLinesAndColumns) {
  TSQLParser parser("a\r\nb\rc\nd\r\n\r\n  e");
  AnsiString text;
  std::vector<std::pair<Int64, Int64>> lines;  // line and column of each lexeme's end
  while (parser.GetNext(text) != lcEnd) lines.push_back({parser.CurrentLine(), parser.CurrentColumn()});
  EXPECT_EQ(lines, (std::vector<std::pair<Int64, Int64>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 3}}));
}

TEST(Parser, StringsCountLinesOnlyWhenAsked) {
  for (bool count : {false, true}) {
    TSQLParser parser("'x\r\ny' z");
    parser.SetCountLinesInStrings(count);
    AnsiString text;
    EXPECT_EQ(parser.GetNext(text), lcString);
    EXPECT_EQ(text, "x\r\ny");
    EXPECT_EQ(parser.GetNext(text), lcIdent);
    EXPECT_EQ(parser.CurrentLine(), count ? 1 : 0);
  }
}

TEST(Parser, ADollarTagWithALineBreakCountsItAtBothEnds) {
  TSQLParser parser("$a\r\n$body$a\r\n$ z");
  parser.SetDollarQuoting(true);
  parser.SetCountLinesInStrings(true);
  AnsiString text;
  EXPECT_EQ(parser.GetNext(text), lcString);
  EXPECT_EQ(text, "body");
  EXPECT_EQ(parser.GetNext(text), lcIdent);
  EXPECT_EQ(parser.CurrentLine(), 2);
  // Columns restart after the break in the closing tag: "$", the blank and "z" bring the count to
  // 3.
  EXPECT_EQ(parser.CurrentColumn(), 3);
}

TEST(Parser, PositionsAndBack) {
  TSQLParser parser("select  a\r\nfrom t");
  AnsiString text;
  EXPECT_EQ(parser.GetNext(text), lxSELECT);
  EXPECT_EQ(parser.PreviousPosition(), 0);
  // Positions count the characters consumed, so the end of "select" is 6, which is also the offset
  // of the blank after it.
  EXPECT_EQ(parser.CurrentPosition(), 6);
  EXPECT_EQ(parser.GetNext(text), lcIdent);
  EXPECT_EQ(parser.PrevPrevPosition(), 0);
  EXPECT_EQ(parser.PreviousPosition(), 6);  // the scan began before the blanks
  EXPECT_EQ(parser.CurrentPosition(), 9);
  EXPECT_EQ(parser.GetNext(text), lxFROM);
  EXPECT_EQ(parser.CurrentLine(), 1);
  EXPECT_EQ(parser.PreviousColumn(), 9);  // the scan start's column, on the line before the break
  // Back scans the same lexeme again, line count included.
  parser.Back();
  // Back returns to where the scan of FROM began, before the line break, so the line falls from 1
  // to 0 and the next GetNext counts the break again.
  EXPECT_EQ(parser.CurrentPosition(), 9);
  EXPECT_EQ(parser.CurrentLine(), 0);
  EXPECT_EQ(parser.GetNext(text), lxFROM);
  EXPECT_EQ(parser.CurrentLine(), 1);
  EXPECT_EQ(parser.CurrentColumn(), 4);
  // New text replaces the old and scanning starts over from its beginning.
  parser.SetText("x");
  EXPECT_EQ(parser.GetNext(text), lcIdent);
  EXPECT_EQ(text, "x");
  // GetChar counts from 1, unlike the positions above, and gives '\0' past the end.
  EXPECT_EQ(parser.GetChar(1), 'x');
  EXPECT_EQ(parser.GetChar(2), '\0');
}

TEST(Parser, ToLexemNestsOnlyUnlistedBrackets) {
  TSQLParser sql("select (select x from y) from z");
  // With nesting on, the FROM inside the brackets, which ends at 21, is passed over.
  EXPECT_EQ(sql.ToLexem(lxFROM, true), lxFROM);
  EXPECT_EQ(sql.CurrentPosition(), 29);  // the second FROM
  // The search goes on from the current position, and no FROM is left after the second.
  EXPECT_EQ(sql.ToLexem(lxFROM, true), lcEnd);

  TSQLParser sqlFlat("select (select x from y) from z");
  EXPECT_EQ(sqlFlat.ToLexem(lxFROM), lxFROM);
  EXPECT_EQ(sqlFlat.CurrentPosition(), 21);

  // The base list has "(" 8 and ")" 9: they are no -102 lexemes and do not nest.
  TParser base("(x) y");
  // The brackets are ignored here, so the search stops at the "x" inside them, which ends at 2.
  // SQL leaves brackets unlisted, so the same text below yields "y", ending at 5.
  AnsiString text;
  EXPECT_EQ(base.ToLexem(lcIdent, true), lcIdent);
  EXPECT_EQ(base.CurrentPosition(), 2);
  TSQLParser nested("(x) y");
  EXPECT_EQ(nested.ToLexem(lcIdent, true), lcIdent);
  EXPECT_EQ(nested.CurrentPosition(), 5);
}

TEST(Parser, ToLexemInListStopsAtTheFirstTopLevelCode) {
  const Integer codes[] = {lxWITH, lxSELECT};
  TSQLParser parser("(select 1) with x as (select 2) select 3");
  // The SELECT inside the leading brackets is passed over, so WITH is the first match.
  EXPECT_EQ(parser.ToLexemInList(codes), lxWITH);
  // The bracketed "select 2" is skipped as well; the match is the last SELECT, which ends at 38.
  EXPECT_EQ(parser.ToLexemInList(codes), lxSELECT);
  EXPECT_EQ(parser.CurrentPosition(), 38);
  EXPECT_EQ(parser.ToLexemInList(codes), lcEnd);
}

TEST(Parser, ToLexemTextMatchesWholeLexemes) {
  TSQLParser parser("select xy, 'x', /* x */ X, :p from t");
  // The match ignores case: the capital "X" at offset 24 is found by "x".
  EXPECT_TRUE(parser.ToLexemText("x"));  // not "xy", not the string, not the comment
  EXPECT_EQ(parser.CurrentPosition(), 25);
  EXPECT_TRUE(parser.ToLexemText(":"));
  AnsiString text;
  EXPECT_EQ(parser.GetNext(text), lcIdent);
  EXPECT_EQ(text, "p");
  EXPECT_EQ(parser.GetNext(text), lxFROM);  // keywords are looked up again afterwards
  EXPECT_FALSE(parser.ToLexemText("missing"));

  TSQLParser numbers("12 12.5");
  // The lexeme "12" comes first but is not accepted as a match for a longer text; the whole of
  // "12.5" is found, ending at 7.
  EXPECT_TRUE(numbers.ToLexemText("12.5"));
  EXPECT_EQ(numbers.CurrentPosition(), 7);
}

TEST(Parser, SQLDialectAnswers) {
  TSQLParser parser("");
  EXPECT_FALSE(parser.IsMacroLexem(lcString));
  EXPECT_TRUE(parser.IsMacroLexem(lcIdent));
  EXPECT_TRUE(parser.IsMacroLexem(lxSELECT));
  EXPECT_FALSE(parser.AllowNumericMacro());
  EXPECT_TRUE(parser.IsSelectModifier(lxALL));
  EXPECT_TRUE(parser.IsSelectModifier(lxDISTINCT));
  EXPECT_FALSE(parser.IsSelectModifier(lxSELECT));
  EXPECT_TRUE(parser.IsNullText("NULL"));
  EXPECT_FALSE(parser.IsNullText("NUL"));
  EXPECT_FALSE(parser.IsExtraLexem(lcIdent));

  EXPECT_EQ(parser.Clauses(), (TClausesArr{lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxMINUS, lxORDER}));
  // 118 has no keyword in the SQL list, yet it counts as a clause because its place in the order
  // is all that matters.
  EXPECT_TRUE(parser.IsClauseLexem(118));
  EXPECT_FALSE(parser.IsClauseLexem(lxFROM));
  EXPECT_EQ(parser.CompareClauses(lxWHERE, lxORDER), -1);
  EXPECT_EQ(parser.CompareClauses(lxORDER, lxGROUP), 1);
  EXPECT_EQ(parser.CompareClauses(lxHAVING, lxHAVING), 0);
  EXPECT_EQ(parser.CompareClauses(lxWHERE, lxFROM), -2);
  // Even equal codes give -2 when they are not clauses.
  EXPECT_EQ(parser.CompareClauses(lxFROM, lxFROM), -2);
}

TEST(Parser, ListsAreSortedAndSearchedWithAsciiFolding) {
  const TLexemeList& keywords = SQLKeywordList();
  // The codes run from 100 to 145 without 118 and 129, which makes 44; a new keyword changes this
  // number.
  EXPECT_EQ(keywords.Count(), 44);
  // Strict order also rules out duplicate keywords.
  for (Integer i = 1; i < keywords.Count(); ++i) EXPECT_LT(keywords.Text(i - 1), keywords.Text(i));
  EXPECT_EQ(keywords.Code(keywords.Find("select")), lxSELECT);
  EXPECT_EQ(keywords.Code(keywords.Find("Transaction")), lxTRANSACTION);
  // One letter too many or too few is no match: Find compares the whole text, not a prefix.
  EXPECT_EQ(keywords.Find("SELECTS"), -1);
  EXPECT_EQ(keywords.Find("SELEC"), -1);
  EXPECT_EQ(CommonSymbolList().Count(), 28);
  EXPECT_TRUE(SQLSymbolList().Starts().Contains(':'));
  EXPECT_FALSE(SQLSymbolList().Starts().Contains('('));

  // The lowest of equal entries, and only "a"-"z" of the text are folded.
  TLexemeList list{{"AB", 5}, {"AB", 6}, {"\xC0", 7}};
  // "ab" folds to "AB", which is listed twice, and the entry with code 5 comes first.
  EXPECT_EQ(list.Code(list.Find("ab")), 5);
  // 0xE0 and 0xC0 differ by 0x20, just as "a" and "A" do, so folding beyond ASCII would wrongly
  // find the entry.
  EXPECT_EQ(list.Find("\xE0"), -1);
  // Code 0 is refused when an entry is added.
  EXPECT_THROW(list.Add("X", 0), EAssertionFailed);
}

// A dialect with a two-character symbol: the longest run of listed prefixes wins.
class TArrowParser : public TParser {
 public:
  // InitParser runs here because virtual dispatch does not reach this class during the base
  // constructor, and the arrow list would otherwise not be installed.
  explicit TArrowParser(const AnsiString& text) : TParser(text) { InitParser(); }

 protected:
  void InitParser() override {
    TParser::InitParser();
    SetSymbolList(Symbols());
  }

 private:
  static const TLexemeList& Symbols() {
    // "->>" can be reached because "-" and "->" are listed too; each step of the run needs an
    // entry of its own.
    static const TLexemeList list{{"-", 1}, {"->", 2}, {"->>", 3}, {">", 4}};
    return list;
  }
};

TEST(Parser, SymbolsGrowWhileTheRunIsListed) {
  TArrowParser parser("a->>b->c-->d");
  // In "-->" the run "--" is not listed, so the first "-" stands alone with code 1 and the scan
  // resumes at "->", code 2.
  std::vector<Lexeme> expected = {{lcIdent, "a"}, {3, "->>"}, {lcIdent, "b"}, {2, "->"}, {lcIdent, "c"},
                                  {1, "-"},       {2, "->"},  {lcIdent, "d"}};
  EXPECT_EQ(LexAll(parser), expected);
}

}  // namespace
}  // namespace tervane
