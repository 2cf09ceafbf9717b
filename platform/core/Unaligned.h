#pragma once
// Access to values at any address of a byte buffer. Records, heaps and message buffers are packed
// without alignment, so every typed read or write inside them goes through memcpy.

#include <cstring>
#include <type_traits>

namespace tervane {

template <class T>
T ReadUnaligned(const void* address) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

template <class T>
void WriteUnaligned(void* address, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(address, &value, sizeof value);
}

// Address arithmetic on untyped buffers.
inline void* OffsetPtr(void* address, std::ptrdiff_t offset) {
  return static_cast<unsigned char*>(address) + offset;
}
inline const void* OffsetPtr(const void* address, std::ptrdiff_t offset) {
  return static_cast<const unsigned char*>(address) + offset;
}

}  // namespace tervane
