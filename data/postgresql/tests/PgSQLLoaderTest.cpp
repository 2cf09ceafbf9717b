// The COPY loader against the test cluster, in text and binary form.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace pgsql_loader_test {
namespace {

using namespace tervane::testing;

class PgSQLLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    connection_.ExecSQL("CREATE TEMP TABLE ld (a integer PRIMARY KEY, b text)");
  }

  void SetUpLoader(TPgSQLLoader& loader, bool textMode) {
    loader.SetConnection(&connection_);
    loader.SetTableName("ld");
    loader.SetProp(prTextMode, textMode);
    AddColumn(loader, "a", dtInt32);
    AddColumn(loader, "b", dtWideString);
  }

  static void AddColumn(TPgSQLLoader& loader, const char* name, Word dataType) {
    auto column = std::make_unique<TPgSQLLoaderColumn>();
    column->SetName(name);
    column->SetDataType(dataType);
    loader.Columns().Add(std::move(column));
  }

  // A connection without UseUnicode (8-bit text then goes as it is), in UTC.
  static void ConnectWithoutUnicode(TRecordingPgConnection& plain) {
    SetUpTestConnection(plain, "rqvt", "wfxo3962");
    plain.SetProp(prUseUnicode, false);
    plain.Connect("");
    plain.ExecSQL("SET TIME ZONE 'UTC'");
  }

  // A loader of the named columns of a table on the given connection.
  static void SetUpLoaderOf(TPgSQLLoader& loader, TRecordingPgConnection& plain, const char* table, bool textMode,
                            std::initializer_list<std::pair<const char*, Word>> columns) {
    loader.SetConnection(&plain);
    loader.SetTableName(table);
    loader.SetProp(prTextMode, textMode);
    for (const auto& [name, dataType] : columns) AddColumn(loader, name, dataType);
  }

  // Every row "a|b" in order of a, NULL as "(null)", texts as the server's UTF-8.
  std::vector<std::string> Rows() {
    TPgSQLResultSet rows(*connection_.GetProtocol());
    rows.Open("SELECT a::text AS n, coalesce(b, '(null)') FROM ld ORDER BY a");
    std::vector<std::string> out;
    for (Integer r = 0; r < rows.RecordsCount(); ++r)
      out.push_back(std::string(rows.GetValue(0, r)) + "|" + std::string(rows.GetValue(1, r)));
    return out;
  }

  TRecordingPgConnection connection_;
};

TEST_F(PgSQLLoader, ThreeRowsOfTwoColumnsGoInOneBlock) {
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection_.ExecSQL("TRUNCATE ld");
    TPgSQLLoader loader;
    SetUpLoader(loader, textMode);
    loader.Prepare();
    Integer blocksBefore = connection_.Log.CopyBlocks;
    for (Integer row = 1; row <= 3; ++row) {
      loader.PutColumnData(0, row, row);
      loader.PutColumnData(1, row, Utf8ToWide("v" + std::to_string(row)));
    }
    loader.DoLoad();
    EXPECT_EQ(loader.LoadedRows(), 3);
    EXPECT_EQ(connection_.Log.CopyBlocks, blocksBefore);
    loader.Finish();
    EXPECT_EQ(connection_.Log.CopyBlocks, blocksBefore + 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|v1", "2|v2", "3|v3"}));
  }
}

// NULL is "\N" in text and length -1 in binary; an empty string stays an empty string, and a
// column not given in a row is NULL rather than the row before's value.
TEST_F(PgSQLLoader, NullIsNullAndEmptyIsEmpty) {
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection_.ExecSQL("TRUNCATE ld");
    TPgSQLLoader loader;
    SetUpLoader(loader, textMode);
    loader.Prepare();
    loader.PutColumnData(0, 1, 1);
    loader.PutColumnData(1, 1, Null());
    loader.PutColumnData(0, 2, 2);
    loader.PutColumnData(1, 2, WideString());
    loader.PutColumnData(0, 3, 3);
    loader.PutColumnData(1, 3, WideString(u"\\N"));
    loader.PutColumnData(0, 4, 4);
    loader.PutColumnData(0, 5, 50);
    loader.PutColumnData(1, 5, Variant());
    loader.PutColumnData(0, 5, 5);  // again: the row is parted after its NULL
    loader.DoLoad();
    loader.Finish();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|(null)", "2|", "3|\\N", "4|(null)", "5|(null)"}));
    EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM ld WHERE b IS NULL"), "3");
  }
}

