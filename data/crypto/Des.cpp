#include "data/crypto/Des.h"

#include <array>

#include "data/crypto/CryptoRoutines.h"
#include "platform/Exceptions.h"

namespace tervane {

namespace {

// The tables of FIPS 46-3. Bit numbers count from 1 at the most significant bit.

constexpr std::array<Byte, 64> InitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<Byte, 32> Permutation = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6, 22, 11, 4, 25};

constexpr std::array<Byte, 56> PermutedChoice1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::array<Byte, 48> PermutedChoice2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<Byte, 16> KeyShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1 to S8, each as four rows of sixteen.
constexpr Byte SBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// A typing slip in the tables shows here: every row of an S-box is a permutation of 0..15, and
// every table of bit numbers names each bit once.
constexpr bool RowsArePermutations() {
  for (const auto& box : SBoxes) {
    for (const auto& row : box) {
      unsigned seen = 0;
      for (Byte v : row) seen |= 1u << v;
      if (seen != 0xFFFF) return false;
    }
  }
  return true;
}
static_assert(RowsArePermutations());

template <std::size_t N>
constexpr bool NamesEachBitOnce(const std::array<Byte, N>& table, int bits) {
  UInt64 seen = 0;
  for (Byte v : table) {
    if (v < 1 || v > bits || (seen >> (v - 1)) & 1) return false;
    seen |= UInt64{1} << (v - 1);
  }
  return true;
}
static_assert(NamesEachBitOnce(InitialPermutation, 64));
static_assert(NamesEachBitOnce(Permutation, 32));
static_assert(NamesEachBitOnce(PermutedChoice2, 56));

// Each S-box merged with the permutation P: SP[i][v] is P of S_i(v) in its output place, for the
// 6-bit input v (its first bit most significant).
using SpTables = std::array<std::array<LongWord, 64>, 8>;

constexpr SpTables MakeSpTables() {
  SpTables tables{};
  for (int box = 0; box < 8; ++box) {
    for (int v = 0; v < 64; ++v) {
      int row = ((v >> 4) & 2) | (v & 1);
      int column = (v >> 1) & 15;
      LongWord before = LongWord{SBoxes[box][row][column]} << (28 - 4 * box);
      LongWord after = 0;
      for (int j = 0; j < 32; ++j) {
        if ((before >> (32 - Permutation[j])) & 1) after |= 1u << (31 - j);
      }
      tables[box][v] = after;
    }
  }
  return tables;
}

constexpr SpTables Sp = MakeSpTables();

// The initial and final permutations, a byte of the input at a time: Table[b][v] holds the output
// bits that byte b of value v gives.
using ByteTables = std::array<std::array<UInt64, 256>, 8>;

constexpr ByteTables MakeByteTables(bool inverse) {
  std::array<Byte, 64> source{};  // output bit j (0-based) comes from input bit source[j] (0-based)
  for (int j = 0; j < 64; ++j) {
    if (inverse) {
      source[InitialPermutation[j] - 1] = static_cast<Byte>(j);
    } else {
      source[j] = static_cast<Byte>(InitialPermutation[j] - 1);
    }
  }
  ByteTables tables{};
  for (int j = 0; j < 64; ++j) {
    int byte = source[j] / 8;
    int bit = 7 - source[j] % 8;
    for (int v = 0; v < 256; ++v) {
      if ((v >> bit) & 1) tables[byte][v] |= UInt64{1} << (63 - j);
    }
  }
  return tables;
}

constexpr ByteTables Ip = MakeByteTables(false);
constexpr ByteTables Fp = MakeByteTables(true);

inline UInt64 Permute(const ByteTables& tables, UInt64 x) {
  UInt64 out = 0;
  for (int b = 0; b < 8; ++b) out |= tables[b][(x >> (56 - 8 * b)) & 0xFF];
  return out;
}

// The cipher function f with the expansion E folded into two rotations: the even 6-bit groups of
// E(R) sit in the bytes of R rotated right by 3, the odd ones in R rotated right by 7.
inline LongWord Feistel(LongWord r, const LongWord* k) {
  LongWord x = std::rotr(r, 3) ^ k[0];
  LongWord y = std::rotr(r, 7) ^ k[1];
  return Sp[0][(x >> 24) & 63] ^ Sp[2][(x >> 16) & 63] ^ Sp[4][(x >> 8) & 63] ^ Sp[6][x & 63] ^
         Sp[7][(y >> 24) & 63] ^ Sp[1][(y >> 16) & 63] ^ Sp[3][(y >> 8) & 63] ^ Sp[5][y & 63];
}

inline void SixteenRounds(LongWord& left, LongWord& right, const LongWord* k) {
  LongWord l = left;
  LongWord r = right;
  for (int round = 0; round < 16; round += 2, k += 4) {
    l ^= Feistel(r, k);
    r ^= Feistel(l, k + 2);
  }
  // The pre-output block is R16 L16.
  left = r;
  right = l;
}

}  // namespace

