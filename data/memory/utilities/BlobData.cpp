/*
 * Stores a value as a doubly linked chain of raw blocks and reads, writes, cuts, converts and
 * joins it by walking that chain. Header fields are reached through BlobPiece; the chain's head
 * lives in TCRBlobData, and each linked piece points back to its owner. Pieces start unowned, gain
 * an owner when linked, and are freed according to the arena mark in their header. Operations that
 * replace the chain build or allocate the new part first, so that a failed allocation does not
 * lose the value. There is no locking here, so callers must keep changes to one value from
 * overlapping.
 */
#include "data/memory/utilities/BlobData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/memory/utilities/Marshal.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

}  // namespace

// Piece header fields ----------------------------------------------------------------------------

TCRBlobData* BlobPiece::Owner(const PieceHeader* piece) {
  return static_cast<TCRBlobData*>(Marshal::ReadIntPtr(piece, kOwnerOffset));
}
void BlobPiece::SetOwner(PieceHeader* piece, TCRBlobData* owner) { Marshal::WriteIntPtrAt(piece, kOwnerOffset, owner); }
Integer BlobPiece::Capacity(const PieceHeader* piece) { return Marshal::ReadInt32(piece, kCapacityOffset); }
void BlobPiece::SetCapacity(PieceHeader* piece, Integer capacity) {
  Marshal::WriteInt32At(piece, kCapacityOffset, capacity);
}
Integer BlobPiece::Used(const PieceHeader* piece) { return Marshal::ReadInt32(piece, kUsedOffset); }
void BlobPiece::SetUsed(PieceHeader* piece, Integer used) { Marshal::WriteInt32At(piece, kUsedOffset, used); }
PieceHeader* BlobPiece::Prev(const PieceHeader* piece) {
  return static_cast<PieceHeader*>(Marshal::ReadIntPtr(piece, kPrevOffset));
}
void BlobPiece::SetPrev(PieceHeader* piece, PieceHeader* prev) { Marshal::WriteIntPtrAt(piece, kPrevOffset, prev); }
PieceHeader* BlobPiece::Next(const PieceHeader* piece) {
  return static_cast<PieceHeader*>(Marshal::ReadIntPtr(piece, kNextOffset));
}
void BlobPiece::SetNext(PieceHeader* piece, PieceHeader* next) { Marshal::WriteIntPtrAt(piece, kNextOffset, next); }
// AllocPiece zeroes the header, so a heap piece answers false; NewPiece sets the mark for a block
// carved from the arena.
bool BlobPiece::InArena(const PieceHeader* piece) { return Marshal::ReadByte(piece, kFlagsOffset) == kInArena; }
Byte* BlobPiece::Data(PieceHeader* piece) {
  return piece ? static_cast<Byte*>(OffsetPtr(piece, kHeaderSize)) : nullptr;
}
const Byte* BlobPiece::Data(const PieceHeader* piece) {
  return piece ? static_cast<const Byte*>(OffsetPtr(piece, kHeaderSize)) : nullptr;
}

namespace {

using P = BlobPiece;

void FreeChain(PieceHeader* piece) {
  while (piece) {
    // The link must be read before the piece is freed, because it lies inside the block.
    PieceHeader* next = P::Next(piece);
    TCRBlobData::DisposePiece(piece);
    piece = next;
  }
}

// Owns a chain that is not (yet) linked to a blob data object, so that a failure frees it.
class DetachedChain {
 public:
  DetachedChain() = default;
  DetachedChain(const DetachedChain&) = delete;
  DetachedChain& operator=(const DetachedChain&) = delete;
  ~DetachedChain() { FreeChain(first_); }

  // The owner stays null here; ConvertLineEnds sets it once the chain is handed over.
  void Append(PieceHeader* piece) {
    P::SetPrev(piece, last_);
    P::SetNext(piece, nullptr);
    if (last_)
      P::SetNext(last_, piece);
    else
      first_ = piece;
    last_ = piece;
  }
  PieceHeader* Last() const { return last_; }
  PieceHeader* Release() {
    PieceHeader* first = first_;
    // With both pointers cleared the destructor frees nothing, and the caller now owns the chain.
    first_ = last_ = nullptr;
    return first;
  }

