/*
 * Works out rectangles, looks and tick places for up-down controls and track bars, mirrors bitmaps
 * and strips anchor tags from text. The functions share no state, so they can be called in any
 * order. Results are returned by value, except that the tick spacing goes out through a reference
 * and the mirror rewrites the bitmap's own pixels.
 */
#include "skin/controls/commoncontrols/ControlLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tervane {

TSize ImageFrameSize(const TsMaskData& mask) {
  const Integer frames = std::max<Integer>(1, mask.FrameCount);
  const Integer bands = std::max<Integer>(1, mask.MaskLayout + 1);
  return {mask.SourceRect.Width() / frames, mask.SourceRect.Height() / bands};
}

// With height 21 the vertical halves cover rows 0 to 11 and 10 to 21, so both include row 10.
std::array<TRect, 2> SpinHalves(Integer width, Integer height, bool vertical, Integer buttonOffset) {
  if (vertical)
    return {TRect{buttonOffset, 0, width, height / 2 + height % 2}, TRect{buttonOffset, height / 2, width, height}};
  return {TRect{0, 0, width / 2 + width % 2, height}, TRect{width / 2, 0, width, height}};
}

std::array<Integer, 2> SpinHalfStates(const TRect& window, TPoint cursor, bool vertical, bool mouseDown) {
  if (!window.Contains(cursor)) return {0, 0};
  TRect first = window;
  // Taking off the rounded-down half leaves an odd middle row or column to the first half: 21 rows
  // split into 11 and 10.
  if (vertical)
    first.Bottom -= window.Height() / 2;
  else
    first.Right -= window.Width() / 2;
  const Integer look = mouseDown ? 2 : 1;
  return first.Contains(cursor) ? std::array<Integer, 2>{look, 0} : std::array<Integer, 2>{0, look};
}

TRect TrackChannelRect(TRect reported, bool vertical) {
  if (vertical) {
    // Exchanging the axes turns (8, 10, 192, 14) into (10, 8, 14, 192).
    std::swap(reported.Left, reported.Top);
    std::swap(reported.Right, reported.Bottom);
  }
  return reported;
}

std::vector<TPoint> TrackTickPositions(const TRect& channel, const TRect& thumb, Integer count, bool vertical,
                                       double& step) {
  // Set before the early return, so the caller gets a spacing of 0 even when there are no ticks.
  step = 0;
  std::vector<TPoint> points;
  if (count <= 0) return points;
  // The ticks span the thumb centre's travel: a channel from 10 to 110 and a thumb 10 wide give
  // length 90 and start 15, so four ticks fall at 15, 45, 75 and 105.
  const Integer length = vertical ? channel.Height() - thumb.Height() : channel.Width() - thumb.Width();
  const Integer start = vertical ? channel.Top + thumb.Height() / 2 : channel.Left + thumb.Width() / 2;
  // A single tick (or a control that reports one) has nothing to divide by.
  if (count >= 2) step = static_cast<double>(length) / (count - 1);
  points.reserve(static_cast<std::size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    const auto place = static_cast<Integer>(std::nearbyint(i * step + start));
    points.push_back(vertical ? TPoint{0, place} : TPoint{place, 0});
  }
  return points;
}

Integer TrackTickSide(LongWord style) {
  // Tested first, so the both-sides bit wins when the top bit is set too.
  if ((style & kTrackBoth) != 0) return 2;
  return (style & kTrackTop) != 0 ? 1 : 0;
}

bool TrackThumbResampled(const TRect& thumb, Integer width, Integer height, bool vertical) {
  if (!vertical && thumb.Height() == 23) return false;
  if (vertical && thumb.Width() == 23) return false;
  return thumb.Height() != height || thumb.Width() != width;
}

void MirrorBitmap32(TDib& bitmap, bool leftRight) {
  if (bitmap.BitsPerPixel() != 32) return;
  const Integer width = bitmap.Width(), height = bitmap.Height();
  if (leftRight) {
    for (Integer y = 0; y < height; ++y) {
      // Reversing whole 32-bit pixels keeps the byte order inside each one.
      auto* row = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
      std::reverse(row, row + width);
    }
    return;
  }
  std::vector<Byte> swap(static_cast<std::size_t>(width) * 4);
  // Stopping at half the height swaps each pair once and leaves an odd middle row in place.
  for (Integer y = 0; y < height / 2; ++y) {
    Byte* top = bitmap.ScanLine(y);
    Byte* bottom = bitmap.ScanLine(height - 1 - y);
    std::memcpy(swap.data(), top, swap.size());
    std::memcpy(top, bottom, swap.size());
    std::memcpy(bottom, swap.data(), swap.size());
  }
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `tag` ("<a" or "</a") begins at `at`, followed by ">" or, for the opening tag, a blank.
bool TagAt(const AnsiString& text, std::size_t at, std::string_view tag, bool attributes) {
  // Asks for one character beyond the tag, so reading next stays inside the text.
  if (text.size() < at + tag.size() + 1) return false;
  for (std::size_t i = 0; i < tag.size(); ++i)
    if (Lower(text[at + i]) != tag[i]) return false;
  const char next = text[at + tag.size()];
  // The following character tells an anchor from a longer name such as abbr.
  return next == '>' || (attributes && (next == ' ' || next == '\t' || next == '\r' || next == '\n'));
}

}  // namespace

AnsiString StripLinkTags(const AnsiString& text) {
  AnsiString result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && (TagAt(text, i, "<a", true) || TagAt(text, i, "</a", false))) {
      const std::size_t close = text.find('>', i);
      // Without a closing bracket the opening one is copied as ordinary text and the scan moves on
      // by one character.
      if (close != AnsiString::npos) {
        i = close + 1;
        continue;
      }
    }
    result.push_back(text[i++]);
  }
  return result;
}

}  // namespace tervane
