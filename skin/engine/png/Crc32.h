#pragma once
// CRC-32 of the PNG chunks (the reflected polynomial 0xEDB88320).

#include <cstddef>

#include "platform/core/Types.h"

namespace tervane {

// The CRC of `length` bytes continued from `crc`: chained calls give the CRC of the concatenated
// data, and 0 starts a new one. A null buffer answers 0.
Cardinal UpdateCrc32(Cardinal crc, const void* buffer, std::size_t length);

// Big-endian 32-bit values to host order.
Cardinal SwapLong(Cardinal value);
void SwapLongs(Cardinal* values, std::size_t count);

}  // namespace tervane
