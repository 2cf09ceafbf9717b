#pragma once
// THash_MD4: the 64-byte-block engine that MD5, RIPEMD-160, SHA and SHA-1 build on, with MD4's
// own compression function (RFC 1320). The digest state is ten 32-bit words: MD4 and MD5 use the
// first four, RIPEMD-160, SHA and SHA-1 the first five. The byte count is 64-bit.

#include <cstddef>

#include "data/crypto/HashFramework.h"

namespace tervane {

class THash_MD4 : public THashAlgorithm {
  TERVANE_CLASS(THash_MD4, THashAlgorithm)

 public:
  static constexpr Integer BlockSize = 64;

  THash_MD4();

  void Init() override;
  void Calc(const void* data, Integer count) override;
  void CalcBytes(const TBytes& data, Integer offset, Integer count) override;
  // Pads with the message length in bits, little-endian; the digest is the state words
  // little-endian. A second Done pads again.
  void Done() override;
  Byte* DigestKey() override { return reinterpret_cast<Byte*>(digest_); }
  Integer DigestKeySize() const override { return 16; }

 protected:
  // The compression function of one 64-byte block (at any address).
  virtual void Transform(const Byte* block);
  // `count` whole blocks in a row; engines with a multi-block path keep their state in registers
  // across the run.
  virtual void TransformBlocks(const Byte* blocks, std::size_t count);
  // Appends 0x80, zeros and the 64-bit message length in bits, and compresses the last block(s).
  void Pad(bool bigEndianLength);

  Byte buffer_[BlockSize] = {};
  // Bytes hashed so far, 64 bits wide as MD4 and its kin define the length: a 32-bit count would
  // wrap past 4 GiB and give such messages digests no other implementation agrees with.
  UInt64 count_ = 0;
  LongWord digest_[10] = {};
};

}  // namespace tervane
