#pragma once
// A byte array with a length and a position: the buffer of the wire readers and writers. The
// storage's length is the capacity; storage added by growth is zero.
//
// Read is bounded by the storage, not by the stream length: a reader that fills GetBuffer()
// directly keeps its own count of the bytes there.

#include <cstring>

#include "platform/core/Bytes.h"
#include "platform/core/Types.h"

namespace tervane {

class MemoryStream {
 public:
  explicit MemoryStream(Integer capacity);

  Integer Length() const { return length_; }
  // Grows the storage first when needed: to at least half as much again.
  void SetLength(Integer length);
  Integer Position() const { return position_; }
  // A position beyond the length makes it the length first.
  void SetPosition(Integer position);
  Integer Capacity() const { return static_cast<Integer>(storage_.Length()); }

  // Copies up to `count` bytes from the position into buffer + offset and advances the position;
  // 0 for no count, a negative position or a position at or beyond the storage's end.
  Integer Read(TBytes& buffer, Integer offset, Integer count);
  Integer Read(void* buffer, Integer offset, Integer count);
  // The byte at the position; a position outside the storage is an internal assertion.
  Byte ReadByte();

  // Writes `count` bytes at the position, extending the length as needed; nothing for a negative
  // position or a count below 1.
  void Write(const TBytes& buffer, Integer offset, Integer count);
  // Appending within the storage, what the wire writers do for nearly every value, stays inline.
  void Write(const void* buffer, Integer offset, Integer count) {
    if (position_ == length_ && count > 0 && count <= Capacity() - length_) {
      std::memmove(storage_.Data() + length_, static_cast<const Byte*>(buffer) + offset,
                   static_cast<std::size_t>(count));
      length_ += count;
      position_ = length_;
      return;
    }
    WriteAnywhere(buffer, offset, count);
  }
  void WriteByte(Byte value) {
    if (position_ == length_ && length_ < Capacity()) {
      storage_.Data()[length_] = value;
      position_ = ++length_;
      return;
    }
    WriteAnywhere(&value, 0, 1);
  }

  // Room for `count` bytes at the position, for the caller to fill in place of a Write of them:
  // several values written with one check for room. Appending within the storage stays inline.
  Byte* WriteRoom(Integer count) {
    if (position_ == length_ && count >= 0 && count <= Capacity() - length_) {
      Byte* at = storage_.Data() + length_;
      length_ += count;
      position_ = length_;
      return at;
    }
    return WriteRoomAnywhere(count);
  }
  // Gives back the last `count` bytes of a room that ended the stream and was not filled whole
  // (a field whose length shows only as it is written): the length and the position go back.
  void TakeBack(Integer count) {
    if (count < 0 || count > length_ || position_ != length_) RaiseBadTakeBack();
    length_ -= count;
    position_ = length_;
  }

  // The storage itself (shared, not copied).
  TBytes& GetBuffer() { return storage_; }

 private:
  Integer ReadableCount(Integer count) const;
  void WriteAnywhere(const void* buffer, Integer offset, Integer count);
  Byte* WriteRoomAnywhere(Integer count);
  [[noreturn]] static void RaiseBadTakeBack();
  void Reserve(Int64 end);

  TBytes storage_;
  Integer length_ = 0;
  Integer position_ = 0;
};

}  // namespace tervane
