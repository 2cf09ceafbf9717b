#include "data/crypto/Rc4.h"

#include <cstring>

namespace tervane {

namespace {
constexpr std::size_t StateSize = 256;

// Runs `count` steps of the key stream from (i, j), handing step n's byte to mix(n, byte). The
// next S[i] is read before this step's swap, so that the next step need not wait for the swap's
// stores; the swap can only have changed it when j landed on that very slot.
template <class Mix>
inline void RunKeyStream(Byte* state, Byte& iRegister, Byte& jRegister, std::size_t count, Mix mix) {
  Byte i = iRegister;
  Byte j = jRegister;
  Byte si = state[static_cast<Byte>(i + 1)];
  for (std::size_t n = 0; n < count; ++n) {
    i = static_cast<Byte>(i + 1);
    j = static_cast<Byte>(j + si);
    const Byte sj = state[j];
    Byte next = state[static_cast<Byte>(i + 1)];
    state[i] = sj;
    state[j] = si;
    if (j == static_cast<Byte>(i + 1)) next = si;
    mix(n, state[static_cast<Byte>(si + sj)]);
    si = next;
  }
  iRegister = i;
  jRegister = j;
}
}  // namespace

TCipher_RC4::TCipher_RC4(TProtection* chain) : TSymmetricAlgorithm(GetContext(), chain) {}

void TCipher_RC4::InitKey(const void* key, Integer length, const void* iv) {
  CheckKeyLength(length);
  Byte* state = ContextBytes();
  const auto* bytes = static_cast<const Byte*>(key);
  for (std::size_t k = 0; k < StateSize; ++k) state[k] = static_cast<Byte>(k);
  Byte j = 0;
  Integer next = 0;
  for (std::size_t k = 0; k < StateSize; ++k) {
    j = static_cast<Byte>(j + state[k] + bytes[next]);
    next = next + 1 == length ? 0 : next + 1;
    std::swap(state[k], state[j]);
  }
  i_ = j_ = 0;
  InitIV(iv);
  std::memcpy(state + StateSize, state, StateSize);
  savedI_ = i_;
  savedJ_ = j_;
}

void TCipher_RC4::Encode(void* buffer, Integer wordIndex, Integer count) {
  Byte* data = static_cast<Byte*>(buffer) + 4 * static_cast<std::ptrdiff_t>(wordIndex);
  if (count <= 0) count = BlockSize();
  RunKeyStream(ContextBytes(), i_, j_, static_cast<std::size_t>(count), [data](std::size_t n, Byte key) { data[n] ^= key; });
}

void TCipher_RC4::EncodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const std::size_t size = static_cast<std::size_t>(BlockSize());
  const std::size_t count = size * static_cast<std::size_t>(blocks);
  // Each byte is XORed with the byte a block before it in the output (the chain for the first
  // block) and with the next key stream byte.
  RunKeyStream(ContextBytes(), i_, j_, count, [data, chain, size](std::size_t n, Byte key) {
    data[n] ^= static_cast<Byte>((n < size ? chain[n] : data[n - size]) ^ key);
  });
  std::memcpy(chain, data + count - size, size);
}

void TCipher_RC4::Decode(void* buffer, Integer wordIndex, Integer count) { Encode(buffer, wordIndex, count); }

void TCipher_RC4::ResetFeedback() {
  TSymmetricAlgorithm::ResetFeedback();
  Byte* state = ContextBytes();
  std::memcpy(state, state + StateSize, StateSize);
  i_ = savedI_;
  j_ = savedJ_;
}

void TCipher_RC4::Wipe() {
  TSymmetricAlgorithm::Wipe();
  i_ = j_ = savedI_ = savedJ_ = 0;
}

}  // namespace tervane
