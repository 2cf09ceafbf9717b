/*
 * Turns the kind of a cached update into its statement type; a value outside the three cases
 * reaches the assertion.
 */
#include "data/access/sql/StatementTypes.h"

#include "platform/core/Exceptions.h"

namespace tervane {

TStatementType UpdateKindToStatementType(TUpdateKind updateKind) {
  switch (updateKind) {
    case ukModify:
      return stUpdate;
    case ukInsert:
      return stInsert;
    case ukDelete:
      return stDelete;
  }
  Assert(false, "DBAccess", __LINE__);
  return stCustom;
}

}  // namespace tervane