// Values put again for a row already loaded do not load it twice, nor join the next row.
TEST_F(PgSQLLoader, ARowPutAgainAfterItWasLoadedIsNotLoadedTwice) {
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection_.ExecSQL("TRUNCATE ld");
    // 8-bit texts: each row goes into the block as its values come.
    TPgSQLLoader loader;
    loader.SetConnection(&connection_);
    loader.SetTableName("ld");
    loader.SetProp(prTextMode, textMode);
    AddColumn(loader, "a", dtInt32);
    AddColumn(loader, "b", dtString);
    loader.Prepare();
    loader.PutColumnData(0, 1, 1);
    loader.PutColumnData(1, 1, AnsiString("one"));
    loader.DoLoad();
    loader.PutColumnData(0, 1, 10);
    loader.PutColumnData(1, 1, AnsiString("again"));
    loader.PutColumnData(0, 2, 2);
    loader.PutColumnData(1, 2, AnsiString("two"));
    loader.DoLoad();
    loader.Finish();
    EXPECT_EQ(loader.LoadedRows(), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|one", "2|two"}));
  }
}

TEST_F(PgSQLLoader, TenThousandAwkwardRowsReadBackEqual) {
  const std::vector<std::string> pieces = {"tab\there", "line\nbreak", "cr\r\nlf", "back\\slash\\N",
                                           "", "한글 텍스트", "\\.", "quote'\"", "end\\"};
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection_.ExecSQL("TRUNCATE ld");
    TPgSQLLoader loader;
    SetUpLoader(loader, textMode);
    loader.SetProp(prBufferSize, 1000);
    loader.Prepare();
    std::vector<std::string> expected;
    for (Integer row = 1; row <= 10000; ++row) {
      std::string text = pieces[row % pieces.size()] + std::to_string(row % 7 == 0 ? 0 : row);
      if (row % 13 == 0) text.clear();
      loader.PutColumnData(0, row, row);
      loader.PutColumnData(1, row, Utf8ToWide(text));
      expected.push_back(std::to_string(row) + "|" + text);
    }
    loader.DoLoad();
    loader.Finish();
    EXPECT_EQ(loader.LoadedRows(), 10000);
    EXPECT_GT(connection_.Log.CopyBlocks, 10);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], expected[i]) << "row " << i + 1;
  }
}

TEST_F(PgSQLLoader, ServerErrorsAreRaisedByFinish) {
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection_.ExecSQL("TRUNCATE ld");
    TPgSQLLoader loader;
    SetUpLoader(loader, textMode);
    loader.Prepare();
    loader.PutColumnData(0, 1, 7);
    loader.PutColumnData(0, 2, 7);
    loader.DoLoad();
    try {
      loader.Finish();
      ADD_FAILURE() << "no error";
    } catch (const EPgError& e) {
      EXPECT_EQ(e.SqlState(), "23505") << e.Message();
    }
    // The connection is usable and nothing was committed.
    EXPECT_EQ(QueryText(connection_, "SELECT count(*) FROM ld"), "0");
  }
}

