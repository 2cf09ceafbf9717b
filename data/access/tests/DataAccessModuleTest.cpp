#include <gtest/gtest.h>

#include "data/access/module/DataAccessModule.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/StatementTypes.h"
#include "data/memory/sql/SQLParser.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

TEST(StatementTypes, UpdateKindToStatementType) {
  struct Case {
    TUpdateKind kind;
    TStatementType type;
  };
  const Case cases[] = {{ukModify, stUpdate}, {ukInsert, stInsert}, {ukDelete, stDelete}};
  for (const Case& c : cases) EXPECT_EQ(UpdateKindToStatementType(c.kind), c.type);
  EXPECT_THROW(UpdateKindToStatementType(static_cast<TUpdateKind>(3)), EAssertionFailed);
  EXPECT_EQ(stBatchUpdate, 9);
  EXPECT_EQ(stRefreshQuick, 7);
}

// The shared object exists from start-up; repeated start-ups and close-downs create and free it
// once each (a second object would leak and a second free would be caught under ASan).
TEST(DataAccessModule, StartUpCreatesAndCloseDownFreesTheSharedSQLInfoOnce) {
  ASSERT_TRUE(DataAccessInitialized());
  TSQLInfo* first = &DefaultSQLInfo();
  EXPECT_EQ(first->ParserClass(), TSQLParserClass::Of<TSQLParser>());
  EXPECT_EQ(first->QuoteName("a b"), "\"a b\"");
  InitializeDataAccess();
  EXPECT_EQ(&DefaultSQLInfo(), first);

  FinalizeDataAccess();
  EXPECT_FALSE(DataAccessInitialized());
  EXPECT_THROW(DefaultSQLInfo(), EAssertionFailed);
  FinalizeDataAccess();

  // Left started for the program's own close-down.
  InitializeDataAccess();
  EXPECT_TRUE(DataAccessInitialized());
  EXPECT_EQ(DefaultSQLInfo().ParserClass(), TSQLParserClass::Of<TSQLParser>());
}

}  // namespace
}  // namespace tervane
