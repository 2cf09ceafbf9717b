#pragma once
// The utility classes trust their callers' indexes and counts, as the framework's code expects. Where
// the length of an array or string is at hand anyway, a range outside it is an internal assertion
// instead of a write or read past the end.

#include <cstddef>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane::detail {

inline void CheckRange(std::size_t length, Int64 index, Int64 count, const char* module, int line) {
  if (index < 0 || count < 0 || static_cast<UInt64>(index) > length ||
      static_cast<UInt64>(count) > length - static_cast<std::size_t>(index))
    throw EAssertionFailed("Range outside the buffer", module, line);
}

}  // namespace tervane::detail
