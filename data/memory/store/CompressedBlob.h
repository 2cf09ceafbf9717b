#pragma once
// Compressed blobs: the blob class the record store creates for large values. Its data object
// recognises a value kept in the stored compressed form, answers its uncompressed size, inflates it
// when it is read and deflates again when such a value is rewritten as a whole. A value that never
// had the compressed form behaves as plain bytes.
//
// Stored form (a database column holds exactly these bytes, one piece):
//   offset 0   16 bytes  signature: the GUID {F19D8C39-5558-3849-A652-87CEE0C6DA7E} in binary form
//   offset 16   4 bytes  uncompressed size, signed 32-bit, little-endian
//   offset 20   n bytes  zlib stream (RFC 1950) at the default level, ending with the stream end
//
// A value counts as compressed exactly when its first piece uses more than 20 bytes and begins with
// the signature. Such values come from outside, so they are checked before anything is allocated
// for them: a size of 0 or less, or larger than the stream could ever inflate to, is "Invalid
// compressed blob size"; a wrong header "Invalid compressed blob header"; a stream that fails to
// inflate "Invalid compressed blob data"; one that inflates to a different length "Invalid
// uncompressed blob size". The value is then left as it was.

#include <array>

#include "data/memory/store/Blob.h"
#include "data/memory/utilities/BlobData.h"
#include "platform/core/Types.h"

namespace tervane {

class TValueArena;

// Where a dataset compresses its blob values.
enum TCompressBlobMode { cbNone, cbClient, cbServer, cbClientServer };

constexpr std::array<Byte, 16> CompressedBlobSignature = {0x39, 0x8C, 0x9D, 0xF1, 0x58, 0x55, 0x49, 0x38,
                                                          0xA6, 0x52, 0x87, 0xCE, 0xE0, 0xC6, 0xDA, 0x7E};
constexpr Integer CompressedBlobHeaderSize = 20;
// Values of this many bytes or fewer are never deflated.
constexpr Cardinal MinCompressSize = 50;
// Deflate codes at most 258 bytes in 2 bits, so no stream inflates to more than 1032 times its own
// length: a larger uncompressed size is forged.
constexpr Int64 MaxInflateRatio = 1032;

class TCompressedBlobData : public TCRBlobData {
  TERVANE_CLASS(TCompressedBlobData, TCRBlobData)

 public:
  TCompressedBlobData() = default;

  bool IsCompressed() const;
  // The size field of a compressed value, checked against the stream's length.
  Integer GetUncompressedSize() const;

  Cardinal GetSize() override;
  void SetSize(Cardinal size) override;
  void Truncate(Cardinal size) override;
  Cardinal Read(Cardinal position, Cardinal count, void* dest) override;
  void Write(Cardinal position, Cardinal count, const void* source) override;
  // The line-end conversions work on the plain bytes.
  void AddCR() override;
  void RemoveCR() override;
  void AddCRUnicode() override;
  void RemoveCRUnicode() override;

  // Brings the value into (true) or out of (false) the compressed form; answers whether the
  // requested form differed from the current one. Values of 50 bytes or fewer, and values that do
  // not shrink, stay plain.
  bool SetCompressed(bool value);
  // Deflates `size` source bytes into a new compressed piece that replaces the value; answers
  // whether it was kept (only when strictly smaller than the source). A failing deflate keeps
  // nothing and raises nothing.
  bool Compress(const void* source, Cardinal size);
  // Inflates the value into `dest` (room for `length` bytes); `length` becomes the bytes produced.
  void Decompress(void* dest, Cardinal& length);

 protected:
  ~TCompressedBlobData() override = default;
};

class TCompressedBlob : public TBlob {
  TERVANE_CLASS(TCompressedBlob, TBlob)

 public:
  explicit TCompressedBlob(bool isUnicode = false);
  // A blob whose data object is carved from `arena` too (the blob itself is, by TValueArena::New).
  TCompressedBlob(bool isUnicode, TValueArena& arena);

  TCRBlobData* CreateBlobData() override;
  TCompressedBlobData* CompressedData() const;

 protected:
  ~TCompressedBlob() override = default;
};

}  // namespace tervane
