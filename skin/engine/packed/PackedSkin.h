#pragma once
// The packed skin container: a skin's description ("Options.dat") and its images in one file (a
// packed skin, extension "asz") or in a form's stored skin data. Layout, integers 32-bit signed
// little-endian: "ASzf", the entry count N, then N entries of name length, name (8-bit text in the
// system code page), unpacked size and one zlib stream that inflates to exactly that size. There
// are no packed lengths: an entry ends where its zlib stream ends.

#include <memory>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/classes/Streams.h"

namespace tervane {

// Limits on what a container may claim, so a crafted one cannot make the reader allocate without
// bound: an entry's name and its unpacked size, the count of entries and the unpacked size of all
// entries together (a small file of many entries inflates to the sum of their sizes). A real skin
// holds some hundreds of entries and a few megabytes.
constexpr Integer kMaxPackedSkinNameLength = 1024;
constexpr Integer kMaxPackedSkinEntrySize = 64 * 1024 * 1024;
constexpr Integer kMaxPackedSkinEntries = 4096;
constexpr Int64 kMaxPackedSkinTotalSize = 128 * 1024 * 1024;

// One image entry: its name as stored, whether that name ends in ".BMP" (any case), its bytes.
struct TacImageItem {
  AnsiString Name;
  bool IsBitmap = false;
  std::unique_ptr<TMemoryStream> Data;
};
using TacImageItems = std::vector<TacImageItem>;

// The content of one container: the description and the image entries, in container order.
class TacSkinConvertor : public TPersistent {
  TERVANE_CLASS(TacSkinConvertor, TPersistent)

 public:
  TacSkinConvertor() = default;
  ~TacSkinConvertor() override;

  // The entry count minus 1: the number of image entries when the container holds exactly one
  // description.
  Integer ImageCount() const { return imageCount_; }
  const TacImageItems& ImageItems() const { return imageItems_; }
  // The unpacked "Options.dat", or null.
  TMemoryStream* OptionsStream() const { return optionsStream_.get(); }

  // The stream holding the packed data: borrowed (a stored skin's data) or owned (a loaded file).
  TStream* Source() const { return source_; }
  void SetSource(TStream* borrowed);
  void SetOwnedSource(std::unique_ptr<TStream> owned);
  // Forgets the source, releasing it when owned.
  void ReleaseSource();

  // Releases the image entries from the last to the first, the description and an owned source.
  void Clear();

  void SetImageCount(Integer count) { imageCount_ = count; }
  void AddImageItem(TacImageItem item) { imageItems_.push_back(std::move(item)); }
  // A later description replaces an earlier one.
  void SetOptionsStream(std::unique_ptr<TMemoryStream> stream) { optionsStream_ = std::move(stream); }

 private:
  Integer imageCount_ = 0;
  TacImageItems imageItems_;
  std::unique_ptr<TMemoryStream> optionsStream_;
  TStream* source_ = nullptr;
  std::unique_ptr<TStream> ownedSource_;
};

// Reads the packed skin file into the convertor (created when the reference is empty, cleared
// otherwise). A missing file changes nothing. With `releaseSource` the file's bytes are let go
// once parsed. Failures are those of ParsePackedSkin.
void ReadPackedSkin(const AnsiString& fileName, std::unique_ptr<TacSkinConvertor>& convertor,
                        bool releaseSource);

// Parses the convertor's source from its start. Data that does not begin with "ASzf" releases the
// convertor (the reference becomes empty) and raises Exception. A damaged container raises
// Exception for an entry count outside 0..kMaxPackedSkinEntries, a name length outside
// 1..kMaxPackedSkinNameLength or past the data, an unpacked size outside 1..kMaxPackedSkinEntrySize
// or one that takes the entries' sum past kMaxPackedSkinTotalSize, or a zlib stream that goes on
// after it; EZDecompressionError for damaged zlib data; EReadError for data that ends early. The
// convertor then keeps the entries read completely.
void ParsePackedSkin(std::unique_ptr<TacSkinConvertor>& convertor);

}  // namespace tervane
