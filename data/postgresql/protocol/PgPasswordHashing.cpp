/*
 * Computes two password answers as text from raw bytes. The MD5 path hashes password and user,
 * then hashes that hex text again with the salt bytes. The crypt path turns the password into 64
 * key bits, builds a salted cipher object once, runs one block through it 25 times and spells the
 * block in a 64-character alphabet. No state outlives a call.
 */
#include "data/postgresql/protocol/PgPasswordHashing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "data/crypto/DesTables.h"
#include "data/crypto/HashProviders.h"

namespace tervane {

TBytes TMD5::ComputeHash(const TBytes& data) {
  TMD5CryptoServiceProvider md5;
  return md5.ComputeHash(data);
}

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

AnsiString MakeMD5Password(const AnsiString& user, const AnsiString& password, const Byte salt[4]) {
  AnsiString inner = TMD5::HexDigest(TBytes::FromString(password + user));
  // Appended by count, so a zero byte in the salt is kept: the second hash covers 32 + 4 = 36
  // bytes.
  inner.append(reinterpret_cast<const char*>(salt), 4);
  return "md5" + TMD5::HexDigest(TBytes::FromString(inner));
}

// crypt(3): DES with the expansion permuted by the salt, 25 encryptions of a zero block under a key
// made of the password's first 8 characters. Bits are held one per byte and the standard tables are
// applied one step at a time, not as the precomputed combined tables a fast DES uses: the result is
// the same text, and this runs once per connection, so clarity wins over speed.
namespace {

using Bits64 = std::array<Byte, 64>;

using namespace des_tables;

// Inverse of AlphabetChar for characters of the alphabet: '.' gives 0, '9' 11, 'A' 12, 'Z' 37, 'a'
// 38 and 'z' 63.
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

// The constructor fixes the salted expansion and the 16 subkeys; Encrypt only reads them, so one
// object serves repeated passes.
class TSaltedDes {
 public:
  TSaltedDes(const Bits64& key, Byte salt0, Byte salt1) {
    std::copy(Expansion.begin(), Expansion.end(), expansion_);
    const Byte salts[2] = {salt0, salt1};
    // Each set salt bit j swaps two expansion entries 24 apart. 'A' is 12, bits 2 and 3: as first
    // character it swaps entries 2 with 26 and 3 with 27, as second 8 with 32 and 9 with 33.
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 6; ++j)
        if ((salts[i] >> j) & 1) std::swap(expansion_[6 * i + j], expansion_[6 * i + j + 24]);
    Byte cd[56];
    for (int i = 0; i < 56; ++i) cd[i] = key[PermutedChoice1[i] - 1];
    for (int round = 0; round < 16; ++round) {
      for (int s = 0; s < KeyShifts[round]; ++s) {
        Byte c0 = cd[0], d0 = cd[28];
        std::memmove(cd, cd + 1, 27);
        cd[27] = c0;
        std::memmove(cd + 28, cd + 29, 27);
        cd[55] = d0;
      }
      for (int i = 0; i < 48; ++i) subkeys_[round][i] = cd[PermutedChoice2[i] - 1];
    }
  }

  void Encrypt(Bits64& block) const {
    Byte lr[64];
    for (int i = 0; i < 64; ++i) lr[i] = block[InitialPermutation[i] - 1];
    Byte* left = lr;
    Byte* right = lr + 32;
    for (int round = 0; round < 16; ++round) {
      Byte mixed[48];
      for (int i = 0; i < 48; ++i) mixed[i] = right[expansion_[i] - 1] ^ subkeys_[round][i];
      Byte substituted[32];
      for (int box = 0; box < 8; ++box) {
        const Byte* six = mixed + 6 * box;
        // The outer bits choose the row, the inner four the column: 1,0,1,1,0,1 gives row 3,
        // column 6.
        int row = (six[0] << 1) | six[5];
        int column = (six[1] << 3) | (six[2] << 2) | (six[3] << 1) | six[4];
        Byte value = SBoxes[box][row][column];
        for (int bit = 0; bit < 4; ++bit) substituted[4 * box + bit] = (value >> (3 - bit)) & 1;
      }
      for (int i = 0; i < 32; ++i) {
        // Held in a local because left[i] must be read before it takes the old right half.
        Byte next = left[i] ^ substituted[Permutation[i] - 1];
        left[i] = right[i];
        right[i] = next;
      }
    }
    // The halves go out exchanged.
    Byte swapped[64];
    std::memcpy(swapped, right, 32);
    std::memcpy(swapped + 32, left, 32);
    for (int i = 0; i < 64; ++i) block[i] = swapped[FinalPermutation[i] - 1];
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
  for (std::size_t i = 0; i < 8 && i < password.size(); ++i) {
    // The shift drops the character's top bit and leaves a zero in the parity place, which the key
    // schedule skips: 'a' (0x61) becomes 0xC2. Unused key positions stay zero.
    auto c = static_cast<Byte>(password[i] << 1);
    for (int bit = 0; bit < 8; ++bit) key[i * 8 + bit] = (c >> (7 - bit)) & 1;
  }
  TSaltedDes des(key, SaltValue(saltChars[0]), SaltValue(saltChars[1]));
  Bits64 block{};
  // Works in place: each pass encrypts the previous pass's output.
  for (int i = 0; i < 25; ++i) des.Encrypt(block);

  AnsiString result = saltChars;
  for (int group = 0; group < 11; ++group) {
    Byte value = 0;
    for (int bit = 0; bit < 6; ++bit) {
      int index = group * 6 + bit;
      // Eleven groups need 66 bits, so the last one takes bits 60 to 63 and two zeros.
      value = static_cast<Byte>((value << 1) | (index < 64 ? block[index] : 0));
    }
    result += AlphabetChar(value);
  }
  return result;
}

}  // namespace tervane
