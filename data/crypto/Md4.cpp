/*
 * Cuts a byte stream into 64-byte blocks and folds each into digest_. Init sets the state, Calc
 * may follow any number of times, and Done pads, then lets the base class apply the chain. A
 * derived engine can replace the compression and keep the buffering; count_ alone tells how full
 * buffer_ is.
 */
#include "data/crypto/Md4.h"

#include <algorithm>
#include <cstring>

#include "data/crypto/CryptoRoutines.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr LongWord InitialState[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                       0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

// F takes the bit of y where x is 1 and that of z where x is 0; G is the majority of the three
// bits, so 1, 0, 1 gives 1.
inline LongWord F(LongWord x, LongWord y, LongWord z) { return z ^ (x & (y ^ z)); }
inline LongWord G(LongWord x, LongWord y, LongWord z) { return (x & y) | (z & (x | y)); }
inline LongWord H(LongWord x, LongWord y, LongWord z) { return x ^ y ^ z; }

template <LongWord (*Fn)(LongWord, LongWord, LongWord), LongWord K, int S>
inline void Step(LongWord& a, LongWord b, LongWord c, LongWord d, LongWord x) {
  a = std::rotl(a + Fn(b, c, d) + x + K, S);
}

}  // namespace

THash_MD4::THash_MD4() { THash_MD4::Init(); }

void THash_MD4::Init() {
  std::memset(buffer_, 0, sizeof buffer_);
  std::memcpy(digest_, InitialState, sizeof digest_);
  count_ = 0;
  THashAlgorithm::Init();
}

void THash_MD4::Calc(const void* data, Integer count) {
  if (count <= 0) return;
  const auto* in = static_cast<const Byte*>(data);
  std::size_t left = static_cast<std::size_t>(count);
  // The fill level must be read before count_ grows. After 70 bytes it is 6: a call with 100 more
  // takes 58 to complete the block, and the other 42 go to the start of buffer_, matching 170 mod
  // 64.
  std::size_t filled = static_cast<std::size_t>(count_ % BlockSize);
  count_ += left;
  if (filled > 0) {
    std::size_t take = std::min(left, BlockSize - filled);
    std::memcpy(buffer_ + filled, in, take);
    in += take;
    left -= take;
    if (filled + take < BlockSize) return;
    Transform(buffer_);
  }
  const std::size_t whole = left / BlockSize;
  if (whole > 0) {
    TransformBlocks(in, whole);
    in += whole * BlockSize;
    left -= whole * BlockSize;
  }
  if (left > 0) std::memcpy(buffer_, in, left);
}

void THash_MD4::TransformBlocks(const Byte* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += BlockSize) Transform(blocks);
}

void THash_MD4::CalcBytes(const TBytes& data, Integer offset, Integer count) {
  if (count <= 0) return;
  Assert(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) <= data.Length(), "Md4",
         __LINE__, "Range outside the array");
  Calc(data.Data() + offset, count);
}

void THash_MD4::Pad(bool bigEndianLength) {
  std::size_t filled = static_cast<std::size_t>(count_ % BlockSize);
  buffer_[filled++] = 0x80;
  std::memset(buffer_ + filled, 0, BlockSize - filled);
  // The length needs the last 8 bytes. A message of 55 bytes takes 56 with the 0x80 and fits one
  // block; one of 56 takes 57 and forces an extra block.
  if (filled > BlockSize - 8) {
    Transform(buffer_);
    std::memset(buffer_, 0, BlockSize);
  }
  UInt64 bits = count_ << 3;
  if (bigEndianLength) {
    StoreBigEndian32(buffer_ + 56, static_cast<LongWord>(bits >> 32));
    StoreBigEndian32(buffer_ + 60, static_cast<LongWord>(bits));
  } else {
    StoreLittleEndian32(buffer_ + 56, static_cast<LongWord>(bits));
    StoreLittleEndian32(buffer_ + 60, static_cast<LongWord>(bits >> 32));
  }
  Transform(buffer_);
  std::memset(buffer_, 0, BlockSize);
}

void THash_MD4::Done() {
  Pad(false);
  THashAlgorithm::Done();
}

void THash_MD4::Transform(const Byte* block) {
  LongWord x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(block + 4 * i);
  LongWord a = digest_[0], b = digest_[1], c = digest_[2], d = digest_[3];

  for (int i = 0; i < 16; i += 4) {
    Step<F, 0, 3>(a, b, c, d, x[i]);
    Step<F, 0, 7>(d, a, b, c, x[i + 1]);
    Step<F, 0, 11>(c, d, a, b, x[i + 2]);
    Step<F, 0, 19>(b, c, d, a, x[i + 3]);
  }
  // This round reads the words by columns: 0, 4, 8, 12, then 1, 5, 9, 13.
  for (int i = 0; i < 4; ++i) {
    Step<G, 0x5A827999, 3>(a, b, c, d, x[i]);
    Step<G, 0x5A827999, 5>(d, a, b, c, x[i + 4]);
    Step<G, 0x5A827999, 9>(c, d, a, b, x[i + 8]);
    Step<G, 0x5A827999, 13>(b, c, d, a, x[i + 12]);
  }
  // With the offsets 0, 8, 4 and 12 below, this reads the words as 0, 8, 4, 12, then 2, 10, 6, 14
  // and so on.
  constexpr int Order[4] = {0, 2, 1, 3};
  for (int i : Order) {
    Step<H, 0x6ED9EBA1, 3>(a, b, c, d, x[i]);
    Step<H, 0x6ED9EBA1, 9>(d, a, b, c, x[i + 8]);
    Step<H, 0x6ED9EBA1, 11>(c, d, a, b, x[i + 4]);
    Step<H, 0x6ED9EBA1, 15>(b, c, d, a, x[i + 12]);
  }

  digest_[0] += a;
  digest_[1] += b;
  digest_[2] += c;
  digest_[3] += d;
}

}  // namespace tervane
