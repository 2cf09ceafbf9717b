#pragma once
// TPgParser: the SQL lexer of the PostgreSQL provider. Over the generic SQL lexer it knows the
// keywords EXCEPT and ONLY, the clause order of PostgreSQL's SELECT (with LIMIT, OFFSET and FOR),
// dollar-quoted strings ($$...$$, $tag$...$tag$), nested block comments, and escape strings
// (E'...' or e'...', where a backslash escapes the quote).

#include "data/memory/sql/SQLParser.h"

namespace tervane {

constexpr Integer lxONLY = 129;
constexpr Integer lxEXCEPT = 1000;

// The generic SQL keywords with EXCEPT and ONLY. Built on first use, shared and never changed.
const TLexemeList& PgKeywordList();

class TPgParser : public TSQLParser {
  TERVANE_CLASS(TPgParser, TSQLParser)

 public:
  explicit TPgParser(const AnsiString& text);
  TPgParser(TStream& stream, const Encoding* encoding);

 protected:
  // The SQL set-up, then the PostgreSQL keywords, "/*" "*/" comments (nested), dollar quotes and
  // the clause order WHERE, GROUP, HAVING, UNION, 118, EXCEPT, ORDER, LIMIT, OFFSET, FOR.
  void InitParser() override;

  void ToEndOfStringStream(AnsiChar quote) override;
  void ToEndOfStringText(AnsiChar quote) override;

 private:
  // Whether the string whose first character is at the scan position opened with E' or e' (the
  // E standing alone, not ending a longer name).
  bool InEscapeString(AnsiChar quote);
  // Whether the quote at the scan position is escaped by an odd run of backslashes that began
  // after `contentStart`.
  bool QuoteIsEscaped(Int64 contentStart);
};

}  // namespace tervane
