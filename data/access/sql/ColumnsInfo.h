#pragma once
// The columns of a query's select list (TColumnsInfo of TColumnInfo items), as the dialect reads
// them from the query text; the dataset service matches them with the fields.

#include <memory>
#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TColumnInfo : public TObject {
  TERVANE_CLASS(TColumnInfo, TObject)

 public:
  // The column's name ("*" for all columns) when it is a plain name.
  AnsiString Name;
  // The qualifier written before the name, possibly several dotted parts.
  AnsiString Table;
  // The table the dataset service resolved the qualifier to; -1 until then.
  Integer TableIndex = -1;
  // The source text of a column that is no plain name (a call, an operation, a constant).
  AnsiString Expr;
  AnsiString Alias;
  // Set by the dataset service when it matched the column with a field.
  bool Used = false;
};

// Owns its items.
class TColumnsInfo {
 public:
  TColumnInfo& Add();
  void Clear() { items_.clear(); }
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // Raises "List index out of bounds (<index>)" outside 0 to count - 1.
  TColumnInfo& Items(Integer index) const;

 private:
  std::vector<std::unique_ptr<TColumnInfo>> items_;
};

}  // namespace tervane
