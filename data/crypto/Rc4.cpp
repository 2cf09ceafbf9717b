#include "data/crypto/Rc4.h"

#include <cstring>

namespace tervane {

namespace {
constexpr std::size_t StateSize = 256;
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
  Byte* state = ContextBytes();
  Byte i = i_;
  Byte j = j_;
  for (Integer n = 0; n < count; ++n) {
    i = static_cast<Byte>(i + 1);
    Byte si = state[i];
    j = static_cast<Byte>(j + si);
    Byte sj = state[j];
    state[i] = sj;
    state[j] = si;
    data[n] ^= state[static_cast<Byte>(si + sj)];
  }
  i_ = i;
  j_ = j;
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
