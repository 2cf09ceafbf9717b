#pragma once
// Failover: after a lost connection was reconnected, EFailOver asks whoever started the
// interrupted operation in the component layer to repeat it. The cause says which operation.

#include "platform/Exceptions.h"
#include "platform/Types.h"

namespace tervane {

// The operation during which a connection was lost.
enum TConnLostCause : Byte {
  clUnknown = 0,
  clExecute = 1,
  clOpen = 2,
  clRefresh = 3,
  clApply = 4,
  clServiceQuery = 5,
  clTransStart = 6,
  clConnectionApply = 7,
  clConnect = 8,
};

class EFailOver : public Exception {
  TERVANE_EXCEPTION(EFailOver, Exception)

 public:
  // The message stays empty: the exception is caught and acted on, never shown.
  explicit EFailOver(TConnLostCause cause) : cause_(cause) {}

  TConnLostCause ConnLostCause() const { return cause_; }

 private:
  TConnLostCause cause_;
};

}  // namespace tervane