 private:
  PieceHeader* first_ = nullptr;
  PieceHeader* last_ = nullptr;
};

// Reads a chain's used bytes in order, a unit of 1 or 2 bytes at a time; a unit may straddle pieces.
class ChainReader {
 public:
  explicit ChainReader(PieceHeader* first) : piece_(first) {}

  bool ReadByte(Byte& value) {
    // A loop rather than a single step, because Truncate can leave several empty pieces in a row.
    while (piece_ && offset_ >= P::Used(piece_)) {
      piece_ = P::Next(piece_);
      offset_ = 0;
    }
    if (!piece_) return false;
    value = P::Data(piece_)[offset_++];
    return true;
  }

  template <class Unit>
  bool ReadUnit(Unit& value) {
    // When the chain ends in the middle of a unit, the bytes already read are consumed and the
    // answer is false. ConvertLineEnds therefore checks the remaining count first, which keeps an
    // odd last byte available.
    Byte bytes[sizeof(Unit)];
    for (Byte& byte : bytes)
      if (!ReadByte(byte)) return false;
    std::memcpy(&value, bytes, sizeof(Unit));
    return true;
  }

  template <class Unit>
  bool PeekUnit(Unit& value) const {
    // The copy has its own position, so looking ahead does not move this reader.
    ChainReader copy = *this;
    return copy.ReadUnit(value);
  }

 private:
  PieceHeader* piece_;
  Integer offset_ = 0;
};

// Builds the output chain of a line-end conversion.
class ChainWriter {
 public:
  ChainWriter(DetachedChain& chain, Integer pieceSize, bool addCR) : chain_(chain), pieceSize_(pieceSize), addCR_(addCR) {}

  // Makes room for `needed` bytes, starting a piece sized for the `left` bytes still to convert.
  void Reserve(Integer needed, Cardinal left) {
    PieceHeader* piece = chain_.Last();
    if (piece && P::Capacity(piece) - P::Used(piece) >= needed) return;
    Int64 capacity;
    // Adding CRs can at most double the bytes. With a piece size of 100, 30 bytes left give a
    // capacity of 60 and 80 left give 100; when removing CRs, 30 left give 30.
    if (addCR_)
      capacity = left < static_cast<Cardinal>(pieceSize_ / 2) ? 2 * static_cast<Int64>(left) : pieceSize_;
    else
      capacity = std::min<Int64>(pieceSize_, left);
    // A unit pair must fit in one piece: with a piece size of 1, a CR LF of two bytes still gets a
    // capacity of 2.
    capacity = std::max<Int64>(capacity, needed);
    chain_.Append(TCRBlobData::AllocPiece(static_cast<Integer>(capacity)));
  }

  // Does not check the room left, so a Reserve for at least `count` bytes must come first.
  void Put(const void* bytes, Integer count) {
    PieceHeader* piece = chain_.Last();
    std::memcpy(P::Data(piece) + P::Used(piece), bytes, static_cast<std::size_t>(count));
    P::SetUsed(piece, P::Used(piece) + count);
  }

 private:
  DetachedChain& chain_;
  Integer pieceSize_;
  bool addCR_;
};

}  // namespace

// TCRBlobData ------------------------------------------------------------------------------------

TCRBlobData::~TCRBlobData() {
  FreeChain(firstPiece_);
  firstPiece_ = nullptr;
}

void TCRBlobData::SetPieceSize(Integer size) {
  // Write takes new capacities from this size, and AllocPiece refuses a capacity below 1.
  Assert(size > 0, kModule, __LINE__, "Piece size must be above 0");
  pieceSize_ = size;
}

Cardinal TCRBlobData::RawSize() const {
  UInt64 size = 0;
  for (PieceHeader* piece = firstPiece_; piece; piece = P::Next(piece)) size += static_cast<UInt64>(P::Used(piece));
  return static_cast<Cardinal>(size);
}

Cardinal TCRBlobData::GetSize() { return RawSize(); }

