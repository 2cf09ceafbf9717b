/*
 * Runs a 12- or 16-round Feistel cipher on 8-byte blocks held as two big-endian words. InitKey
 * must come first: it expands the key into masking and rotation subkeys in the key context and
 * sets the round count. The S-boxes are split between the two jobs, S1 to S4 serving the rounds
 * and S5 to S8 the key schedule. Single-block and chained entry points share EncipherWords and
 * DecipherWords, which differ only in the order they take the rounds.
 */
#include "data/crypto/Cast128.h"

#include <cstring>

#include "data/crypto/ChainedWords.h"
#include "data/crypto/CryptoRoutines.h"

namespace tervane {

namespace {

#include "data/crypto/Cast128Tables.inc"

const std::uint32_t* const S1 = kSBoxes[0];
const std::uint32_t* const S2 = kSBoxes[1];
const std::uint32_t* const S3 = kSBoxes[2];
const std::uint32_t* const S4 = kSBoxes[3];
const std::uint32_t* const S5 = kSBoxes[4];
const std::uint32_t* const S6 = kSBoxes[5];
const std::uint32_t* const S7 = kSBoxes[6];
const std::uint32_t* const S8 = kSBoxes[7];

// The three round functions; the input's most significant byte indexes S1.
inline LongWord F1(LongWord d, LongWord km, LongWord kr) {
  // The sum wraps modulo 2^32, and InitKey has already reduced kr to 0 to 31.
  LongWord i = std::rotl(km + d, static_cast<int>(kr));
  return ((S1[i >> 24] ^ S2[(i >> 16) & 0xFF]) - S3[(i >> 8) & 0xFF]) + S4[i & 0xFF];
}
inline LongWord F2(LongWord d, LongWord km, LongWord kr) {
  LongWord i = std::rotl(km ^ d, static_cast<int>(kr));
  return ((S1[i >> 24] - S2[(i >> 16) & 0xFF]) + S3[(i >> 8) & 0xFF]) ^ S4[i & 0xFF];
}
inline LongWord F3(LongWord d, LongWord km, LongWord kr) {
  LongWord i = std::rotl(km - d, static_cast<int>(kr));
  return ((S1[i >> 24] + S2[(i >> 16) & 0xFF]) ^ S3[(i >> 8) & 0xFF]) - S4[i & 0xFF];
}

// Rounds count from 0, so rounds 0, 3, 6 use F1, rounds 1, 4, 7 use F2 and rounds 2, 5, 8 use F3.
// Deciphering passes the same round numbers and so picks the same function for each subkey pair.
inline LongWord RoundFunction(int round, LongWord d, const LongWord* km, const LongWord* kr) {
  switch (round % 3) {
    case 0:
      return F1(d, km[round], kr[round]);
    case 1:
      return F2(d, km[round], kr[round]);
    default:
      return F3(d, km[round], kr[round]);
  }
}

// The sixteen bytes of the key schedule's x and z registers, numbered 0x0 to 0xF as the RFC does.
struct Register {
  LongWord word[4];
  // Byte 0 is the most significant byte of word 0. Byte 0xD is in word 3 (0xD >> 2), shifted right
  // by 24 - 8 × 1 = 16.
  LongWord operator[](int byte) const { return (word[byte >> 2] >> (24 - 8 * (byte & 3))) & 0xFF; }
};

// The statements must stay in this order: from the second on, each reads bytes of the z word
// written just before it. x and z must be different registers.
void NewZ(const Register& x, Register& z) {
  z.word[0] = x.word[0] ^ S5[x[0xD]] ^ S6[x[0xF]] ^ S7[x[0xC]] ^ S8[x[0xE]] ^ S7[x[0x8]];
  z.word[1] = x.word[2] ^ S5[z[0x0]] ^ S6[z[0x2]] ^ S7[z[0x1]] ^ S8[z[0x3]] ^ S8[x[0xA]];
  z.word[2] = x.word[3] ^ S5[z[0x7]] ^ S6[z[0x6]] ^ S7[z[0x5]] ^ S8[z[0x4]] ^ S5[x[0x9]];
  z.word[3] = x.word[1] ^ S5[z[0xA]] ^ S6[z[0x9]] ^ S7[z[0xB]] ^ S8[z[0x8]] ^ S6[x[0xB]];
}

// The mirror step, under the same ordering rule. It takes nothing from the old x: the x bytes it
// reads are ones it has just written.
void NewX(const Register& z, Register& x) {
  x.word[0] = z.word[2] ^ S5[z[0x5]] ^ S6[z[0x7]] ^ S7[z[0x4]] ^ S8[z[0x6]] ^ S7[z[0x0]];
  x.word[1] = z.word[0] ^ S5[x[0x0]] ^ S6[x[0x2]] ^ S7[x[0x1]] ^ S8[x[0x3]] ^ S8[z[0x2]];
  x.word[2] = z.word[1] ^ S5[x[0x7]] ^ S6[x[0x6]] ^ S7[x[0x5]] ^ S8[x[0x4]] ^ S5[z[0x1]];
  x.word[3] = z.word[3] ^ S5[x[0xA]] ^ S6[x[0x9]] ^ S7[x[0xB]] ^ S8[x[0x8]] ^ S6[z[0x3]];
}

// Four subkeys from a register: the first four terms of each follow one of two patterns (the
// RFC's K1-K4 and K5-K8 lines), the fifth term's byte differs in every quarter.
void FirstPattern(const Register& r, const int (&fifth)[4], LongWord* k) {
  k[0] = S5[r[0x8]] ^ S6[r[0x9]] ^ S7[r[0x7]] ^ S8[r[0x6]] ^ S5[r[fifth[0]]];
  k[1] = S5[r[0xA]] ^ S6[r[0xB]] ^ S7[r[0x5]] ^ S8[r[0x4]] ^ S6[r[fifth[1]]];
  k[2] = S5[r[0xC]] ^ S6[r[0xD]] ^ S7[r[0x3]] ^ S8[r[0x2]] ^ S7[r[fifth[2]]];
  k[3] = S5[r[0xE]] ^ S6[r[0xF]] ^ S7[r[0x1]] ^ S8[r[0x0]] ^ S8[r[fifth[3]]];
}

void SecondPattern(const Register& r, const int (&fifth)[4], LongWord* k) {
  k[0] = S5[r[0x3]] ^ S6[r[0x2]] ^ S7[r[0xC]] ^ S8[r[0xD]] ^ S5[r[fifth[0]]];
  k[1] = S5[r[0x1]] ^ S6[r[0x0]] ^ S7[r[0xE]] ^ S8[r[0xF]] ^ S6[r[fifth[1]]];
  k[2] = S5[r[0x7]] ^ S6[r[0x6]] ^ S7[r[0x8]] ^ S8[r[0x9]] ^ S7[r[fifth[2]]];
  k[3] = S5[r[0x5]] ^ S6[r[0x4]] ^ S7[r[0xA]] ^ S8[r[0xB]] ^ S8[r[fifth[3]]];
}

// Sixteen subkeys from x, leaving x as the next sixteen start from.
void SixteenSubkeys(Register& x, LongWord* k) {
  Register z{};
  // Each group of four subkeys needs a freshly derived register, so the derivations alternate
  // between z and x, and every pattern call reads the register written just before it.
  NewZ(x, z);
  FirstPattern(z, {0x2, 0x6, 0x9, 0xC}, k);
  NewX(z, x);
  SecondPattern(x, {0x8, 0xD, 0x3, 0x7}, k + 4);
  NewZ(x, z);
  SecondPattern(z, {0x9, 0xC, 0x2, 0x6}, k + 8);
  NewX(z, x);
  FirstPattern(x, {0x3, 0x7, 0x8, 0xD}, k + 12);
  // z is derived from the key, so it is cleared before the stack space is released.
  WipeBytes(&z, sizeof z, 0);
}

}  // namespace

TCipher_Cast128::TCipher_Cast128(TProtection* chain) : TSymmetricAlgorithm(GetContext(), chain) {}

void TCipher_Cast128::InitKey(const void* key, Integer length, const void* iv) {
  // Has to come before the copy: it raises for an illegal length, which keeps the memcpy within
  // the 16 bytes of padded, and it wipes the old subkeys.
  CheckKeyLength(length);
  Byte padded[16] = {};
  std::memcpy(padded, key, static_cast<std::size_t>(length));
  rounds_ = length <= 10 ? 12 : 16;
  Register x{};
  for (int i = 0; i < 4; ++i) x.word[i] = LoadBigEndian32(padded + 4 * i);
  LongWord* km = ContextWords();
  LongWord* kr = km + 16;
  SixteenSubkeys(x, km);
  // Continues from the x that the first call left behind, so swapping the two calls would give
  // different subkeys.
  SixteenSubkeys(x, kr);
  // A rotation count needs only the low five bits. All 32 subkeys are computed even for 12 rounds,
  // which leave the last four of each kind unused.
  for (int i = 0; i < 16; ++i) kr[i] &= 31;
  WipeBytes(padded, sizeof padded, 0);
  WipeBytes(&x, sizeof x, 0);
  InitIV(iv);
}

namespace {

// The rounds over the block's words (left, right), leaving the output block's words in them.
inline void EncipherWords(const LongWord* km, int rounds, LongWord& left, LongWord& right) {
  const LongWord* kr = km + 16;
  LongWord l = left;
  LongWord r = right;
  for (int round = 0; round < rounds; ++round) {
    LongWord next = l ^ RoundFunction(round, r, km, kr);
    l = r;
    r = next;
  }
  // Crossing the halves cancels the last round's swap, which lets DecipherWords run the same loop
  // with the rounds reversed.
  left = r;
  right = l;
}

inline void DecipherWords(const LongWord* km, int rounds, LongWord& left, LongWord& right) {
  const LongWord* kr = km + 16;
  LongWord l = left;
  LongWord r = right;
  // Starts at the last round used in enciphering, 11 for a short key or 15 for a long one, so
  // rounds must match the value InitKey chose for this key.
  for (int round = rounds - 1; round >= 0; --round) {
    LongWord next = l ^ RoundFunction(round, r, km, kr);
    l = r;
    r = next;
  }
  left = r;
  right = l;
}

}  // namespace

// wordIndex counts 4-byte words, so index 2 addresses the block at byte 8. The count parameter is
// ignored because a whole block is always transformed.
void TCipher_Cast128::Encode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  LongWord left = LoadBigEndian32(block);
  LongWord right = LoadBigEndian32(block + 4);
  EncipherWords(ContextWords(), rounds_, left, right);
  StoreBigEndian32(block, left);
  StoreBigEndian32(block + 4, right);
}

void TCipher_Cast128::Decode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  LongWord left = LoadBigEndian32(block);
  LongWord right = LoadBigEndian32(block + 4);
  DecipherWords(ContextWords(), rounds_, left, right);
  StoreBigEndian32(block, left);
  StoreBigEndian32(block + 4, right);
}

void TCipher_Cast128::EncodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const LongWord* km = ContextWords();
  // The lambda captures local copies of the context pointer and round count, so the per-block
  // calls do not go back to the object for them.
  const int rounds = rounds_;
  EncodeChainedWords(data, blocks, chain, [km, rounds](LongWord& left, LongWord& right) { EncipherWords(km, rounds, left, right); });
}

void TCipher_Cast128::DecodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const LongWord* km = ContextWords();
  const int rounds = rounds_;
  DecodeChainedWords(data, blocks, chain, [km, rounds](LongWord& left, LongWord& right) { DecipherWords(km, rounds, left, right); });
}

}  // namespace tervane
