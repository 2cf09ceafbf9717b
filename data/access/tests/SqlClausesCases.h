#pragma once
// The table of the clause routines' cases, shared by the table test and by the check that every
// rewritten statement still parses on PostgreSQL. The statements use two tables:
//   t (a int, b int, c int, s text) and u (a int, b int).

#include <vector>

#include "data/access/sql/SqlClauses.h"
#include "platform/core/Types.h"

namespace tervane::testing {

enum class TClauseRoutine { AddWhere, SetWhere, GetFrom, GetWhere, SetOrderBy, GetOrderBy };

// A dialect whose clause order goes on after ORDER with LIMIT, as a server's dialect does.
class TLimitSQLParser : public TSQLParser {
  TERVANE_CLASS(TLimitSQLParser, TSQLParser)

 public:
  explicit TLimitSQLParser(const AnsiString& text);

 protected:
  void InitParser() override;
};

struct TClauseCase {
  TClauseRoutine routine;
  const char* sql;
  const char* argument;  // the condition or field list of the setters
  const char* expected;
  bool validSql;  // the input parses on PostgreSQL, so a rewritten text must too
  bool skipComments = false;
  bool limitDialect = false;
};

const std::vector<TClauseCase>& ClauseCases();

// Runs the case's routine.
AnsiString Apply(const TClauseCase& c);

// Whether the routine gives back a statement (rather than a part of one).
inline bool Rewrites(TClauseRoutine routine) {
  return routine == TClauseRoutine::AddWhere || routine == TClauseRoutine::SetWhere ||
         routine == TClauseRoutine::SetOrderBy;
}

}  // namespace tervane::testing
