#pragma once
// CAST-128 (RFC 2144): 8-byte blocks read and written big-endian; keys of 5 to 16 bytes,
// zero-padded to 16; 12 rounds for keys of at most 10 bytes, 16 otherwise.

#include "data/crypto/CipherFramework.h"

namespace tervane {

class TCipher_Cast128 : public TSymmetricAlgorithm {
  TERVANE_CLASS(TCipher_Cast128, TSymmetricAlgorithm)

 public:
  explicit TCipher_Cast128(TProtection* chain = nullptr);

  // Key context: the 16 masking subkeys, then the 16 rotation subkeys.
  static TCipherContext GetContext() { return {8, 128, {128, 40, 8}}; }

  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;

  Integer Rounds() const { return rounds_; }

 protected:
  void EncodeBlocks(Byte* data, Integer blocks, Byte* chain) override;
  void DecodeBlocks(Byte* data, Integer blocks, Byte* chain) override;

 private:
  Integer rounds_ = 0;
};

}  // namespace tervane
