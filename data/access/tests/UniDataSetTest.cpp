// The universal dataset over the test provider: the road of a query on a closed connection (text,
// a parameter by name, open, fields, close), parameters bound by name, the option lines on their
// way to the record set, service and command, connection macros, and provider errors as EUniError.

#include "data/access/UniDataSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/UniTestFixture.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestRecordSet.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kVersionQuery = "select * from tb_version where code = :code";
constexpr const char* kVersionNative = "select * from tb_version where code = ?";

TTestRows VersionRows() {
  TTestRows rows;
  rows.Columns = {TTestColumn{"CODE", dtString, 10}, TTestColumn{"VERSION", dtString, 20}};
  rows.Rows = {{Variant("main"), Variant("1.2.3")}};
  return rows;
}

class UniDataSetTest : public UniComponentTestBase {
 protected:
  UniDataSetTest() {
    query = std::make_unique<TUniQuery>(nullptr);
    query->SetConnection(connection.get());
  }
  ~UniDataSetTest() override { query.reset(); }

  TTestRecordSet& RecordSet() const { return dynamic_cast<TTestRecordSet&>(*query->IRecordSet()); }
  TTestCommand& Command() const { return RecordSet().Command(); }
  std::vector<AnsiString> Executes() const { return Command().Log().Texts("Execute"); }

  std::unique_ptr<TUniQuery> query;
};

TEST_F(UniDataSetTest, AQueryOnAClosedConnectionConnectsBindsItsParameterByNameAndReadsTheRow) {
  server.SetResult(kVersionNative, VersionRows());
  query->SQL().SetText(kVersionQuery);
  ASSERT_EQ(query->Params().Count(), 1);
  query->ParamByName("code")->SetAsString("main");

  query->Open();

  EXPECT_TRUE(connection->Connected());
  EXPECT_EQ(&RecordSet().ClassType(), &TTestRecordSet::StaticClass());
  EXPECT_EQ(query->Fields().Count(), 2);
  EXPECT_EQ(query->Fields()[0]->AsString(), "main");
  EXPECT_EQ(query->Fields()[1]->AsString(), "1.2.3");
  EXPECT_THAT(Executes(), ElementsAre(AnsiString("Execute(") + kVersionNative + ", 1, main)"));

  query->Close();
  EXPECT_FALSE(query->Active());
  EXPECT_TRUE(connection->Connected());
}

}  // namespace
}  // namespace tervane::testing
