/*
 * Implements a growable byte buffer in which reads and writes share one position. The inline
 * writers in the class append within existing storage and hand every other case to the slow paths
 * here, which grow the storage through Reserve before they move the length and the position. Reads
 * go through ReadableCount, which trims the request to the storage left after the position.
 */
#include "data/memory/utilities/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/memory/utilities/RangeCheck.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CLRClasses";
}

MemoryStream::MemoryStream(Integer capacity) : storage_(static_cast<std::size_t>(std::max(capacity, 0))) {}

void MemoryStream::Reserve(Int64 end) {
  // The end arrives as Int64, so a position plus a count cannot wrap before this test.
  if (end > std::numeric_limits<Integer>::max()) throw EAssertionFailed("Stream too long", kModule, __LINE__);
  Int64 size = static_cast<Int64>(storage_.Length());
  // From a storage of 100 bytes, an end of 101 gives 150 and an end of 400 gives 400.
  if (end > size) storage_.SetLength(static_cast<std::size_t>(std::max(end, size + size / 2)));
}

void MemoryStream::SetLength(Integer length) {
  if (length < 0) throw EAssertionFailed("Negative stream length", kModule, __LINE__);
  Reserve(length);
  // The position stays put, so shortening can leave it beyond the length; a later write there
  // takes the bytes between back into the stream.
  length_ = length;
}

void MemoryStream::SetPosition(Integer position) {
  if (position > length_) SetLength(position);
  position_ = position;
}

Integer MemoryStream::ReadableCount(Integer count) const {
  // Past the storage's end nothing is readable; without this the count would go negative.
  if (position_ < 0 || count <= 0 || position_ >= Capacity()) return 0;
  return std::min(count, Capacity() - position_);
}

Integer MemoryStream::Read(TBytes& buffer, Integer offset, Integer count) {
  Integer n = ReadableCount(count);
  if (n == 0) return 0;
  // Checks the trimmed n, not count: a large request needs room only for the bytes really copied.
  detail::CheckRange(buffer.Length(), offset, n, kModule, __LINE__);
  std::memcpy(buffer.Data() + offset, storage_.Data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

Integer MemoryStream::Read(void* buffer, Integer offset, Integer count) {
  Integer n = ReadableCount(count);
  if (n == 0) return 0;
  std::memcpy(static_cast<Byte*>(buffer) + offset, storage_.Data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

Byte MemoryStream::ReadByte() {
  if (position_ < 0 || position_ >= Capacity()) throw EAssertionFailed("Read beyond the stream", kModule, __LINE__);
  return storage_[static_cast<std::size_t>(position_++)];
}

void MemoryStream::Write(const TBytes& buffer, Integer offset, Integer count) {
  if (position_ < 0 || count < 1) return;
  detail::CheckRange(buffer.Length(), offset, count, kModule, __LINE__);
  Write(static_cast<const void*>(buffer.Data()), offset, count);
}

Byte* MemoryStream::WriteRoomAnywhere(Integer count) {
  if (position_ < 0 || count < 0) throw EAssertionFailed("No room at a negative position or count", kModule, __LINE__);
  const Int64 end = Int64{position_} + count;
  if (end > length_) {
    Reserve(end);
    length_ = static_cast<Integer>(end);
  }
  // Taken after Reserve, since growth may move the storage; the pointer is good only until the
  // next growth.
  Byte* at = storage_.Data() + position_;
  position_ = static_cast<Integer>(end);
  return at;
}

void MemoryStream::RaiseBadTakeBack() {
  throw EAssertionFailed("Take-back beyond the stream or away from its end", kModule, __LINE__);
}

void MemoryStream::WriteAnywhere(const void* buffer, Integer offset, Integer count) {
  if (position_ < 0 || count < 1) return;
  Int64 end = Int64{position_} + count;
  if (end > length_) {
    Reserve(end);
    length_ = static_cast<Integer>(end);
  }
  std::memmove(storage_.Data() + position_, static_cast<const Byte*>(buffer) + offset, static_cast<std::size_t>(count));
  position_ = static_cast<Integer>(end);
}


}  // namespace tervane
