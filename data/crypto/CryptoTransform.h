#pragma once
// ICryptoTransform: a block transform over byte arrays. The hashes implement it (their blocks are
// one byte: every query answers 1); the ciphers do not hand out transform objects.

#include "platform/core/Bytes.h"
#include "platform/core/Types.h"

namespace tervane {

class ICryptoTransform {
 public:
  virtual ~ICryptoTransform() = default;

  virtual bool CanReuseTransform() const = 0;
  virtual bool CanTransformMultipleBlocks() const = 0;
  virtual Integer InputBlockSize() const = 0;
  virtual Integer OutputBlockSize() const = 0;

  virtual void TransformBlock(const TBytes& input, Integer offset, Integer count) = 0;
  // Transforms the input range and copies it to the output (unless it is the same place).
  virtual Integer TransformBlockCopy(const TBytes& input, Integer inputOffset, Integer count, TBytes& output,
                                     Integer outputOffset) = 0;
  virtual void TransformFinalBlock(const TBytes& input, Integer offset, Integer count) = 0;
};

}  // namespace tervane
