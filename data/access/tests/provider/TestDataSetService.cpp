/*
 * Records the option values a dataset passes on, and lets a dataset that isn't read-only be
 * changed once it has a writable field.
 */
#include "data/access/tests/provider/TestDataSetService.h"

#include "data/access/components/DADataSet.h"

namespace tervane::testing {

bool TTestDataSetService::SetProp(Integer id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  return true;
}

bool TTestDataSetService::CanModify() {
  return TDADataSetService::CanModify() || (!DADataSet()->ReadOnly() && HasWritableFields());
}

}  // namespace tervane::testing
