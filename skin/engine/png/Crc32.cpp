/*
 * Continues a CRC-32 byte by byte through a 256-entry table, and turns big-endian 32-bit values
 * into host order.
 */
#include "skin/engine/png/Crc32.h"

#include <array>

namespace tervane {

namespace {

// Built on first use, once per process.
const std::array<Cardinal, 256>& BuildCrc32Table() {
  static const std::array<Cardinal, 256> table = [] {
    std::array<Cardinal, 256> t{};
    for (Cardinal n = 0; n < 256; ++n) {
      Cardinal c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

Cardinal UpdateCrc32(Cardinal crc, const void* buffer, std::size_t length) {
  if (!buffer) return 0;
  const auto& table = BuildCrc32Table();
  const auto* p = static_cast<const Byte*>(buffer);
  // The running value is kept inverted; undoing the previous call's final inversion here is what
  // lets chained calls continue one CRC.
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

Cardinal SwapLong(Cardinal value) {
  // Reading the bytes in memory order gives the right result whatever the host's byte order.
  const auto* b = reinterpret_cast<const Byte*>(&value);
  return Cardinal(b[0]) << 24 | Cardinal(b[1]) << 16 | Cardinal(b[2]) << 8 | b[3];
}

void SwapLongs(Cardinal* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) values[i] = SwapLong(values[i]);
}

}  // namespace tervane
