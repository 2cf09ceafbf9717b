#include "data/crypto/Sha1.h"

#include <utility>

#include "data/crypto/CryptoRoutines.h"
#include "data/crypto/ProcessorInstructions.h"
#include "platform/system/CpuFeatures.h"

namespace tervane {

namespace {

constexpr LongWord RoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

// Step T of the 80, fully unrolled: the five working variables live in s[] and only change roles,
// so the indexes are constants; the message schedule runs in a 16-word ring (an 80-word array
// invites vectorised expansion whose stores stall the loads that follow them).
template <int T, bool Rotate>
[[gnu::always_inline]] inline void Step(LongWord (&s)[5], LongWord (&w)[16]) {
  constexpr int a = (80 - T) % 5, b = (81 - T) % 5, c = (82 - T) % 5, d = (83 - T) % 5, e = (84 - T) % 5;
  LongWord word;
  if constexpr (T < 16) {
    word = w[T];
  } else {
    word = w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15];
    if constexpr (Rotate) word = std::rotl(word, 1);
    w[T & 15] = word;
  }
  LongWord f;
  if constexpr (T < 20) {
    f = s[d] ^ (s[b] & (s[c] ^ s[d]));
  } else if constexpr (T < 40 || T >= 60) {
    f = s[b] ^ s[c] ^ s[d];
  } else {
    f = (s[b] & s[c]) + (s[d] & (s[b] ^ s[c]));  // majority: the two terms never share a bit
  }
  // The constant and the word first: they do not wait for the previous step.
  s[e] += RoundConstants[T / 20] + word;
  s[e] += f;
  s[e] += std::rotl(s[a], 5);
  s[b] = std::rotl(s[b], 30);
}

// Everything must inline into Compress: only then do s[] and w[] live in registers. Left to its
// own judgement the compiler kept the rotating variant out of line, working through memory at
// half the speed of the other.
template <bool Rotate, int... T>
[[gnu::always_inline]] inline void Steps(LongWord (&s)[5], LongWord (&w)[16], std::integer_sequence<int, T...>) {
  (Step<T, Rotate>(s, w), ...);
}

template <bool Rotate>
void Compress(LongWord* digest, const Byte* block) {
  LongWord w[16];
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian32(block + 4 * t);
  LongWord s[5] = {digest[0], digest[1], digest[2], digest[3], digest[4]};
  Steps<Rotate>(s, w, std::make_integer_sequence<int, 80>());
  for (int i = 0; i < 5; ++i) digest[i] += s[i];
}

}  // namespace

void THash_SHA::Transform(const Byte* block) { TransformBlocks(block, 1); }

void THash_SHA::TransformBlocks(const Byte* blocks, std::size_t count) {
  // The processor's SHA instructions know SHA-1 only, not the schedule without the rotation.
  const TCpuFeatures& cpu = CpuFeatures();
  if (rotate_ && cpu.Sha && cpu.Ssse3 && cpu.Sse41) {
    instructions::Sha1Compress(digest_, blocks, count);
  } else if (rotate_) {
    for (; count > 0; --count, blocks += BlockSize) Compress<true>(digest_, blocks);
  } else {
    for (; count > 0; --count, blocks += BlockSize) Compress<false>(digest_, blocks);
  }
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
