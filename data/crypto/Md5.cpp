/*
 * Folds one 64-byte block into the first four words of digest_ in four rounds of sixteen steps.
 * Buffering, little-endian length padding and Done are inherited from THash_MD4, whose Calc and
 * Pad reach this Transform by virtual dispatch. The rounds differ in mixing function, rotation
 * amounts and the order in which they read the message words.
 */
#include "data/crypto/Md5.h"

#include "data/crypto/CryptoRoutines.h"

namespace tervane {

namespace {

inline LongWord F(LongWord x, LongWord y, LongWord z) { return z ^ (x & (y ^ z)); }
// Here z chooses: the bit of x where z is 1, that of y where it is 0.
inline LongWord G(LongWord x, LongWord y, LongWord z) { return y ^ (z & (x ^ y)); }
inline LongWord H(LongWord x, LongWord y, LongWord z) { return x ^ y ^ z; }
inline LongWord I(LongWord x, LongWord y, LongWord z) { return y ^ (x | ~z); }

// a := b + ((a + f(b, c, d) + x + t) <<< s); t is floor(2^32 × |sin(step + 1)|).
template <LongWord (*Fn)(LongWord, LongWord, LongWord), int S, LongWord T>
inline void Step(LongWord& a, LongWord b, LongWord c, LongWord d, LongWord x) {
  a = b + std::rotl(a + Fn(b, c, d) + x + T, S);
}

}  // namespace

void THash_MD5::Transform(const Byte* block) {
  LongWord x[16];
  // For the message "abc" the block starts with the bytes 61 62 63 80 in hex, the last being the
  // pad marker, so x[0] is 0x80636261 and x[14], the low length word, is 24.
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(block + 4 * i);
  LongWord a = digest_[0], b = digest_[1], c = digest_[2], d = digest_[3];

  // Each call overwrites its first argument and the next call passes that value as b, so the calls
  // must keep this order.
  Step<F, 7, 0xD76AA478>(a, b, c, d, x[0]);
  Step<F, 12, 0xE8C7B756>(d, a, b, c, x[1]);
  Step<F, 17, 0x242070DB>(c, d, a, b, x[2]);
  Step<F, 22, 0xC1BDCEEE>(b, c, d, a, x[3]);
  Step<F, 7, 0xF57C0FAF>(a, b, c, d, x[4]);
  Step<F, 12, 0x4787C62A>(d, a, b, c, x[5]);
  Step<F, 17, 0xA8304613>(c, d, a, b, x[6]);
  Step<F, 22, 0xFD469501>(b, c, d, a, x[7]);
  Step<F, 7, 0x698098D8>(a, b, c, d, x[8]);
  Step<F, 12, 0x8B44F7AF>(d, a, b, c, x[9]);
  Step<F, 17, 0xFFFF5BB1>(c, d, a, b, x[10]);
  Step<F, 22, 0x895CD7BE>(b, c, d, a, x[11]);
  Step<F, 7, 0x6B901122>(a, b, c, d, x[12]);
  Step<F, 12, 0xFD987193>(d, a, b, c, x[13]);
  Step<F, 17, 0xA679438E>(c, d, a, b, x[14]);
  Step<F, 22, 0x49B40821>(b, c, d, a, x[15]);

  // In this round step i, counted from 0, reads word (5i + 1) mod 16: 1, 6, 11, 0.
  Step<G, 5, 0xF61E2562>(a, b, c, d, x[1]);
  Step<G, 9, 0xC040B340>(d, a, b, c, x[6]);
  Step<G, 14, 0x265E5A51>(c, d, a, b, x[11]);
  Step<G, 20, 0xE9B6C7AA>(b, c, d, a, x[0]);
  Step<G, 5, 0xD62F105D>(a, b, c, d, x[5]);
  Step<G, 9, 0x02441453>(d, a, b, c, x[10]);
  Step<G, 14, 0xD8A1E681>(c, d, a, b, x[15]);
  Step<G, 20, 0xE7D3FBC8>(b, c, d, a, x[4]);
  Step<G, 5, 0x21E1CDE6>(a, b, c, d, x[9]);
  Step<G, 9, 0xC33707D6>(d, a, b, c, x[14]);
  Step<G, 14, 0xF4D50D87>(c, d, a, b, x[3]);
  Step<G, 20, 0x455A14ED>(b, c, d, a, x[8]);
  Step<G, 5, 0xA9E3E905>(a, b, c, d, x[13]);
  Step<G, 9, 0xFCEFA3F8>(d, a, b, c, x[2]);
  Step<G, 14, 0x676F02D9>(c, d, a, b, x[7]);
  Step<G, 20, 0x8D2A4C8A>(b, c, d, a, x[12]);

  // The word index is now (3i + 5) mod 16: 5, 8, 11, 14, 1.
  Step<H, 4, 0xFFFA3942>(a, b, c, d, x[5]);
  Step<H, 11, 0x8771F681>(d, a, b, c, x[8]);
  Step<H, 16, 0x6D9D6122>(c, d, a, b, x[11]);
  Step<H, 23, 0xFDE5380C>(b, c, d, a, x[14]);
  Step<H, 4, 0xA4BEEA44>(a, b, c, d, x[1]);
  Step<H, 11, 0x4BDECFA9>(d, a, b, c, x[4]);
  Step<H, 16, 0xF6BB4B60>(c, d, a, b, x[7]);
  Step<H, 23, 0xBEBFBC70>(b, c, d, a, x[10]);
  Step<H, 4, 0x289B7EC6>(a, b, c, d, x[13]);
  Step<H, 11, 0xEAA127FA>(d, a, b, c, x[0]);
  Step<H, 16, 0xD4EF3085>(c, d, a, b, x[3]);
  Step<H, 23, 0x04881D05>(b, c, d, a, x[6]);
  Step<H, 4, 0xD9D4D039>(a, b, c, d, x[9]);
  Step<H, 11, 0xE6DB99E5>(d, a, b, c, x[12]);
  Step<H, 16, 0x1FA27CF8>(c, d, a, b, x[15]);
  Step<H, 23, 0xC4AC5665>(b, c, d, a, x[2]);

  // The word index is now 7i mod 16: 0, 7, 14, 5.
  Step<I, 6, 0xF4292244>(a, b, c, d, x[0]);
  Step<I, 10, 0x432AFF97>(d, a, b, c, x[7]);
  Step<I, 15, 0xAB9423A7>(c, d, a, b, x[14]);
  Step<I, 21, 0xFC93A039>(b, c, d, a, x[5]);
  Step<I, 6, 0x655B59C3>(a, b, c, d, x[12]);
  Step<I, 10, 0x8F0CCC92>(d, a, b, c, x[3]);
  Step<I, 15, 0xFFEFF47D>(c, d, a, b, x[10]);
  Step<I, 21, 0x85845DD1>(b, c, d, a, x[1]);
  Step<I, 6, 0x6FA87E4F>(a, b, c, d, x[8]);
  Step<I, 10, 0xFE2CE6E0>(d, a, b, c, x[15]);
  Step<I, 15, 0xA3014314>(c, d, a, b, x[6]);
  Step<I, 21, 0x4E0811A1>(b, c, d, a, x[13]);
  Step<I, 6, 0xF7537E82>(a, b, c, d, x[4]);
  Step<I, 10, 0xBD3AF235>(d, a, b, c, x[11]);
  Step<I, 15, 0x2AD7D2BB>(c, d, a, b, x[2]);
  Step<I, 21, 0xEB86D391>(b, c, d, a, x[9]);

  // Adding to the old state, modulo 2^32, makes the next block build on this one; the words past
  // the fourth stay as they were.
  digest_[0] += a;
  digest_[1] += b;
  digest_[2] += c;
  digest_[3] += d;
}

}  // namespace tervane
