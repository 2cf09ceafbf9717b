/*
 * Recolours single values and whole bitmaps: a 32-bit value is split into channels, new channels
 * are computed in floating point, then rounded, clamped and packed back beside the untouched top
 * byte. Hue goes through hue, saturation and value and back again, while saturation moves each
 * channel relative to the mean of the three. The bitmap functions apply these same per-value
 * functions in place through one shared pixel loop.
 */
#include "skin/engine/pixels/HueSaturation.h"

#include <algorithm>

#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/Numerics.h"

namespace tervane {

namespace {

struct TChannels {
  Integer R, G, B;
};

TChannels ChannelsOf(LongWord value) {
  return {static_cast<Integer>((value >> 16) & 0xFFu), static_cast<Integer>((value >> 8) & 0xFFu),
          static_cast<Integer>(value & 0xFFu)};
}

LongWord WithChannels(LongWord value, Int64 r, Int64 g, Int64 b) {
  return (value & 0xFF000000u) | (LongWord{ClampByte(r)} << 16) | (LongWord{ClampByte(g)} << 8) | ClampByte(b);
}

bool IsGrey(TPixel32 pixel) {
  const TChannels c = ChannelsOf(pixel);
  return c.R == c.G && c.G == c.B;
}

// The format test comes first because the 4-byte step fits 32-bit rows only.
template <class Transform>
void TransformBitmap(TDib* bitmap, Transform transform) {
  if (!bitmap || !Is32Bit(*bitmap)) return;
  for (Integer y = 0; y < bitmap->Height(); ++y) {
    Byte* row = bitmap->ScanLine(y);
    for (Integer x = 0; x < bitmap->Width(); ++x) {
      Byte* at = row + 4 * static_cast<NativeInt>(x);
      const TPixel32 pixel = LoadPixel(at);
      // The key test includes alpha, so opaque magenta (0xFFFF00FF) is still transformed.
      if (pixel == KeyPixel || IsGrey(pixel)) continue;
      StorePixel(at, transform(pixel));
    }
  }
}

}  // namespace

TPixel32 ShiftHue(Integer offset, TPixel32 pixel) {
  const TChannels c = ChannelsOf(pixel);
  const Integer maximum = std::max({c.R, c.G, c.B});
  const Integer delta = maximum - std::min({c.R, c.G, c.B});
  const double v = maximum;
  const double s = maximum == 0 ? 0.0 : delta / v;
  // A grey has no hue, and its delta of 0 would divide by zero below.
  if (s == 0) return pixel;
  const double k = 60.0 / delta;
  double h;
  if (c.R == maximum)
    h = (c.G - c.B) * k;
  else if (c.G == maximum)
    h = 120 + (c.B - c.R) * k;
  else
    h = 240 + (c.R - c.G) * k;
  if (h < 0) h += 360;
  // Rounding before the remainder keeps turned within 0..359 and so i within 0..5. The remainder
  // takes the dividend's sign, hence the correction: red turned by −30 gives 330, sector 5.5, i 5,
  // f 0.5, and q = 127.5 rounds to 128.
  Int64 turned = Round(offset + h) % 360;
  if (turned < 0) turned += 360;
  const double sector = turned / 60.0;
  const auto i = static_cast<Integer>(Trunc(sector));
  const double f = sector - i;
  const auto limited = [](double value) { return std::clamp(value, 0.0, 255.0); };
  const double p = limited((1 - s) * v);
  const double q = limited((1 - s * f) * v);
  const double t = limited((1 - s * (1 - f)) * v);
  struct {
    double R, G, B;
  } const bySector[6] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  const auto& [r, g, b] = bySector[i];
  return WithChannels(pixel, Round(r), Round(g), Round(b));
}

TColor ShiftColourHue(Integer offset, TColor colour) {
  // Skips the rounding to whole degrees, which could alter the colour even without a turn.
  if (offset == 0) return colour;
  return static_cast<TColor>(ExchangeRedBlue(ShiftHue(offset, ExchangeRedBlue(static_cast<LongWord>(colour)))));
}

LongWord ChangeColourSaturation(Integer amount, LongWord value) {
  if (amount == 0) return value;
  const TChannels c = ChannelsOf(value);
  const double average = (c.R + c.G + c.B) / 3.0;
  // For (200, 100, 60) the average is 120; amount 50 gives (240, 90, 30).
  const auto saturate = [&](Integer channel) { return Round(channel - (average - channel) * amount / 100); };
  return WithChannels(value, saturate(c.R), saturate(c.G), saturate(c.B));
}

void ShiftBitmapHue(TDib* bitmap, Integer offset) {
  TransformBitmap(bitmap, [offset](TPixel32 pixel) { return ShiftHue(offset, pixel); });
}

void ChangeBitmapSaturation(TDib* bitmap, Integer amount) {
  TransformBitmap(bitmap, [amount](TPixel32 pixel) { return ChangeColourSaturation(amount, pixel); });
}

}  // namespace tervane
