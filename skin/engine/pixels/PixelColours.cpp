/*
 * Mixes two 32-bit values channel by channel in double precision.
 */
#include "skin/engine/pixels/PixelColours.h"

#include "skin/engine/pixels/Numerics.h"

namespace tervane {

LongWord BlendColours(LongWord a, LongWord b, double ratio) {
  LongWord result = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double channelA = (a >> shift) & 0xFFu;
    const double channelB = (b >> shift) & 0xFFu;
    // At ratio 0.5, channels 255 and 0 give 127.5, stored as 128.
    result |= static_cast<LongWord>(ClampByte(Round(channelA * ratio + channelB * (1 - ratio)))) << shift;
  }
  return result;
}

}  // namespace tervane
