/*
 * Shortens text to a width and mixes text and glow masks into a bitmap's pixels. The cut works on
 * byte offsets collected once by CharacterStarts and measures each candidate through the caller's
 * function. The two compose functions walk their mask row by row, skip what falls outside the
 * target and write the pixels in place. In both, a mask value of 0 means full colour, and larger
 * values keep more of the target.
 */
#include "skin/engine/effects/TextEffects.h"

#include <vector>

#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// The byte offsets where the characters of text start, and its length at the end.
std::vector<std::size_t> CharacterStarts(const AnsiString& text, unsigned codePage) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    // A lead byte that ends the text counts as a single character, so i does not step past the
    // end.
    const bool lead = IsDBCSLeadByte(codePage, static_cast<Byte>(text[i])) && i + 1 < text.size();
    i += lead ? 2 : 1;
  }
  starts.push_back(text.size());
  return starts;
}

bool IsWhite(TPixel32 pixel) { return (pixel & 0x00FFFFFFu) == 0x00FFFFFFu; }

Byte ChannelOf(TPixel32 pixel, int shift) { return static_cast<Byte>((pixel >> shift) & 0xFF); }

}  // namespace

AnsiString CutTextWithEllipsis(const AnsiString& text, Integer width, const TacTextMeasure& measure,
                               unsigned codePage) {
  if (width <= 0) return {};
  if (measure(text) <= width) return text;
  const std::vector<std::size_t> starts = CharacterStarts(text, codePage);
  // starts.back() is the whole text, which does not fit: try one character fewer each time.
  for (std::size_t count = starts.size() - 1; count-- > 0;) {
    // For "abcd" the starts are 0 to 4 and the first candidate is "abc...". Coming down to 0 means
    // that not even one character fits with the dots, and the result is then empty, not a lone
    // "...".
    if (count == 0) return {};
    AnsiString candidate = text.substr(0, starts[count]) + "...";
    if (measure(candidate) <= width) return candidate;
  }
  return {};
}

TRect GlowArea(const TRect& rect, Integer size) {
  const Integer m = size + 4;
  return Rect(rect.Left - m, rect.Top - m, rect.Right + m, rect.Bottom + m);
}

void ComposeGlowMask(TDib& target, const TDib& mask, const TRect& rect, TColor colour, Integer size) {
  if (target.PixelFormat() != pf32bit || mask.PixelFormat() != pf8bit) return;
  const TColor rgb = ColorToRGB(colour);
  const Integer c[3] = {BlueOf(rgb), GreenOf(rgb), RedOf(rgb)};  // in pixel byte order
  const TRect area = GlowArea(rect, size);
  for (Integer row = 0; row < mask.Height(); ++row) {
    const Integer y = area.Top + row;
    if (y < 0 || y >= target.Height()) continue;
    const Byte* maskRow = mask.ScanLine(row);
    Byte* targetRow = target.ScanLine(y);
    for (Integer column = 0; column < mask.Width(); ++column) {
      const Integer m = maskRow[column];
      const Integer x = area.Left + column;
      // A value of 255 would leave all four bytes as they are, so skipping it only saves work.
      if (m == 255 || x < 0 || x >= target.Width()) continue;
      Byte* pixel = targetRow + 4 * x;
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<Byte>(c[channel] + (pixel[channel] - c[channel]) * m / 255);
      // Alpha never falls: from 0 with m = 155 it becomes 100, and from 255 it stays 255.
      pixel[3] = static_cast<Byte>(pixel[3] + (255 - m) * (255 - pixel[3]) / 255);
    }
  }
}

void ComposeTextMask(TDib& target, const TDib& textImage, const TRect& rect, TColor colour) {
  if (target.PixelFormat() != pf32bit || textImage.PixelFormat() != pf32bit) return;
  const TColor rgb = ColorToRGB(colour);
  const Integer c[3] = {BlueOf(rgb), GreenOf(rgb), RedOf(rgb)};
  for (Integer row = 0; row < textImage.Height(); ++row) {
    const Integer y = rect.Top + row;
    if (y < 0 || y >= target.Height()) continue;
    const Byte* sourceRow = textImage.ScanLine(row);
    Byte* targetRow = target.ScanLine(y);
    for (Integer column = 0; column < textImage.Width(); ++column) {
      const Integer x = rect.Left + column;
      if (x < 0 || x >= target.Width()) continue;
      const TPixel32 source = LoadPixel(sourceRow + 4 * column);
      if (IsWhite(source)) continue;
      const Integer v = (ChannelOf(source, 0) + ChannelOf(source, 8) + ChannelOf(source, 16)) / 3;
      Byte* pixel = targetRow + 4 * x;
      // v = 0 gives exactly the text colour, since c × 256 shr 8 is c; with t = 200, c = 0 and v =
      // 128 the channel becomes 100.
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<Byte>(((pixel[channel] - c[channel]) * v + c[channel] * 256) >> 8);
      pixel[3] = 255;
    }
  }
}

}  // namespace tervane
