/*
 * Implements byte streams over memory, byte arrays, strings and file handles. Read and Write may
 * transfer less than asked; ReadBuffer and WriteBuffer loop over them until everything is moved or
 * raise, and copying, loading and saving are built on those two. Memory streams keep size,
 * capacity and position as separate values: Write extends the size, Grow picks a larger capacity,
 * and Realloc supplies the block. Since a reallocation can move that block, the code fetches
 * Memory() again afterwards.
 */
#include "platform/classes/Streams.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/core/OsError.h"

namespace tervane {

namespace {

// The most one Read or Write call is asked for.
constexpr Int64 kMaxTransfer = 1 << 30;

[[noreturn]] void RaiseInvalidPosition() { throw EStreamError("Invalid stream position"); }

// Turns an offset into an absolute position. With size 10, -3 from the end gives 7 and -11 raises.
// A target beyond the end is allowed; Read then returns 0 and Write fills the gap.
Int64 SeekTarget(Int64 offset, TSeekOrigin origin, Int64 position, Int64 size) {
  Int64 base;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = position; break;
    case soEnd: base = size; break;
    default: throw EStreamError("Invalid stream seek origin");
  }
  // The limit is compared by subtraction because adding first could overflow. A negative offset
  // cannot overflow, as base is not negative.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) RaiseInvalidPosition();
  return base + offset;
}

}  // namespace

// ---- TStream -----------------------------------------------------------------------------------

Int64 TStream::Size() {
  // Measures by seeking to the end and back, so the position is unchanged afterwards unless one of
  // the seeks raises.
  Int64 position = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* buffer, Int64 count) {
  auto* bytes = static_cast<Byte*>(buffer);
  while (count > 0) {
    Integer done = Read(bytes, static_cast<Integer>(std::min(count, kMaxTransfer)));
    // Zero means no progress, such as at the end of the data, and would loop forever if accepted.
    // Bytes moved before the failure stay moved.
    if (done <= 0) throw EReadError("Stream read error");
    bytes += done;
    count -= done;
  }
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  const auto* bytes = static_cast<const Byte*>(buffer);
  while (count > 0) {
    Integer done = Write(bytes, static_cast<Integer>(std::min(count, kMaxTransfer)));
    if (done <= 0) throw EWriteError("Stream write error");
    bytes += done;
    count -= done;
  }
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count < 0) throw EReadError("Stream read error");
  // A count of 0 means the whole source from its start; any other count copies from the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<Byte> block(static_cast<std::size_t>(std::min<Int64>(count, kCopyBlockSize)));
  for (Int64 left = count; left > 0;) {
    Integer n = static_cast<Integer>(std::min<Int64>(left, kCopyBlockSize));
    // If the source holds fewer than count bytes this raises, with the earlier blocks already
    // written to this stream.
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    left -= n;
  }
  return count;
}

// ---- TCustomMemoryStream -----------------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* memory, Int64 size) {
  // Only records the block and its size; the position is left to the caller.
  memory_ = static_cast<Byte*>(memory);
  size_ = size;
}

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  if (count <= 0 || position_ >= size_) return 0;
  Integer n = static_cast<Integer>(std::min<Int64>(count, size_ - position_));
  std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  position_ = SeekTarget(offset, origin, position_, size_);
  return position_;
}

// Writes the whole content wherever the position stands, and does not move it.
void TCustomMemoryStream::SaveToStream(TStream& stream) const { stream.WriteBuffer(memory_, size_); }

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TMemoryStream -----------------------------------------------------------------------------

Byte* TMemoryStream::Realloc(Int64 capacity) {
  // Exactly the capacity asked for: the growth policy is ours, not the vector's.
  std::vector<Byte> fresh(static_cast<std::size_t>(capacity));
  // The old block is replaced only after the new one exists, so a failed allocation leaves the
  // content intact.
  std::copy_n(storage_.begin(), std::min(storage_.size(), fresh.size()), fresh.begin());
  storage_.swap(fresh);
  return storage_.data();
}

