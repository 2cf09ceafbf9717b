#include "data/access/server/DataHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/access/server/ServerMetaData.h"
#include "data/memory/store/DataTypes.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

// A store of an ID, a NAME and a NOTE memo (a value object per row), open and empty.
class DataHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.AddColumn("ID", dtInt32, 0, 4);
    data.AddColumn("NAME", dtString, 10, 11);
    data.AddColumn("NOTE", dtMemo, 0, RefFieldSize);
    data.InitFields();
    data.Open();
  }

  std::vector<Variant> Column(Integer fieldNo) {
    std::vector<Variant> values;
    for (TItemHeader* item = data.FirstItem(); item; item = item->Next)
      values.push_back(data.GetFieldAsVariant(fieldNo, TBlockManager::GetRecordPtr(item)));
    return values;
  }

  TMetaDataMemData data;
};

TEST_F(DataHelperTest, AppendsRowsAtTheEndWithNullsForValuesNotGiven) {
  TDataHelper writer(data);
  writer.AllocBuffer();
  const std::vector<std::vector<Variant>> rows = {
      {Variant(1), Variant("one"), Variant("first note")}, {Variant(2), Null(), Variant()}, {Variant(3), Variant("three")}};
  for (const auto& row : rows) {
    writer.InitRecord();
    Integer fieldNo = 1;
    for (const Variant& value : row) writer.SetFieldValue(fieldNo++, value);
    writer.AppendRecord();
    // The next row goes after the last even when the store's cursor stands before the first.
    data.SetToBegin();
  }
  ASSERT_EQ(data.GetRecordCount(), 3);
  const std::vector<Variant> ids = Column(1);
  EXPECT_EQ(ids[0].AsInteger(), 1);
  EXPECT_EQ(ids[1].AsInteger(), 2);
  EXPECT_EQ(ids[2].AsInteger(), 3);
  const std::vector<Variant> names = Column(2);
  EXPECT_EQ(names[0].AsString(), "one");
  EXPECT_TRUE(VarIsNull(names[1]));
  EXPECT_EQ(names[2].AsString(), "three");
  // A row's value object is its own, not the buffer's next one.
  const std::vector<Variant> notes = Column(3);
  EXPECT_EQ(notes[0].AsString(), "first note");
  EXPECT_TRUE(data.GetNull(3, TBlockManager::GetRecordPtr(data.LastItem())));
}

TEST_F(DataHelperTest, AnAbandonedRowReleasesItsValueObjects) {
  // Run under the leak checker: each abandoned row holds a blob with text.
  TDataHelper writer(data);
  writer.AllocBuffer();
  writer.InitRecord();
  writer.SetFieldValue(3, Variant("dropped by InitRecord"));
  writer.InitRecord();
  writer.SetFieldValue(3, Variant("dropped by AllocBuffer"));
  writer.AllocBuffer();
  writer.InitRecord();
  writer.SetFieldValue(3, Variant("kept"));
  writer.AppendRecord();
  writer.InitRecord();
  writer.SetFieldValue(3, Variant("dropped by the destructor"));
  EXPECT_EQ(data.GetRecordCount(), 1);
}

TEST_F(DataHelperTest, NeedsABuffer) {
  TDataHelper writer(data);
  EXPECT_THROW(writer.InitRecord(), EAssertionFailed);
  EXPECT_THROW(writer.SetFieldValue(1, Variant(1)), EAssertionFailed);
  EXPECT_THROW(writer.AppendRecord(), EAssertionFailed);
  writer.AllocBuffer();
  EXPECT_NE(writer.Buffer(), nullptr);
  writer.FreeBuffer();
  EXPECT_EQ(writer.Buffer(), nullptr);
  writer.FreeBuffer();
}

}  // namespace
}  // namespace tervane::testing
