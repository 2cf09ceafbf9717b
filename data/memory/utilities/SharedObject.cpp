#include "data/memory/utilities/SharedObject.h"

#include <string>

#include "platform/core/Exceptions.h"

namespace tervane {

void TSharedObject::Release() {
  if (refCount_ <= 0)
    throw EAssertionFailed(AnsiString(ClassName()) + ".Free RefCount = " + std::to_string(refCount_), "MemData",
                           __LINE__);
  if (refCount_ == 1) {
    delete this;
    return;
  }
  --refCount_;
}

}  // namespace tervane
