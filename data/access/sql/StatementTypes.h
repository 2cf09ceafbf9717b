#pragma once
// The kinds of statement the SQL generator builds and the dataset updater runs, and the
// statement that applies a cached update of each kind.

#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

enum TStatementType : Byte {
  stQuery = 0,
  stInsert = 1,
  stUpdate = 2,
  stDelete = 3,
  stLock = 4,
  stRefresh = 5,
  stCustom = 6,
  stRefreshQuick = 7,
  stRefreshCheckDeleted = 8,
  stBatchUpdate = 9,
};

using TStatementTypes = TFlags<TStatementType>;

// ukModify: stUpdate, ukInsert: stInsert, ukDelete: stDelete; any other value is an internal
// error (EAssertionFailed).
TStatementType UpdateKindToStatementType(TUpdateKind updateKind);

}  // namespace tervane
