#pragma once
// Rijndael as AES (FIPS 197): 16-byte blocks, keys of 16, 24 or 32 bytes (10, 12 or 14 rounds).
// Deciphering runs the equivalent inverse cipher, with its round keys built once at keying.

#include "data/crypto/CipherFramework.h"

namespace tervane {

class TCipher_Rijndael : public TSymmetricAlgorithm {
  TERVANE_CLASS(TCipher_Rijndael, TSymmetricAlgorithm)

 public:
  explicit TCipher_Rijndael(TProtection* chain = nullptr);
  ~TCipher_Rijndael() override;

  // Key context: the enciphering round keys (60 words), then the deciphering round keys.
  static TCipherContext GetContext() { return {16, 480, {256, 128, 64}}; }

  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;

  void Wipe() override;

  Integer Rounds() const { return rounds_; }

 protected:
  void EncodeBlocks(Byte* data, Integer blocks, Byte* chain) override;
  void DecodeBlocks(Byte* data, Integer blocks, Byte* chain) override;

 private:
  Integer rounds_ = 0;
  // With AES-NI: both key schedules again as the bytes the instructions read (the context holds
  // them as words).
  bool useInstructions_ = false;
  alignas(16) Byte instructionKeys_[2][15 * 16] = {};
};

}  // namespace tervane
