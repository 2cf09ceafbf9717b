#pragma once
// DES (FIPS 46-3) and triple DES (TDEA, NIST SP 800-67, encrypt-decrypt-encrypt): 8-byte blocks
// read and written big-endian; key parity bits are ignored. Both directions' subkeys are built at
// keying.

#include "data/crypto/CipherFramework.h"

namespace tervane {

class TCipher_1DES : public TSymmetricAlgorithm {
  TERVANE_CLASS(TCipher_1DES, TSymmetricAlgorithm)

 public:
  explicit TCipher_1DES(TProtection* chain = nullptr);

  // Key context: the enciphering subkeys (128 bytes), then the deciphering ones.
  static TCipherContext GetContext() { return {8, 256, {64, 64, 0}}; }

  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;

 protected:
  TCipher_1DES(const TCipherContext& context, TProtection* chain);

  // One subkey set: 16 rounds of two words.
  static constexpr int SubkeyWords = 32;
  // Fills the enciphering (or, reversed, the deciphering) subkeys of an 8-byte key.
  static void MakeSubkeys(const Byte* key, bool decipher, LongWord* subkeys);
  // The initial permutation, 16 rounds per subkey set in turn, and the final permutation.
  static void Transform(Byte* block, const LongWord* const* sets, int setCount);
};

// A 24-byte key is K1, K2, K3; a 16-byte key is K1, K2 with K3 = K1. Enciphering is E(K1), D(K2),
// E(K3); deciphering D(K3), E(K2), D(K1).
class TCipher_3DES : public TCipher_1DES {
  TERVANE_CLASS(TCipher_3DES, TCipher_1DES)

 public:
  explicit TCipher_3DES(TProtection* chain = nullptr);

  // Key context: six subkey sets of 128 bytes, the three of enciphering, then those of deciphering.
  static TCipherContext GetContext() { return {8, 768, {192, 128, 64}}; }

  void Encode(void* buffer, Integer wordIndex, Integer count) override;
  void Decode(void* buffer, Integer wordIndex, Integer count) override;
  void InitKey(const void* key, Integer length, const void* iv) override;
};

}  // namespace tervane
