#pragma once
// Address arithmetic on raw record buffers. Addresses count as unsigned numbers of the pointer's
// own width, so the same code serves 32- and 64-bit builds.

#include <cstdint>

#include "platform/core/Types.h"

namespace tervane {

inline void* PtrOffset(const void* pointer, NativeInt offset) {
  return reinterpret_cast<void*>(reinterpret_cast<NativeUInt>(pointer) + static_cast<NativeUInt>(offset));
}

// For 64-bit offsets on any build (block and blob positions).
inline void* PtrOffset64(const void* pointer, Int64 offset) {
  return reinterpret_cast<void*>(static_cast<NativeUInt>(static_cast<UInt64>(reinterpret_cast<NativeUInt>(pointer)) +
                                                         static_cast<UInt64>(offset)));
}

// a - b.
inline NativeInt PtrSubtract(const void* a, const void* b) {
  return static_cast<NativeInt>(reinterpret_cast<NativeUInt>(a) - reinterpret_cast<NativeUInt>(b));
}

// 1 when a > b, -1 when a < b, 0 when equal, comparing addresses as unsigned numbers.
inline int PtrCompare(const void* a, const void* b) {
  NativeUInt x = reinterpret_cast<NativeUInt>(a);
  NativeUInt y = reinterpret_cast<NativeUInt>(b);
  return x > y ? 1 : x < y ? -1 : 0;
}

// A hint that `address` will soon be read: its cache line is fetched without waiting for it.
inline void PrefetchForRead(const void* address) { __builtin_prefetch(address, 0, 3); }

}  // namespace tervane