TEST_F(PgSQLLoader, ValuesOutOfOrderAreRefused) {
  TPgSQLLoader loader;
  SetUpLoader(loader, false);
  loader.Prepare();
  loader.PutColumnData(0, 1, 1);
  try {
    loader.PutColumnData(0, 3, 3);
    ADD_FAILURE() << "row 3 accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid row number");
  }
  try {
    loader.PutColumnData(2, 1, 3);
    ADD_FAILURE() << "column 2 accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid column number");
  }
  // The refused values wrote nothing: row 1 is still the one being filled.
  loader.PutColumnData(1, 1, WideString(u"one"));
  loader.DoLoad();
  loader.Finish();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|one"}));
}

// A row that cannot be encoded abandons the COPY: blocks already sent are not committed either,
// and the connection goes on.
TEST_F(PgSQLLoader, AFailingRowLeavesTheTableUnchanged) {
  connection_.ExecSQL("INSERT INTO ld VALUES (0, 'kept')");
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    TPgSQLLoader loader;
    SetUpLoader(loader, textMode);
    loader.SetProp(prBufferSize, 16);
    loader.Prepare();
    Integer blocksBefore = connection_.Log.CopyBlocks;
    for (Integer row = 1; row <= 5; ++row) {
      loader.PutColumnData(0, row, row);
      loader.PutColumnData(1, row, WideString(u"row"));
    }
    EXPECT_GT(connection_.Log.CopyBlocks, blocksBefore);
    loader.PutColumnData(0, 6, AnsiString("not a number"));
    EXPECT_ANY_THROW(loader.DoLoad());
    loader.Finish();  // nothing left to end
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0|kept"}));
  }
}

// Integers, 8-bit text and date-times (which a binary load encodes as they are put) among values
// of other kinds, with columns put in order, out of order, twice and not at all: both forms load
// every row as it was put, and a column left out of a row is NULL there, not the row before's.
TEST_F(PgSQLLoader, ColumnsInAnyOrderAndOfAnyKindLoadAsPut) {
  // 8-bit text goes as it is only on a connection without UseUnicode.
  TRecordingPgConnection plain;
  ConnectWithoutUnicode(plain);
  plain.ExecSQL("CREATE TEMP TABLE mix (k serial, a integer, b bigint, c text, d timestamp)");
  const TDateTime day = EncodeDateTime(2026, 1, 2, 3, 4, 5, 0);
  struct Put {
    Integer column;
    Integer row;
    Variant value;
  };
  const std::vector<Put> puts = {
      {0, 1, 1}, {1, 1, Int64{10000000000}}, {2, 1, AnsiString("one")}, {3, 1, VarFromDateTime(day)},
      {3, 2, VarFromDateTime(day + 1)}, {2, 2, AnsiString("two")}, {1, 2, 2}, {0, 2, 2},
      {0, 3, 3}, {1, 3, 3}, {0, 3, 33}, {3, 3, VarFromDateTime(day + 2)},
      {0, 4, 4}, {1, 4, WideString(u"44")}, {2, 4, AnsiString("four")},
      {0, 5, 5}, {2, 5, AnsiString("five")},
      {0, 6, 6}, {1, 6, 6}, {2, 6, AnsiString("six")}, {2, 6, Null()},
      {1, 7, 7},
      {0, 8, 8}, {1, 8, 8}, {2, 8, AnsiString("eight")}, {3, 8, VarFromDateTime(day + 7)},
  };
  const std::vector<std::string> expected = {
      "1|10000000000|one|2026-01-02 03:04:05", "2|2|two|2026-01-03 03:04:05", "33|3|-|2026-01-04 03:04:05",
      "4|44|four|-", "5|-|five|-", "6|6|-|-", "-|7|-|-", "8|8|eight|2026-01-09 03:04:05"};
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    plain.ExecSQL("TRUNCATE mix");
    TPgSQLLoader loader;
    SetUpLoaderOf(loader, plain, "mix", textMode, {{"a", dtInt32}, {"b", dtInt64}, {"c", dtString}, {"d", dtDateTime}});
    loader.Prepare();
    for (const Put& put : puts) loader.PutColumnData(put.column, put.row, put.value);
    loader.DoLoad();
    loader.Finish();
    TPgSQLResultSet rows(*plain.GetProtocol());
    rows.Open("SELECT concat_ws('|', coalesce(a::text, '-'), coalesce(b::text, '-'), coalesce(c, '-'), "
              "coalesce(d::text, '-')) FROM mix ORDER BY k");
    std::vector<std::string> loaded;
    for (Integer r = 0; r < rows.RecordsCount(); ++r) loaded.push_back(std::string(rows.GetValue(0, r)));
    EXPECT_EQ(loaded, expected);
  }
}

