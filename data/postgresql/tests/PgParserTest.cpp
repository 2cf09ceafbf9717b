/*
 * Runs the PostgreSQL dialect parser at three levels: the raw lexemes it yields, the clause order
 * it reports, and the SQL readers and formatter that take it as their parser class. The lexing
 * cases are read once from a string and once from a stream, and both must give the same list. The
 * reader tests hand over the class through TSQLParserClass::Of and compare tables, columns and
 * aliases. A parser is used up by one pass, so each text gets a new one, and the tests share no
 * state.
 */
#include "data/postgresql/sql/PgParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/access/sql/ColumnsInfo.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/postgresql/tests/PgExpansionCases.h"
#include "platform/classes/Streams.h"

namespace tervane {
namespace {

// The defaulted equality compares code and text, so the right kind of lexeme with the wrong text
// still fails.
struct Lexeme {
  Integer code;
  AnsiString text;
  bool operator==(const Lexeme&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Lexeme. It makes a failed comparison readable.
void PrintTo(const Lexeme& lexeme, std::ostream* os) { *os << lexeme.code << ":" << ::testing::PrintToString(lexeme.text); }

// Reads up to lcEnd, which is not stored, so an empty text gives an empty list. Whether comments
// appear depends on what the caller set on the parser before.
std::vector<Lexeme> LexAll(TParser& parser) {
  std::vector<Lexeme> result;
  AnsiString text;
  for (Integer code = parser.GetNext(text); code != lcEnd; code = parser.GetNext(text)) result.push_back({code, text});
  return result;
}

std::vector<Lexeme> LexText(const AnsiString& text) {
  TPgParser parser(text);
  return LexAll(parser);
}

// The stream is declared before the parser that reads from it, so it is destroyed after it.
std::vector<Lexeme> LexStream(const AnsiString& text) {
  TStringStream stream(text);
  TPgParser parser(stream, nullptr);
  return LexAll(parser);
}

TEST(PgParser, LexesTheTableOfCases) {
  // In the string cases the colon shows where the lexer ended the string: had it read too far, the
  // colon and p would be part of the string's text.
  const Lexeme colon{lxColon, ":"};
  struct Case {
    const char* name;
    AnsiString text;
    std::vector<Lexeme> expected;
  };
  // Mind the C++ escapes: the odd-run case is the SQL text E'\\\'' :p. Its three backslashes
  // escape the first quote and the second one closes the string, which leaves \\\' as the text.
  // String lexemes lose their quotes while quoted identifiers keep them, and keywords come back in
  // upper case.
  const Case cases[] = {
      {"escape string", "E'it\\'s' x", {{lcIdent, "E"}, {lcString, "it\\'s"}, {lcIdent, "x"}}},
      // The server reads e'...' as E'...'.
      {"lower-case escape string", "e'it\\'s' x", {{lcIdent, "e"}, {lcString, "it\\'s"}, {lcIdent, "x"}}},
      {"escape string after a symbol", "x||E'\\'' :p",
       {{lcIdent, "x"}, {lcSymbol, "|"}, {lcSymbol, "|"}, {lcIdent, "E"}, {lcString, "\\'"}, colon, {lcIdent, "p"}}},
      {"an even run of backslashes ends the string", "E'a\\\\' :p",
       {{lcIdent, "E"}, {lcString, "a\\\\"}, colon, {lcIdent, "p"}}},
      {"an odd run escapes the quote", "E'\\\\\\'' :p", {{lcIdent, "E"}, {lcString, "\\\\\\'"}, colon, {lcIdent, "p"}}},
      {"a name ending in E makes no escape string", "name'\\' :p NAME'\\' :q",
       {{lcIdent, "name"}, {lcString, "\\"}, colon, {lcIdent, "p"}, {lcIdent, "NAME"}, {lcString, "\\"}, colon,
        {lcIdent, "q"}}},
      {"plain strings end at a quote", "'it\\' :p", {{lcString, "it\\"}, colon, {lcIdent, "p"}}},
      {"a doubled quote as in the generic lexer", "'it''s'", {{lcString, "it"}, {lcString, "s"}}},
      {"unclosed escape string runs to the end", "E'a\\' b", {{lcIdent, "E"}, {lcString, "a\\' b"}}},
      {"escape string at the end", "E'", {{lcIdent, "E"}, {lcString, ""}}},
      {"identifier quotes are no escape strings", "E\"a\\\" b", {{lcIdent, "E"}, {lcIdent, "\"a\\\""}, {lcIdent, "b"}}},
      {"empty dollar tag", "$$a 'b' c$$ :p", {{lcString, "a 'b' c"}, colon, {lcIdent, "p"}}},
      {"named dollar tag", "$fn$ x $$ y $fn$", {{lcString, " x $$ y "}}},
      {"parameter number", "a = $1", {{lcIdent, "a"}, {lxEqual, "="}, {lcSymbol, "$"}, {lcNumber, "1"}}},
      {"dollar inside a name", "a$b$c", {{lcIdent, "a$b$c"}}},
      {"cast", "x::int", {{lcIdent, "x"}, colon, colon, {lcIdent, "int"}}},
      {"nested block comment", "/* a /* b */ :c */ d", {{lcComment, "/* a /* b */ :c */"}, {lcIdent, "d"}}},
      {"inline comment", "a -- :b\nc", {{lcIdent, "a"}, {lcComment, "-- :b"}, {lcIdent, "c"}}},
      {"keywords", "except Only minus",
       {{lxEXCEPT, "EXCEPT"}, {lxONLY, "ONLY"}, {lxMINUS, "MINUS"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPgParser parser(c.text);
    // Has to precede the first GetNext, because the comment cases expect lcComment lexemes.
    parser.SetSkipComments(false);
    EXPECT_EQ(LexAll(parser), c.expected);
    // A stream gives the same lexemes.
    TStringStream stream(c.text);
    // Comments are not switched on here, so the comment cases must match with the setting the
    // constructor leaves.
    TPgParser fromStream(stream, nullptr);
    EXPECT_EQ(LexAll(fromStream), c.expected);
  }
}

TEST(PgParser, LooksBehindTheQuoteAcrossStreamWindows) {
  // The E and the character before it on either side of a window boundary.
  for (Integer shift = -4; shift <= 2; ++shift) {
    SCOPED_TRACE(shift);
    // At shift -2 the blanks leave x and E as the last two characters of the first window and the
    // quote opens the next. At -1 the E itself comes after the boundary.
    AnsiString text(static_cast<std::size_t>(TParser::kWindowSize + shift), ' ');
    // Six lexemes: xE is a name, so its string is plain and ends after one backslash. The lone E
    // starts an escape string holding \', then come the colon and p.
    text += "xE'\\' E'\\'' :p";
    std::vector<Lexeme> expected = LexText(text);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[1], (Lexeme{lcString, "\\"}));
    EXPECT_EQ(expected[3], (Lexeme{lcString, "\\'"}));
    EXPECT_EQ(LexStream(text), expected);
  }
}

TEST(PgParser, ClauseOrder) {
  TPgParser parser("");
  EXPECT_EQ(parser.Clauses(), (TClausesArr{lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxEXCEPT, lxORDER, lxLIMIT,
                                           lxOFFSET, lxFOR}));
  EXPECT_TRUE(parser.IsClauseLexem(lxEXCEPT));
  EXPECT_FALSE(parser.IsClauseLexem(lxMINUS));
  EXPECT_FALSE(parser.IsClauseLexem(lxONLY));
  // The result follows the positions in the list above: -1 when the first clause stands earlier, 1
  // when later. MINUS is a keyword but no clause here, which gives -2.
  EXPECT_EQ(parser.CompareClauses(lxUNION, lxEXCEPT), -1);
  EXPECT_EQ(parser.CompareClauses(lxORDER, lxLIMIT), -1);
  EXPECT_EQ(parser.CompareClauses(lxLIMIT, lxOFFSET), -1);
  EXPECT_EQ(parser.CompareClauses(lxFOR, lxOFFSET), 1);
  EXPECT_EQ(parser.CompareClauses(lxMINUS, lxORDER), -2);
  EXPECT_TRUE(parser.NestedComments());
  EXPECT_TRUE(parser.DollarQuoting());
  // Compared with the generic list's count, so a keyword added there does not break this test,
  // while a change to the dialect's own two does.
  EXPECT_EQ(PgKeywordList().Count(), SQLKeywordList().Count() + 2);
}

TEST(PgParser, DialectReadersUseIt) {
  TSQLInfo info(TSQLParserClass::Of<TPgParser>());
  struct Case {
    AnsiString sql;
    std::vector<AnsiString> tables;
  };
  const Case cases[] = {
      {"SELECT * FROM ONLY a x, ONLY b", {"a x", "b "}},
      {"SELECT * FROM a LIMIT 10 OFFSET 2", {"a "}},
      {"SELECT * FROM a EXCEPT SELECT * FROM b", {"a "}},
      {"SELECT * FROM a FOR UPDATE", {"a "}},
      {"SELECT * FROM a /* , b /* nested */ , c */ , d", {"a ", "d "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TCRTablesInfo tables;
    info.ParseTablesInfo(c.sql, tables);
    std::vector<AnsiString> found;
    for (Integer i = 0; i < tables.GetCount(); ++i)
      found.push_back(tables.GetItem(i).GetTableName() + " " + tables.GetItem(i).TableAlias());
    EXPECT_EQ(found, c.tables);
  }

  TColumnsInfo columns;
  // The commas inside the dollar quotes and after the escaped quote belong to strings. If either
  // split the list, there would be more than three columns.
  info.ParseColumnsInfo("SELECT $$a, b$$ AS s, E'x\\', y' t, c FROM a", columns);
  ASSERT_EQ(columns.Count(), 3);
  EXPECT_EQ(columns.Items(0).Expr, "$$a, b$$");
  EXPECT_EQ(columns.Items(0).Alias, "s");
  EXPECT_EQ(columns.Items(1).Expr, "E'x\\', y'");
  EXPECT_EQ(columns.Items(1).Alias, "t");
  EXPECT_EQ(columns.Items(2).Name, "c");
}

// A dialect that reads past "::" casts after a column name, as the PostgreSQL command's does.
class CastDialect : public TSQLInfo {
 public:
  CastDialect() : TSQLInfo(TSQLParserClass::Of<TPgParser>()) {}
  // On entry code is the lexeme after the column name. For a::int, b it is the first colon, and on
  // return it is the comma. Without a second colon, code and lexem stay as they were.
  void SkipTypeCast(TSQLParser& parser, Integer& code, AnsiString& lexem) const override {
    if (code != lxColon) return;
    AnsiString next;
    if (parser.GetNext(next) != lxColon) {
      // Gives back the lexeme after a single colon, so the reader still finds g in f:g and keeps
      // the whole as an expression.
      parser.Back();
      return;
    }
    parser.GetNext(next);  // the type name
    code = parser.GetNext(lexem);
  }
};

TEST(PgParser, ColumnReaderLetsTheDialectSkipCasts) {
  CastDialect info;
  TColumnsInfo columns;
  // A cast that ends the column leaves a plain name. With + 1 after it, or parentheses before it,
  // the column is an expression and keeps its source text, cast included.
  info.ParseColumnsInfo("SELECT a::int, b::varchar AS x, c::int + 1 y, (d)::text e, f:g FROM t", columns);
  struct Column {
    AnsiString name, expr, alias;
    bool operator==(const Column&) const = default;
  };
  std::vector<Column> found;
  for (Integer i = 0; i < columns.Count(); ++i)
    found.push_back({columns.Items(i).Name, columns.Items(i).Expr, columns.Items(i).Alias});
  EXPECT_EQ(found, (std::vector<Column>{{"a", "", ""},
                                        {"b", "", "x"},
                                        {"", "c::int + 1", "y"},
                                        {"", "(d)::text", "e"},
                                        {"", "f:g", ""}}));
}

TEST(PgParser, FormatterLeavesPostgreSqlStringsAndCommentsAlone) {
  testing::PgLikeFormatter formatter;
  formatter.SetParserClass(TSQLParserClass::Of<TPgParser>());
  // A copy, since the PostgreSQL cases are appended to it. The generic cases run too, so the
  // dialect's parser must not change their results.
  auto all = testing::ExpansionCases();
  const auto& pg = testing::PgExpansionCases();
  all.insert(all.end(), pg.begin(), pg.end());
  for (const testing::ExpansionCase& c : all) {
    SCOPED_TRACE(c.name);
    // Expand rewrites its argument in place, so it gets a copy of the input.
    AnsiString text = c.input;
    formatter.Expand(text);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace tervane