void TMemoryStream::SetCapacity(Int64 capacity) {
  if (capacity < 0 || static_cast<UInt64>(capacity) > SIZE_MAX / 2)
    throw EStreamError("Out of memory while expanding memory stream");
  Byte* memory;
  try {
    memory = Realloc(capacity);
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
  // Reached only when Realloc succeeded. A capacity below the size cuts the size down to it, but
  // the position is not adjusted here.
  capacity_ = capacity;
  SetPointer(capacity ? memory : nullptr, std::min(Size(), capacity));
}

// Makes room for `size` bytes: growing by half again at least, in whole 8 KiB blocks.
void TMemoryStream::Grow(Int64 size) {
  if (size <= capacity_) return;
  constexpr Int64 kBlock = 8192;
  Int64 wanted = std::max(size, capacity_ + capacity_ / 2);
  if (wanted > INT64_MAX - kBlock) throw EStreamError("Out of memory while expanding memory stream");
  // At capacity 8192, a need for 8193 bytes gives wanted = 12288, which rounds up to 16384. An
  // empty stream that needs one byte gets 8192.
  SetCapacity((wanted + kBlock - 1) / kBlock * kBlock);
}

void TMemoryStream::SetSize(Int64 size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  Int64 oldSize = Size();
  // Allocates exactly the requested size, unlike Write, which goes through Grow for spare room.
  if (size > capacity_) SetCapacity(size);
  // Shrinking keeps the old bytes in the block, so they must be zeroed when the size grows over
  // them again: after 10 bytes, SetSize(4) and SetSize(10), bytes 4 to 9 read as zero.
  if (size > oldSize) std::memset(static_cast<Byte*>(Memory()) + oldSize, 0, static_cast<std::size_t>(size - oldSize));
  SetPointer(Memory(), size);
  if (CurrentPosition() > size) SetCurrentPosition(size);
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  Int64 position = CurrentPosition();
  if (position > INT64_MAX - count) RaiseInvalidPosition();
  Int64 end = position + count;
  Int64 oldSize = Size();
  if (end > oldSize) {
    Grow(end);
    // A write past the end leaves zeros in the gap, never stale bytes.
    if (position > oldSize)
      std::memset(static_cast<Byte*>(Memory()) + oldSize, 0, static_cast<std::size_t>(position - oldSize));
    // With size 4 and position 10, writing 2 bytes zeroes bytes 4 to 9 and makes the size 12. A
    // write that ends inside the content leaves the size alone.
    SetPointer(Memory(), end);
  }
  std::memcpy(static_cast<Byte*>(Memory()) + position, buffer, static_cast<std::size_t>(count));
  SetCurrentPosition(end);
  return count;
}

void TMemoryStream::Clear() {
  SetPointer(Memory(), 0);
  SetCapacity(0);
  // Needed because neither SetPointer nor SetCapacity touches the position.
  SetCurrentPosition(0);
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // Takes the source from its beginning, not from its current position, and leaves it at its end.
  // This stream ends up at position 0 with its former content overwritten.
  stream.SetPosition(0);
  Int64 size = stream.Size();
  SetSize(size);
  SetCurrentPosition(0);
  stream.ReadBuffer(Memory(), size);
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// ---- TBytesStream ------------------------------------------------------------------------------

TBytesStream::TBytesStream(const TBytes& bytes) {
  WriteBuffer(bytes.Data(), static_cast<Int64>(bytes.Length()));
  // Rewinds so that the first read returns the initial bytes; without it, reading would start at
  // the end.
  SetPosition(0);
}

Byte* TBytesStream::Realloc(Int64 capacity) {
  // bytes_ is as long as the capacity, not the stream's size: writing 5 bytes to an empty stream
  // makes it 8192 long.
  bytes_.SetLength(static_cast<std::size_t>(capacity));
  return bytes_.Data();
}

// ---- TStringStream -----------------------------------------------------------------------------

TStringStream::TStringStream(const AnsiString& data) {
  WriteString(data);
  SetPosition(0);
}

AnsiString TStringStream::DataString() const {
  // Returns the entire content, whatever the position.
  return AnsiString(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size()));
}

AnsiString TStringStream::ReadString(Integer count) {
  // The length is limited to what is left, so ReadBuffer cannot run out of data: at position 3 of
  // 5, asking for 10 returns 2 bytes. A negative count or a position past the end gives an empty
  // string.
  AnsiString text(static_cast<std::size_t>(std::max<Int64>(0, std::min<Int64>(count, Size() - Position()))), '\0');
  if (!text.empty()) ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  return text;
}

void TStringStream::WriteString(const AnsiString& text) { WriteBuffer(text.data(), static_cast<Int64>(text.size())); }

// ---- THandleStream, TFileStream ----------------------------------------------------------------

Integer THandleStream::Read(void* buffer, Integer count) { return FileRead(handle_, buffer, count); }

Integer THandleStream::Write(const void* buffer, Integer count) { return FileWrite(handle_, buffer, count); }

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 position = FileSeek(handle_, offset, origin);
  if (position < 0) throw EStreamError(SysErrorMessage(GetLastOSError()));
  return position;
}

void THandleStream::SetSize(Int64 size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  if (!FileSetSize(handle_, size)) RaiseLastOSError();
  // After a cut the position is pulled back to the new end, as TMemoryStream::SetSize does.
  if (Position() > size) SetPosition(size);
}

namespace {

THandle OpenFileOrRaise(const AnsiString& fileName, Word mode) {
  // Requires every bit of fmCreate, so a mode that shares only some of them still opens an
  // existing file.
  if ((mode & fmCreate) == fmCreate) {
    THandle handle = FileCreate(fileName, mode & 0x00F0);
    if (handle == InvalidFileHandle)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SysErrorMessage(GetLastOSError()));
    return handle;
  }
  THandle handle = FileOpen(fileName, mode);
  if (handle == InvalidFileHandle)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(GetLastOSError()));
  return handle;
}

}  // namespace

// The file is opened while the base class is being initialised, so a failure raises before any
// stream with an invalid handle exists.
TFileStream::TFileStream(const AnsiString& fileName, Word mode)
    : THandleStream(OpenFileOrRaise(fileName, mode)), owner_(Handle()), fileName_(fileName) {}

}  // namespace tervane
