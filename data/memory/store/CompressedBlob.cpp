/*
 * Holds a blob value either plain or as a single piece of header plus zlib stream, and lets
 * callers work with plain sizes and bytes in both cases. No flag records the form: each operation
 * recognises it from the first piece's leading bytes. Reading or rewriting the whole value keeps
 * it compressed, while partial access and edits go through SetCompressed(false) first and then use
 * the inherited piece-chain code. The blob class at the end supplies this data class to TBlob,
 * rollback copies included.
 */
#include "data/memory/store/CompressedBlob.h"

#include <cstring>

#include "data/memory/utilities/Compression.h"
#include "data/memory/utilities/Marshal.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";
// Where Compress writes the plain size into the header and GetUncompressedSize reads it back.
constexpr Integer kSizeOffset = 16;

using P = BlobPiece;

}  // namespace

bool TCompressedBlobData::IsCompressed() const {
  const PieceHeader* piece = FirstPiece();
  return piece && P::Used(piece) > CompressedBlobHeaderSize &&
         std::memcmp(P::Data(piece), CompressedBlobSignature.data(), CompressedBlobSignature.size()) == 0;
}

// The stored size is checked against what the stream could inflate to, because SetCompressed
// allocates a piece from it.
Integer TCompressedBlobData::GetUncompressedSize() const {
  Assert(IsCompressed(), kModule, __LINE__, "The blob value is not compressed");
  Integer size = Marshal::ReadInt32(P::Data(FirstPiece()), kSizeOffset);
  Int64 streamLength = static_cast<Int64>(RawSize()) - CompressedBlobHeaderSize;
  if (size <= 0 || size > streamLength * MaxInflateRatio) throw Exception("Invalid compressed blob size");
  return size;
}

Cardinal TCompressedBlobData::GetSize() {
  return IsCompressed() ? static_cast<Cardinal>(GetUncompressedSize()) : RawSize();
}

void TCompressedBlobData::SetSize(Cardinal size) {
  if (size == 0) {
    Clear();
    return;
  }
  // Extending the coded bytes would corrupt them: any other size works on the plain bytes.
  if (IsCompressed() && size != GetSize()) SetCompressed(false);
  TCRBlobData::SetSize(size);
}

void TCompressedBlobData::Truncate(Cardinal size) {
  if (size > 0) SetCompressed(false);
  TCRBlobData::Truncate(size);
}

// On a compressed value a count of 0 also means the whole value, so `dest` must have room for
// GetSize() bytes. With a size of 5000, Read(0, 5000) leaves the stored form alone; Read(0, 65536)
// or Read(100, 50) inflates it for good.
Cardinal TCompressedBlobData::Read(Cardinal position, Cardinal count, void* dest) {
  if (IsCompressed()) {
    Cardinal size = GetSize();
    if (position == 0 && (count == 0 || count == size)) {
      Cardinal length = size;
      Decompress(dest, length);
      if (length != size) throw Exception("Invalid uncompressed blob size");
      return size;
    }
    SetCompressed(false);
  }
  return TCRBlobData::Read(position, count, dest);
}

void TCompressedBlobData::Write(Cardinal position, Cardinal count, const void* source) {
  if (IsCompressed()) {
    if (position != 0 || count != GetSize()) {
      SetCompressed(false);
    } else {
      // The value is emptied first, so when compression is refused the plain write below starts
      // from an empty chain.
      Clear();
      if (count > MinCompressSize && Compress(source, count)) return;
    }
  }
  TCRBlobData::Write(position, count, source);
}

void TCompressedBlobData::AddCR() {
  SetCompressed(false);
  TCRBlobData::AddCR();
}

void TCompressedBlobData::RemoveCR() {
  SetCompressed(false);
  TCRBlobData::RemoveCR();
}

void TCompressedBlobData::AddCRUnicode() {
  SetCompressed(false);
  TCRBlobData::AddCRUnicode();
}

void TCompressedBlobData::RemoveCRUnicode() {
  SetCompressed(false);
  TCRBlobData::RemoveCRUnicode();
}

