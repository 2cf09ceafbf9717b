#pragma once
// Reads, writes and allocations at raw addresses. Record, heap and message buffers are packed
// without alignment, so every access copies bytes (machine order, little-endian on every target).
// The caller guarantees that the memory named exists.

#include "platform/core/Bytes.h"
#include "platform/core/Types.h"
#include "platform/core/Unaligned.h"

namespace tervane {

class Marshal {
 public:
  Marshal() = delete;

  // The general heap; a failed allocation raises std::bad_alloc.
  static void* AllocHGlobal(NativeInt size);
  // Resizes a block (null: a new one) and answers it, possibly moved.
  static void* ReAllocHGlobal(void* block, NativeInt size);
  static void FreeHGlobal(void* block);

  static Byte ReadByte(const void* base, NativeInt offset = 0) { return Read<Byte>(base, offset); }
  static void WriteByte(void* address, Byte value) { WriteUnaligned(address, value); }
  static void WriteByteAt(void* base, NativeInt offset, Byte value) { WriteUnaligned(OffsetPtr(base, offset), value); }

  static SmallInt ReadInt16(const void* base, NativeInt offset = 0) { return Read<SmallInt>(base, offset); }
  static void WriteInt16(void* address, SmallInt value) { WriteUnaligned(address, value); }
  static void WriteInt16At(void* base, NativeInt offset, SmallInt value) {
    WriteUnaligned(OffsetPtr(base, offset), value);
  }

  static Integer ReadInt32(const void* base, NativeInt offset = 0) { return Read<Integer>(base, offset); }
  static void WriteInt32(void* address, Integer value) { WriteUnaligned(address, value); }
  static void WriteInt32At(void* base, NativeInt offset, Integer value) {
    WriteUnaligned(OffsetPtr(base, offset), value);
  }

  static Int64 ReadInt64(const void* base, NativeInt offset = 0) { return Read<Int64>(base, offset); }
  static void WriteInt64(void* address, Int64 value) { WriteUnaligned(address, value); }

  static void* ReadIntPtr(const void* base, NativeInt offset = 0) { return Read<void*>(base, offset); }
  static void WriteIntPtr(void* address, const void* value) { WriteUnaligned(address, value); }
  static void WriteIntPtrAt(void* base, NativeInt offset, const void* value) {
    WriteUnaligned(OffsetPtr(base, offset), value);
  }

  // `count` characters from the address; for a count of 0 or less, up to the terminator. A null
  // address gives an empty text.
  static AnsiString PtrToStringAnsi(const void* address, Integer count = 0);
  static WideString PtrToStringUni(const void* address, Integer count = 0);

  // The text's own characters (no copy): valid while the text lives and is not changed.
  static const void* StringToPtrAnsi(const AnsiString& text) { return text.c_str(); }
  static const void* StringToPtrUni(const WideString& text) { return text.c_str(); }
  // The pointers above own nothing.
  static void FreeStringPtr(const void*) {}

  // Copies `count` bytes from `source` into `destination` at `startIndex`.
  static void Copy(const void* source, TBytes& destination, Integer startIndex, Integer count);

 private:
  template <class T>
  static T Read(const void* base, NativeInt offset) {
    return ReadUnaligned<T>(OffsetPtr(base, offset));
  }
};

}  // namespace tervane
