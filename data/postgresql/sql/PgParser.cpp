/*
 * Fits the generic SQL lexer to PostgreSQL by setting its keywords, comment marks and clause
 * order, and by changing how the end of a string is found. For an escape string, both overrides
 * let the base scan stop at a quote, then go on past it while QuoteIsEscaped holds. Other strings
 * take the base scan unchanged.
 */
#include "data/postgresql/sql/PgParser.h"

namespace tervane {

namespace {

// Characters of an unquoted PostgreSQL name: an E after one of them ends a name (name'...' is a
// typed literal), it does not open an escape string.
bool IsPgIdentChar(AnsiChar c) {
  // Where AnsiChar is signed, bytes from 128 up are negative, so the last test needs the unsigned
  // value.
  Byte b = static_cast<Byte>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '$' ||
         b >= 128;
}

}  // namespace

const TLexemeList& PgKeywordList() {
  static const TLexemeList list = [] {
    const TLexemeList& generic = SQLKeywordList();
    TLexemeList pg;
    for (Integer i = 0; i < generic.Count(); ++i) pg.Add(generic.Text(i), generic.Code(i));
    pg.Add("EXCEPT", lxEXCEPT);
    pg.Add("ONLY", lxONLY);
    return pg;
  }();
  return list;
}

// A virtual call made while the base constructor runs cannot reach this override, so both
// constructors call InitParser themselves.
TPgParser::TPgParser(const AnsiString& text) : TSQLParser(text) { InitParser(); }

TPgParser::TPgParser(TStream& stream, const Encoding* encoding) : TSQLParser(stream, encoding) { InitParser(); }

void TPgParser::InitParser() {
  TSQLParser::InitParser();
  SetKeywordList(PgKeywordList());
  SetBlockCommentBegin("/*");
  SetBlockCommentEnd("*/");
  SetNestedComments(true);
  SetDollarQuoting(true);
  SetClauses({lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxEXCEPT, lxORDER, lxLIMIT, lxOFFSET, lxFOR});
}

bool TPgParser::InEscapeString(AnsiChar quote) {
  // Position() is the first character after the opening quote.
  if (quote != '\'' || Position() < 3) return false;
  AnsiChar e = GetChar(Position() - 2);
  return (e == 'E' || e == 'e') && !IsPgIdentChar(GetChar(Position() - 3));
}

bool TPgParser::QuoteIsEscaped(Int64 contentStart) {
  Int64 backslashes = 0;
  // In E'a\' the run is one backslash, so the quote is escaped; in E'a\\' it is two, an escaped
  // backslash, and the quote closes the string.
  for (Int64 at = Position() - 1; at >= contentStart && GetChar(at) == '\\'; --at) ++backslashes;
  return backslashes % 2 == 1;
}

void TPgParser::ToEndOfStringStream(AnsiChar quote) {
  if (!InEscapeString(quote)) return TSQLParser::ToEndOfStringStream(quote);
  const Int64 contentStart = Position();
  for (;;) {
    TSQLParser::ToEndOfStringStream(quote);
    if (AtEnd(Position()) || !QuoteIsEscaped(contentStart)) return;
    // Without this step the base scan would start on the same escaped quote again.
    SetPosition(Position() + 1);
  }
}

void TPgParser::ToEndOfStringText(AnsiChar quote) {
  if (!InEscapeString(quote)) return TSQLParser::ToEndOfStringText(quote);
  const Int64 contentStart = Position();
  for (;;) {
    TSQLParser::ToEndOfStringText(quote);
    if (AtEnd(Position()) || !QuoteIsEscaped(contentStart)) return;
    SetPosition(Position() + 1);
  }
}

}  // namespace tervane
