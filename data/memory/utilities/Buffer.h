#pragma once
// Block copies between byte arrays and raw memory: `count` bytes from source + source offset to
// destination + destination offset, overlap allowed. The names tell which side is which. Ranges in
// a byte array are checked against its length; raw memory is the caller's to guarantee.

#include <cstring>

#include "data/memory/utilities/BlobData.h"
#include "data/memory/utilities/RangeCheck.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"
#include "platform/core/Unaligned.h"

namespace tervane {

class Buffer {
 public:
  Buffer() = delete;

  // Byte array to byte array.
  static void BlockCopy(const TBytes& source, Integer sourceOffset, TBytes& destination, Integer destOffset,
                        Integer count) {
    if (count == 0) return;
    Check(source, sourceOffset, count);
    Check(destination, destOffset, count);
    std::memmove(destination.Data() + destOffset, source.Data() + sourceOffset, static_cast<std::size_t>(count));
  }
  static void BlockCopyBytes(const TBytes& source, Integer sourceOffset, TBytes& destination, Integer destOffset,
                             Integer count) {
    BlockCopy(source, sourceOffset, destination, destOffset, count);
  }

  // Raw memory to raw memory.
  static void BlockCopyPtr(const void* source, NativeInt sourceOffset, void* destination, NativeInt destOffset,
                           Integer count) {
    if (count <= 0) return;
    std::memmove(OffsetPtr(destination, destOffset), OffsetPtr(source, sourceOffset), static_cast<std::size_t>(count));
  }

  // Raw memory to a byte array.
  static void BlockCopyFromPtr(const void* source, NativeInt sourceOffset, TBytes& destination, Integer destOffset,
                               Integer count) {
    if (count == 0) return;
    Check(destination, destOffset, count);
    std::memmove(destination.Data() + destOffset, OffsetPtr(source, sourceOffset), static_cast<std::size_t>(count));
  }
  static void BlockCopyToBytes(const void* source, NativeInt sourceOffset, TBytes& destination, Integer destOffset,
                               Integer count) {
    BlockCopyFromPtr(source, sourceOffset, destination, destOffset, count);
  }

  // A byte array to raw memory.
  static void BlockCopyToPtr(const TBytes& source, Integer sourceOffset, void* destination, NativeInt destOffset,
                             Integer count) {
    if (count == 0) return;
    Check(source, sourceOffset, count);
    std::memmove(OffsetPtr(destination, destOffset), source.Data() + sourceOffset, static_cast<std::size_t>(count));
  }
  static void BlockCopyFromBytes(const TBytes& source, Integer sourceOffset, void* destination, NativeInt destOffset,
                                 Integer count) {
    BlockCopyToPtr(source, sourceOffset, destination, destOffset, count);
  }

  // A blob piece's data to a byte array; the range is checked against the piece's capacity too.
  static void BlockCopyFromPiece(const PieceHeader* piece, Integer sourceOffset, TBytes& destination,
                                 Integer destOffset, Integer count) {
    if (count == 0) return;
    detail::CheckRange(static_cast<std::size_t>(BlobPiece::Capacity(piece)), sourceOffset, count, "CLRClasses",
                       __LINE__);
    Check(destination, destOffset, count);
    std::memmove(destination.Data() + destOffset, BlobPiece::Data(piece) + sourceOffset,
                 static_cast<std::size_t>(count));
  }

  static void SetByte(TBytes& buffer, Integer index, Byte value) {
    Check(buffer, index, 1);
    buffer[static_cast<std::size_t>(index)] = value;
  }

 private:
  static void Check(const TBytes& bytes, Integer offset, Integer count) {
    detail::CheckRange(bytes.Length(), offset, count, "CLRClasses", __LINE__);
  }
};

}  // namespace tervane