// A load writes a row's values into the block as they come: over many short blocks, rows taken
// apart after some values were written (a column put first out of order, or again after a text
// whose escapes hold a tab), rows with a column left out, rows whose first value is of a kind
// written another way (a number as text) after a row written whole, and a last row put but never
// written (Finish without DoLoad, which does not load it) must all reach the table as put, in both
// forms.
TEST_F(PgSQLLoader, RowsWrittenAsTheyComeLoadAsPutOverManyBlocks) {
  TRecordingPgConnection plain;
  ConnectWithoutUnicode(plain);
  plain.ExecSQL("CREATE TEMP TABLE many (k serial, a integer, c text, d timestamp)");
  const TDateTime day = EncodeDateTime(2026, 3, 1, 0, 0, 0, 0);
  for (bool textMode : {true, false}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    plain.ExecSQL("TRUNCATE many");
    TPgSQLLoader loader;
    SetUpLoaderOf(loader, plain, "many", textMode, {{"a", dtInt32}, {"c", dtString}, {"d", dtDateTime}});
    loader.SetProp(prBufferSize, 100);
    loader.Prepare();
    const Integer blocksBefore = plain.Log.CopyBlocks;
    std::vector<std::string> expected;
    for (Integer row = 1; row <= 500; ++row) {
      const AnsiString text = "t" + std::to_string(row) + (row % 3 == 0 || row % 11 == 0 ? "\tx\\y" : "");
      const Variant stamp = VarFromDateTime(day + row / 1440.0);
      char stampText[32];
      std::snprintf(stampText, sizeof stampText, "2026-03-01 %02d:%02d:00", row / 60, row % 60);
      if (row % 7 == 0) {  // out of order from the first value
        loader.PutColumnData(1, row, text);
        loader.PutColumnData(0, row, row);
        loader.PutColumnData(2, row, stamp);
      } else {
        if (row % 17 == 0)
          loader.PutColumnData(0, row, AnsiString(std::to_string(row)));
        else
          loader.PutColumnData(0, row, row % 11 == 0 ? -row : row);
        loader.PutColumnData(1, row, text);
        if (row % 13 != 0) loader.PutColumnData(2, row, stamp);
        if (row % 11 == 0) loader.PutColumnData(0, row, row);  // again, after the escaped text
      }
      expected.push_back(std::to_string(row) + "|" + text + "|" + (row % 13 == 0 && row % 7 != 0 ? "-" : stampText));
    }
    loader.DoLoad();
    loader.PutColumnData(0, 501, 501);
    loader.PutColumnData(1, 501, AnsiString("never written"));
    loader.Finish();
    EXPECT_GT(plain.Log.CopyBlocks, blocksBefore + 100);
    TPgSQLResultSet rows(*plain.GetProtocol());
    rows.Open("SELECT concat_ws('|', coalesce(a::text, '-'), coalesce(c, '-'), coalesce(d::text, '-')) FROM many "
              "ORDER BY k");
    ASSERT_EQ(rows.RecordsCount(), static_cast<Integer>(expected.size()));
    for (Integer r = 0; r < rows.RecordsCount(); ++r)
      ASSERT_EQ(std::string(rows.GetValue(0, r)), expected[static_cast<std::size_t>(r)]) << "row " << r + 1;
  }
}

