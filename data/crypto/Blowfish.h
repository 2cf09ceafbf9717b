#pragma once
// Blowfish (16 rounds, its designer's pi tables): 8-byte blocks read and written as two big-endian
// words, keys of 4 to 56 bytes.

#include "data/crypto/CipherFramework.h"

namespace tervane {

class TCipher_Blowfish : public TSymmetricAlgorithm {
  TERVANE_CLASS(TCipher_Blowfish, TSymmetricAlgorithm)

 public:
  explicit TCipher_Blowfish(TProtection* chain = nullptr);

  // Key context: the four 256-word S-boxes, then the 18-word P-array.
  static TCipherContext GetContext() { return {8, 4168, {448, 32, 8}}; }

  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;

 protected:
  void EncodeBlocks(Byte* data, Integer blocks, Byte* chain) override;
  void DecodeBlocks(Byte* data, Integer blocks, Byte* chain) override;
};

}  // namespace tervane
