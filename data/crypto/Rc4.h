#pragma once
// RC4 driven through the chained mode in 32-byte units. A whole unit is XORed with the chaining
// value and then with the next 32 key stream bytes; a final partial unit of r bytes with the
// feedback's first r bytes and r key stream bytes, after which the feedback holds those key
// stream bytes followed by zeros. The output is therefore not plain RC4, and a peer must follow
// these exact rules. The key stream runs on across calls until ResetFeedback or a new key.

#include "data/crypto/CipherFramework.h"

namespace tervane {

class TCipher_RC4 : public TSymmetricAlgorithm {
  TERVANE_CLASS(TCipher_RC4, TSymmetricAlgorithm)

 public:
  explicit TCipher_RC4(TProtection* chain = nullptr);

  // Key context: the working state table, then a copy of it as the key schedule left it.
  static TCipherContext GetContext() { return {32, 512, {2048, 40, 8}}; }

  // The framework's reset, then the key stream starts again from the key schedule's state.
  void ResetFeedback() override;
  // XOR `count` bytes (all 32 when count is 0) with the key stream; both directions alike.
  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;
  void Wipe() override;

 protected:
  // The chaining and the key stream in one pass over the blocks.
  void EncodeBlocks(Byte* data, Integer blocks, Byte* chain) override;

 private:
  Byte i_ = 0;
  Byte j_ = 0;
  Byte savedI_ = 0;
  Byte savedJ_ = 0;
};

}  // namespace tervane