void TCRBlobData::SetSize(Cardinal size) {
  Cardinal current = GetSize();
  if (size < current) {
    Truncate(size);
  } else if (size > current) {
    UInt64 grow = static_cast<UInt64>(size) - current;
    // A piece's capacity is a signed 32-bit count, and the extension is made as a single piece.
    if (grow > 0x7FFFFFFF) throw std::bad_alloc();
    PieceHeader* piece = AllocPiece(static_cast<Integer>(grow));
    // AllocPiece clears only the header, so the new data bytes have to be zeroed here.
    std::memset(P::Data(piece), 0, static_cast<std::size_t>(grow));
    P::SetUsed(piece, static_cast<Integer>(grow));
    AppendPiece(piece);
  }
}

void TCRBlobData::Clear() {
  FreeChain(firstPiece_);
  firstPiece_ = nullptr;
}

void TCRBlobData::Truncate(Cardinal size) {
  if (size == 0) {
    Clear();
    return;
  }
  UInt64 total = 0;
  // Three pieces of 10 bytes cut to 15 end with used counts of 10, 5 and 0; the loop runs on to
  // the last piece so that later ones are emptied too.
  for (PieceHeader* piece = firstPiece_; piece; piece = P::Next(piece)) {
    UInt64 used = static_cast<UInt64>(P::Used(piece));
    if (total + used > size) {
      used = size - std::min<UInt64>(total, size);
      P::SetUsed(piece, static_cast<Integer>(used));
    }
    total += used;
  }
}

bool TCRBlobData::IsEmpty() { return firstPiece_ == nullptr; }

Cardinal TCRBlobData::Read(Cardinal position, Cardinal count, void* dest) {
  Cardinal size = RawSize();
  if (!firstPiece_ || position > size) return 0;
  // The sum is made in 64 bits so that a large position plus count cannot wrap. For count 0,
  // `dest` must have room for everything from `position` to the end.
  UInt64 end = count == 0 ? size : std::min<UInt64>(static_cast<UInt64>(position) + count, size);
  UInt64 start = 0;
  UInt64 copied = 0;
  for (PieceHeader* piece = firstPiece_; piece && start < end; piece = P::Next(piece)) {
    UInt64 used = static_cast<UInt64>(P::Used(piece));
    UInt64 pieceEnd = start + used;
    // With two pieces of 10 bytes, position 8 and count 5, the end is 13: the first piece gives
    // its bytes 8 and 9, the second its first three.
    if (pieceEnd > position) {
      UInt64 from = position > start ? position - start : 0;
      UInt64 to = std::min(end, pieceEnd) - start;
      if (to > from) {
        std::memcpy(static_cast<Byte*>(dest) + copied, P::Data(piece) + from, static_cast<std::size_t>(to - from));
        copied += to - from;
      }
    }
    start = pieceEnd;
  }
  return static_cast<Cardinal>(copied);
}

void TCRBlobData::Write(Cardinal position, Cardinal count, const void* source) {
  if (count == 0) return;
  Cardinal size = RawSize();
  // A position past the end is pulled back to the end, which turns the write into an append.
  UInt64 current = std::min(position, size);
  const UInt64 end = current + count;
  const Byte* from = static_cast<const Byte*>(source);

  // Spare capacity may be filled only at the end of the value: a piece followed by pieces that hold
  // bytes takes bytes within its used count, so an overwrite never turns into an insertion.
  PieceHeader* lastWithData = nullptr;
  for (PieceHeader* piece = firstPiece_; piece; piece = P::Next(piece))
    if (P::Used(piece) > 0) lastWithData = piece;
  // When no piece holds bytes, spare capacity may be used from the first piece on.
  bool atEnd = lastWithData == nullptr;

  UInt64 start = 0;
  for (PieceHeader* piece = firstPiece_; piece && current < end; piece = P::Next(piece)) {
    if (piece == lastWithData) atEnd = true;
    UInt64 used = static_cast<UInt64>(P::Used(piece));
    // Take pieces with capacity 10 and used counts 10 and 4, and a write of 20 bytes at 12. The
    // second piece takes 8 bytes from offset 2 and becomes full, and the other 12 go into a new
    // piece.
    UInt64 room = atEnd ? static_cast<UInt64>(P::Capacity(piece)) : used;
    if (start + room > current) {
      UInt64 offset = current - start;
      Assert(offset <= used, kModule, __LINE__, "Blob write leaves a gap");
      UInt64 n = std::min(end, start + room) - current;
      std::memcpy(P::Data(piece) + offset, from, static_cast<std::size_t>(n));
      from += n;
      current += n;
      if (offset + n > used) P::SetUsed(piece, static_cast<Integer>(offset + n));
    }
    // The used count is read again because the copy above may have raised it.
    start += static_cast<UInt64>(P::Used(piece));
  }
  while (current < end) {
    // Sized by the whole count, not by what remains: with a piece size of 100, 250 bytes make
    // three pieces of 100, and the last keeps 50 bytes spare for a later append.
    Integer capacity = static_cast<Integer>(std::min<UInt64>(static_cast<UInt64>(pieceSize_), count));
    PieceHeader* piece = AllocPiece(capacity);
    AppendPiece(piece);
    UInt64 n = std::min<UInt64>(end - current, static_cast<UInt64>(capacity));
    std::memcpy(P::Data(piece), from, static_cast<std::size_t>(n));
    P::SetUsed(piece, static_cast<Integer>(n));
    from += n;
    current += n;
  }
}

