/*
 * Recolours 32-bit bitmaps in place and builds the disabled look from those steps. The two colour
 * blends first work out a table with the result for every byte value of each channel, then only
 * look pixels up in it, so the formula runs 768 times whatever the bitmap's size.
 * ApplyDisabledLook greys before it fades, so that the background shows through in its own
 * colours.
 */
#include "skin/engine/pixels/ColourBlends.h"

#include <algorithm>
#include <array>

#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/ControlBackground.h"
#include "skin/engine/pixels/Numerics.h"

namespace tervane {

namespace {

// The colour's channels in pixel byte order: blue, green, red.
std::array<Integer, 3> PixelChannels(TColor colour) { return {BlueOf(colour), GreenOf(colour), RedOf(colour)}; }

// A blend table per channel: every byte value's result, computed once per call.
using TChannelTables = std::array<std::array<Byte, 256>, 3>;

// The formula receives the bitmap's byte first and the colour's channel second. Its result may
// leave 0..255, since ClampByte limits it before it is stored.
template <class Formula>
TChannelTables MakeTables(TColor colour, Formula formula) {
  const std::array<Integer, 3> channels = PixelChannels(colour);
  TChannelTables tables{};
  for (std::size_t i = 0; i < 3; ++i)
    for (Integer value = 0; value < 256; ++value)
      tables[i][static_cast<std::size_t>(value)] = ClampByte(formula(value, channels[i]));
  return tables;
}

// Tables and pixel bytes are both in blue, green, red order; byte 3, the alpha, is not touched.
void ApplyTables(Byte* pixel, const TChannelTables& tables) {
  for (std::size_t i = 0; i < 3; ++i) pixel[i] = tables[i][pixel[i]];
}

}  // namespace

void BlendRectWithColour(TDib& bitmap, const TRect& rect, Byte percent, TColor colour) {
  if (!Is32Bit(bitmap)) return;
  // With 50 per cent, a channel of 200 and a colour channel of 100 give 150.
  const double p = std::min<Integer>(percent, 100) / 100.0;
  const TChannelTables tables =
      MakeTables(ColorToRGB(colour), [p](Integer channel, Integer key) { return Round(p * channel + (1 - p) * key); });
  const Integer left = std::max(rect.Left, 0);
  const Integer top = std::max(rect.Top, 0);
  const Integer right = std::min(rect.Right, bitmap.Width() - 1);
  const Integer bottom = std::min(rect.Bottom, bitmap.Height() - 1);
  for (Integer y = top; y <= bottom; ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = left; x <= right; ++x) ApplyTables(row + 4 * static_cast<NativeInt>(x), tables);
  }
}

void TintBitmap(TDib& bitmap, TColor colour, double ratio) {
  if (!Is32Bit(bitmap)) return;
  // A ratio above 1 moves channels away from the colour, where the clamping matters: ratio 2,
  // channel 200 and colour channel 100 give 300, stored as 255.
  const TChannelTables tables =
      MakeTables(colour, [ratio](Integer channel, Integer key) { return Round(ratio * (channel - key) + key); });
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      Byte* pixel = row + 4 * static_cast<NativeInt>(x);
      // The whole pixel is compared, alpha included, so only exact key pixels keep their colour.
      if (LoadPixel(pixel) != KeyPixel) ApplyTables(pixel, tables);
    }
  }
}

void GreyBitmap(TDib& bitmap) {
  if (!Is32Bit(bitmap)) return;
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      Byte* pixel = row + 4 * static_cast<NativeInt>(x);
      // The sum is formed as an int and cannot overflow a byte. A key pixel becomes 170 in all
      // three channels, so later steps no longer recognise it as the key.
      const auto grey = static_cast<Byte>((pixel[0] + pixel[1] + pixel[2]) / 3);
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
}

void ApplyDisabledLook(TDib& bitmap, Integer flags, TObject* control, TPoint point,
                       const TsBackgroundInfo& background) {
  if (flags & DisabledGrey) GreyBitmap(bitmap);
  if (!(flags & DisabledFade)) return;
  // A background said to be ready without a bitmap has only its colour to give.
  if (background.Ready && background.Bmp) {
    // BlendWithKeyColour includes the right and bottom edges, so this area is one column and row
    // too large; the surplus falls outside the bitmap and is skipped.
    const TRect behind = Bounds(background.X + point.X, background.Y + point.Y, bitmap.Width(), bitmap.Height());
    // The bitmap is the target and keeps 0.4 of itself: control 100 over background 200 gives 160.
    // Key pixels in the background leave the control's pixel unfaded.
    BlendWithKeyColour(bitmap, 0, 0, KeyPixel, 0.4, behind, *background.Bmp);
    return;
  }
  // KeyColour stands for an unknown background colour; only then is the control asked.
  const TColor colour = background.Color != KeyColour ? background.Color : ControlBackgroundColour(control);
  BlendRectWithColour(bitmap, Rect(0, 0, bitmap.Width(), bitmap.Height()), 50, colour);
}

}  // namespace tervane
