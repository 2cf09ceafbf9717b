/*
 * Runs the clause routines over the table from ClauseCases() and compares each result of Apply
 * with the case's expected text. A second test leaves the table aside and calls GetWhere and
 * AddWhere directly, because it expects an exception instead of a text.
 */
#include "data/access/sql/SqlClauses.h"

#include <gtest/gtest.h>

#include "data/access/tests/SqlClausesCases.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using namespace testing;

const char* RoutineName(TClauseRoutine routine) {
  switch (routine) {
    case TClauseRoutine::AddWhere: return "AddWhere";
    case TClauseRoutine::SetWhere: return "SetWhere";
    case TClauseRoutine::GetFrom: return "GetFrom";
    case TClauseRoutine::GetWhere: return "GetWhere";
    case TClauseRoutine::SetOrderBy: return "SetOrderBy";
    case TClauseRoutine::GetOrderBy: return "GetOrderBy";
  }
  // A routine without a case above is traced as "?", and its table row is still checked.
  return "?";
}

TEST(SqlClauses, Table) {
  for (const TClauseCase& c : ClauseCases()) {
    SCOPED_TRACE(::testing::Message() << RoutineName(c.routine) << "(\"" << c.sql << "\", \"" << c.argument << "\")"
                                      << (c.skipComments ? " skipping comments" : "")
                                      << (c.limitDialect ? " with LIMIT" : ""));
    EXPECT_EQ(Apply(c), c.expected);
  }
}

TEST(SqlClauses, LexerErrorsPropagate) {
  const auto parser = TSQLParserClass::Of<TSQLParser>();
  // The \x01 byte sits inside the WHERE text, so it is met while the clause itself is being lexed.
  EXPECT_THROW(GetWhere("select * from t where a=\x01", parser, false), Exception);
  EXPECT_THROW(AddWhere("select * from t where a=\x01", "c=2", parser, false), Exception);
}

}  // namespace
}  // namespace tervane
