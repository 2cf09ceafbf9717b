/*
 * Implements the AES block cipher in two interchangeable ways: with table lookups on big-endian
 * words, or with the processor's instructions on byte copies of the same round keys. The
 * substitution and round tables are built at compile time. InitKey expands the key, derives the
 * deciphering schedule from it and chooses the path through useInstructions_, so it must run
 * before any block is coded. Encode and Decode handle single blocks; EncodeBlocks and DecodeBlocks
 * handle chained runs.
 */
#include "data/crypto/Rijndael.h"

#include <array>

#include "data/crypto/CryptoRoutines.h"
#include "data/crypto/ProcessorInstructions.h"
#include "platform/core/Exceptions.h"
#include "platform/system/CpuFeatures.h"

namespace tervane {

namespace {

// Room for the longest schedule, 4 * (14 + 1) words. Shorter keys leave a gap, so the deciphering
// keys start at word 60 for every key size.
constexpr int RoundKeyWords = 60;

// The tables are computed from the field GF(2^8) mod x^8 + x^4 + x^3 + x + 1 at compile time.
constexpr Byte Times(Byte a, Byte b) {
  Byte product = 0;
  while (b) {
    if (b & 1) product ^= a;
    // Doubles a, folding the bit that leaves the top back in as 0x1B: 0x80 doubled is 0x1B.
    a = static_cast<Byte>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return product;
}

struct SubstitutionTables {
  std::array<Byte, 256> forward{};
  std::array<Byte, 256> inverse{};
};

constexpr SubstitutionTables MakeSubstitution() {
  // Powers and logarithms of the generator 3 give every multiplicative inverse.
  std::array<Byte, 256> power{};
  std::array<Byte, 256> log{};
  Byte x = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    log[x] = static_cast<Byte>(i);
    x = Times(x, 3);
  }
  SubstitutionTables tables;
  for (int v = 0; v < 256; ++v) {
    // An inverse has the negated logarithm. The remainder brings 255 back to 0 for v = 1, and
    // zero, which has no inverse, stands for itself.
    Byte inverse = v == 0 ? 0 : power[(255 - log[v]) % 255];
    Byte s = inverse;
    // XORs in the inverse rotated left by 1 to 4 bits. For v = 1 that makes 0x1F, and the constant
    // 0x63 then gives 0x7C.
    for (int k = 1; k <= 4; ++k) s ^= static_cast<Byte>((inverse << k) | (inverse >> (8 - k)));
    s ^= 0x63;
    tables.forward[v] = s;
    tables.inverse[s] = static_cast<Byte>(v);
  }
  return tables;
}

constexpr SubstitutionTables Substitution = MakeSubstitution();
constexpr const std::array<Byte, 256>& SBox = Substitution.forward;
constexpr const std::array<Byte, 256>& InverseSBox = Substitution.inverse;

// Row 0 of the state is the top byte, matching the big-endian loads and stores.
constexpr LongWord Column(Byte a, Byte b, Byte c, Byte d) {
  return (LongWord{a} << 24) | (LongWord{b} << 16) | (LongWord{c} << 8) | d;
}

// Round tables: SubBytes, ShiftRows and MixColumns of one state byte, for each of the four rows.
using RoundTables = std::array<std::array<LongWord, 256>, 4>;

constexpr RoundTables MakeRoundTables(bool inverse) {
  RoundTables tables{};
  for (int v = 0; v < 256; ++v) {
    LongWord word;
    if (!inverse) {
      Byte s = SBox[v];
      word = Column(Times(s, 2), s, s, Times(s, 3));
    } else {
      Byte s = InverseSBox[v];
      word = Column(Times(s, 14), Times(s, 9), Times(s, 13), Times(s, 11));
    }
    // The other rows hold the same column rotated down by one byte each: for v = 0, Te[0] has
    // 0xC66363A5 and Te[1] has 0xA5C66363.
    for (int row = 0; row < 4; ++row) tables[row][v] = std::rotr(word, 8 * row);
  }
  return tables;
}

constexpr RoundTables Te = MakeRoundTables(false);
constexpr RoundTables Td = MakeRoundTables(true);

inline LongWord SubWord(LongWord w) {
  return Column(SBox[w >> 24], SBox[(w >> 16) & 0xFF], SBox[(w >> 8) & 0xFF], SBox[w & 0xFF]);
}

// Td applies the inverse substitution before its multiplication, so passing each byte through SBox
// first cancels that and leaves InvMixColumns alone.
inline LongWord InverseMixColumn(LongWord w) {
  return Td[0][SBox[w >> 24]] ^ Td[1][SBox[(w >> 16) & 0xFF]] ^ Td[2][SBox[(w >> 8) & 0xFF]] ^ Td[3][SBox[w & 0xFF]];
}

}  // namespace

TCipher_Rijndael::TCipher_Rijndael(TProtection* chain) : TSymmetricAlgorithm(GetContext(), chain) {}

// These byte copies of the keys are held outside the key context, so they are wiped separately.
TCipher_Rijndael::~TCipher_Rijndael() { WipeBytes(instructionKeys_, sizeof(instructionKeys_), 0); }

void TCipher_Rijndael::InitKey(const void* key, Integer length, const void* iv) {
  CheckKeyLength(length);
  Assert(length <= 32, "Rijndael", __LINE__, "Key too long");
  rounds_ = length <= 16 ? 10 : length <= 24 ? 12 : 14;
  const int keyWords = length / 4;
  // 44, 52 or 60 words for keys of 16, 24 or 32 bytes.
  const int totalWords = 4 * (rounds_ + 1);
  LongWord* w = ContextWords();
  const auto* bytes = static_cast<const Byte*>(key);
  for (int i = 0; i < keyWords; ++i) w[i] = LoadBigEndian32(bytes + 4 * i);
  Byte rcon = 1;
  for (int i = keyWords; i < totalWords; ++i) {
    LongWord temp = w[i - 1];
    if (i % keyWords == 0) {
      // The first word of each key-length group gets the rotation and round constant. The constant
      // doubles in the field, so after 0x80 come 0x1B and 0x36, the last one a 16-byte key uses.
      temp = SubWord(std::rotl(temp, 8)) ^ (LongWord{rcon} << 24);
      rcon = Times(rcon, 2);
    } else if (keyWords > 6 && i % keyWords == 4) {
      // Only 32-byte keys take this extra substitution, halfway through each group of eight words.
      temp = SubWord(temp);
    }
    w[i] = w[i - keyWords] ^ temp;
  }

  // The equivalent inverse cipher takes the round keys in reverse order, the inner ones with
  // InvMixColumns applied.
  LongWord* d = w + RoundKeyWords;
  // With 10 rounds, d[0..3] is w[40..43] and d[40..43] is w[0..3]. Those two outer keys stay as
  // they are because no InvMixColumns step lies between them and the text.
  for (int round = 0; round <= rounds_; ++round) {
    const LongWord* from = w + 4 * (rounds_ - round);
    for (int k = 0; k < 4; ++k) {
      d[4 * round + k] = (round == 0 || round == rounds_) ? from[k] : InverseMixColumn(from[k]);
    }
  }
  useInstructions_ = CpuFeatures().Aes;
  if (useInstructions_) {
    // The instructions take keys in memory byte order; storing the words big-endian restores the
    // order in which the key bytes were loaded.
    for (int i = 0; i < totalWords; ++i) {
      StoreBigEndian32(instructionKeys_[0] + 4 * i, w[i]);
      StoreBigEndian32(instructionKeys_[1] + 4 * i, d[i]);
    }
  }
  // Set last, when both schedules and the choice of path are ready for use.
  InitIV(iv);
}

void TCipher_Rijndael::Wipe() {
  TSymmetricAlgorithm::Wipe();
  WipeBytes(instructionKeys_, sizeof(instructionKeys_), 0);
  // With its keys cleared, the instruction path stays off until InitKey runs again.
  useInstructions_ = false;
}

void TCipher_Rijndael::EncodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  if (!useInstructions_) return TSymmetricAlgorithm::EncodeBlocks(data, blocks, chain);
  instructions::AesEncryptChained(instructionKeys_[0], rounds_, chain, data, static_cast<std::size_t>(blocks));
}

