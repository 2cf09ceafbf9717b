#include "data/crypto/Sha1.h"

#include "data/crypto/CryptoRoutines.h"

namespace tervane {

namespace {

inline LongWord Choose(LongWord x, LongWord y, LongWord z) { return z ^ (x & (y ^ z)); }
inline LongWord Parity(LongWord x, LongWord y, LongWord z) { return x ^ y ^ z; }
inline LongWord Majority(LongWord x, LongWord y, LongWord z) { return (x & y) | (z & (x | y)); }

// Twenty steps with one function and constant, five at a time so the variables only change
// roles.
template <LongWord (*Fn)(LongWord, LongWord, LongWord), LongWord K>
inline void Round(LongWord& a, LongWord& b, LongWord& c, LongWord& d, LongWord& e, const LongWord* w) {
  for (int t = 0; t < 20; t += 5) {
    e += std::rotl(a, 5) + Fn(b, c, d) + K + w[t];
    b = std::rotl(b, 30);
    d += std::rotl(e, 5) + Fn(a, b, c) + K + w[t + 1];
    a = std::rotl(a, 30);
    c += std::rotl(d, 5) + Fn(e, a, b) + K + w[t + 2];
    e = std::rotl(e, 30);
    b += std::rotl(c, 5) + Fn(d, e, a) + K + w[t + 3];
    d = std::rotl(d, 30);
    a += std::rotl(b, 5) + Fn(c, d, e) + K + w[t + 4];
    c = std::rotl(c, 30);
  }
}

}  // namespace

void THash_SHA::Transform(const Byte* block) {
  LongWord w[80];
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian32(block + 4 * t);
  if (rotate_) {
    for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  } else {
    for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  }
  LongWord a = digest_[0], b = digest_[1], c = digest_[2], d = digest_[3], e = digest_[4];
  Round<Choose, 0x5A827999>(a, b, c, d, e, w);
  Round<Parity, 0x6ED9EBA1>(a, b, c, d, e, w + 20);
  Round<Majority, 0x8F1BBCDC>(a, b, c, d, e, w + 40);
  Round<Parity, 0xCA62C1D6>(a, b, c, d, e, w + 60);
  digest_[0] += a;
  digest_[1] += b;
  digest_[2] += c;
  digest_[3] += d;
  digest_[4] += e;
}

void THash_SHA::Done() {
  Pad(true);
  SwapBytes32Buffer(digest_, digest_, 5);
  THashAlgorithm::Done();
}

void THash_SHA1::Init() {
  rotate_ = true;
  THash_SHA::Init();
}

}  // namespace tervane
