#pragma once
// What a statement does on the test server besides returning rows: the parameters the server
// describes for it (at a prepare, or for a stored procedure when its call is built), the values
// its output parameters receive when it runs, and the rows it affects.

#include <utility>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "platform/core/Types.h"
#include "platform/dataset/Params.h"
#include "platform/values/Variant.h"

namespace tervane::testing {

struct TTestParam {
  AnsiString Name;
  Word DataType = dtUnknown;
  TParamType ParamType = ptUnknown;
  Integer Size = 0;
};

struct TTestStatement {
  // The descriptions a prepare of the statement reports, or those of a procedure.
  std::vector<TTestParam> Params;
  // After a successful execute each description of one of these names that is not an input gets
  // the value (a blob description's object receives it as its text).
  std::vector<std::pair<AnsiString, Variant>> OutValues;
  Integer RowsAffected = 0;
};

}  // namespace tervane::testing
