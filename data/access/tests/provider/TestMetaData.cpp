/*
 * Answers metadata requests from the catalog scripted on the test server. A request that returns
 * rows logs itself and fetches the catalog through ReadCatalog, creates its fields, opens the
 * memory data, and then fills and appends one record per match. The field numbers must agree with
 * the layout made by the matching Create...Fields call. Procedure parameters and constraints take
 * a shorter path that gives fields without rows and makes no server call.
 */
#include "data/access/tests/provider/TestMetaData.h"

#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane::testing {

std::unique_ptr<TCRRecordSet> TTestMetaData::CreateRecordSet() { return std::make_unique<TTestRecordSet>(); }

// The condition built here only goes into the log, so tests can check which restrictions arrived;
// the filtering itself happens later, in Matches and in the request methods. Callers keep the
// returned pointer while they work, because the tables they walk belong to the catalog.
std::shared_ptr<const TTestCatalog> TTestMetaData::ReadCatalog(const AnsiString& operation, const AnsiString& kind,
                                                               const TStrings& restrictions) {
  TStringList names;
  GetRestrictionsList(names, kind);
  // GetIndexColumns also filters on UNIQUE, so the logged condition has to cover it.
  if (kind == "indexcolumns") names.Add("UNIQUE");
  AnsiString condition;
  for (Integer i = 0; i < names.Count(); ++i)
    AddWhere(condition, names.Strings(i), false, restrictions.Values(names.Strings(i)));
  log_.Record(operation, {condition});

  auto* connection = dynamic_cast<TTestConnection*>(RecordSet().GetCommand()->GetConnection());
  Assert(connection != nullptr, "TestProvider", __LINE__, "The metadata has no test connection");
  connection->ServerCall("MetaData");
  // The server needs no null check here, because ServerCall has just thrown if there was no
  // connection or no server.
  return connection->SessionServer()->Catalog();
}

// A restriction that is absent, empty, or empty after normalizing lets each value through.
// Otherwise the normalized name must equal the catalog's name exactly, so case matters from there
// on.
bool TTestMetaData::Matches(const TStrings& restrictions, const char* name, const AnsiString& value) {
  const AnsiString wanted = restrictions.Values(name);
  if (wanted.empty()) return true;
  const AnsiString bare = RecordSet().GetCommand()->GetSQLInfo().NormalizeName(wanted, false, true);
  return bare.empty() || bare == value;
}

// The pointers lead into `catalog`, which must outlive them. If the database doesn't match, the
// list is empty and the request returns no rows.
std::vector<const TTestCatalogTable*> TTestMetaData::MatchingTables(const TTestCatalog& catalog,
                                                                    const TStrings& restrictions) {
  std::vector<const TTestCatalogTable*> tables;
  if (!Matches(restrictions, "TABLE_CATALOG", catalog.Database)) return tables;
  for (const TTestCatalogTable& table : catalog.Tables)
    if (Matches(restrictions, "TABLE_SCHEMA", table.Schema) && Matches(restrictions, "TABLE_NAME", table.Name))
      tables.push_back(&table);
  return tables;
}

// Starts a record but doesn't append it: the caller fills the remaining fields and then calls
// AppendRecord. Fields 1 to 3 name the table, so a caller continues at 4; with an index, fields 4
// to 6 are taken too and it continues at 7.
void TTestMetaData::BeginRow(const TTestCatalog& catalog, const TTestCatalogTable& table,
                             const TTestCatalogIndex* index) {
  TDataHelper& writer = MemDataWriter();
  writer.InitRecord();
  writer.SetFieldValue(1, catalog.Database);
  writer.SetFieldValue(2, table.Schema);
  writer.SetFieldValue(3, table.Name);
  if (!index) return;
  writer.SetFieldValue(4, catalog.Database);
  writer.SetFieldValue(5, table.Schema);
  writer.SetFieldValue(6, index->Name);
}

// The caller must have created the fields already, since this opens the memory data. With no
// server call, a scripted "MetaData" failure doesn't affect these requests.
TData& TTestMetaData::EmptyAnswer(const AnsiString& operation) {
  log_.Record(operation);
  OpenMemData();
  return MemDataAnswer();
}

TData& TTestMetaData::GetTables(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetTables", "tables", restrictions);
  const AnsiString type = UpperCase(restrictions.Values("TABLE_TYPE"));
  CreateTablesFields();
  OpenMemData();
  for (const TTestCatalogTable* table : MatchingTables(*catalog, restrictions)) {
    // Types are compared without regard to case and without name normalizing, so "view" finds a
    // table typed "VIEW". An empty type keeps all tables.
    if (!type.empty() && UpperCase(table->Type) != type) continue;
    BeginRow(*catalog, *table);
    MemDataWriter().SetFieldValue(4, table->Type);
    MemDataWriter().AppendRecord();
  }
  return MemDataAnswer();
}

