/*
 * Drops one reference to a shared object and, at the last one, destroys it and returns its memory
 * to the heap or the arena.
 */
#include "data/memory/utilities/SharedObject.h"

#include <string>

#include "data/memory/utilities/ValueArena.h"
#include "platform/core/Exceptions.h"

namespace tervane {

void TSharedObject::Release() {
  if (refCount_ <= 0)
    throw EAssertionFailed(AnsiString(ClassName()) + ".Free RefCount = " + std::to_string(refCount_), "MemData",
                           __LINE__);
  if (refCount_ == 1) {
    if (inArena_) {
      // The block's address and compact mark are read before the destructor ends the object's
      // life.
      void* block = dynamic_cast<void*>(this);
      const bool compact = compactInArena_;
      this->~TSharedObject();
      if (compact)
        TValueArena::FreeCompact(block);
      else
        TValueArena::Free(block);
    } else {
      delete this;
    }
    return;
  }
  --refCount_;
}

}  // namespace tervane
