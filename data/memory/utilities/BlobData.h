#pragma once
// The bytes of a large value, kept in a chain of separately allocated pieces so that a value grows
// (and a provider fills it while fetching) without copying what is already there.
//
// A piece is one raw block: a header, then `capacity` data bytes of which the first `used` hold the
// value's bytes. Header, in order: owner (the TCRBlobData whose chain holds it; not a reference),
// capacity (int32), used (int32), previous and next piece, two reserved bytes (the first says the
// piece was carved from a value arena rather than allocated alone). Pointer slots are
// pointer-sized, so the header is 22 bytes with 4-byte pointers and 34 with 8-byte ones; a piece of
// the default size fills exactly 64 KiB either way. Header fields are read and written by copy.
//
// The value is the concatenation of the used bytes of the pieces in chain order.

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRBlobData;

// Opaque: a piece is only reached through BlobPiece.
struct PieceHeader;
using PPieceHeader = PieceHeader*;

class BlobPiece {
 public:
  BlobPiece() = delete;

  static constexpr Integer kPointerSize = static_cast<Integer>(sizeof(void*));
  static constexpr Integer kOwnerOffset = 0;
  static constexpr Integer kCapacityOffset = kPointerSize;
  static constexpr Integer kUsedOffset = kCapacityOffset + 4;
  static constexpr Integer kPrevOffset = kUsedOffset + 4;
  static constexpr Integer kNextOffset = kPrevOffset + kPointerSize;
  static constexpr Integer kFlagsOffset = kNextOffset + kPointerSize;
  static constexpr Integer kHeaderSize = kFlagsOffset + 2;
  static constexpr Byte kInArena = 1;

  static TCRBlobData* Owner(const PieceHeader* piece);
  static void SetOwner(PieceHeader* piece, TCRBlobData* owner);
  static Integer Capacity(const PieceHeader* piece);
  static void SetCapacity(PieceHeader* piece, Integer capacity);
  static Integer Used(const PieceHeader* piece);
  static void SetUsed(PieceHeader* piece, Integer used);
  static PieceHeader* Prev(const PieceHeader* piece);
  static void SetPrev(PieceHeader* piece, PieceHeader* prev);
  static PieceHeader* Next(const PieceHeader* piece);
  static void SetNext(PieceHeader* piece, PieceHeader* next);
  static bool InArena(const PieceHeader* piece);
  // The first data byte, just after the header; null for no piece.
  static Byte* Data(PieceHeader* piece);
  static const Byte* Data(const PieceHeader* piece);
};

// The capacity of a full piece: header and data take exactly 64 KiB.
constexpr Integer DefaultPieceSize = 65536 - BlobPiece::kHeaderSize;

#if defined(__i386__) || defined(_M_IX86)
static_assert(BlobPiece::kHeaderSize == 22 && DefaultPieceSize == 65514, "the 32-bit piece layout");
#endif

// The piece chain of a value. Shared by reference between blobs (a clone reads and writes the same
// bytes) and destroyed at its last release, which frees the pieces.
class TCRBlobData : public TSharedObject {
  TERVANE_CLASS(TCRBlobData, TSharedObject)

 public:
  TCRBlobData() = default;

  PieceHeader* FirstPiece() const { return firstPiece_; }
  // The capacity new pieces of a write are limited to.
  Integer PieceSize() const { return pieceSize_; }
  void SetPieceSize(Integer size);

  virtual Cardinal GetSize();
  // Cuts (Truncate) or extends with zero bytes (one new piece).
  virtual void SetSize(Cardinal size);
  // Frees every piece.
  virtual void Clear();
  // Keeps the first `size` bytes. Pieces past the new end stay in the chain, empty, and keep their
  // capacity for later writes; 0 frees them all.
  virtual void Truncate(Cardinal size);
  // No piece at all (a chain of empty pieces is not empty).
  virtual bool IsEmpty();
  // Copies up to `count` bytes from `position` (count 0: to the end) and answers how many.
  virtual Cardinal Read(Cardinal position, Cardinal count, void* dest);
  // Writes `count` bytes at `position`; a position past the end appends, so no gap is ever left.
  virtual void Write(Cardinal position, Cardinal count, const void* source);

  // Line ends: LF to CR LF (AddCR) and CR LF to LF (RemoveCR), on bytes or on UTF-16 units. The value
  // is rewritten into a new chain.
  virtual void AddCR();
  virtual void RemoveCR();
  virtual void AddCRUnicode();
  virtual void RemoveCRUnicode();

  // Joins the chain into one piece with capacity = used = size (no piece for size 0).
  void Compact();
  // Gives the current chain to `target` and goes on with a one-piece copy of it.
  void CopyToRollback(TCRBlobData& target);

  // Piece operations, for providers that fill a value piece by piece.
  // A new unlinked piece; EAssertionFailed for a capacity below 1.
  static PieceHeader* AllocPiece(Integer capacity);
  // A new unlinked piece for this value: a small one is carved from the value arena this object
  // lives in (while that arena exists), else as AllocPiece.
  PieceHeader* NewPiece(Integer capacity);
  // Frees an unlinked piece, however it was made.
  static void DisposePiece(PieceHeader* piece);
  // Links the piece after the last one.
  void AppendPiece(PieceHeader* piece);
  // Takes a piece of this chain out of it.
  void UnlinkPiece(PieceHeader* piece);
  // Unlinks a linked piece, then frees it.
  void DeletePiece(PieceHeader* piece);
  // Resizes a piece (it may move) and answers it; capacity 0 deletes it and answers null.
  PieceHeader* ReallocPiece(PieceHeader* piece, Integer capacity);
  // Shrinks a piece to its used bytes.
  PieceHeader* TrimPiece(PieceHeader* piece);

 protected:
  ~TCRBlobData() override;

  // The sum of the used counts, whatever form the bytes have.
  Cardinal RawSize() const;

 private:
  template <class Unit>
  void ConvertLineEnds(bool addCR);

  // The count first: it fills the base's tail padding, so the object takes one heap chunk size less
  // (a record store holds one per blob value).
  Integer pieceSize_ = DefaultPieceSize;
  PieceHeader* firstPiece_ = nullptr;
};

}  // namespace tervane