void TCipher_Rijndael::DecodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  if (!useInstructions_) return TSymmetricAlgorithm::DecodeBlocks(data, blocks, chain);
  instructions::AesDecryptChained(instructionKeys_[1], rounds_, chain, data, static_cast<std::size_t>(blocks));
}

// Works on one whole 16-byte block and ignores the count. wordIndex counts 4-byte words, so 4
// means byte 16.
void TCipher_Rijndael::Encode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  if (useInstructions_) return instructions::AesEncryptBlock(instructionKeys_[0], rounds_, block);
  const LongWord* rk = ContextWords();
  LongWord s0 = LoadBigEndian32(block) ^ rk[0];
  LongWord s1 = LoadBigEndian32(block + 4) ^ rk[1];
  LongWord s2 = LoadBigEndian32(block + 8) ^ rk[2];
  LongWord s3 = LoadBigEndian32(block + 12) ^ rk[3];
  for (int round = 1; round < rounds_; ++round) {
    rk += 4;
    // ShiftRows is in the choice of words: row r of column c comes from column c + r, modulo 4.
    // The results wait in t0 to t3 because each new column reads all four old ones.
    LongWord t0 = Te[0][s0 >> 24] ^ Te[1][(s1 >> 16) & 0xFF] ^ Te[2][(s2 >> 8) & 0xFF] ^ Te[3][s3 & 0xFF] ^ rk[0];
    LongWord t1 = Te[0][s1 >> 24] ^ Te[1][(s2 >> 16) & 0xFF] ^ Te[2][(s3 >> 8) & 0xFF] ^ Te[3][s0 & 0xFF] ^ rk[1];
    LongWord t2 = Te[0][s2 >> 24] ^ Te[1][(s3 >> 16) & 0xFF] ^ Te[2][(s0 >> 8) & 0xFF] ^ Te[3][s1 & 0xFF] ^ rk[2];
    LongWord t3 = Te[0][s3 >> 24] ^ Te[1][(s0 >> 16) & 0xFF] ^ Te[2][(s1 >> 8) & 0xFF] ^ Te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round has no MixColumns, so it uses the plain substitution instead of Te.
  StoreBigEndian32(block, Column(SBox[s0 >> 24], SBox[(s1 >> 16) & 0xFF], SBox[(s2 >> 8) & 0xFF], SBox[s3 & 0xFF]) ^ rk[0]);
  StoreBigEndian32(block + 4, Column(SBox[s1 >> 24], SBox[(s2 >> 16) & 0xFF], SBox[(s3 >> 8) & 0xFF], SBox[s0 & 0xFF]) ^ rk[1]);
  StoreBigEndian32(block + 8, Column(SBox[s2 >> 24], SBox[(s3 >> 16) & 0xFF], SBox[(s0 >> 8) & 0xFF], SBox[s1 & 0xFF]) ^ rk[2]);
  StoreBigEndian32(block + 12, Column(SBox[s3 >> 24], SBox[(s0 >> 16) & 0xFF], SBox[(s1 >> 8) & 0xFF], SBox[s2 & 0xFF]) ^ rk[3]);
}