// Answers false when there is no value or it already has the asked form. True after a request to
// compress doesn't promise the new form: short or incompressible values stay plain, and
// IsCompressed tells.
bool TCompressedBlobData::SetCompressed(bool value) {
  if (!FirstPiece() || value == IsCompressed()) return false;
  if (value) {
    Cardinal size = RawSize();
    if (size > MinCompressSize) {
      // Compress reads `size` contiguous bytes, so the chain is joined into one piece first.
      Compact();
      Compress(P::Data(FirstPiece()), size);
    }
    return true;
  }
  Integer size = GetUncompressedSize();
  PieceHeader* piece = AllocPiece(size);
  try {
    Cardinal length = static_cast<Cardinal>(size);
    Decompress(P::Data(piece), length);
    P::SetUsed(piece, static_cast<Integer>(length));
    if (static_cast<Integer>(length) != P::Capacity(piece)) throw Exception("Invalid uncompressed blob size");
  } catch (...) {
    DeletePiece(piece);
    throw;
  }
  // The coded bytes are dropped only now, after the inflated length has been verified; a failure
  // above leaves the value compressed.
  TCRBlobData::Clear();
  AppendPiece(piece);
  return true;
}

bool TCompressedBlobData::Compress(const void* source, Cardinal size) {
  CheckZLibLinked();
  // Room for data that grows when coded: 1000 bytes get 1000 + 200 + 32 = 1232, header included.
  Int64 capacity = static_cast<Int64>(size) + size / 5 + 32;
  if (capacity > 0x7FFFFFFF) return false;
  PieceHeader* piece = AllocPiece(static_cast<Integer>(capacity));
  Cardinal length = static_cast<Cardinal>(capacity - CompressedBlobHeaderSize);
  try {
    DoCompress(P::Data(piece) + CompressedBlobHeaderSize, length, source, size);
  } catch (const Exception&) {
    DeletePiece(piece);
    return false;
  }
  Int64 used = static_cast<Int64>(length) + CompressedBlobHeaderSize;
  // Coded bytes are kept only if they save space with the header counted.
  if (used >= static_cast<Int64>(size)) {
    DeletePiece(piece);
    return false;
  }
  std::memcpy(P::Data(piece), CompressedBlobSignature.data(), CompressedBlobSignature.size());
  Marshal::WriteInt32At(P::Data(piece), kSizeOffset, static_cast<Integer>(size));
  P::SetUsed(piece, static_cast<Integer>(used));
  piece = ReallocPiece(piece, static_cast<Integer>(used));
  // `source` may point into this piece, so it is deleted only once the coding is done.
  if (FirstPiece()) DeletePiece(FirstPiece());
  AppendPiece(piece);
  return true;
}

// `length` enters as the room in `dest` and leaves as the bytes produced; callers compare it with
// the expected size.
void TCompressedBlobData::Decompress(void* dest, Cardinal& length) {
  CheckZLibLinked();
  Assert(FirstPiece() != nullptr, kModule, __LINE__, "No compressed blob value");
  Compact();
  PieceHeader* piece = FirstPiece();
  Assert(piece && !P::Next(piece), kModule, __LINE__, "Compressed blob value in more than one piece");
  Integer used = P::Used(piece);
  if (used <= CompressedBlobHeaderSize) throw Exception("Invalid compressed blob size");
  if (std::memcmp(P::Data(piece), CompressedBlobSignature.data(), CompressedBlobSignature.size()) != 0)
    throw Exception("Invalid compressed blob header");
  Cardinal produced = length;
  try {
    DoUncompress(dest, produced, P::Data(piece) + CompressedBlobHeaderSize,
                 static_cast<Cardinal>(used - CompressedBlobHeaderSize));
  } catch (const Exception&) {
    throw Exception("Invalid compressed blob data");
  }
  length = produced;
}

TCompressedBlob::TCompressedBlob(bool isUnicode) : TBlob(isUnicode, new TCompressedBlobData) {}

TCompressedBlob::TCompressedBlob(bool isUnicode, TValueArena& arena)
    : TBlob(isUnicode, arena.New<TCompressedBlobData>()) {}

// SaveToRollback fills an object made here, so a value restored by Cancel still understands the
// compressed form.
TCRBlobData* TCompressedBlob::CreateBlobData() { return new TCompressedBlobData; }

// Null when SetData has given the blob data of another class.
TCompressedBlobData* TCompressedBlob::CompressedData() const {
  return dynamic_cast<TCompressedBlobData*>(GetData());
}

}  // namespace tervane
