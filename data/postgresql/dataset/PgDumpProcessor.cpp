/*
 * Writes PostgreSQL table data out as dump lines: a search path when the schema changes, an
 * optional DELETE, then the INSERT statements of the rows. BackupObjects settles the list of
 * names, splits each into schema and table and passes it to BackupTable, which runs the select and
 * leaves the row loop to the inherited WriteInserts. Table names in the statements are
 * unqualified, so they depend on the search path written before them. GetFieldValue expects text
 * fields, which BackupTable asks for before it opens the dataset.
 */
#include "data/postgresql/dataset/PgDumpProcessor.h"

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgPropIds.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Format.h"

namespace tervane {

namespace {

constexpr const char* kPgDumpModule = "PgDump";

// The record set of `dataSet`, made now if the dataset has none yet.
TCRRecordSet& RecordSetOf(TCustomDADataSet& dataSet) {
  // CheckConnection is called for its side effect of giving the dataset a record set, so the
  // pointer is fetched again afterwards.
  if (!dataSet.IRecordSet()) TDBAccessUtils::CheckConnection(&dataSet);
  TCRRecordSet* recordSet = dataSet.IRecordSet();
  Assert(recordSet != nullptr, kPgDumpModule, __LINE__, "The dump query has no record set");
  return *recordSet;
}

}  // namespace

// The cast also gives null for a null pointer, so a dump without a connection object fails the
// same assertion as one on another kind of server.
TPgSQLConnection& TCustomPgDumpProcessor::PgConnection() {
  auto* connection = dynamic_cast<TPgSQLConnection*>(TDBAccessUtils::GetIConnection(Owner().DumpConnection()));
  Assert(connection != nullptr, kPgDumpModule, __LINE__, "The dump's connection is not a PostgreSQL one");
  return *connection;
}

void TCustomPgDumpProcessor::CheckQuery(const AnsiString& query) {
  if (query.empty()) {
    TDADumpProcessor::CheckQuery(query);
    return;
  }
  CreateQuery();
  TStrings& tableNames = Owner().DumpTableNames();
  // The list is emptied before the count is tested, so a refused query leaves the owner without
  // table names.
  tableNames.Clear();
  TCRTablesInfo tables;
  GetSQLInfo().ParseTablesInfo(query, tables);
  if (tables.GetCount() != 1) throw Exception("Query must contain one table");
  tableNames.Add(tables.GetItem(0).GetTableName());
}

std::unique_ptr<TCustomDADataSet> TCustomPgDumpProcessor::CreateQueryObject() {
  std::unique_ptr<TCustomDADataSet> query = TDADumpProcessor::CreateQueryObject();
  // The dump only reads what it writes out.
  TDBAccessUtils::SetReadOnly(query.get(), true);
  query->SetUniDirectional(true);
  // This property belongs to the record set, which a new dataset may not have yet; RecordSetOf
  // makes it.
  RecordSetOf(*query).SetProp(prOIDAsInt, true);
  return query;
}

void TCustomPgDumpProcessor::BackupObjects(const AnsiString& query) {
  CreateQuery();
  TSQLInfo& info = GetSQLInfo();
  const bool quoteNames = Owner().DumpOptions().QuoteNames;
  TStringList names;
  const TStrings& ownerNames = Owner().DumpTableNames();
  // Names given by the owner may already be qualified or quoted, so they are normalized; names
  // from the connection are plain and only get quoted.
  if (ownerNames.Count() > 0) {
    for (Integer i = 0; i < ownerNames.Count(); ++i) names.Add(info.NormalizeName(ownerNames.Strings(i), quoteNames));
  } else {
    TStringList connectionNames;
    GetConnectionTableNames(connectionNames);
    for (Integer i = 0; i < connectionNames.Count(); ++i) names.Add(QuoteName(connectionNames.Strings(i)));
  }

  // Forgetting the last run's schema makes a new run write its first search path again.
  currentSchema_.clear();
  for (Integer i = 0; i < names.Count(); ++i) {
    const AnsiString& name = names.Strings(i);
    AnsiString schema;
    AnsiString table;
    // "sales.orders" gives schema sales and table orders; "orders" alone takes the connection's
    // cached schema.
    const auto dot = name.find('.');
    if (dot == AnsiString::npos) {
      schema = info.QuoteIfNeed(PgConnection().GetCachedSchema());
      table = name;
    } else {
      schema = info.NormalizeName(name.substr(0, dot), quoteNames);
      table = name.substr(dot + 1);
    }
    // Tables a.t1, a.t2, b.t3 write two SET lines. Naming pg_catalog last lets a dumped table win
    // over a system table of the same name.
    if (schema != currentSchema_) {
      currentSchema_ = schema;
      AddLine(AnsiString());
      AddLine(Format("SET search_path = %s, pg_catalog;", {schema}));
    }
    BackupTable(schema, table, query, i + 1, names.Count());
  }
}

AnsiString TCustomPgDumpProcessor::GetFieldValue(TField& field) {
  // NULL goes out without quotes, which keeps it apart from an empty text.
  if (field.IsNull()) return "NULL";
  // Every field is read as the server's text: written back as a string literal, escaped for the
  // server's version.
  const bool eString = PgConnection().VersionIsEqualOrHigher(9, 0);
  return TPgTextConverter::ValueToText(Variant(field.AsString()), dtString, eString, false, true, false, 0);
}

void TCustomPgDumpProcessor::BackupTable(const AnsiString& schema, const AnsiString& tableName,
                                         const AnsiString& query, Integer objectNum, Integer objectCount) {
  std::unique_ptr<TCustomDADataSet> dataSet = GetQuery();
  // This has to be set before Open, since it governs how the fields are read.
  RecordSetOf(*dataSet).SetProp(prAllFieldsAsText, true);
  dataSet->SQL().SetText(query.empty() ? "SELECT * FROM " + schema + "." + tableName : query);
  dataSet->Options().SetQueryRecCount(Owner().DumpHasBackupProgress());
  dataSet->Open();

  const TDADumpOptions options = Owner().DumpOptions();
  AddLine(AnsiString());
  // Written before the test for rows, so a table that is empty in the source is emptied in the
  // target too.
  if (options.AddDelete) AddLine("DELETE FROM " + tableName + ";");
  // A query may pick or reorder columns, so it forces complete inserts whatever the option says.
  if (!dataSet->Eof())
    WriteInserts(*dataSet, tableName, options.CompleteInsert || !query.empty(), objectNum, objectCount);
  dataSet->Close();
}

}  // namespace tervane
