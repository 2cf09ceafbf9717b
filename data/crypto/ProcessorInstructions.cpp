/*
 * Runs AES and the SHA-1 compression on the x86 processor's own instructions. Each function
 * carries a target attribute, so it compiles without raising the instruction set of the whole
 * program; the caller must make sure the processor has those instructions. The AES functions work
 * in place with expanded round keys, and the chained ones, like Sha1Compress, write their running
 * value back so that a following call continues the run.
 */
#include "data/crypto/ProcessorInstructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

namespace tervane::instructions {

namespace {

__attribute__((target("sse2"))) inline __m128i Load(const Byte* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

}  // namespace

// roundKeys holds rounds + 1 keys of 16 bytes, so 176 bytes for the 10 rounds of AES-128. The last
// round has its own instruction because AES leaves out the column mixing there.
__attribute__((target("aes,sse2"))) void AesEncryptBlock(const Byte* roundKeys, int rounds, Byte* block) {
  __m128i state = _mm_xor_si128(Load(block), Load(roundKeys));
  for (int round = 1; round < rounds; ++round) state = _mm_aesenc_si128(state, Load(roundKeys + 16 * round));
  state = _mm_aesenclast_si128(state, Load(roundKeys + 16 * rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), state);
}

// The keys must be in deciphering order: the last enciphering key first, the inner ones passed
// through the inverse column mixing, as aesdec expects.
__attribute__((target("aes,sse2"))) void AesDecryptBlock(const Byte* roundKeys, int rounds, Byte* block) {
  __m128i state = _mm_xor_si128(Load(block), Load(roundKeys));
  for (int round = 1; round < rounds; ++round) state = _mm_aesdec_si128(state, Load(roundKeys + 16 * round));
  state = _mm_aesdeclast_si128(state, Load(roundKeys + 16 * rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), state);
}

// Each plain block is XORed with the cipher block before it, so blocks cannot run side by side.
// chain holds the IV on entry and the last cipher block on return.
__attribute__((target("aes,sse2"))) void AesEncryptChained(const Byte* roundKeys, int rounds, Byte* chain, Byte* data,
                                                          std::size_t blocks) {
  // Room for the initial key and 14 rounds, so rounds must not exceed 14.
  __m128i keys[15];
  for (int round = 0; round <= rounds; ++round) keys[round] = Load(roundKeys + 16 * round);
  __m128i previous = Load(chain);
  for (; blocks > 0; --blocks, data += 16) {
    __m128i state = _mm_xor_si128(_mm_xor_si128(Load(data), previous), keys[0]);
    for (int round = 1; round < rounds; ++round) state = _mm_aesenc_si128(state, keys[round]);
    previous = _mm_aesenclast_si128(state, keys[rounds]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data), previous);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
}

// Deciphering has no chain through the cipher: four blocks go through the rounds side by side.
__attribute__((target("aes,sse2"))) void AesDecryptChained(const Byte* roundKeys, int rounds, Byte* chain, Byte* data,
                                                          std::size_t blocks) {
  __m128i keys[15];
  for (int round = 0; round <= rounds; ++round) keys[round] = Load(roundKeys + 16 * round);
  __m128i previous = Load(chain);
  for (; blocks >= 4; blocks -= 4, data += 64) {
    __m128i cipher[4], state[4];
    for (int k = 0; k < 4; ++k) {
      // The cipher text is kept because the stores below overwrite it while block k + 1 still
      // needs cipher block k.
      cipher[k] = Load(data + 16 * k);
      state[k] = _mm_xor_si128(cipher[k], keys[0]);
    }
    for (int round = 1; round < rounds; ++round)
      for (int k = 0; k < 4; ++k) state[k] = _mm_aesdec_si128(state[k], keys[round]);
    for (int k = 0; k < 4; ++k) {
      state[k] = _mm_xor_si128(_mm_aesdeclast_si128(state[k], keys[rounds]), k == 0 ? previous : cipher[k - 1]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + 16 * k), state[k]);
    }
    previous = cipher[3];
  }
  // Takes the blocks left over: of 6, four go above and two here.
  for (; blocks > 0; --blocks, data += 16) {
    const __m128i cipher = Load(data);
    __m128i state = _mm_xor_si128(cipher, keys[0]);
    for (int round = 1; round < rounds; ++round) state = _mm_aesdec_si128(state, keys[round]);
    state = _mm_xor_si128(_mm_aesdeclast_si128(state, keys[rounds]), previous);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data), state);
    previous = cipher;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
}

namespace {

// The 80 steps of SHA-1 as 20 groups of four. The message words of group G are in x[G % 4] (the
// word of the first step in the highest lane); from group 4 on they are derived from the four
// groups before. `previous` holds the working state from before the last group's steps, which
// gives the next group its e.
template <int G>
[[gnu::always_inline]] inline void Sha1Group(__m128i& abcd, __m128i& previous, __m128i (&x)[4], __m128i e0)
    __attribute__((target("sha,ssse3,sse4.1")));

template <int G>
inline void Sha1Group(__m128i& abcd, __m128i& previous, __m128i (&x)[4], __m128i e0) {
  // Group 4 puts words 16 to 19 in x[0], over words 0 to 3. msg1 joins the words 16 and 14 back,
  // the XOR adds those 8 back, and msg2 those 3 back with the rotation by one.
  if constexpr (G >= 4) {
    x[G % 4] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(x[G % 4], x[(G + 1) % 4]), x[(G + 2) % 4]),
                                  x[(G + 3) % 4]);
  }
  const __m128i e = G == 0 ? _mm_add_epi32(e0, x[0]) : _mm_sha1nexte_epu32(previous, x[G % 4]);
  previous = abcd;
  // G / 5 selects the round function and constant: 0 for groups 0 to 4, which are steps 0 to 19.
  abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
}

template <int... G>
[[gnu::always_inline]] inline void Sha1Groups(__m128i& abcd, __m128i& previous, __m128i (&x)[4], __m128i e0,
                                              std::integer_sequence<int, G...>)
    __attribute__((target("sha,ssse3,sse4.1")));

// The comma fold runs the groups from left to right, as they need, since each continues from the
// state the last one left.
template <int... G>
inline void Sha1Groups(__m128i& abcd, __m128i& previous, __m128i (&x)[4], __m128i e0, std::integer_sequence<int, G...>) {
  (Sha1Group<G>(abcd, previous, x, e0), ...);
}

}  // namespace

__attribute__((target("sha,ssse3,sse4.1"))) void Sha1Compress(LongWord* state, const Byte* data, std::size_t blocks) {
  // Big-endian words, the first one in the highest lane.
  const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // The instructions want a in the highest lane, while state has it first; 0x1B reverses the four
  // lanes, here and on the way out.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i savedAbcd = abcd;
    const __m128i savedE = e0;
    __m128i x[4];
    for (int k = 0; k < 4; ++k) x[k] = _mm_shuffle_epi8(Load(data + 16 * k), byteOrder);
    __m128i previous = abcd;
    Sha1Groups(abcd, previous, x, e0, std::make_integer_sequence<int, 20>());
    // The final e is the a of four steps earlier rotated by 30, which previous still holds; the
    // instruction also adds the saved e.
    e0 = _mm_sha1nexte_epu32(previous, savedE);
    abcd = _mm_add_epi32(abcd, savedAbcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<LongWord>(_mm_extract_epi32(e0, 3));
}

}  // namespace tervane::instructions

#endif
