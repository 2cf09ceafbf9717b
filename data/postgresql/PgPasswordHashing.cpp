/*
 * Turns a password into the salted text used for PostgreSQL password authentication, in two forms.
 * MakeMD5Password hashes password and user, then hashes that hex text again with a four-byte salt;
 * TUnixCrypt::Crypt gives two salt characters followed by eleven encoded ones. For the latter,
 * TSaltedDes prepares the salted expansion and 16 round keys once in its constructor, and Encrypt
 * then only reads them, so one object serves for all the repeated encryptions.
 */
#include "data/postgresql/PgPasswordHashing.h"

#include <array>
#include <cstring>

#include "data/crypto/HashProviders.h"

namespace tervane {

TBytes TMD5::ComputeHash(const TBytes& data) {
  TMD5CryptoServiceProvider md5;
  return md5.ComputeHash(data);
}

// Writes two lower-case digits per byte, high half first, so 0x3F becomes 3f and the 16 bytes of
// an MD5 digest become 32 characters.
AnsiString TMD5::HexDigest(const TBytes& data) {
  static constexpr char digits[] = "0123456789abcdef";
  TBytes digest = ComputeHash(data);
  AnsiString text;
  text.reserve(digest.Length() * 2);
  for (Byte b : digest) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Reads exactly four bytes at salt. The first hash covers the password directly followed by the
// user name, and its 32 hex characters, not its raw bytes, go into the second hash before the
// salt; the result has 35 characters.
AnsiString MakeMD5Password(const AnsiString& user, const AnsiString& password, const Byte salt[4]) {
  AnsiString inner = TMD5::HexDigest(TBytes::FromString(password + user));
  // The length is passed because the salt is binary and may contain a zero byte.
  inner.append(reinterpret_cast<const char*>(salt), 4);
  return "md5" + TMD5::HexDigest(TBytes::FromString(inner));
}

// crypt(3): DES with the expansion permuted by the salt, 25 encryptions of a zero block under a key
// made of the password's first 8 characters. Bits are held one per byte: clarity over speed, as it
// runs once per connection.
namespace {

using Bits64 = std::array<Byte, 64>;

// This and the other position tables count bits from 1, with the first entry naming the source of
// the first output bit; hence the - 1 at each lookup.
constexpr Byte kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
    64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kInitialPermutation: there output 40 is taken from bit 1, and here output 1 is taken from
// bit 40.
constexpr Byte kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22, 62, 30,
    37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr Byte kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr Byte kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr Byte kKeyChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                  10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                  63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                  14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr Byte kKeyChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                  26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                  51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr Byte kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr Byte kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1, 3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7, 5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5, 2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Inverse of AlphabetChar for its 64 characters: the point and slash give 0 and 1, digits 2 to 11,
// capitals 12 to 37, small letters 38 to 63. Other characters count as 0.
Byte SaltValue(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<Byte>(c - 'a' + 38);
  if (c >= 'A' && c <= 'Z') return static_cast<Byte>(c - 'A' + 12);
  if (c >= '.' && c <= '9') return static_cast<Byte>(c - '.');
  return 0;
}

char AlphabetChar(Byte value) {
  static constexpr char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return alphabet[value & 63];
}

class TSaltedDes {
 public:
  TSaltedDes(const Bits64& key, Byte salt0, Byte salt1) {
    std::memcpy(expansion_, kExpansion, sizeof expansion_);
    const Byte salts[2] = {salt0, salt1};
    // Bit j of the first salt value exchanges expansion entries j and j + 24, bit j of the second
    // entries j + 6 and j + 30. A first value of 5 has bits 0 and 2 set and so swaps 0 with 24 and
    // 2 with 26.
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 6; ++j)
        if ((salts[i] >> j) & 1) std::swap(expansion_[6 * i + j], expansion_[6 * i + j + 24]);
    Byte cd[56];
    for (int i = 0; i < 56; ++i) cd[i] = key[kKeyChoice1[i] - 1];
    // The two 28-bit halves rotate left separately, and the turns accumulate from round to round,
    // so each subkey depends on the shifts before it.
    for (int round = 0; round < 16; ++round) {
      for (int s = 0; s < kShifts[round]; ++s) {
        Byte c0 = cd[0], d0 = cd[28];
        std::memmove(cd, cd + 1, 27);
        cd[27] = c0;
        std::memmove(cd + 28, cd + 29, 27);
        cd[55] = d0;
      }
      for (int i = 0; i < 48; ++i) subkeys_[round][i] = cd[kKeyChoice2[i] - 1];
    }
  }

  void Encrypt(Bits64& block) const {
    Byte lr[64];
    for (int i = 0; i < 64; ++i) lr[i] = block[kInitialPermutation[i] - 1];
    Byte* left = lr;
    Byte* right = lr + 32;
    for (int round = 0; round < 16; ++round) {
      Byte mixed[48];
      for (int i = 0; i < 48; ++i) mixed[i] = right[expansion_[i] - 1] ^ subkeys_[round][i];
      Byte substituted[32];
      for (int box = 0; box < 8; ++box) {
        const Byte* six = mixed + 6 * box;
        // The outer two of the six bits choose the row and the inner four the column: 101101 gives
        // row 3, column 6, and so entry 54 of the box.
        int row = (six[0] << 1) | six[5];
        int column = (six[1] << 3) | (six[2] << 2) | (six[3] << 1) | six[4];
        Byte value = kSBoxes[box][row * 16 + column];
        for (int bit = 0; bit < 4; ++bit) substituted[4 * box + bit] = (value >> (3 - bit)) & 1;
      }
      // All of substituted was computed from the old right half, so both halves can be overwritten
      // here; left must be read into next before it takes the old right bit.
      for (int i = 0; i < 32; ++i) {
        Byte next = left[i] ^ substituted[kPermutation[i] - 1];
        left[i] = right[i];
        right[i] = next;
      }
    }
    // The halves go out exchanged.
    Byte swapped[64];
    std::memcpy(swapped, right, 32);
    std::memcpy(swapped + 32, left, 32);
    for (int i = 0; i < 64; ++i) block[i] = swapped[kFinalPermutation[i] - 1];
  }

 private:
  Byte expansion_[48];
  Byte subkeys_[16][48];
};

}  // namespace

AnsiString TUnixCrypt::Crypt(const AnsiString& salt, const AnsiString& password) {
  AnsiString saltChars = salt.substr(0, 2);
  while (saltChars.size() < 2) saltChars += 'A';

  Bits64 key{};
  // A shorter password leaves the remaining key bits at zero, and characters after the eighth have
  // no effect.
  for (std::size_t i = 0; i < 8 && i < password.size(); ++i) {
    // Seven bits of a character count: the shift drops the top one and leaves the eighth key bit
    // zero, a position kKeyChoice1 never selects. The letter A (0x41) becomes 0x82.
    auto c = static_cast<Byte>(password[i] << 1);
    for (int bit = 0; bit < 8; ++bit) key[i * 8 + bit] = (c >> (7 - bit)) & 1;
  }
  TSaltedDes des(key, SaltValue(saltChars[0]), SaltValue(saltChars[1]));
  Bits64 block{};
  for (int i = 0; i < 25; ++i) des.Encrypt(block);

  AnsiString result = saltChars;
  // Eleven groups of six make 66 bits, two more than the block has; the last group takes bits 60
  // to 63 and two zeros.
  for (int group = 0; group < 11; ++group) {
    Byte value = 0;
    for (int bit = 0; bit < 6; ++bit) {
      int index = group * 6 + bit;
      value = static_cast<Byte>((value << 1) | (index < 64 ? block[index] : 0));
    }
    result += AlphabetChar(value);
  }
  return result;
}

}  // namespace tervane
