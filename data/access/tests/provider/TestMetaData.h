#pragma once
// The test provider's metadata: tables, columns, indexes and index columns answered from the
// catalogue of the server its record set's connection is connected to (TTestServer::SetCatalog),
// built row by row in the local store. Each answer is a server operation ("MetaData") the test can
// script to fail, and is recorded in the log with the condition a catalog query would carry
// ("GetTables(TABLE_NAME = 'orders')").
//
// Restriction values compare as a server compares names: normalised by the dialect as bare names,
// then exactly. TABLE_TYPE compares without case; UNIQUE of index columns keeps the unique
// indexes ("1") or the others ("0"); SCOPE is not looked at. Procedures come by catalog, schema and
// name; their parameters and the constraints have their columns and no rows.

#include <memory>
#include <vector>

#include "data/access/server/ServerMetaData.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/access/tests/provider/TestCatalog.h"

namespace tervane::testing {

class TTestMetaData : public TCRMetaData {
  TERVANE_CLASS(TTestMetaData, TCRMetaData)

 public:
  TTestMetaData() = default;

  const TTestCallLog& Log() const { return log_; }
  TTestCallLog& Log() { return log_; }

  // A test record set.
  std::unique_ptr<TCRRecordSet> CreateRecordSet() override;
  TData& GetTables(const TStrings& restrictions) override;
  TData& GetColumns(const TStrings& restrictions) override;
  TData& GetIndexes(const TStrings& restrictions) override;
  TData& GetIndexColumns(const TStrings& restrictions) override;
  TData& GetProcedures(const TStrings& restrictions) override;
  TData& GetProcedureParameters(const TStrings& restrictions) override;
  TData& GetConstraints(const TStrings& restrictions) override;
  // The catalogue's database.
  TData& GetDatabases(const TStrings& restrictions) override;

 private:
  // Records the answer with its condition, runs "MetaData" on the server and gives its catalogue.
  std::shared_ptr<const TTestCatalog> ReadCatalog(const AnsiString& operation, const AnsiString& kind,
                                                  const TStrings& restrictions);
  // Whether the restriction is missing or names `value`.
  bool Matches(const TStrings& restrictions, const char* name, const AnsiString& value);
  // The catalogue's tables that the catalog, schema and name restrictions name, in its order.
  std::vector<const TTestCatalogTable*> MatchingTables(const TTestCatalog& catalog, const TStrings& restrictions);
  // Starts a row with the table's catalog, schema and name (fields 1 to 3) and, with an index,
  // the index's (fields 4 to 6).
  void BeginRow(const TTestCatalog& catalog, const TTestCatalogTable& table, const TTestCatalogIndex* index = nullptr);
  // An answer without rows.
  TData& EmptyAnswer(const AnsiString& operation);

  TTestCallLog log_;
};

}  // namespace tervane::testing
