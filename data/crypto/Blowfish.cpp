/*
 * Runs a 16-round Feistel cipher on 8-byte blocks held as two big-endian words. InitKey must come
 * first: it fills the key context with the S-boxes and P-array that enciphering and deciphering
 * then read. Single blocks and whole chained runs share the same two word functions.
 */
#include "data/crypto/Blowfish.h"

#include <cstring>

#include "data/crypto/ChainedWords.h"
#include "data/crypto/CryptoRoutines.h"

namespace tervane {

namespace {

#include "data/crypto/BlowfishTables.inc"

// The P-array follows the 1024 S-box words; 1024 + 18 words make the 4168 bytes GetContext
// declares.
constexpr int POffset = 4 * 256;

// Each byte of x, from the top down, indexes its own 256-word table, and sums wrap modulo 2^32.
// For x = 0x01020304 the entries are s[1], s[258], s[515] and s[772].
inline LongWord Round(const LongWord* s, LongWord x) {
  return ((s[x >> 24] + s[256 + ((x >> 16) & 0xFF)]) ^ s[512 + ((x >> 8) & 0xFF)]) + s[768 + (x & 0xFF)];
}

inline void EncipherWords(const LongWord* s, LongWord& left, LongWord& right) {
  const LongWord* p = s + POffset;
  LongWord l = left;
  LongWord r = right;
  // Each pass does two rounds with l and r trading roles, so no swap is needed until the crossed
  // assignment at the end.
  for (int i = 0; i < 16; i += 2) {
    l ^= p[i];
    r ^= Round(s, l);
    r ^= p[i + 1];
    l ^= Round(s, r);
  }
  left = r ^ p[17];
  right = l ^ p[16];
}

inline void DecipherWords(const LongWord* s, LongWord& left, LongWord& right) {
  const LongWord* p = s + POffset;
  LongWord l = left;
  LongWord r = right;
  // Walks the P-array backwards, entries 17 down to 2 here and then 0 and 1, which undoes
  // EncipherWords.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p[i];
    r ^= Round(s, l);
    r ^= p[i - 1];
    l ^= Round(s, r);
  }
  left = r ^ p[0];
  right = l ^ p[1];
}

}  // namespace

TCipher_Blowfish::TCipher_Blowfish(TProtection* chain) : TSymmetricAlgorithm(GetContext(), chain) {}

void TCipher_Blowfish::Encode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  LongWord left = LoadBigEndian32(block);
  LongWord right = LoadBigEndian32(block + 4);
  EncipherWords(ContextWords(), left, right);
  StoreBigEndian32(block, left);
  StoreBigEndian32(block + 4, right);
}

void TCipher_Blowfish::Decode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  LongWord left = LoadBigEndian32(block);
  LongWord right = LoadBigEndian32(block + 4);
  DecipherWords(ContextWords(), left, right);
  StoreBigEndian32(block, left);
  StoreBigEndian32(block + 4, right);
}

void TCipher_Blowfish::EncodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const LongWord* s = ContextWords();
  EncodeChainedWords(data, blocks, chain, [s](LongWord& left, LongWord& right) { EncipherWords(s, left, right); });
}

void TCipher_Blowfish::DecodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const LongWord* s = ContextWords();
  DecodeChainedWords(data, blocks, chain, [s](LongWord& left, LongWord& right) { DecipherWords(s, left, right); });
}

void TCipher_Blowfish::InitKey(const void* key, Integer length, const void* iv) {
  CheckKeyLength(length);
  LongWord* s = ContextWords();
  LongWord* p = s + POffset;
  std::memcpy(s, kInitialS0, sizeof kInitialS0);
  std::memcpy(s + 256, kInitialS1, sizeof kInitialS1);
  std::memcpy(s + 512, kInitialS2, sizeof kInitialS2);
  std::memcpy(s + 768, kInitialS3, sizeof kInitialS3);
  std::memcpy(p, kInitialP, sizeof kInitialP);

  const auto* bytes = static_cast<const Byte*>(key);
  Integer next = 0;
  // The key bytes repeat cyclically over all 18 entries: a 5-byte key gives bytes 0 1 2 3, then 4
  // 0 1 2.
  for (int i = 0; i < 18; ++i) {
    LongWord word = 0;
    for (int k = 0; k < 4; ++k) {
      word = (word << 8) | bytes[next];
      next = next + 1 == length ? 0 : next + 1;
    }
    p[i] ^= word;
  }

  // Each result of enciphering the running block replaces the next two entries, the P-array
  // first, then the S-boxes in order.
  LongWord left = 0;
  LongWord right = 0;
  for (int i = 0; i < 18; i += 2) {
    EncipherWords(s, left, right);
    p[i] = left;
    p[i + 1] = right;
  }
  // left and right carry on from the P-array loop, and each call already uses the entries replaced
  // so far, so neither the loops nor their steps can be reordered.
  for (int i = 0; i < 1024; i += 2) {
    EncipherWords(s, left, right);
    s[i] = left;
    s[i + 1] = right;
  }
  InitIV(iv);
}

}  // namespace tervane
