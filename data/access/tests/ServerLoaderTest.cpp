/*
 * Checks the base loader's rules: the order in which values may arrive, what preparing a load
 * resets, how a column takes its properties from a field description, and the defaults of a bare
 * loader. A value enters through PutColumnData, which checks the column and then the row before
 * handing it to DoPutColumnData, where TRecordingLoader logs it. Set-up and test share that log,
 * so it is cleared just before the step being examined.
 */
#include "data/access/server/ServerLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// A loader that records what the base hands its provider.
class TRecordingLoader : public TCRLoader {
 public:
  void BeginLoad() override { log.Record("BeginLoad"); }
  // The base call must stay: it puts LastRow back to -1, and without that a second load could not
  // start at row 1.
  void Reset() override {
    log.Record("Reset");
    TCRLoader::Reset();
  }
  void DoPutColumnData(Integer column, Integer row, const Variant& value) override {
    log.Record("Put", {column, row, value});
  }
  // Lets a test set a count other than 0, so that the 0 found after Prepare proves a reset.
  void CountLoaded(Integer rows) { SetLoadedRows(rows); }

  TTestCallLog log;
};

// Two columns, reset.
class LoaderTest : public ::testing::Test {
 protected:
  // The valid column numbers are therefore 0 and 1. The name has to be set before Prepare, which
  // raises on a blank one, and the log is cleared last so that this Reset and BeginLoad do not
  // show up in a test.
  void SetUp() override {
    for (const char* name : {"ID", "NAME"}) {
      std::unique_ptr<TCRLoaderColumn> column = loader.GetColumnClass().Create();
      column->SetName(name);
      loader.Columns().Add(std::move(column));
    }
    loader.SetTableName("t");
    loader.Prepare();
    loader.log.Clear();
  }

  TRecordingLoader loader;
};

using Put = std::pair<Integer, Integer>;  // column, row

// Rows are numbered from 1, while LastRow counts from 0 and is -1 until a row has begun. A value
// may go to the row being filled or open the next one; going back or skipping a row is refused.
TEST_F(LoaderTest, ValuesComeRowByRowIntoTheRowBeingFilledOrTheNext) {
  const char* const ok = "(no exception)";
  const char* const badRow = "Invalid row number";
  const char* const badColumn = "Invalid column number";
  struct Case {
    const char* what;
    std::vector<Put> before;
    Put tried;
    const char* expected;
  };
  // For example, values in rows 1 and 2 bring LastRow to 1. Row 3 is then the next row and moves
  // LastRow to 2, while row 1 is already behind and is refused.
  const std::vector<Case> cases = {
      {"after Reset, row 1", {}, {0, 1}, ok},
      {"after Reset, row 0", {}, {0, 0}, badRow},
      {"after Reset, row 2", {}, {0, 2}, badRow},
      {"row 1 again while it is filled", {{0, 1}}, {1, 1}, ok},
      {"row 2 while row 1 is filled", {{0, 1}}, {0, 2}, ok},
      {"row 3 while row 1 is filled", {{0, 1}}, {0, 3}, badRow},
      {"row 1 once row 2 has begun", {{0, 1}, {0, 2}}, {1, 1}, badRow},
      {"row 3 once row 2 has begun", {{0, 1}, {0, 2}}, {0, 3}, ok},
      {"a column past the last", {}, {2, 1}, badColumn},
      {"the column is checked before the row", {}, {2, 0}, badColumn},
      {"a negative column", {}, {-1, 1}, badColumn},
      {"a negative column and a bad row", {{0, 1}}, {-1, 5}, badColumn},
      {"the largest row number", {}, {0, 2147483647}, badRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One loader serves all the cases, so each has to start again from LastRow -1.
    loader.Reset();
    for (const Put& put : c.before) loader.PutColumnData(put.first, put.second, Variant(7));
    const Integer lastRow = loader.LastRow();
    loader.log.Clear();
    EXPECT_EQ(RaisedMessage([&] { loader.PutColumnData(c.tried.first, c.tried.second, Variant("v")); }), c.expected);
    // Going through string_view compares the texts; two plain char pointers would compare
    // addresses.
    if (std::string_view(c.expected) == ok) {
      EXPECT_EQ(loader.LastRow(), c.tried.second - 1);
      EXPECT_THAT(loader.log.Texts(), ElementsAre("Put(" + std::to_string(c.tried.first) + ", " +
                                                  std::to_string(c.tried.second) + ", v)"));
    } else {
      // A refused value changes nothing and reaches no provider.
      EXPECT_EQ(loader.LastRow(), lastRow);
      EXPECT_TRUE(loader.log.Texts().empty());
    }
  }
}

TEST_F(LoaderTest, PrepareNeedsATableNameThenResetsAndBegins) {
  for (const char* blank : {"", "   ", " \t "}) {
    loader.SetTableName(blank);
    EXPECT_EQ(RaisedMessage([&] { loader.Prepare(); }), "TableName must be defined");
  }
  // The name is checked before Reset and BeginLoad, so neither has run for a blank one.
  EXPECT_TRUE(loader.log.Texts().empty());

  // Moves LastRow to 0 and the count to 5, since both would otherwise already hold their reset
  // values.
  loader.PutColumnData(0, 1, Variant(1));
  loader.CountLoaded(5);
  loader.SetTableName(" orders ");
  loader.log.Clear();
  loader.Prepare();
  EXPECT_THAT(loader.log.Texts(), ElementsAre("Reset", "BeginLoad"));
  EXPECT_EQ(loader.LastRow(), -1);
  EXPECT_EQ(loader.LoadedRows(), 0);
}

// Number types take precision from the field's length and scale from its scale, and leave both
// sizes alone. The other types take size from the length and data size from the field's size, and
// leave precision and scale alone: a string of length 50 and size 51 ends with 50, 51, 3, 4.
TEST(LoaderColumns, FillColumnCopiesPrecisionForNumbersAndSizeForTheRest) {
  struct Case {
    Word dataType;
    Word length;
    Word scale;
    Integer size;
    // Expected size, data size, precision, scale of a column whose four start at 1, 2, 3, 4.
    Integer wantSize, wantDataSize, wantPrecision, wantScale;
  };
  const std::vector<Case> cases = {
      {dtInt32, 10, 0, 4, 1, 2, 10, 0},
      {dtBcd, 18, 4, 34, 1, 2, 18, 4},
      {dtFloat, 15, 2, 8, 1, 2, 15, 2},
      {dtUInt8, 3, 0, 1, 1, 2, 3, 0},
      {dtCurrency, 19, 4, 8, 1, 2, 19, 4},
      {dtString, 50, 0, 51, 50, 51, 3, 4},
      {dtWideString, 20, 0, 42, 20, 42, 3, 4},
      {dtBoolean, 0, 0, 2, 0, 2, 3, 4},
      {dtDateTime, 0, 0, 8, 0, 8, 3, 4},
      {dtBlob, 0, 0, RefFieldSize, 0, RefFieldSize, 3, 4},
  };
  TCRLoader loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType);
    TFieldDesc field;
    field.SetName("F");
    field.SetDataType(c.dataType);
    field.SetLength(c.length);
    field.SetScale(c.scale);
    field.SetSize(c.size);
    TCRLoaderColumn column;
    // Four different nonzero values tell a property left alone from one overwritten with 0, such
    // as the scale of dtInt32.
    column.SetSize(1);
    column.SetDataSize(2);
    column.SetPrecision(3);
    column.SetScale(4);
    loader.FillColumn(column, field);
    EXPECT_EQ(column.Name(), "F");
    EXPECT_EQ(column.DataType(), c.dataType);
    EXPECT_EQ(column.Size(), c.wantSize);
    EXPECT_EQ(column.DataSize(), c.wantDataSize);
    EXPECT_EQ(column.Precision(), c.wantPrecision);
    EXPECT_EQ(column.Scale(), c.wantScale);
  }
}

