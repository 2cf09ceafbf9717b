#include "data/access/tests/provider/TestDataSetService.h"

namespace tervane::testing {

bool TTestDataSetService::SetProp(Integer id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  return true;
}

}  // namespace tervane::testing
