// The server dataset against a real server: opening and fetching.

#include <gmock/gmock.h>

#include "data/access/tests/DataScenarios.h"

namespace tervane::testing {

namespace {

using ::testing::ElementsAre;

}  // namespace

TEST_P(DataSetScenarioTest, OpenReadsTheRowsTheServerHoldsInBlocks) {
  const AnsiString items = CreateTable("items", "id integer PRIMARY KEY, name varchar(20), qty integer");
  for (int id = 1; id <= 7; ++id)
    Exec("INSERT INTO " + items + " VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) + "', " +
         (id == 4 ? std::string("NULL") : std::to_string(id * 10)) + ")");
  TCustomDADataSet& dataSet = NewDataSet("SELECT id, name, qty FROM " + items + " ORDER BY id");
  dataSet.SetFetchRows(3);

  dataSet.Open();

  EXPECT_THAT(AllRows(dataSet), ElementsAre("1|n1|10", "2|n2|20", "3|n3|30", "4|n4|<null>", "5|n5|50",
                                            "6|n6|60", "7|n7|70"));
}

}  // namespace tervane::testing
