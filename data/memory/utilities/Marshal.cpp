/*
 * Manages raw heap blocks and copies text or bytes from bare addresses into owned objects. Blocks
 * from AllocHGlobal and ReAllocHGlobal belong to the caller until passed to FreeHGlobal.
 */
#include "data/memory/utilities/Marshal.h"

#include <cstdlib>
#include <new>

#include "data/memory/utilities/RangeCheck.h"

namespace tervane {

void* Marshal::AllocHGlobal(NativeInt size) {
  if (size < 0) throw std::bad_alloc();
  // malloc(0) may answer null, which would look like a failure, so a size of 0 takes one byte.
  void* block = std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
  if (!block) throw std::bad_alloc();
  return block;
}

void* Marshal::ReAllocHGlobal(void* block, NativeInt size) {
  if (size < 0) throw std::bad_alloc();
  void* moved = std::realloc(block, size == 0 ? 1 : static_cast<std::size_t>(size));
  // After a failure the old block is still allocated and still the caller's to free.
  if (!moved) throw std::bad_alloc();
  return moved;
}

void Marshal::FreeHGlobal(void* block) { std::free(block); }

AnsiString Marshal::PtrToStringAnsi(const void* address, Integer count) {
  if (!address) return {};
  const char* text = static_cast<const char*>(address);
  return count > 0 ? AnsiString(text, static_cast<std::size_t>(count)) : AnsiString(text);
}

WideString Marshal::PtrToStringUni(const void* address, Integer count) {
  if (!address) return {};
  // Unit by unit: the address need not be aligned for char16_t.
  const Byte* bytes = static_cast<const Byte*>(address);
  WideString result;
  // A positive count keeps zero units inside the text; otherwise the first zero unit ends it.
  for (Integer i = 0; count <= 0 || i < count; ++i) {
    WideChar unit = ReadUnaligned<WideChar>(bytes + 2 * static_cast<std::size_t>(i));
    if (count <= 0 && unit == 0) break;
    result.push_back(unit);
  }
  return result;
}

void Marshal::Copy(const void* source, TBytes& destination, Integer startIndex, Integer count) {
  if (count == 0) return;
  detail::CheckRange(destination.Length(), startIndex, count, "CLRClasses", __LINE__);
  // memmove allows the source to lie inside the destination array.
  std::memmove(destination.Data() + startIndex, source, static_cast<std::size_t>(count));
}

}  // namespace tervane
