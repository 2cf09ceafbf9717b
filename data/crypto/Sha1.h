#pragma once
// THash_SHA: SHA as the first FIPS 180 edition defines it (SHA-0, no rotation in the message
// schedule) and, with the rotate flag set, SHA-1 (FIPS 180-1); THash_SHA1 sets the flag. The
// digest bytes are big-endian: Done byte-swaps the five state words in place.

#include "data/crypto/Ripemd160.h"

namespace tervane {

class THash_SHA : public THash_RipeMD160 {
  TERVANE_CLASS(THash_SHA, THash_RipeMD160)

 public:
  // Pads with the message length in bits, big-endian.
  void Done() override;

  bool RotateFlag() const { return rotate_; }

 protected:
  void Transform(const Byte* block) override;
  void TransformBlocks(const Byte* blocks, std::size_t count) override;

  bool rotate_ = false;
};

class THash_SHA1 : public THash_SHA {
  TERVANE_CLASS(THash_SHA1, THash_SHA)

 public:
  THash_SHA1() { rotate_ = true; }

  void Init() override;
};

}  // namespace tervane
