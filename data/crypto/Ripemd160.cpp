/*
 * Folds one 64-byte block into the five digest words of RIPEMD-160. Transform runs two independent
 * lines of 80 steps from the same starting digest, each line being five calls of Round with its
 * own word order, shifts and constants. Only at the end do the lines meet, added crosswise into
 * the old digest.
 */
#include "data/crypto/Ripemd160.h"

#include <array>

#include "data/crypto/CryptoRoutines.h"

namespace tervane {

namespace {

// The message word and the rotation of each of the 80 steps, for the left and the right line.
constexpr std::array<Byte, 80> LeftWord = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    7, 4,  13, 1,  10, 6,  15, 3,  12, 0,  9,  5,  2,  14, 11, 8,
    3, 10, 14, 4,  9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12,
    1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15, 14, 5,  6,  2,
    4, 0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
// The first row is 5 + 9i modulo 16. Each later row maps the one above it through the second row
// of LeftWord.
constexpr std::array<Byte, 80> RightWord = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
// Entry i belongs with entry i of LeftWord: step 0 reads word 0 and rotates by 11. The shifts lie
// between 5 and 15.
constexpr std::array<Byte, 80> LeftShift = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr std::array<Byte, 80> RightShift = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

// Each round reads every message word once.
constexpr bool RoundsArePermutations(const std::array<Byte, 80>& words) {
  for (int round = 0; round < 5; ++round) {
    // One bit per word read. If word 5 came twice and word 6 not at all, the mask would be 0xFFBF
    // and the check would fail.
    unsigned seen = 0;
    for (int i = 0; i < 16; ++i) seen |= 1u << words[16 * round + i];
    if (seen != 0xFFFF) return false;
  }
  return true;
}
// Stops the build on a repeated or missing word; the shift tables are not covered.
static_assert(RoundsArePermutations(LeftWord) && RoundsArePermutations(RightWord));

inline LongWord F1(LongWord x, LongWord y, LongWord z) { return x ^ y ^ z; }
// Chooses bit by bit without a branch: y where x is set, z elsewhere. F4 likewise takes x where z
// is set and y elsewhere.
inline LongWord F2(LongWord x, LongWord y, LongWord z) { return z ^ (x & (y ^ z)); }
inline LongWord F3(LongWord x, LongWord y, LongWord z) { return (x | ~y) ^ z; }
inline LongWord F4(LongWord x, LongWord y, LongWord z) { return y ^ (z & (x ^ y)); }
inline LongWord F5(LongWord x, LongWord y, LongWord z) { return x ^ (y | ~z); }

struct Line {
  LongWord a, b, c, d, e;
};

// Sixteen steps of one line with one function and constant.
template <LongWord (*Fn)(LongWord, LongWord, LongWord), LongWord K>
inline void Round(Line& v, const LongWord* x, const Byte* words, const Byte* shifts) {
  for (int j = 0; j < 16; ++j) {
    // Computed before the moves below, which overwrite a, e, c and b in turn; each value is copied
    // on before its place is reused.
    LongWord t = std::rotl(v.a + Fn(v.b, v.c, v.d) + x[words[j]] + K, shifts[j]) + v.e;
    v.a = v.e;
    v.e = v.d;
    v.d = std::rotl(v.c, 10);
    v.c = v.b;
    v.b = t;
  }
}

}  // namespace

void THash_RipeMD160::Transform(const Byte* block) {
  LongWord x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(block + 4 * i);
  // Both lines need the digest as it stood before this block, so digest_ is not written until they
  // finish.
  Line left{digest_[0], digest_[1], digest_[2], digest_[3], digest_[4]};
  Line right = left;

  const Byte* lw = LeftWord.data();
  const Byte* ls = LeftShift.data();
  Round<F1, 0x00000000>(left, x, lw, ls);
  Round<F2, 0x5A827999>(left, x, lw + 16, ls + 16);
  Round<F3, 0x6ED9EBA1>(left, x, lw + 32, ls + 32);
  Round<F4, 0x8F1BBCDC>(left, x, lw + 48, ls + 48);
  Round<F5, 0xA953FD4E>(left, x, lw + 64, ls + 64);

  const Byte* rw = RightWord.data();
  const Byte* rs = RightShift.data();
  // The right line uses the five functions in the opposite order, F5 down to F1.
  Round<F5, 0x50A28BE6>(right, x, rw, rs);
  Round<F4, 0x5C4DD124>(right, x, rw + 16, rs + 16);
  Round<F3, 0x6D703EF3>(right, x, rw + 32, rs + 32);
  Round<F2, 0x7A6D76E9>(right, x, rw + 48, rs + 48);
  Round<F1, 0x00000000>(right, x, rw + 64, rs + 64);

  // Held in t because digest_[1] is still needed unchanged until the next line, and digest_[0]
  // until the last sum.
  LongWord t = digest_[1] + left.c + right.d;
  digest_[1] = digest_[2] + left.d + right.e;
  digest_[2] = digest_[3] + left.e + right.a;
  digest_[3] = digest_[4] + left.a + right.b;
  digest_[4] = digest_[0] + left.b + right.c;
  digest_[0] = t;
}

}  // namespace tervane