TData& TTestMetaData::GetColumns(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetColumns", "columns", restrictions);
  CreateColumnsFields();
  OpenMemData();
  TDataHelper& writer = MemDataWriter();
  for (const TTestCatalogTable* table : MatchingTables(*catalog, restrictions)) {
    Integer position = 0;
    for (const TTestCatalogColumn& column : table->Columns) {
      // Counted before the filter, so a column keeps its place in the table: asking only for the
      // third column still reports position 3.
      ++position;
      if (!Matches(restrictions, "COLUMN_NAME", column.Name)) continue;
      BeginRow(*catalog, *table);
      writer.SetFieldValue(4, column.Name);
      writer.SetFieldValue(5, position);
      writer.SetFieldValue(6, column.DataType);
      writer.SetFieldValue(7, column.Length);
      writer.SetFieldValue(8, column.Precision);
      writer.SetFieldValue(9, column.Scale);
      writer.SetFieldValue(10, Integer{column.Nullable ? 1 : 0});
      // Without a default the field stays as InitRecord left it, rather than holding an empty
      // string.
      if (!column.DefaultValue.empty()) writer.SetFieldValue(11, column.DefaultValue);
      writer.AppendRecord();
    }
  }
  return MemDataAnswer();
}

TData& TTestMetaData::GetIndexes(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetIndexes", "indexes", restrictions);
  CreateIndexesFields();
  OpenMemData();
  for (const TTestCatalogTable* table : MatchingTables(*catalog, restrictions)) {
    for (const TTestCatalogIndex& index : table->Indexes) {
      if (!Matches(restrictions, "INDEX_NAME", index.Name)) continue;
      BeginRow(*catalog, *table, &index);
      // Written as 1 or 0, the same values the UNIQUE restriction of GetIndexColumns takes.
      MemDataWriter().SetFieldValue(7, Integer{index.Unique ? 1 : 0});
      MemDataWriter().AppendRecord();
    }
  }
  return MemDataAnswer();
}

TData& TTestMetaData::GetIndexColumns(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetIndexColumns", "indexcolumns", restrictions);
  const AnsiString unique = Trim(restrictions.Values("UNIQUE"));
  CreateIndexColumnsFields();
  OpenMemData();
  TDataHelper& writer = MemDataWriter();
  for (const TTestCatalogTable* table : MatchingTables(*catalog, restrictions)) {
    for (const TTestCatalogIndex& index : table->Indexes) {
      if (!Matches(restrictions, "INDEX_NAME", index.Name)) continue;
      // "1" keeps only unique indexes and "0" only the others; any other value, including none,
      // keeps both. Spaces around the value were trimmed above.
      if ((unique == "1" && !index.Unique) || (unique == "0" && index.Unique)) continue;
      // Starts over for each index, so an index on A and B gives positions 1 and 2.
      Integer position = 0;
      for (const AnsiString& column : index.Columns) {
        BeginRow(*catalog, *table, &index);
        writer.SetFieldValue(7, column);
        writer.SetFieldValue(8, ++position);
        // Fixed, because the catalog lists index columns by name only, without a direction.
        writer.SetFieldValue(9, AnsiString("ASC"));
        writer.AppendRecord();
      }
    }
  }
  return MemDataAnswer();
}

TData& TTestMetaData::GetProcedures(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetProcedures", "procedures", restrictions);
  CreateProceduresFields();
  OpenMemData();
  TDataHelper& writer = MemDataWriter();
  // Checks the database itself, because procedures don't go through MatchingTables, and fills the
  // record directly, because BeginRow expects a table.
  if (Matches(restrictions, "PROCEDURE_CATALOG", catalog->Database)) {
    for (const TTestCatalogProcedure& procedure : catalog->Procedures) {
      if (!Matches(restrictions, "PROCEDURE_SCHEMA", procedure.Schema) ||
          !Matches(restrictions, "PROCEDURE_NAME", procedure.Name))
        continue;
      writer.InitRecord();
      writer.SetFieldValue(1, catalog->Database);
      writer.SetFieldValue(2, procedure.Schema);
      writer.SetFieldValue(3, procedure.Name);
      writer.SetFieldValue(4, AnsiString("PROCEDURE"));
      writer.AppendRecord();
    }
  }
  return MemDataAnswer();
}

TData& TTestMetaData::GetDatabases(const TStrings& restrictions) {
  const std::shared_ptr<const TTestCatalog> catalog = ReadCatalog("GetDatabases", "databases", restrictions);
  CreateDatabasesFields();
  OpenMemData();
  // The restrictions affect only the logged condition; the single row for the catalog's database
  // is written whatever they ask for.
  MemDataWriter().InitRecord();
  MemDataWriter().SetFieldValue(1, catalog->Database);
  MemDataWriter().AppendRecord();
  return MemDataAnswer();
}

TData& TTestMetaData::GetProcedureParameters(const TStrings&) {
  // Must come before EmptyAnswer, which opens the memory data with these fields.
  CreateProcedureParametersFields();
  return EmptyAnswer("GetProcedureParameters");
}

TData& TTestMetaData::GetConstraints(const TStrings&) {
  CreateConstraintsFields();
  return EmptyAnswer("GetConstraints");
}

}  // namespace tervane::testing