// A load left open (prepared again, or the loader freed) commits nothing and frees the connection.
// A date-time is local time, its text sent with its offset; a text load reads the zone once as it
// starts, so a zone changed during the load changes none of its rows, whether written as they came
// or parted.
TEST_F(PgSQLLoader, ATextLoadKeepsTheZoneItStartedIn) {
  TRecordingPgConnection plain;
  ConnectWithoutUnicode(plain);
  plain.ExecSQL("CREATE TEMP TABLE zoned (a integer, d timestamptz)");
  const Variant noon = VarFromDateTime(EncodeDateTime(2026, 3, 1, 12, 0, 0, 0));
  TLocalTimeZoneScope korea(KoreaZone());
  TPgSQLLoader loader;
  SetUpLoaderOf(loader, plain, "zoned", true, {{"a", dtInt32}, {"d", dtDateTime}});
  loader.Prepare();
  TLocalTimeZoneScope utc(UtcZone());
  loader.PutColumnData(0, 1, 1);
  loader.PutColumnData(1, 1, noon);
  loader.PutColumnData(1, 2, noon);  // out of order: the row is parted
  loader.PutColumnData(0, 2, 2);
  loader.DoLoad();
  loader.Finish();
  EXPECT_EQ(QueryText(plain, "SELECT string_agg(a || '|' || d, ',' ORDER BY a) FROM zoned"),
            "1|2026-03-01 03:00:00+00,2|2026-03-01 03:00:00+00");
}

TEST_F(PgSQLLoader, AnAbandonedLoadCommitsNothing) {
  {
    TPgSQLLoader loader;
    SetUpLoader(loader, false);
    loader.Prepare();
    loader.PutColumnData(0, 1, 1);
    loader.DoLoad();
    loader.Prepare();
    loader.PutColumnData(0, 1, 2);
    loader.DoLoad();
    loader.Finish();
  }
  {
    TPgSQLLoader loader;
    SetUpLoader(loader, true);
    loader.Prepare();
    loader.PutColumnData(0, 1, 3);
    loader.DoLoad();
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2|(null)"}));
}

// A caller that does not know the table's columns reads them with the loader's own record set
// class and fills the loader's columns from its fields.
TEST_F(PgSQLLoader, ColumnsReadThroughTheLoadersRecordSetClassLoad) {
  TPgSQLLoader loader;
  std::unique_ptr<TCRRecordSet> recordSet = loader.GetRecordSetClass().Create();
  ASSERT_NE(dynamic_cast<TPgSQLRecordSet*>(recordSet.get()), nullptr);
  recordSet->SetConnection(&connection_);
  recordSet->SetSQL("SELECT * FROM ld WHERE false");
  recordSet->Open();
  for (Integer i = 0; i < recordSet->Fields().Count(); ++i) {
    std::unique_ptr<TCRLoaderColumn> column = loader.GetColumnClass().Create();
    loader.FillColumn(*column, *recordSet->Fields().Items(i));
    loader.Columns().Add(std::move(column));
  }
  recordSet->Close();
  ASSERT_EQ(loader.Columns().Count(), 2);

  loader.SetConnection(&connection_);
  loader.SetTableName("ld");
  loader.Prepare();
  loader.PutColumnData(0, 1, 7);
  loader.PutColumnData(1, 1, Utf8ToWide("seven"));
  loader.DoLoad();
  loader.Finish();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"7|seven"}));
}

TEST_F(PgSQLLoader, FinishWithoutPrepareSendsNothingAndPropsAreChecked) {
  TPgSQLLoader loader;
  SetUpLoader(loader, true);
  loader.Finish();
  EXPECT_EQ(connection_.Log.CopyBlocks, 0);
  Variant value;
  loader.GetProp(prBufferSize, value);
  EXPECT_EQ(value.AsInteger(), 8192);
  EXPECT_THROW(loader.SetProp(1027, 1), EAssertionFailed);
  EXPECT_EQ(QueryText(connection_, "SELECT 1"), "1");
}

}  // namespace
}  // namespace pgsql_loader_test
}  // namespace tervane