// Streams the old chain into a new one, unit by unit. An existing CR LF is taken as one pair, so
// adding CRs does not double it: CR LF, a, LF becomes CR LF, a, CR LF. Removing CRs turns only
// pairs into LF and keeps a lone CR.
template <class Unit>
void TCRBlobData::ConvertLineEnds(bool addCR) {
  constexpr Unit CR = 13;
  constexpr Unit LF = 10;
  constexpr Integer unitSize = sizeof(Unit);
  const Unit crlf[2] = {CR, LF};

  Cardinal left = RawSize();
  DetachedChain output;
  ChainWriter writer(output, pieceSize_, addCR);
  ChainReader reader(firstPiece_);
  Unit unit;
  while (left >= static_cast<Cardinal>(unitSize) && reader.ReadUnit(unit)) {
    Cardinal before = left;
    left -= unitSize;
    // Passes the count from before this unit was taken, because the new piece must hold this unit
    // as well.
    writer.Reserve(addCR ? 2 * unitSize : unitSize, before);
    Unit next;
    // Peeking first leaves a unit that is not LF in place for the next round, where it is judged
    // on its own.
    if (unit == CR && left >= static_cast<Cardinal>(unitSize) && reader.PeekUnit(next) && next == LF) {
      reader.ReadUnit(next);
      left -= unitSize;
      if (addCR)
        writer.Put(crlf, 2 * unitSize);
      else
        writer.Put(&LF, unitSize);
    } else if (addCR && (unit == LF || (unit == CR && unitSize == 1 && left == 0))) {
      // A lone LF, and in 8-bit text a CR that ends the value, become CR LF.
      writer.Put(crlf, 2 * unitSize);
    } else {
      writer.Put(&unit, unitSize);
    }
  }
  // An odd byte after the last UTF-16 unit is kept as it is.
  Byte tail;
  if (left > 0 && reader.ReadByte(tail)) {
    writer.Reserve(1, left);
    writer.Put(&tail, 1);
  }

  // The old chain goes only once the new one is complete, so a failure leaves the value as it was.
  PieceHeader* first = output.Release();
  FreeChain(firstPiece_);
  firstPiece_ = first;
  // The new pieces come from AllocPiece without an owner; UnlinkPiece and ReallocPiece depend on
  // this field.
  for (PieceHeader* piece = first; piece; piece = P::Next(piece)) P::SetOwner(piece, this);
}

void TCRBlobData::AddCR() { ConvertLineEnds<Byte>(true); }
void TCRBlobData::RemoveCR() { ConvertLineEnds<Byte>(false); }
void TCRBlobData::AddCRUnicode() { ConvertLineEnds<Word>(true); }
void TCRBlobData::RemoveCRUnicode() { ConvertLineEnds<Word>(false); }

