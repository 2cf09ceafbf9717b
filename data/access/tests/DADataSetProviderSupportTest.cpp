// Provider support of the server dataset: "?" marks numbered outside quoted text and comments, and
// a statement run with the provider's parameters in a dataset of the connection.

#include <gtest/gtest.h>

#include <memory>

#include "data/access/DADataSet.h"
#include "data/access/tests/DADataSetTestSupport.h"
#include "platform/Params.h"

namespace tervane::testing {
namespace {

TEST(DADataSetProviderSupportTest, QuestionMarksOutsideQuotesAndCommentsAreNumbered) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"select * from t where a = ? and b = ?", "select * from t where a = :1 and b = :2"},
      {"select 'what?' from t where a = ?", "select 'what?' from t where a = :1"},
      {"select \"a?\" from t where a = ?", "select \"a?\" from t where a = :1"},
      {"select 'it''s ?' , ? from t", "select 'it''s ?' , :1 from t"},
      {"select ? -- why?\nfrom t /* ? */ where a = ?", "select :1 -- why?\nfrom t /* ? */ where a = :2"},
      {"select 'open ?", "select 'open ?"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TCustomDADataSet::NumberQuestionMarks(c.sql), c.expected) << c.sql;
}

class DADataSetProviderExecuteTest : public DADataSetTestBase {};

TEST_F(DADataSetProviderExecuteTest, TheStatementRunsWithTheParametersInOrder) {
  TParams params;
  TParam* first = params.CreateParam(ftInteger, "x", ptUnknown);
  first->SetValue(Variant(7));
  TParam* second = params.CreateParam(ftString, "y", ptInput);
  second->SetValue(Variant(AnsiString("b")));
  std::unique_ptr<TDataSet> made;
  dataSet->PSExecuteStatement("update t set a = ? where b = ? and c <> 'x?'", &params, &made);
  auto* resultSet = dynamic_cast<TCustomDADataSet*>(made.get());
  ASSERT_NE(resultSet, nullptr);
  EXPECT_EQ(resultSet->SQL().Text(), "update t set a = :1 where b = :2 and c <> 'x?'\r\n");
  ASSERT_EQ(resultSet->Params().Count(), 2);
  EXPECT_EQ(resultSet->Params().Items(0)->Name(), "1");
  EXPECT_EQ(resultSet->Params().Items(0)->ParamType(), ptInput);
  EXPECT_EQ(resultSet->Params().Items(0)->Value().AsInteger(), 7);
  EXPECT_EQ(resultSet->Params().Items(1)->Value().AsString(), "b");
  EXPECT_EQ(Server().CallCount("Execute"), 1);
}

}  // namespace
}  // namespace tervane::testing
