#pragma once
// The pictures of one load: each file decoded once however many keys name it, and the bytes the
// load's pictures come to (decoded images at four bytes a pixel, one copy in the image table for
// each key that names them, and the JPEGs kept compressed) bounded. A description names images by
// the thousand and a small file may hold millions of pixels: without both, a skin of a few KB
// could ask for terabytes. The decoding kept for later keys is not counted again: each is copied
// at once for the key that named it first, so what is kept never passes what is counted, and a
// picture named once costs once (a 4096 × 4096 PNG, the largest the reader takes, fits).

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// Far above any real skin (a few MB of pixels).
constexpr Int64 kMaxSkinPictureBytes = Int64(128) * 1024 * 1024;

class TacSkinPictureStore {
 public:
  using TDecode = std::function<std::unique_ptr<TDib>()>;

  // The picture kept under `name`, decoded by `decode` the first time (null when it gave none);
  // `decode` checks the size its file's header gives first (Check). Only its copies count.
  const TDib* Decoded(const AnsiString& name, const TDecode& decode);
  // Raises as Count would, without counting: for a picture about to be decoded, by the size its
  // file's header gives (PictureBytesOfHeader).
  void Check(Int64 bytes) const;
  // A copy of a kept picture for the tables, counted against the limit.
  std::unique_ptr<TDib> Copy(const TDib& picture);
  // Counts `bytes` more; raises Exception when the load's pictures would pass the limit.
  void Count(Int64 bytes);

  static Int64 BytesOf(const TDib& picture);
  // Four bytes a pixel of the width and height a PNG or BMP file's header gives; 0 for a file that
  // is neither (its decoder refuses it).
  static Int64 PictureBytesOfHeader(const std::vector<Byte>& file);

 private:
  std::unordered_map<AnsiString, std::unique_ptr<TDib>> decoded_;
  Int64 total_ = 0;
};

}  // namespace tervane