void TCRBlobData::Compact() {
  if (!firstPiece_) return;
  Cardinal size = RawSize();
  if (size == 0) {
    Clear();
    return;
  }
  // One piece without spare capacity is already the wanted form.
  if (!P::Next(firstPiece_) && P::Capacity(firstPiece_) == P::Used(firstPiece_)) return;
  if (size > 0x7FFFFFFF) throw std::bad_alloc();
  PieceHeader* first = firstPiece_;
  // Detach the rest before the first piece moves; its neighbours' links are rewritten below.
  PieceHeader* rest = P::Next(first);
  P::SetNext(first, nullptr);
  try {
    // The total size is at least the first piece's used count, so its bytes survive the resize
    // even when spare capacity is given up.
    first = ReallocPiece(first, static_cast<Integer>(size));
  } catch (...) {
    // Puts the chain back together so that the value is whole when the exception leaves.
    P::SetNext(first, rest);
    throw;
  }
  Integer offset = P::Used(first);
  while (rest) {
    PieceHeader* next = P::Next(rest);
    Integer used = P::Used(rest);
    std::memcpy(P::Data(first) + offset, P::Data(rest), static_cast<std::size_t>(used));
    offset += used;
    // No unlinking is needed, as these pieces were cut off from the head above and the whole
    // remainder is dropped.
    DisposePiece(rest);
    rest = next;
  }
  P::SetUsed(first, offset);
}

void TCRBlobData::CopyToRollback(TCRBlobData& target) {
  // The target must be another object, since its old chain is freed before this one is read.
  target.Clear();
  if (!firstPiece_) return;
  Cardinal size = RawSize();
  PieceHeader* copy = nullptr;
  if (size > 0) {
    if (size > 0x7FFFFFFF) throw std::bad_alloc();
    // Allocated before the chain changes hands, so a failure here leaves this value in place,
    // although the target is already empty.
    copy = AllocPiece(static_cast<Integer>(size));
    Integer offset = 0;
    for (PieceHeader* piece = firstPiece_; piece; piece = P::Next(piece)) {
      std::memcpy(P::Data(copy) + offset, P::Data(piece), static_cast<std::size_t>(P::Used(piece)));
      offset += P::Used(piece);
    }
    P::SetUsed(copy, offset);
  }
  // The original pieces move to the target and the copy stays here, so piece pointers held from
  // before now belong to the target. A chain of empty pieces moves too, and this value then has no
  // piece.
  target.firstPiece_ = firstPiece_;
  for (PieceHeader* piece = firstPiece_; piece; piece = P::Next(piece)) P::SetOwner(piece, &target);
  firstPiece_ = nullptr;
  if (copy) AppendPiece(copy);
}

PieceHeader* TCRBlobData::AllocPiece(Integer capacity) {
  Assert(capacity > 0, kModule, __LINE__, "Piece capacity must be above 0");
  auto* piece = static_cast<PieceHeader*>(Marshal::AllocHGlobal(static_cast<NativeInt>(P::kHeaderSize) + capacity));
  // A zeroed header means no owner, no neighbours, nothing used and not from an arena.
  std::memset(piece, 0, static_cast<std::size_t>(P::kHeaderSize));
  P::SetCapacity(piece, capacity);
  return piece;
}

// Falls back to the heap when this object is not in an arena, the arena can no longer be found, or
// it has no block to give.
PieceHeader* TCRBlobData::NewPiece(Integer capacity) {
  Assert(capacity > 0, kModule, __LINE__, "Piece capacity must be above 0");
  if (InArena()) {
    if (TValueArena* arena = TValueArena::Of(static_cast<const TSharedObject&>(*this))) {
      if (void* block = arena->Allocate(static_cast<std::size_t>(P::kHeaderSize) + static_cast<std::size_t>(capacity))) {
        auto* piece = static_cast<PieceHeader*>(block);
        std::memset(piece, 0, static_cast<std::size_t>(P::kHeaderSize));
        P::SetCapacity(piece, capacity);
        // DisposePiece and ReallocPiece choose the matching way to free or resize by this mark.
        Marshal::WriteByteAt(piece, P::kFlagsOffset, P::kInArena);
        return piece;
      }
    }
  }
  return AllocPiece(capacity);
}

