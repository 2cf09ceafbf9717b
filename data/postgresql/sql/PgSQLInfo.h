#pragma once
// TPgSQLInfo: the PostgreSQL dialect: unquoted names fold to lower case, "::" casts after a
// column are read past, and schema lists as the search path takes them.

#include "data/access/sql/SQLInfo.h"

namespace tervane {

class TPgSQLInfo : public TSQLInfo {
  TERVANE_CLASS(TPgSQLInfo, TSQLInfo)

 public:
  explicit TPgSQLInfo(TSQLParserClass parserClass) : TSQLInfo(std::move(parserClass)) {}

  // On ":" followed by ":", the type name after them is skipped and `code` and `lexem` become
  // the lexeme after it; a ":" followed by anything else is left for the caller.
  void SkipTypeCast(TSQLParser& parser, Integer& code, AnsiString& lexem) const override;
  TIdentCase IdentCase() const override { return icLower; }

  // A comma-separated list of schema names as the search path takes it: blanks and comments
  // dropped (so the lexemes of one element are joined), each element quoted when it needs
  // quoting, joined with ",".
  AnsiString NormalizeSchemaList(const AnsiString& text) const;
};

}  // namespace tervane
