#pragma once
// THashAlgorithm: the base of the message digests. A protection object that accumulates bytes and
// produces a digest, with two families of entry points over the same state: buffered updates on
// raw memory (Init, Calc, Done) and byte-array transforms (HashCore, HashFinal, TransformBlock,
// TransformFinalBlock, ComputeHash) as the ready-to-use providers offer them.
//
// With a chained protection object, Done enciphers the digest in place with it.

#include "data/crypto/CryptoTransform.h"
#include "data/crypto/ProtectionChain.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"

namespace tervane {

class THashAlgorithm : public TProtection, public ICryptoTransform {
  TERVANE_CLASS(THashAlgorithm, TProtection)

 public:
  THashAlgorithm();

  // Init (action Scramble then scrambles the digest state with the clock) before the chain's
  // CodeInit; after the chain's CodeDone, Done for action KeepState, else Init. Buffers passed
  // through CodeBuf are not hashed.
  void CodeInit(TProtectionAction action) override;
  void CodeDone(TProtectionAction action) override;

  // The providers' byte-array and raw-memory feeds; the base class has none (internal assertion).
  virtual void HashCorePtr(const void* data, Integer count);
  virtual void HashCore(const TBytes& data, Integer offset, Integer count);
  virtual TBytes HashFinal();
  // The digest length in bits.
  virtual Integer GetHashSize() const;

  virtual void Init();
  virtual void Calc(const void* data, Integer count);
  virtual void CalcBytes(const TBytes& data, Integer offset, Integer count);
  // Finishes the digest (the engine pads; this base part enciphers it with the chain, if any).
  virtual void Done();
  // The digest state: DigestKeySize() bytes, the digest itself after Done.
  virtual Byte* DigestKey();
  virtual Integer DigestKeySize() const;
  virtual void Initialize();

  void ComputeHashPtr(const void* data, Integer count);
  // Hashes the whole array (or the range), keeps and returns the digest, then re-initialises.
  // Neither resets first: the object must be fresh or re-initialised.
  TBytes ComputeHash(const TBytes& data);
  TBytes ComputeHash(const TBytes& data, Integer offset, Integer count);

  // The transform interface: byte blocks, reusable.
  bool CanReuseTransform() const override { return true; }
  bool CanTransformMultipleBlocks() const override { return true; }
  Integer InputBlockSize() const override { return 1; }
  Integer OutputBlockSize() const override { return 1; }
  void TransformBlock(const TBytes& input, Integer offset, Integer count) override;
  Integer TransformBlockCopy(const TBytes& input, Integer inputOffset, Integer count, TBytes& output,
                             Integer outputOffset) override;
  void TransformFinalBlock(const TBytes& input, Integer offset, Integer count) override;

  // The digest of the last finished hash (empty before the first).
  const TBytes& Hash() const { return hashValue_; }
  // 1 from the first transform until the final one, then 0.
  Integer State() const { return state_; }

 protected:
  TBytes hashValue_;
  Integer state_ = 0;
};

}  // namespace tervane
