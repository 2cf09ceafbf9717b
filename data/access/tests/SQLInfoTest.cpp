/*
 * Checks how a SQL dialect treats names, with no connection involved: quoting, folding to the
 * dialect's case, splitting dotted names and converting name lists. Tests that cover many inputs
 * walk a local table of inputs and expected answers, and SCOPED_TRACE names the row, so a failure
 * points at its input. The base dialect answers icMixed, so tests that depend on the identifier
 * case go through CaseDialect, which replaces that one answer and leaves the rest of the base
 * logic in place.
 */
#include "data/access/sql/SQLInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Strings.h"

namespace tervane {
namespace {

// The base dialect with another identifier case.
class CaseDialect : public TSQLInfo {
 public:
  explicit CaseDialect(TIdentCase identCase)
      : TSQLInfo(TSQLParserClass::Of<TSQLParser>()), identCase_(identCase) {}
  // QuotesNeeded and NormalizeName follow this virtual answer: "AbC" needs quotes under icUpper,
  // while "AbC_1$" under icMixed does not.
  TIdentCase IdentCase() const override { return identCase_; }

 private:
  TIdentCase identCase_;
};

TEST(SQLInfo, BaseDialectAnswers) {
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  EXPECT_EQ(info.LeftQuote(), '"');
  EXPECT_EQ(info.RightQuote(), '"');
  EXPECT_EQ(info.IdentCase(), icMixed);
  EXPECT_TRUE(info.ParamQuoteAllowed());
  EXPECT_EQ(info.ParamLeadChar(), ':');
  EXPECT_EQ(info.ParserClass(), TSQLParserClass::Of<TSQLParser>());
}

TEST(SQLInfo, QuotesAndUnquotes) {
  struct Case {
    AnsiString name;
    bool quoted;
    AnsiString quote, unQuote;
  };
  // A name counts as quoted when it has at least two characters and both the first and the last
  // are quotes. The inside is not examined, so "a"."b" passes as one quoted name and loses just
  // its outer pair. A lone quote character is not quoted and gets a pair around it.
  const Case cases[] = {
      {"abc", false, "\"abc\"", "abc"},
      {"\"abc\"", true, "\"abc\"", "abc"},
      {"\"\"", true, "\"\"", ""},
      {"\"", false, "\"\"\"", "\""},
      {"", false, "\"\"", ""},
      {"\"abc", false, "\"\"abc\"", "\"abc"},
      {"abc\"", false, "\"abc\"\"", "abc\""},
      {"\"a\".\"b\"", true, "\"a\".\"b\"", "a\".\"b"},
  };
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(info.IsQuoted(c.name), c.quoted);
    EXPECT_EQ(info.QuoteName(c.name), c.quote);
    // A name already in the dialect's own double quotes comes back unchanged even though brackets
    // are asked for; the others are wrapped in the brackets given.
    EXPECT_EQ(info.Quote(c.name, '[', ']'), c.quoted ? c.name : "[" + c.name + "]");
    EXPECT_EQ(info.UnQuote(c.name), c.unQuote);
  }
  // Each inner apostrophe is doubled and one pair is put around the whole, so the text ends in
  // three: two for the inner one and one that closes the constant.
  EXPECT_EQ(TSQLInfo::ToStringConst("it's 'x'"), "'it''s ''x'''");
  EXPECT_EQ(TSQLInfo::ToStringConst(""), "''");
}

TEST(SQLInfo, QuotesNeededByIdentifierCase) {
  struct Case {
    AnsiString name;
    TIdentCase identCase;
    bool needed;
  };
  // A name goes without quotes when it starts with a letter, continues with letters, digits,
  // underscore or dollar, and has no letter of the other case under icUpper or icLower. The empty
  // name needs none.
  const Case cases[] = {
      {"", icMixed, false},
      {"abc", icMixed, false},
      {"AbC_1$", icMixed, false},
      {"ABC", icUpper, false},
      {"AbC", icUpper, true},
      {"abc", icLower, false},
      {"aBc", icLower, true},
      {"a_b$9", icLower, false},
      {"1abc", icMixed, true},
      {"_abc", icMixed, true},
      {"$abc", icMixed, true},
      {"a b", icMixed, true},
      {"a-b", icMixed, true},
      {"a#b", icMixed, true},
      {"a.b", icMixed, true},
      {"\"abc\"", icMixed, true},
      {"\xB0\xA1\xB3\xAA", icMixed, true},  // Hangul
  };
  for (const Case& c : cases) {
    // The case is part of the trace because "abc" stands in the table under two cases.
    SCOPED_TRACE(c.name + " case " + std::to_string(c.identCase));
    EXPECT_EQ(CaseDialect(c.identCase).QuotesNeeded(c.name), c.needed);
  }
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  EXPECT_EQ(info.QuoteIfNeed("abc"), "abc");
  EXPECT_EQ(info.QuoteIfNeed("a b"), "\"a b\"");
}

TEST(SQLInfo, NormalizesDottedAndQuotedNamesPartByPart) {
  struct Case {
    AnsiString name;
    TIdentCase identCase;
    // quoteNames puts every part in quotes without doubling existing ones; unQuote strips the
    // outer pair of a quoted part. A doubled quote inside a part does not end it, and unquoting
    // leaves it doubled.
    bool quoteNames, unQuote;
    AnsiString expected;
  };
  const Case cases[] = {
      {"", icLower, false, false, ""},
      {"Public.MyTable", icLower, false, false, "public.mytable"},
      {"Public.MyTable", icUpper, false, false, "PUBLIC.MYTABLE"},
      {"Public.MyTable", icMixed, false, false, "Public.MyTable"},
      // A quoted part keeps its case and its quotes; unquoting removes the quotes only.
      {"\"My Schema\".Table", icLower, false, false, "\"My Schema\".table"},
      {"\"My Schema\".Table", icLower, false, true, "My Schema.table"},
      {"db.\"My Schema\".T", icLower, false, false, "db.\"My Schema\".t"},
      // A quoted part that would not need quotes keeps them; an unquoted one that needs them gets them.
      {"\"abc\"", icMixed, false, false, "\"abc\""},
      {"my table", icLower, false, false, "\"my table\""},
      {"x.1y", icMixed, false, false, "x.\"1y\""},
      // Only a dot outside quotes splits.
      {"\"a.b\".c", icMixed, false, false, "\"a.b\".c"},
      {"\"a.b\".c", icMixed, false, true, "a.b.c"},
      {"\"a\"\".b\".c", icMixed, false, true, "a\"\".b.c"},
      // Quote always: no case folding.
      {"abc.Def", icUpper, true, false, "\"abc\".\"Def\""},
      {"\"abc\".def", icMixed, true, false, "\"abc\".\"def\""},
      {"a..b", icMixed, false, false, "a..b"},
      {"a.", icMixed, false, false, "a."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaseDialect(c.identCase).NormalizeName(c.name, c.quoteNames, c.unQuote), c.expected);
  }
  // Other quote characters: the split follows them, a part that needs quotes gets them.
  EXPECT_EQ(TSQLInfo(TSQLParserClass::Of<TSQLParser>()).NormalizeNameQuoted("[a.b].c d", '[', ']', false, true),
            "[a.b].c d");
  // With the last argument false the part with a space gets the brackets; the call above passes
  // true and leaves it bare.
  EXPECT_EQ(TSQLInfo(TSQLParserClass::Of<TSQLParser>()).NormalizeNameQuoted("a.c d", '[', ']', false, false),
            "a.[c d]");
}

TEST(SQLInfo, NormalizesAnyNumberOfPartsWithoutRecursion) {
  AnsiString name = "A";
  // With the first "A" this makes 200001 parts, enough to exhaust the stack if each part took a
  // nested call.
  for (int i = 0; i < 200000; ++i) name += ".A";
  AnsiString expected = "a";
  for (int i = 0; i < 200000; ++i) expected += ".a";
  EXPECT_EQ(CaseDialect(icLower).NormalizeName(name), expected);
}

TEST(SQLInfo, SplitsObjectNamesFromTheRight) {
  struct Case {
    AnsiString name;
    TExtTableInfo expected;
  };
  // The last part is the table, the one before it the schema, then the catalog. An empty part
  // keeps its place, so "s." has a schema and no table. Quoted parts keep their quotes, and DBLink
  // stays empty in every row.
  const Case cases[] = {
      {"", {}},
      {"t", {"t", "", "", ""}},
      {"s.t", {"t", "s", "", ""}},
      {"c.s.t", {"t", "s", "c", ""}},
      // A fourth part (and any further one) is dropped.
      {"x.c.s.t", {"t", "s", "c", ""}},
      {"y.x.c.s.t", {"t", "s", "c", ""}},
      {"\"a.b\".\"c.d\"", {"\"c.d\"", "\"a.b\"", "", ""}},
      {".t", {"t", "", "", ""}},
      {"s.", {"", "s", "", ""}},
  };
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExtTableInfo parts = info.SplitObjectName(c.name);
    EXPECT_EQ(parts.Table, c.expected.Table);
    EXPECT_EQ(parts.Schema, c.expected.Schema);
    EXPECT_EQ(parts.Catalog, c.expected.Catalog);
    EXPECT_EQ(parts.DBLink, c.expected.DBLink);
  }
}

TEST(SQLInfo, NameListsSplitAtCommasAndSemicolons) {
  struct Case {
    AnsiString text;
    std::vector<AnsiString> names;
  };
  const Case cases[] = {
      {"", {}},
      {" ; , ", {}},
      {"a, ;b;", {"a", "b"}},
      {"  x ; y,z  ", {"x", "y", "z"}},
      {"\"a b\",c", {"\"a b\"", "c"}},
  };
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    // The old entry must be gone afterwards, which shows that NamesToList replaces the content of
    // the list and does not append.
    list.Add("stale");
    info.NamesToList(c.text, list);
    std::vector<AnsiString> names;
    for (Integer i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    EXPECT_EQ(names, c.names);
  }
  TStringList list;
  EXPECT_EQ(info.NamesFromList(list), "");
  list.Add("a");
  list.Add("b c");
  list.Add("d");
  // Names are joined by semicolons without spaces or added quotes, so "b c" goes out as it is.
  EXPECT_EQ(info.NamesFromList(list), "a;b c;d");
}

}  // namespace
}  // namespace tervane
