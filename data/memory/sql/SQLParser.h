#pragma once
// TSQLParser: the lexer for SQL. Over the base lexer it has its own symbol and keyword lists,
// "--" comments, identifiers quoted with the double quote, strings with the apostrophe only, "#"
// and "$" inside identifiers, and the order of the clauses of a SELECT.

#include <vector>

#include "data/memory/sql/Parser.h"

namespace tervane {

// Symbols of the SQL list.
constexpr Integer lxAsterisk = 1;
constexpr Integer lxEqual = 2;
constexpr Integer lxColon = 3;
constexpr Integer lxComma = 4;
constexpr Integer lxPoint = 5;
constexpr Integer lxSlash = 6;
constexpr Integer lxSemicolon = 7;

// Keywords of the SQL list. 118 and 129 are free for dialects (118 has a place in the clause
// order).
constexpr Integer lxALL = 100;
constexpr Integer lxAND = 101;
constexpr Integer lxAS = 102;
constexpr Integer lxBEGIN = 103;
constexpr Integer lxBY = 104;
constexpr Integer lxCOMMIT = 105;
constexpr Integer lxDELETE = 106;
constexpr Integer lxDISTINCT = 107;
constexpr Integer lxEND = 108;
constexpr Integer lxEXECUTE = 109;
constexpr Integer lxFETCH = 110;
constexpr Integer lxFOR = 111;
constexpr Integer lxFROM = 112;
constexpr Integer lxFULL = 113;
constexpr Integer lxGROUP = 114;
constexpr Integer lxHAVING = 115;
constexpr Integer lxINNER = 116;
constexpr Integer lxINSERT = 117;
constexpr Integer lxINTO = 119;
constexpr Integer lxIS = 120;
constexpr Integer lxJOIN = 121;
constexpr Integer lxLEFT = 122;
constexpr Integer lxLIMIT = 123;
constexpr Integer lxLOCK = 124;
constexpr Integer lxMINUS = 125;
constexpr Integer lxNOT = 126;
constexpr Integer lxOFFSET = 127;
constexpr Integer lxON = 128;
constexpr Integer lxOR = 130;
constexpr Integer lxORDER = 131;
constexpr Integer lxOUTER = 132;
constexpr Integer lxRELEASE = 133;
constexpr Integer lxRETURNING = 134;
constexpr Integer lxRIGHT = 135;
constexpr Integer lxROLLBACK = 136;
constexpr Integer lxSAVEPOINT = 137;
constexpr Integer lxSELECT = 138;
constexpr Integer lxSET = 139;
constexpr Integer lxTO = 140;
constexpr Integer lxTRANSACTION = 141;
constexpr Integer lxUNION = 142;
constexpr Integer lxUPDATE = 143;
constexpr Integer lxWHERE = 144;
constexpr Integer lxWITH = 145;

// Built on first use, shared and never changed.
const TLexemeList& SQLSymbolList();
const TLexemeList& SQLKeywordList();

using TClausesArr = std::vector<Integer>;

class TSQLParser : public TParser {
  TERVANE_CLASS(TSQLParser, TParser)

 public:
  explicit TSQLParser(const AnsiString& text);
  TSQLParser(TStream& stream, const Encoding* encoding);

  // Whether the macro scanner takes the lexeme after a macro prefix: all but strings.
  virtual bool IsMacroLexem(Integer code) const;
  // Whether a macro name may begin with a digit.
  virtual bool AllowNumericMacro() const;
  // ALL and DISTINCT.
  virtual bool IsSelectModifier(Integer code) const;
  virtual bool IsNullText(const AnsiString& text) const;
  virtual bool IsExtraLexem(Integer code) const;

  bool IsClauseLexem(Integer code) const;
  // -1 when clause a comes before b, 1 after, 0 the same; -2 when either is no clause.
  Integer CompareClauses(Integer a, Integer b) const;
  const TClausesArr& Clauses() const { return clauses_; }

 protected:
  // The base set-up, then the SQL lists and the clause order WHERE, GROUP, HAVING, UNION, 118,
  // MINUS, ORDER.
  void InitParser() override;

  bool IsAlpha(AnsiChar c) const override;
  bool IsStringQuote(AnsiChar c) const override;
  bool IsIdentQuote(AnsiChar c) const override;
  bool IsInlineComment(Int64 position) override;

  void SetClauses(TClausesArr clauses) { clauses_ = std::move(clauses); }

 private:
  Integer ClauseIndex(Integer code) const;

  TClausesArr clauses_;
};

// A dialect's lexer class, created over the text to scan.
using TSQLParserClass = TMetaClass<TSQLParser, const AnsiString&>;

}  // namespace tervane
