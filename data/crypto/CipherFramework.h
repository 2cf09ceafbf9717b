#pragma once
// TSymmetricAlgorithm: the base of the block and stream ciphers. It owns the key schedule memory
// (the key context), the initialisation vector (IV) register, the feedback register and a work
// block, checks key lengths against the legal sizes its class declares, and runs the cipher's
// single-block operations over buffers of any length in its chained mode:
//
// - whole blocks are CBC (NIST SP 800-38A): each plain block is XORed with the chaining value (the
//   feedback register F for the first, then the previous cipher block) and enciphered; the last
//   cipher block ends in F;
// - a final partial block of r bytes is XORed with the first r bytes of W = E(F), and F := F XOR W;
//   deciphering uses the very same step (with E), so both directions leave F equal;
// - F carries over into the next call until ResetFeedback, SetIV, ZeroIV or a new key: one call
//   of 13 bytes equals calls of 8 and 5 bytes, but not calls of 5 and 8.
//
// A cipher object is not thread-safe: its registers change with every call.

#include <memory>

#include "data/crypto/CryptoTransform.h"
#include "data/crypto/ProtectionChain.h"
#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// The legal key lengths of a cipher class, in bits: MinSize + k × SkipSize for k ≥ 0, up to
// MaxSize; with a SkipSize of 0 only MinSize.
struct TKeySizes {
  Integer MaxSize = 0;
  Integer MinSize = 0;
  Integer SkipSize = 0;

  bool IsLegal(Integer bits) const;
};

// What a cipher class declares of itself: its block size and key context size in bytes, and its
// legal key sizes.
struct TCipherContext {
  Integer BlockSize = 0;
  Integer ContextSize = 0;
  TKeySizes KeySizes;
};

enum class TCipherMode : Byte {
  Chained = 0,  // CBC with the partial-block rule above: the one mode there is
};

class TSymmetricAlgorithm : public TProtection {
  TERVANE_CLASS(TSymmetricAlgorithm, TProtection)

 public:
  static constexpr Integer MaxBlockSize = 32;

  ~TSymmetricAlgorithm() override;

  // The base class declares nothing; each cipher class hides this with its own sizes.
  static TCipherContext GetContext() { return {}; }

  // Action Decipher deciphers the buffer and then passes it to the chained object; the others
  // pass it on first and then encipher, so a chain enciphers innermost first and deciphers in the
  // reverse order.
  void CodeInit(TProtectionAction action) override;
  void CodeDone(TProtectionAction action) override;
  void CodeBuf(void* buffer, Integer size, TProtectionAction action) override;

  // Starts a new chain from the IV register.
  virtual void ResetFeedback();
  // Encipher or decipher the one block at buffer + 4 × wordIndex in place. `count` matters only
  // to a stream cipher: the number of bytes to transform (0: the whole block).
  virtual void Encode(void* buffer, Integer wordIndex, Integer count) = 0;
  virtual void Decode(void* buffer, Integer wordIndex, Integer count) = 0;
  // Builds the key schedule (after CheckKeyLength), then InitIV with `iv`.
  virtual void InitKey(const void* key, Integer length, const void* iv) = 0;
  // Clears the keyed flag and overwrites the IV, feedback and work registers and the key context
  // with 0xAA, then 0x55, then 0x00.
  virtual void Wipe();

  // Keys the cipher, keeping the IV register's value (zero right after a new key).
  void SetKey(const TBytes& key);
  void SetKey(const void* key, Integer length);
  bool IsLegalKeySize(Integer bits) const { return keySizes_.IsLegal(bits); }

  // Copies up to a block of bytes to the start of the IV register (the rest keeps its value) and
  // the whole register to the feedback. Fails with "Invalid Initialization Vector" for an empty or
  // too long IV.
  void SetIV(const TBytes& iv);
  void SetIV(const TBytes& source, Integer offset, Integer count);
  void SetIV(const void* source, Integer offset, Integer count);
  void ZeroIV();

