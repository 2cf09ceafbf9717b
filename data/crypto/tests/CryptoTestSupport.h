/*
 * Turns hex digits or text into byte vectors and back, so tests can state keys and expected
 * results as readable strings. Random input comes from an engine the caller owns, so the caller's
 * seed decides it.
 */
#pragma once
// Hex text and byte helpers of the cryptography tests.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tervane::test {

using Bytes = std::vector<std::uint8_t>;

// The first digit of a pair waits in high, with -1 meaning none waits. A lone last digit is
// dropped: "0d f" gives the single byte 0x0D.
inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char ch : hex) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else continue;  // spaces group the digits
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

inline Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Both ends are included, so low must not exceed high.
inline int RandomInt(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

}  // namespace tervane::test
