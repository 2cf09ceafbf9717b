/*
 * Stateless helpers that walk caller-owned buffers from the front. Counts are in bytes, except in
 * SwapBytes32Buffer, where they are in 32-bit words.
 */
#include "data/crypto/CryptoRoutines.h"

#include "platform/core/Exceptions.h"

namespace tervane {

void SwapBytes32Buffer(const void* source, void* destination, Integer count) {
  auto* in = static_cast<const Byte*>(source);
  auto* out = static_cast<Byte*>(destination);
  for (Integer i = 0; i < count; ++i) {
    // Each word is loaded whole before it is stored, which is what lets source and destination be
    // the same block.
    StoreLittleEndian32(out + 4 * i, SwapBytes32(LoadLittleEndian32(in + 4 * i)));
  }
}

void XorBuffer(void* destination, Integer wordIndex, const void* source, Integer count) {
  // The index counts words but `count` counts bytes; widening before the multiplication keeps 4 *
  // wordIndex from overflowing Integer.
  auto* out = static_cast<Byte*>(destination) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  auto* in = static_cast<const Byte*>(source);
  for (Integer i = 0; i < count; ++i) out[i] ^= in[i];
}

LongWord ScrambleBuffer(LongWord seed, void* buffer, Integer count) {
  if (!buffer || count <= 0) return seed;
  LongWord state = seed;
  auto* bytes = static_cast<Byte*>(buffer);
  for (Integer i = 0; i < count; ++i) {
    state ^= bytes[i];
    // From state 0, a byte of 1 gives 1 * 134775813 + 1 = 0x08088406, so the byte becomes 0x08.
    state = state * 134775813u + 1u;
    bytes[i] = static_cast<Byte>(state >> 24);
  }
  return state;
}

Integer CompareByteBlocks(const void* a, const void* b, Integer count) {
  auto* left = static_cast<const Byte*>(a);
  auto* right = static_cast<const Byte*>(b);
  for (Integer i = 0; i < count; ++i) {
    if (left[i] != right[i]) return Integer{left[i]} - Integer{right[i]};
  }
  return 0;
}

void ZeroBytesAt(TBytes& bytes, Integer offset, Integer count) {
  if (count <= 0) return;
  // Both operands are widened before the addition, so a large offset plus count cannot overflow
  // Integer and slip under the length.
  Assert(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) <= bytes.Length(),
         "CryptoRoutines", __LINE__, "Range outside the array");
  std::memset(bytes.Data() + offset, 0, static_cast<std::size_t>(count));
}

void MoveBytes(const void* source, void* destination, Integer count) {
  if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
}

void WipeBytes(void* buffer, std::size_t count, Byte value) {
  volatile Byte* bytes = static_cast<volatile Byte*>(buffer);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = value;
}

}  // namespace tervane