  void EncryptInPlace(void* buffer, Integer count);
  void DecryptInPlace(void* buffer, Integer count);
  // Copy the range to the destination (unless both are the same place), then transform it there.
  void EncryptCopy(const TBytes& source, Integer sourceOffset, Integer count, TBytes& destination,
                   Integer destinationOffset);
  void DecryptCopy(const TBytes& source, Integer sourceOffset, Integer count, TBytes& destination,
                   Integer destinationOffset);
  void DecryptBuffer(const void* source, void* destination, Integer count);
  void EncryptBytes(const TBytes& source, Integer sourceOffset, Integer destinationOffset, TBytes& destination,
                    Integer count);

  // Transform objects are not provided: these fail with an internal assertion.
  std::unique_ptr<ICryptoTransform> CreateEncryptor();
  std::unique_ptr<ICryptoTransform> CreateDecryptor();
  std::unique_ptr<ICryptoTransform> CreateEncryptorWithKey(const TBytes& key, const TBytes& iv);
  std::unique_ptr<ICryptoTransform> CreateDecryptorWithKey(const TBytes& key, const TBytes& iv);

  // A fresh IV of a block, or a fresh key of the current key size, from the system's random source.
  void GenerateIV();
  void GenerateKey();

  Integer BlockSize() const { return blockSize_; }
  Integer WordsPerBlock() const { return blockSize_ / 4; }
  Integer ContextSize() const { return contextSize_; }
  // The maximum legal key length until a key is set, then the length of that key (bytes).
  Integer KeySize() const { return keySize_; }
  const TKeySizes& LegalKeySizes() const { return keySizes_; }
  bool Keyed() const { return keyed_; }
  TCipherMode Mode() const { return mode_; }
  void SetMode(TCipherMode mode) { mode_ = mode; }
  // Views of BlockSize() bytes.
  const Byte* IVRegister() const { return iv_; }
  const Byte* FeedbackRegister() const { return feedback_; }

 protected:
  TSymmetricAlgorithm(const TCipherContext& context, TProtection* chain);

  // Called first by every InitKey: clears the keyed flag, wipes, then fails unless length × 8 bits
  // is a legal key size (leaving the cipher wiped and not keyed).
  void CheckKeyLength(Integer length);
  // Copies a block from `iv` into the IV register unless it is the register itself (a null `iv`
  // zeroes it); feedback := IV; the cipher is keyed.
  void InitIV(const void* iv);

  // The key context, as 32-bit words (at least ContextSize() bytes) or as bytes.
  LongWord* ContextWords() { return context_.get(); }
  const LongWord* ContextWords() const { return context_.get(); }
  Byte* ContextBytes() { return reinterpret_cast<Byte*>(context_.get()); }
  const Byte* ContextBytes() const { return reinterpret_cast<const Byte*>(context_.get()); }

  // The chained mode over `blocks` whole blocks at `data`: enciphering XORs each block with the
  // cipher block before it (`chain`, a block, for the first) and enciphers it; deciphering
  // deciphers each block and XORs it with the cipher block before it. Either way `chain` ends
  // holding the last cipher block. A cipher with a faster way to run whole blocks overrides these.
  virtual void EncodeBlocks(Byte* data, Integer blocks, Byte* chain);
  virtual void DecodeBlocks(Byte* data, Integer blocks, Byte* chain);

 private:
  void CheckKeyed() const;
  void ActOnFeedback(TProtectionAction action);
  void EncodeChained(Byte* data, Integer count);
  void DecodeChained(Byte* data, Integer count);
  // The partial-block rule, the same in both directions.
  void CodeTail(Byte* data, Integer count);
  void WipeRegisters(Byte value);

  TCipherMode mode_ = TCipherMode::Chained;
  TKeySizes keySizes_;
  Integer blockSize_;
  Integer contextSize_;
  Integer keySize_;
  bool keyed_ = false;
  std::unique_ptr<Byte[]> registers_;  // IV, feedback and work blocks, one after the other
  Byte* iv_;
  Byte* feedback_;
  Byte* work_;
  std::unique_ptr<LongWord[]> context_;
};

// A class reference to a cipher, creating it with its chained protection object.
using TSymmetricAlgorithmClass = TMetaClass<TSymmetricAlgorithm, TProtection*>;

}  // namespace tervane
