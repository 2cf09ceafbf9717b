#pragma once
// The small bit and buffer routines that the ciphers, hashes and random generators share, and the
// big- and little-endian word access of their block transforms. Blocks lie at any address of the
// caller's buffer, so words are read and written through memcpy.

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/core/Bytes.h"
#include "platform/core/Types.h"
#include "platform/core/Unaligned.h"

namespace tervane {

static_assert(std::endian::native == std::endian::little, "the block transforms assume a little-endian machine");

// 32-bit left rotation by count mod 32.
constexpr LongWord RotateLeft32(LongWord value, Integer count) {
  return std::rotl(value, static_cast<int>(static_cast<unsigned>(count) & 31));
}

// The 4 bytes of `value` in reverse order.
constexpr LongWord SwapBytes32(LongWord value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// SwapBytes32 on `count` words from `source` into `destination`; both may be the same block.
void SwapBytes32Buffer(const void* source, void* destination, Integer count);

// destination[4 × wordIndex + i] XOR= source[i] for i < count.
void XorBuffer(void* destination, Integer wordIndex, const void* source, Integer count);

// Runs a linear congruential state over the buffer: each byte is XORed into the state's low byte,
// the state steps (× 134775813 + 1, mod 2^32) and the byte becomes the state's top byte. Returns
// the final state; a null buffer or a count ≤ 0 returns `seed` unchanged.
LongWord ScrambleBuffer(LongWord seed, void* buffer, Integer count);

// 0 when the blocks are equal, else a[i] - b[i] (as unsigned bytes) at the first unequal byte.
Integer CompareByteBlocks(const void* a, const void* b, Integer count);

// Zero-fills `count` bytes of `bytes` from `offset`.
void ZeroBytesAt(TBytes& bytes, Integer offset, Integer count);

// A plain memory move (the blocks may overlap); nothing for count ≤ 0.
void MoveBytes(const void* source, void* destination, Integer count);

// Overwrites `count` bytes with `value` in a way the compiler cannot drop as a dead store (key
// material is wiped right before its memory is released).
void WipeBytes(void* buffer, std::size_t count, Byte value);

// Word access of the block transforms.
inline LongWord LoadBigEndian32(const void* address) { return SwapBytes32(ReadUnaligned<LongWord>(address)); }
inline void StoreBigEndian32(void* address, LongWord value) { WriteUnaligned(address, SwapBytes32(value)); }
inline LongWord LoadLittleEndian32(const void* address) { return ReadUnaligned<LongWord>(address); }
inline void StoreLittleEndian32(void* address, LongWord value) { WriteUnaligned(address, value); }

}  // namespace tervane
