#pragma once
// Test data for the inflating readers: zlib streams made with the library directly, noise that
// does not compress, and a zlib stream whose data ends exactly where the reader's input buffer does.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tervane::testing {

inline std::string Deflate(const std::string& data, int level = 9) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(length);
  return out;
}

// Bytes from a fixed xorshift sequence: deflate stores them, so the zlib stream is a little
// longer than the data.
inline std::string Noise(std::size_t size, std::uint32_t seed = 0x9E3779B9u) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

// Noise whose zlib stream is `bufferSize` + 4 bytes long: its last data byte is the last byte of
// the first `bufferSize` bytes, and its 4-byte checksum trailer lies wholly after them.
inline std::string NoiseEndingAtBufferEnd(std::size_t bufferSize) {
  for (std::size_t size = bufferSize - 64; size < bufferSize; ++size) {
    std::string data = Noise(size);
    if (Deflate(data).size() == bufferSize + 4) return data;
  }
  throw std::runtime_error("no noise length puts the trailer after the buffer");
}

}  // namespace tervane::testing
