#pragma once
// The block functions that use the processor's AES and SHA instructions (x86). Callers check
// CpuFeatures() first: these must not run on a processor without the instructions. Where the build
// is not for x86 they do not exist and HasProcessorInstructions is false.

#include <cstddef>

#include "platform/core/Types.h"

namespace tervane::instructions {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool HasProcessorInstructions = true;

// One AES block in place, with the round keys as bytes in the order the instructions read them
// (rounds + 1 keys of 16 bytes; for decryption those of the equivalent inverse cipher). Needs AES-NI.
void AesEncryptBlock(const Byte* roundKeys, int rounds, Byte* block);
void AesDecryptBlock(const Byte* roundKeys, int rounds, Byte* block);
// The chained (CBC) mode over `blocks` 16-byte blocks in place; `chain` holds the cipher block
// before the first and ends holding the last.
void AesEncryptChained(const Byte* roundKeys, int rounds, Byte* chain, Byte* data, std::size_t blocks);
void AesDecryptChained(const Byte* roundKeys, int rounds, Byte* chain, Byte* data, std::size_t blocks);

// SHA-1's compression of `blocks` 64-byte blocks into the five state words. Needs the SHA
// extensions, SSSE3 and SSE4.1.
void Sha1Compress(LongWord* state, const Byte* data, std::size_t blocks);
#else
constexpr bool HasProcessorInstructions = false;
inline void AesEncryptBlock(const Byte*, int, Byte*) {}
inline void AesDecryptBlock(const Byte*, int, Byte*) {}
inline void AesEncryptChained(const Byte*, int, Byte*, Byte*, std::size_t) {}
inline void AesDecryptChained(const Byte*, int, Byte*, Byte*, std::size_t) {}
inline void Sha1Compress(LongWord*, const Byte*, std::size_t) {}
#endif

}  // namespace tervane::instructions
