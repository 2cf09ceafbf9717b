#pragma once
// The catalogue of a test server: its tables with their columns and indexes, and its stored
// procedures, as the test provider's metadata answers them. A test sets it on the server (TTestServer::SetCatalog).
//
//   TTestCatalog catalog;
//   TTestCatalogTable& orders = catalog.AddTable("public", "orders");
//   orders.Columns.push_back(id);          // TTestCatalogColumn values
//   orders.Indexes.push_back(primaryKey);  // TTestCatalogIndex values
//   server.SetCatalog(catalog);

#include <vector>

#include "platform/core/Types.h"

namespace tervane::testing {

struct TTestCatalogColumn {
  AnsiString Name;
  // The server's name of its type.
  AnsiString DataType = "integer";
  Integer Length = 0;
  Integer Precision = 0;
  Integer Scale = 0;
  bool Nullable = true;
  // The default expression; empty for none.
  AnsiString DefaultValue;
};

struct TTestCatalogIndex {
  AnsiString Name;
  bool Unique = false;
  // The indexed columns, in index order.
  std::vector<AnsiString> Columns;
};

struct TTestCatalogTable {
  AnsiString Schema;
  AnsiString Name;
  // "TABLE" or "VIEW".
  AnsiString Type = "TABLE";
  std::vector<TTestCatalogColumn> Columns;
  std::vector<TTestCatalogIndex> Indexes;
};

struct TTestCatalogProcedure {
  AnsiString Schema;
  AnsiString Name;
};

struct TTestCatalog {
  // The catalog name every answer reports.
  AnsiString Database = "test";
  std::vector<TTestCatalogTable> Tables;
  std::vector<TTestCatalogProcedure> Procedures;

  TTestCatalogTable& AddTable(const AnsiString& schema, const AnsiString& name) {
    Tables.push_back(TTestCatalogTable{schema, name, "TABLE", {}, {}});
    return Tables.back();
  }
};

}  // namespace tervane::testing
