/*
 * Keeps one decoding of each picture by name and lends it out as a pointer; Copy makes the
 * pictures the tables own and counts their bytes before it allocates them. Check only compares, so
 * a decoder can call it with the result of PictureBytesOfHeader before it makes room for any
 * pixels.
 */
#include "skin/engine/description/SkinPictureStore.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"

namespace tervane {

// Widened to 64 bits before multiplying: 40000 × 40000 pixels come to 6.4 billion bytes. A
// negative side counts as 0.
Int64 TacSkinPictureStore::BytesOf(const TDib& picture) {
  return Int64(std::max(picture.Width(), 0)) * std::max(picture.Height(), 0) * 4;
}

namespace {

UInt64 BigEndian32(const Byte* p) { return (UInt64(p[0]) << 24) | (UInt64(p[1]) << 16) | (UInt64(p[2]) << 8) | p[3]; }
UInt64 LittleEndian16(const Byte* p) { return UInt64(p[0]) | (UInt64(p[1]) << 8); }
// Joined as unsigned and then read as signed: the bytes A8 FD FF FF give -600.
Int64 LittleEndianSigned32(const Byte* p) {
  return static_cast<std::int32_t>(static_cast<LongWord>(p[0]) | (static_cast<LongWord>(p[1]) << 8) |
                                   (static_cast<LongWord>(p[2]) << 16) | (static_cast<LongWord>(p[3]) << 24));
}

}  // namespace

Int64 TacSkinPictureStore::PictureBytesOfHeader(const std::vector<Byte>& file) {
  static constexpr Byte kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  UInt64 width = 0;
  UInt64 height = 0;
  if (file.size() >= 24 && std::equal(kPngSignature, kPngSignature + 8, file.begin())) {
    width = BigEndian32(&file[16]);  // the first chunk, IHDR
    height = BigEndian32(&file[20]);
  } else if (file.size() >= 26 && file[0] == 'B' && file[1] == 'M') {
    if (LittleEndian16(&file[14]) == 12) {  // core header: 16-bit sizes
      width = LittleEndian16(&file[18]);
      height = LittleEndian16(&file[20]);
    } else {
      // A BMP height may be negative (rows stored top down), so the magnitude counts; in 64 bits
      // even -2^31 can be negated.
      const Int64 w = LittleEndianSigned32(&file[18]);
      const Int64 h = LittleEndianSigned32(&file[22]);
      width = static_cast<UInt64>(w < 0 ? -w : w);
      height = static_cast<UInt64>(h < 0 ? -h : h);
    }
  }
  // Both at most 32 bits: the product fits; a side beyond any decoder's limit counts as the limit.
  const UInt64 bytes = std::min<UInt64>(width * height, UInt64(1) << 40) * 4;
  return static_cast<Int64>(bytes);
}

void TacSkinPictureStore::Check(Int64 bytes) const {
  // Compared with what is left, so reaching the limit exactly is allowed: two copies of 64 MB
  // pass, a third raises.
  if (bytes > kMaxSkinPictureBytes - total_)
    throw Exception(Format("The skin's images come to more than %d MB",
                           {static_cast<Integer>(kMaxSkinPictureBytes / (1024 * 1024))}));
}

void TacSkinPictureStore::Count(Int64 bytes) {
  Check(bytes);
  total_ += bytes;
}

// A null result is kept too, so a file that gave no picture is not decoded again; when `decode`
// raises, nothing is kept. The store owns the picture, and the pointer must not outlive it.
const TDib* TacSkinPictureStore::Decoded(const AnsiString& name, const TDecode& decode) {
  const auto found = decoded_.find(name);
  if (found != decoded_.end()) return found->second.get();
  std::unique_ptr<TDib> picture = decode();
  return decoded_.emplace(name, std::move(picture)).first->second.get();
}

std::unique_ptr<TDib> TacSkinPictureStore::Copy(const TDib& picture) {
  Count(BytesOf(picture));
  return std::make_unique<TDib>(picture);
}

}  // namespace tervane
