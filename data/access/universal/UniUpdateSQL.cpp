/*
 * Binds the generic update-statement component to the universal classes by answering its two class
 * queries with static class descriptors.
 */
#include "data/access/universal/UniUpdateSQL.h"

#include "data/access/universal/UniDataSet.h"
#include "data/access/universal/UniSQL.h"

namespace tervane {

const TClassInfo& TUniUpdateSQL::DataSetClass() const { return TCustomUniDataSet::StaticClass(); }

const TClassInfo& TUniUpdateSQL::SQLClass() const { return TUniSQL::StaticClass(); }

}  // namespace tervane
