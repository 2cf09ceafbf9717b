#pragma once
// The test provider's dataset service: it records the option values it is given and takes
// every id. It stands on the component layer, so it lives with the provider object, not with the
// connection-level test objects.

#include "data/access/components/DADataSetService.h"
#include "data/access/tests/provider/TestCallLog.h"

namespace tervane::testing {

class TTestDataSetService : public TDADataSetService {
  TERVANE_CLASS(TTestDataSetService, TDADataSetService)

 public:
  using TDADataSetService::TDADataSetService;

  const TTestCallLog& Log() const { return log_; }
  bool SetProp(Integer id, const Variant& value) override;
  // Widened as a real provider widens it: a dataset with a writable field can be changed.
  bool CanModify() override;

 private:
  TTestCallLog log_;
};

}  // namespace tervane::testing
