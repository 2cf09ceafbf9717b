/*
 * Converts between Int64 and double by keeping the bits, and sends both array readers through one
 * template that checks the range before copying.
 */
#pragma once
// Bit reinterpretation of 64-bit values, and 8-byte values read from byte arrays in machine order.

#include <bit>
#include <cstring>

#include "data/memory/utilities/RangeCheck.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"

namespace tervane {

class BitConverter {
 public:
  BitConverter() = delete;

  static double Int64BitsToDouble(Int64 value) { return std::bit_cast<double>(value); }
  static Int64 DoubleToInt64Bits(double value) { return std::bit_cast<Int64>(value); }

  static double ToDouble(const TBytes& value, Integer startIndex) { return Read<double>(value, startIndex); }
  static Int64 ToInt64(const TBytes& value, Integer startIndex) { return Read<Int64>(value, startIndex); }

 private:
  template <class T>
  static T Read(const TBytes& bytes, Integer startIndex) {
    // Eight bytes must follow startIndex, so in a 10-byte array 2 is the last start that fits.
    detail::CheckRange(bytes.Length(), startIndex, sizeof(T), "CLRClasses", __LINE__);
    T result;
    // Copying bytes avoids a misaligned access, since startIndex need not be a multiple of eight.
    std::memcpy(&result, bytes.Data() + startIndex, sizeof result);
    return result;
  }
};

}  // namespace tervane
