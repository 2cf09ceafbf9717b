/*
 * Ties the service to one dataset, whose cast to TCustomDADataSet is made once at construction and
 * asserted there.
 */
#include "data/access/DADataSetService.h"

#include "data/access/DADataSet.h"
#include "platform/Exceptions.h"

namespace tervane {

TDADataSetService::TDADataSetService(TMemDataSet* dataSet)
    : TDataSetService(dataSet), dataSet_(dynamic_cast<TCustomDADataSet*>(dataSet)) {
  Assert(dataSet_ != nullptr, "DBAccess", __LINE__, "The service needs a TCustomDADataSet");
}

}  // namespace tervane
