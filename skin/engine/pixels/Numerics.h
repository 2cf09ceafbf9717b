#pragma once
// The arithmetic of the painters, bit for bit: every formula of the skin engine rounds, truncates
// and shifts exactly like the runtime the skins were drawn for, or the pixels differ.
//
// - Round: to the nearest integer, a tie to the even neighbour (2.5 gives 2, 3.5 gives 4), under
//   the processor's default rounding mode; never std::round, which rounds ties away from zero.
// - Trunc and the integer "div" of the formulas truncate towards zero, as C++'s "/" does.
// - FloorShift: ">>" of a possibly negative value is an arithmetic shift, the floor of the
//   division by a power of two (-1 >> 8 is -1), well defined since C++20.
// - Single: where a formula says single precision, its intermediates are float; a float
//   converted to double is exact, so Round of a Single rounds the single value.

#include <cmath>

#include "platform/core/Types.h"

namespace tervane {

using Single = float;

inline Int64 Round(double value) { return static_cast<Int64>(std::nearbyint(value)); }

inline Int64 Trunc(double value) { return static_cast<Int64>(std::trunc(value)); }

constexpr Integer FloorShift(Integer value, int bits) { return value >> bits; }

// The value limited to 0..255.
constexpr Byte ClampByte(Int64 value) { return static_cast<Byte>(value < 0 ? 0 : value > 255 ? 255 : value); }

}  // namespace tervane
