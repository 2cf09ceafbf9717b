/*
 * Blends 32-bit images onto 32-bit bitmaps pixel by pixel, weighted by the source's alpha. Both
 * drawers clip the copy first, because their row loops then walk raw byte pointers with no further
 * bounds checks on source or target. Each pixel is then skipped as a key pixel, replaced by the
 * background, or blended. DrawAlphaImage sends its main pass and its reflection through the same
 * lambda, which differs only in the weight function and in whether key pixels may take the
 * background. RepairAlpha works on its own, giving usable alpha to a bitmap that would otherwise
 * blend as invisible.
 */
#include "skin/engine/copies/AlphaImages.h"

#include <algorithm>

#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/Numerics.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

namespace {

// The part of one copy that lies inside both bitmaps: target and source positions and its size.
struct TAlphaCopy {
  Integer TargetX = 0, TargetY = 0, SourceX = 0, SourceY = 0, Width = 0, Height = 0;
};

bool ClipAlphaCopy(const TRect& targetRect, const TRect& sourceRect, const TDib& target, const TDib& source,
                   TAlphaCopy& copy) {
  copy = {targetRect.Left, targetRect.Top, sourceRect.Left, sourceRect.Top,
          std::min(targetRect.Width(), sourceRect.Width()), std::min(targetRect.Height(), sourceRect.Height())};
  // Brings a negative start to 0 and moves the other start along, so that the same pixels stay
  // paired. Target −3, source 1 and size 10 become target 0, source 4 and size 7. The second test
  // does the same for a source that is still negative.
  auto moveBoth = [](Integer& a, Integer& b, Integer& size) {
    if (a < 0) {
      b -= a;
      size += a;
      a = 0;
    }
    if (b < 0) {
      a -= b;
      size += b;
      b = 0;
    }
  };
  moveBoth(copy.TargetX, copy.SourceX, copy.Width);
  moveBoth(copy.TargetY, copy.SourceY, copy.Height);
  // The starts are no longer negative here, so only the far edges remain to be limited. A start
  // beyond its bitmap makes the size negative, which the return value reports as nothing to copy.
  copy.Width = std::min({copy.Width, target.Width() - copy.TargetX, source.Width() - copy.SourceX});
  copy.Height = std::min({copy.Height, target.Height() - copy.TargetY, source.Height() - copy.SourceY});
  return copy.Width > 0 && copy.Height > 0;
}

Byte* Pixel32(TDib& bitmap, Integer x, Integer y) { return bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x); }
const Byte* Pixel32(const TDib& bitmap, Integer x, Integer y) {
  return bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x);
}

// The colour bytes t + floor((s − t) × weight / 256).
void BlendColourBytes(Byte* t, const Byte* s, Integer weight) {
  // Dividing by 256 means that weight 255 does not quite reach a brighter source: from 0 towards
  // 255 it gives 254. Flooring rounds downward moves away from zero, so from 255 towards 0 it
  // gives exactly 0. Weights from 0 to 255 keep the result within a byte.
  for (int i = 0; i < 3; ++i) t[i] = static_cast<Byte>(t[i] + FloorShift((s[i] - t[i]) * weight, 8));
}

// Puts the background's colour at target (x, y) opaquely; positions outside the background are
// left alone (the background bitmap is the caller's, of any size).
void PutBackground(Byte* t, const TsBackgroundInfo& background, Integer x, Integer y) {
  const TDib* bmp = background.Bmp;
  if (!bmp) return;
  const Integer bx = background.X + x;
  const Integer by = background.Y + y;
  const Integer bits = bmp->BitsPerPixel();
  // Three colour bytes are read per pixel, so formats below 24 bits are left out; the step of bits
  // / 8 serves both 24-bit and 32-bit backgrounds.
  if (bx < 0 || by < 0 || bx >= bmp->Width() || by >= bmp->Height() || bits < 24) return;
  const Byte* b = bmp->ScanLine(by) + static_cast<NativeInt>(bits / 8) * bx;
  t[0] = b[0];
  t[1] = b[1];
  t[2] = b[2];
  t[3] = 255;
}

// The source pixel as its grey level tinted per channel.
void Tinted(const Byte* s, TColor tint, Byte* out) {
  const Integer grey = (s[0] + s[1] + s[2]) / 3;
  // The channels are listed blue, green, red to match the byte order of the pixel. A grey level of
  // 60 with a channel of 128 gives 30.
  const Byte channels[3] = {BlueOf(tint), GreenOf(tint), RedOf(tint)};
  for (int i = 0; i < 3; ++i) out[i] = ClampByte(std::min<Int64>(255, Round(grey * channels[i] / 255.0)));
  out[3] = s[3];
}

}  // namespace

