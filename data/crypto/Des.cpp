#include "data/crypto/Des.h"

#include <array>

#include "data/crypto/CryptoRoutines.h"
#include "data/crypto/DesTables.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

using namespace des_tables;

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
