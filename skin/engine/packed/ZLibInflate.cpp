#include "skin/engine/packed/ZLibInflate.h"

#include <cstdlib>
#include <limits>

namespace tervane {

namespace {

// Indexed by 2 minus the result code.
constexpr const char* kInflateMessages[] = {
    "need dictionary", "stream end", "ok",           "file error",           "stream error",
    "data error",      "insufficient memory", "buffer error", "incompatible version", "",
};

// zlib asks for `items` × `size` bytes; a product that does not fit is refused like a full heap.
voidpf AllocateForZLib(voidpf, uInt items, uInt size) {
  if (size != 0 && items > std::numeric_limits<std::size_t>::max() / size) return Z_NULL;
  return std::malloc(static_cast<std::size_t>(items) * size);
}

void FreeForZLib(voidpf, voidpf block) { std::free(block); }

}  // namespace

EZLibError::EZLibError(Integer code) : Exception(InflateMessage(code)), errorCode_(code) {}

const char* InflateMessage(Integer code) {
  const Int64 index = 2 - static_cast<Int64>(code);
  constexpr Int64 count = sizeof kInflateMessages / sizeof kInflateMessages[0];
  return index >= 0 && index < count ? kInflateMessages[index] : "";
}

Integer ZInflateInit(z_stream& stream) {
  stream.zalloc = AllocateForZLib;
  stream.zfree = FreeForZLib;
  stream.opaque = Z_NULL;
  return inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
}

Integer CheckInflateResult(Integer code) {
  if (code < 0) throw EZDecompressionError(code);
  return code;
}

}  // namespace tervane