void CopyMaskPart(const TRect& targetRect, const TRect& sourceRect, TDib& target, bool useBackground,
                   const TsBackgroundInfo& background, const TDib& source) {
  // Other formats are ignored rather than converted, since the source is const here.
  if (!Is32Bit(target) || !Is32Bit(source)) return;
  TAlphaCopy copy;
  if (!ClipAlphaCopy(targetRect, sourceRect, target, source, copy)) return;
  for (Integer row = 0; row < copy.Height; ++row) {
    const Byte* s = Pixel32(source, copy.SourceX, copy.SourceY + row);
    Byte* t = Pixel32(target, copy.TargetX, copy.TargetY + row);
    for (Integer column = 0; column < copy.Width; ++column, s += 4, t += 4) {
      // The whole pixel is compared, alpha included, so the same colour with a non-zero alpha is
      // blended normally. Without a ready background a key pixel falls through, and its alpha of 0
      // leaves the target unchanged.
      if (background.Ready && LoadPixel(s) == KeyPixel) {
        if (useBackground) PutBackground(t, background, copy.TargetX + column, copy.TargetY + row);
        continue;
      }
      const Integer a = s[3];
      BlendColourBytes(t, s, a);
      if (a != 0) t[3] = static_cast<Byte>(t[3] + a * (255 - t[3]) / 255);
    }
  }
}

void DrawAlphaImage(const TRect& targetRect, const TRect& sourceRect, TDib& target, bool reflection, Integer fade,
                    TColor tint, bool useBackground, const TsBackgroundInfo& background, TDib& source) {
  if (source.Empty() || !Is32Bit(target)) return;
  // This converts the caller's own bitmap, not a copy, so the source stays 32-bit after the call.
  source.SetPixelFormat(pf32bit);
  TAlphaCopy copy;
  if (!ClipAlphaCopy(targetRect, sourceRect, target, source, copy)) return;
  fade = std::clamp(fade, 0, 100);
  const bool tinted = tint != clNone;
  const bool raiseAlpha = fade == 0 && background.Ready && !tinted;
  // Draws source pixel s at target t with the weight made of its alpha; key pixels only count as
  // such over a ready background.
  auto draw = [&](const Byte* s, Byte* t, Integer x, Integer y, auto weightOf, bool reflected) {
    if (background.Ready && LoadPixel(s) == KeyPixel) {
      if (useBackground && !reflected) PutBackground(t, background, x, y);
      return;
    }
    Byte tintedPixel[4];
    if (tinted) {
      Tinted(s, tint, tintedPixel);
      s = tintedPixel;
    }
    const Integer weight = std::max<Integer>(0, weightOf(Integer(s[3])));
    BlendColourBytes(t, s, weight);
    // The larger alpha wins here, whereas CopyMaskPart accumulates it.
    if (raiseAlpha) t[3] = std::max<Byte>(t[3], static_cast<Byte>(std::min<Integer>(255, weight)));
  };

  // Fade 40 turns an alpha of 200 into a weight of 120.
  auto weight = [fade](Integer a) { return fade == 0 ? a : (100 - fade) * a / 100; };
  for (Integer row = 0; row < copy.Height; ++row) {
    const Byte* s = Pixel32(source, copy.SourceX, copy.SourceY + row);
    Byte* t = Pixel32(target, copy.TargetX, copy.TargetY + row);
    for (Integer column = 0; column < copy.Width; ++column, s += 4, t += 4)
      draw(s, t, copy.TargetX + column, copy.TargetY + row, weight, false);
  }

  if (!reflection) return;
  const Integer half = copy.Height / 2;
  if (half == 0) return;
  // Zero or negative when there is no room below the rectangle, in which case the loop does not
  // run. For a copy 16 rows high, half is 8 and fall is 31, so the levels run 255, 224, 193 and so
  // on down to 38.
  const Integer rows = std::min(half, target.Height() - targetRect.Bottom - 1);
  const Integer fall = 255 / half;
  Integer level = 255;
  for (Integer k = 1; k <= rows; ++k, level = std::max<Integer>(0, level - fall)) {
    const Integer targetRow = targetRect.Bottom + k - 1;
    if (targetRow < 0) continue;
    // k starts at 1, so the mirror begins at the second-last copied row; as k never exceeds half
    // the height, the row stays inside the copied part.
    const Integer sourceRow = copy.SourceY + copy.Height - k - 1;
    auto reflected = [fade, level](Integer a) {
      // Without fade, an alpha of 240 at level 224 gives 224 × 80 / 255 = 70.
      return fade > 0 ? ((100 - fade) * a / 300) * level / 255 : level * (a / 3) / 255;
    };
    const Byte* s = Pixel32(source, copy.SourceX, sourceRow);
    Byte* t = Pixel32(target, copy.TargetX, targetRow);
    for (Integer column = 0; column < copy.Width; ++column, s += 4, t += 4)
      draw(s, t, copy.TargetX + column, targetRow, reflected, true);
  }
}

bool RepairAlpha(TDib& bitmap) {
  if (bitmap.PixelFormat() != pf32bit || bitmap.Empty()) return false;
  // The whole bitmap is checked before the first write, so a bitmap that is refused has not been
  // touched.
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    const Byte* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < bitmap.Width(); ++x)
      if (row[4 * static_cast<std::size_t>(x) + 3] != 0) return false;
  }
  // Every alpha byte is known to be 0 by now, so comparing whole pixels compares just their
  // colours. A bitmap of a single colour comes out unchanged but still answers true.
  const TPixel32 transparent = LoadPixel(bitmap.ScanLine(bitmap.Height() - 1));
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      Byte* pixel = row + 4 * static_cast<std::size_t>(x);
      if (LoadPixel(pixel) != transparent) pixel[3] = 255;
    }
  }
  return true;
}

}  // namespace tervane
