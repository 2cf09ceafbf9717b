#pragma once
// What a statement returns on the test server: its columns, described as a server would describe
// them, and its rows of values. A test sets the rows of a statement on the server; the test
// provider's command executes against them and its record set fetches them.

#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {
class TObjectType;
}

namespace tervane::testing {

struct TTestColumn {
  AnsiString Name;
  Word DataType = dtInt32;
  // Characters of text, bytes of byte types.
  Integer Length = 0;
  Word Scale = 0;
  // The server's type code, length and scale.
  Word DBType = 0;
  Integer DBLength = 0;
  Integer DBScale = 0;
  // A calculated column gets no values from the rows.
  TFieldDescKind Kind = fdkData;
  // The column's table as the query's FROM list names it (table name or alias); empty for none.
  AnsiString Table{};
  // The column's name in its table; empty: Name.
  AnsiString ActualName{};
  bool ReadOnly = false;
  bool AutoIncrement = false;
  // The server's default expression.
  AnsiString DefaultExpr{};
  // The type of an object, array or nested-table column (owned by the test); its value in a row
  // is a Variant array of the values of its sub-fields in order, or null.
  TObjectType* ObjectType = nullptr;
};

struct TTestRows {
  std::vector<TTestColumn> Columns;
  // One value per column and row; Null (or an empty Variant) is a null value.
  std::vector<std::vector<Variant>> Rows;

  // `count` rows of one integer column "ID" holding 1 to count.
  static TTestRows Numbered(Integer count);
};

}  // namespace tervane::testing