TEST(LoaderBase, ClassesPropertiesAndDefaults) {
  TCRLoader loader;
  EXPECT_EQ(loader.LastRow(), -1);
  EXPECT_EQ(loader.LoadedRows(), 0);
  EXPECT_TRUE(loader.SkipReadOnlyFieldDescs());
  EXPECT_EQ(loader.Columns().Count(), 0);
  // Only a provider knows its record set and its properties.
  EXPECT_THROW(loader.GetRecordSetClass(), EAssertionFailed);
  Variant value;
  // The base answers no property here: setting and getting both raise a message that opens with
  // the id, "5 (" for 5.
  for (TPropId id : {1, 5, 22, 1001}) {
    EXPECT_THAT(RaisedMessage([&] { loader.SetProp(id, Variant(true)); }), StartsWith(std::to_string(id) + " ("));
    EXPECT_THAT(RaisedMessage([&] { loader.GetProp(id, value); }), StartsWith(std::to_string(id) + " ("));
  }
  std::unique_ptr<TCRLoaderColumn> column = loader.GetColumnClass().Create();
  EXPECT_TRUE(IsExactly<TCRLoaderColumn>(*column));
  EXPECT_EQ(column->Name(), "");
  EXPECT_EQ(column->DataType(), 0);
  EXPECT_EQ(column->Size() + column->DataSize() + column->Precision() + column->Scale(), 0);
  // The list owns its columns (the leak checker sees them freed by Clear and by the loader).
  loader.Columns().Add(std::move(column));
  loader.Columns().Add(std::make_unique<TCRLoaderColumn>());
  EXPECT_EQ(loader.Columns().GetItem(1)->Name(), "");
  loader.Columns().Clear();
  EXPECT_EQ(loader.Columns().Count(), 0);
  // Stays in the list, so that the loader's destructor and not Clear has to free it.
  loader.Columns().Add(std::make_unique<TCRLoaderColumn>());
}

}  // namespace
}  // namespace tervane::testing
