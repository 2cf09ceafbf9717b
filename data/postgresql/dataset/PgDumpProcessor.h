#pragma once
// TCustomPgDumpProcessor: the dump writer for PostgreSQL. Tables are read with every field as the
// server's text and written as the server's own literals (so Booleans, fractions of seconds,
// bytea and numerics come back as they were); each change of schema writes its search path once.

#include <memory>

#include "data/access/processors/DADumpProcessor.h"

namespace tervane {

class TPgSQLConnection;

class TCustomPgDumpProcessor : public TDADumpProcessor {
  TERVANE_CLASS(TCustomPgDumpProcessor, TDADumpProcessor)

 public:
  using TDADumpProcessor::TDADumpProcessor;

  // With a query: it must read exactly one table ("Query must contain one table"), which becomes
  // the owner's only table name.
  void CheckQuery(const AnsiString& query) override;
  // Read-only and unidirectional, object ids read as integers.
  std::unique_ptr<TCustomDADataSet> CreateQueryObject() override;
  // Each table under its schema: a table named without one is in the connection's current schema.
  void BackupObjects(const AnsiString& query) override;
  // The field's text as the server's string literal, NULL for none.
  AnsiString GetFieldValue(TField& field) override;

 private:
  // One table's rows as INSERT statements; `query` replaces "SELECT * FROM schema.table".
  void BackupTable(const AnsiString& schema, const AnsiString& tableName, const AnsiString& query,
                   Integer objectNum, Integer objectCount);
  TPgSQLConnection& PgConnection();

  AnsiString currentSchema_;
};

}  // namespace tervane