// Does not touch neighbours or the head, so a piece still linked would leave dangling pointers;
// DeletePiece unlinks first.
void TCRBlobData::DisposePiece(PieceHeader* piece) {
  if (!piece) return;
  if (P::InArena(piece))
    TValueArena::Free(piece);
  else
    Marshal::FreeHGlobal(piece);
}

void TCRBlobData::AppendPiece(PieceHeader* piece) {
  Assert(piece && !P::Owner(piece), kModule, __LINE__, "Piece is already linked");
  // No tail pointer is kept, so each append walks the chain.
  PieceHeader* last = firstPiece_;
  while (last && P::Next(last)) last = P::Next(last);
  P::SetPrev(piece, last);
  P::SetNext(piece, nullptr);
  if (last)
    P::SetNext(last, piece);
  else
    firstPiece_ = piece;
  P::SetOwner(piece, this);
}

void TCRBlobData::UnlinkPiece(PieceHeader* piece) {
  Assert(P::Owner(piece) == this, kModule, __LINE__, "Piece belongs to another blob");
  PieceHeader* prev = P::Prev(piece);
  PieceHeader* next = P::Next(piece);
  if (prev)
    P::SetNext(prev, next);
  else
    firstPiece_ = next;
  if (next) P::SetPrev(next, prev);
  // Clearing links and owner lets the piece be linked again, as AppendPiece refuses one that has
  // an owner.
  P::SetPrev(piece, nullptr);
  P::SetNext(piece, nullptr);
  P::SetOwner(piece, nullptr);
}

void TCRBlobData::DeletePiece(PieceHeader* piece) {
  if (!piece) return;
  // A linked piece must belong to this object, which UnlinkPiece asserts; an unowned one is freed
  // directly.
  if (P::Owner(piece)) UnlinkPiece(piece);
  DisposePiece(piece);
}

// Callers must go on with the returned pointer, as the old one may be freed. A capacity below the
// used count cuts the data.
PieceHeader* TCRBlobData::ReallocPiece(PieceHeader* piece, Integer capacity) {
  if (capacity == 0) {
    DeletePiece(piece);
    return nullptr;
  }
  Assert(capacity > 0, kModule, __LINE__, "Piece capacity must be above 0");
  if (capacity == P::Capacity(piece)) return piece;
  // Read before the resize, which may free the old block.
  TCRBlobData* owner = P::Owner(piece);
  PieceHeader* moved;
  if (!P::InArena(piece)) {
    moved = static_cast<PieceHeader*>(Marshal::ReAllocHGlobal(piece, static_cast<NativeInt>(P::kHeaderSize) + capacity));
  } else if (capacity < P::Capacity(piece)) {
    // Shrinks where it is; the chunk carves the rest again when the piece was its last block.
    TValueArena::Shrink(piece, static_cast<std::size_t>(P::kHeaderSize) + static_cast<std::size_t>(capacity));
    moved = piece;
  } else {
    // Grows onto the heap, as a piece a change makes.
    moved = AllocPiece(capacity);
    const Integer kept = std::min(P::Used(piece), capacity);
    // Copies the owner, counts and links but stops before the flags, so the new piece keeps its
    // zero mark and is later freed as a heap block.
    std::memcpy(moved, piece, static_cast<std::size_t>(P::kFlagsOffset));
    std::memcpy(P::Data(moved), P::Data(piece), static_cast<std::size_t>(kept));
    TValueArena::Free(piece);
  }
  P::SetCapacity(moved, capacity);
  if (P::Used(moved) > capacity) P::SetUsed(moved, capacity);
  // Neighbours, or the head, still point at the old address. The head is changed through the
  // piece's owner, which need not be this object.
  if (owner) {
    PieceHeader* prev = P::Prev(moved);
    PieceHeader* next = P::Next(moved);
    if (prev)
      P::SetNext(prev, moved);
    else
      owner->firstPiece_ = moved;
    if (next) P::SetPrev(next, moved);
  }
  return moved;
}

PieceHeader* TCRBlobData::TrimPiece(PieceHeader* piece) {
  // A piece with nothing used is resized to 0, which deletes it and answers null.
  if (P::Used(piece) < P::Capacity(piece)) return ReallocPiece(piece, P::Used(piece));
  return piece;
}

}  // namespace tervane