void TCipher_Rijndael::Decode(void* buffer, Integer wordIndex, Integer) {
  Byte* block = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  if (useInstructions_) return instructions::AesDecryptBlock(instructionKeys_[1], rounds_, block);
  const LongWord* rk = ContextWords() + RoundKeyWords;
  LongWord s0 = LoadBigEndian32(block) ^ rk[0];
  LongWord s1 = LoadBigEndian32(block + 4) ^ rk[1];
  LongWord s2 = LoadBigEndian32(block + 8) ^ rk[2];
  LongWord s3 = LoadBigEndian32(block + 12) ^ rk[3];
  for (int round = 1; round < rounds_; ++round) {
    rk += 4;
    // The inverse shift runs the other way: row r of column c comes from column c - r, modulo 4.
    LongWord t0 = Td[0][s0 >> 24] ^ Td[1][(s3 >> 16) & 0xFF] ^ Td[2][(s2 >> 8) & 0xFF] ^ Td[3][s1 & 0xFF] ^ rk[0];
    LongWord t1 = Td[0][s1 >> 24] ^ Td[1][(s0 >> 16) & 0xFF] ^ Td[2][(s3 >> 8) & 0xFF] ^ Td[3][s2 & 0xFF] ^ rk[1];
    LongWord t2 = Td[0][s2 >> 24] ^ Td[1][(s1 >> 16) & 0xFF] ^ Td[2][(s0 >> 8) & 0xFF] ^ Td[3][s3 & 0xFF] ^ rk[2];
    LongWord t3 = Td[0][s3 >> 24] ^ Td[1][(s2 >> 16) & 0xFF] ^ Td[2][(s1 >> 8) & 0xFF] ^ Td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const auto& si = InverseSBox;
  // As in Encode, the final round substitutes bytes without mixing columns.
  StoreBigEndian32(block, Column(si[s0 >> 24], si[(s3 >> 16) & 0xFF], si[(s2 >> 8) & 0xFF], si[s1 & 0xFF]) ^ rk[0]);
  StoreBigEndian32(block + 4, Column(si[s1 >> 24], si[(s0 >> 16) & 0xFF], si[(s3 >> 8) & 0xFF], si[s2 & 0xFF]) ^ rk[1]);
  StoreBigEndian32(block + 8, Column(si[s2 >> 24], si[(s1 >> 16) & 0xFF], si[(s0 >> 8) & 0xFF], si[s3 & 0xFF]) ^ rk[2]);
  StoreBigEndian32(block + 12, Column(si[s3 >> 24], si[(s2 >> 16) & 0xFF], si[(s1 >> 8) & 0xFF], si[s0 & 0xFF]) ^ rk[3]);
}

}  // namespace tervane
