#pragma once
// The chained mode for ciphers of 64-bit blocks that work on two big-endian words, with the
// chaining value kept in the two words from block to block instead of going through memory. The
// cipher function takes the block's words and leaves the transformed block's words in them.

#include "data/crypto/CryptoRoutines.h"
#include "platform/core/Types.h"

namespace tervane {

template <class Encipher>
void EncodeChainedWords(Byte* data, Integer blocks, Byte* chain, Encipher encipher) {
  LongWord left = LoadBigEndian32(chain);
  LongWord right = LoadBigEndian32(chain + 4);
  for (; blocks > 0; --blocks, data += 8) {
    left ^= LoadBigEndian32(data);
    right ^= LoadBigEndian32(data + 4);
    encipher(left, right);
    StoreBigEndian32(data, left);
    StoreBigEndian32(data + 4, right);
  }
  StoreBigEndian32(chain, left);
  StoreBigEndian32(chain + 4, right);
}

template <class Decipher>
void DecodeChainedWords(Byte* data, Integer blocks, Byte* chain, Decipher decipher) {
  LongWord previousLeft = LoadBigEndian32(chain);
  LongWord previousRight = LoadBigEndian32(chain + 4);
  for (; blocks > 0; --blocks, data += 8) {
    const LongWord cipherLeft = LoadBigEndian32(data);
    const LongWord cipherRight = LoadBigEndian32(data + 4);
    LongWord left = cipherLeft;
    LongWord right = cipherRight;
    decipher(left, right);
    StoreBigEndian32(data, left ^ previousLeft);
    StoreBigEndian32(data + 4, right ^ previousRight);
    previousLeft = cipherLeft;
    previousRight = cipherRight;
  }
  StoreBigEndian32(chain, previousLeft);
  StoreBigEndian32(chain + 4, previousRight);
}

}  // namespace tervane
