/*
 * Supplies the SQL rules that the base lexer asks for through virtual methods, and ranks the
 * clauses of a SELECT. Both constructors run InitParser, which installs the shared symbol and
 * keyword lists and fills clauses_. The clause queries go through ClauseIndex, so a code's place
 * in clauses_ alone decides whether it is a clause and where it ranks.
 */
#include "data/memory/sql/SQLParser.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tervane {

const TLexemeList& SQLSymbolList() {
  static const TLexemeList list{{"*", lxAsterisk}, {"=", lxEqual}, {":", lxColon}, {",", lxComma},
                                {".", lxPoint},    {"/", lxSlash}, {";", lxSemicolon}};
  return list;
}

const TLexemeList& SQLKeywordList() {
  static const TLexemeList list{
      {"ALL", lxALL},         {"AND", lxAND},           {"AS", lxAS},
      {"BEGIN", lxBEGIN},     {"BY", lxBY},             {"COMMIT", lxCOMMIT},
      {"DELETE", lxDELETE},   {"DISTINCT", lxDISTINCT}, {"END", lxEND},
      {"EXECUTE", lxEXECUTE}, {"FETCH", lxFETCH},       {"FOR", lxFOR},
      {"FROM", lxFROM},       {"FULL", lxFULL},         {"GROUP", lxGROUP},
      {"HAVING", lxHAVING},   {"INNER", lxINNER},       {"INSERT", lxINSERT},
      {"INTO", lxINTO},       {"IS", lxIS},             {"JOIN", lxJOIN},
      {"LEFT", lxLEFT},       {"LIMIT", lxLIMIT},       {"LOCK", lxLOCK},
      {"MINUS", lxMINUS},     {"NOT", lxNOT},           {"OFFSET", lxOFFSET},
      {"ON", lxON},           {"OR", lxOR},             {"ORDER", lxORDER},
      {"OUTER", lxOUTER},     {"RELEASE", lxRELEASE},   {"RETURNING", lxRETURNING},
      {"RIGHT", lxRIGHT},     {"ROLLBACK", lxROLLBACK}, {"SAVEPOINT", lxSAVEPOINT},
      {"SELECT", lxSELECT},   {"SET", lxSET},           {"TO", lxTO},
      {"TRANSACTION", lxTRANSACTION}, {"UNION", lxUNION}, {"UPDATE", lxUPDATE},
      {"WHERE", lxWHERE},     {"WITH", lxWITH}};
  return list;
}

// A virtual call made while TParser is being constructed cannot reach this class's override, so
// each constructor calls InitParser itself; otherwise clauses_ would stay empty.
TSQLParser::TSQLParser(const AnsiString& text) : TParser(text) { InitParser(); }

TSQLParser::TSQLParser(TStream& stream, const Encoding* encoding) : TParser(stream, encoding) { InitParser(); }

void TSQLParser::InitParser() {
  TParser::InitParser();
  SetSymbolList(SQLSymbolList());
  SetKeywordList(SQLKeywordList());
  clauses_ = {lxWHERE, lxGROUP, lxHAVING, lxUNION, 118, lxMINUS, lxORDER};
}

// "a$b#c" is one identifier, but a leading "$" is still a symbol: "$x$a" gives "$" and then "x$a".
bool TSQLParser::IsAlpha(AnsiChar c) const { return TParser::IsAlpha(c) || c == '#' || c == '$'; }
bool TSQLParser::IsStringQuote(AnsiChar c) const { return c == '\''; }
bool TSQLParser::IsIdentQuote(AnsiChar c) const { return c == '"'; }

// At least one character must follow the dashes: "a--b" holds the comment "--b", while "a --" ends
// in two "-" symbols.
bool TSQLParser::IsInlineComment(Int64 position) {
  return GetChar(position) == '-' && GetChar(position + 1) == '-' && !AtEnd(position + 2);
}

bool TSQLParser::IsMacroLexem(Integer code) const { return code != lcString; }
bool TSQLParser::AllowNumericMacro() const { return false; }
bool TSQLParser::IsSelectModifier(Integer code) const { return code == lxALL || code == lxDISTINCT; }
bool TSQLParser::IsNullText(const AnsiString& text) const { return text == "NULL"; }
bool TSQLParser::IsExtraLexem(Integer) const { return false; }

Integer TSQLParser::ClauseIndex(Integer code) const {
  // SetClauses accepts an empty order, and the error then surfaces here, on the first clause
  // query.
  if (clauses_.empty()) throw EAssertionFailed("Empty clause order", "CRParser", __LINE__);
  auto at = std::find(clauses_.begin(), clauses_.end(), code);
  return at == clauses_.end() ? -1 : static_cast<Integer>(at - clauses_.begin());
}

bool TSQLParser::IsClauseLexem(Integer code) const { return ClauseIndex(code) >= 0; }

Integer TSQLParser::CompareClauses(Integer a, Integer b) const {
  Integer indexA = ClauseIndex(a);
  Integer indexB = ClauseIndex(b);
  // The test for non-clauses comes before the comparison, so FROM against FROM gives -2, not 0.
  // WHERE (0) against ORDER (6) gives -1.
  if (indexA < 0 || indexB < 0) return -2;
  return indexA < indexB ? -1 : indexA > indexB ? 1 : 0;
}

}  // namespace tervane