TCipher_1DES::TCipher_1DES(TProtection* chain) : TSymmetricAlgorithm(GetContext(), chain) {}

TCipher_1DES::TCipher_1DES(const TCipherContext& context, TProtection* chain) : TSymmetricAlgorithm(context, chain) {}

void TCipher_1DES::MakeSubkeys(const Byte* key, bool decipher, LongWord* subkeys) {
  UInt64 k = (UInt64{LoadBigEndian32(key)} << 32) | LoadBigEndian32(key + 4);
  LongWord c = 0;
  LongWord d = 0;
  for (int j = 0; j < 28; ++j) {
    c = (c << 1) | ((k >> (64 - PermutedChoice1[j])) & 1);
    d = (d << 1) | ((k >> (64 - PermutedChoice1[28 + j])) & 1);
  }
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < KeyShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    UInt64 cd = (UInt64{c} << 28) | d;
    LongWord group[8] = {};
    for (int j = 0; j < 48; ++j) {
      LongWord bit = static_cast<LongWord>((cd >> (56 - PermutedChoice2[j])) & 1);
      group[j / 6] = (group[j / 6] << 1) | bit;
    }
    // The layout Feistel reads: even groups in the first word, odd ones in the second, each in
    // the byte its expansion group lands in.
    LongWord* out = subkeys + 2 * (decipher ? 15 - round : round);
    out[0] = (group[0] << 24) | (group[2] << 16) | (group[4] << 8) | group[6];
    out[1] = (group[7] << 24) | (group[1] << 16) | (group[3] << 8) | group[5];
  }
}

void TCipher_1DES::Transform(Byte* block, const LongWord* const* sets, int setCount) {
  UInt64 x = Permute(Ip, (UInt64{LoadBigEndian32(block)} << 32) | LoadBigEndian32(block + 4));
  LongWord left = static_cast<LongWord>(x >> 32);
  LongWord right = static_cast<LongWord>(x);
  // Between two DES passes the final and initial permutations cancel out.
  for (int set = 0; set < setCount; ++set) SixteenRounds(left, right, sets[set]);
  x = Permute(Fp, (UInt64{left} << 32) | right);
  StoreBigEndian32(block, static_cast<LongWord>(x >> 32));
  StoreBigEndian32(block + 4, static_cast<LongWord>(x));
}

void TCipher_1DES::InitKey(const void* key, Integer length, const void* iv) {
  CheckKeyLength(length);
  Assert(length == 8, "Des", __LINE__, "Key length must be 8");
  MakeSubkeys(static_cast<const Byte*>(key), false, ContextWords());
  MakeSubkeys(static_cast<const Byte*>(key), true, ContextWords() + SubkeyWords);
  InitIV(iv);
}

void TCipher_1DES::Encode(void* buffer, Integer wordIndex, Integer) {
  const LongWord* sets[] = {ContextWords()};
  Transform(static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex), sets, 1);
}

void TCipher_1DES::Decode(void* buffer, Integer wordIndex, Integer) {
  const LongWord* sets[] = {ContextWords() + SubkeyWords};
  Transform(static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex), sets, 1);
}

TCipher_3DES::TCipher_3DES(TProtection* chain) : TCipher_1DES(GetContext(), chain) {}

void TCipher_3DES::InitKey(const void* key, Integer length, const void* iv) {
  CheckKeyLength(length);
  Assert(length == 16 || length == 24, "Des", __LINE__, "Key length must be 16 or 24");
  const auto* k1 = static_cast<const Byte*>(key);
  const Byte* k2 = k1 + 8;
  const Byte* k3 = length == 24 ? k1 + 16 : k1;
  LongWord* sets = ContextWords();
  MakeSubkeys(k1, false, sets);
  MakeSubkeys(k2, true, sets + SubkeyWords);
  MakeSubkeys(k3, false, sets + 2 * SubkeyWords);
  MakeSubkeys(k3, true, sets + 3 * SubkeyWords);
  MakeSubkeys(k2, false, sets + 4 * SubkeyWords);
  MakeSubkeys(k1, true, sets + 5 * SubkeyWords);
  InitIV(iv);
}

void TCipher_3DES::Encode(void* buffer, Integer wordIndex, Integer) {
  const LongWord* base = ContextWords();
  const LongWord* sets[] = {base, base + SubkeyWords, base + 2 * SubkeyWords};
  Transform(static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex), sets, 3);
}

void TCipher_3DES::Decode(void* buffer, Integer wordIndex, Integer) {
  const LongWord* base = ContextWords() + 3 * SubkeyWords;
  const LongWord* sets[] = {base, base + SubkeyWords, base + 2 * SubkeyWords};
  Transform(static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex), sets, 3);
}

}  // namespace tervane
