#pragma once
// THash_MD5: MD5 (RFC 1321) on the MD4 engine.

#include "data/crypto/Md4.h"

namespace tervane {

class THash_MD5 : public THash_MD4 {
  TERVANE_CLASS(THash_MD5, THash_MD4)

 protected:
  void Transform(const Byte* block) override;
};

}  // namespace tervane
