/*
 * Answers the class descriptions of the dataset and statement components that an update object
 * works with.
 */
#include "data/access/UniUpdateSQL.h"

#include "data/access/UniDataSet.h"
#include "data/access/UniSQL.h"

namespace tervane {

const TClassInfo& TUniUpdateSQL::DataSetClass() const { return TCustomUniDataSet::StaticClass(); }

const TClassInfo& TUniUpdateSQL::SQLClass() const { return TUniSQL::StaticClass(); }

}  // namespace tervane
