#pragma once
// THash_RipeMD160: RIPEMD-160 (its designers' definition) on the MD4 engine: a 20-byte digest,
// the state words little-endian.

#include "data/crypto/Md4.h"

namespace tervane {

class THash_RipeMD160 : public THash_MD4 {
  TERVANE_CLASS(THash_RipeMD160, THash_MD4)

 public:
  Integer DigestKeySize() const override { return 20; }

 protected:
  void Transform(const Byte* block) override;
};

}  // namespace tervane
