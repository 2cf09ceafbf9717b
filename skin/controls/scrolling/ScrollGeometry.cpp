/*
 * Converts between scroll positions and pixels along one axis, in both directions. ThumbGeometry
 * turns a range into a thumb, BarPartAt uses that same thumb for hit tests, and DragPosition turns
 * a dragged thumb back into a position. Nothing here keeps state; differences of positions are
 * taken in 64 bits and narrowed only for ScrollMulDiv.
 */
#include "skin/controls/scrolling/ScrollGeometry.h"

#include <algorithm>
#include <cstdint>

namespace tervane {

namespace scroll_geometry {

// A difference of two positions kept within Integer (ranges from one end of it to the other).
Integer Narrow(std::int64_t value) {
  // The lower bound is one above the smallest Integer, matching the limits ScrollMulDiv accepts
  // for its result.
  return static_cast<Integer>(std::clamp<std::int64_t>(value, -2147483647, 2147483647));
}

}  // namespace scroll_geometry

using scroll_geometry::Narrow;

Integer ScrollMulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  const std::int64_t half = divisor / 2;
  // Half the divisor is added away from zero before the truncating division: 7 × 1 ÷ 2 gives (7 +
  // 1) / 2 = 4, and -7 gives -4.
  const std::int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  if (result > 2147483647 || result < -2147483647) return -1;
  return static_cast<Integer>(result);
}

Integer ResolveScrollMetric(Integer value, Integer base) { return value >= 0 ? value : -value * base; }

TacThumbGeometry ThumbGeometry(const TacScrollRange& range, Integer start, Integer length, Integer arrow,
                               Integer minThumb) {
  // Both ends count, so 0 to 99 is 100 positions.
  const std::int64_t count = static_cast<std::int64_t>(range.Max) - range.Min + 1;
  const Integer track = length - 2 * arrow;
  TacThumbGeometry thumb;
  if (range.Page == 0) {
    thumb.Length = arrow;
  } else if (count > 0) {
    // With length 234 and arrows of 17 the track is 200, so a page of 10 in 100 positions gives a
    // thumb of 20.
    thumb.Length = std::max(ScrollMulDiv(range.Page, track, Narrow(count)), minThumb);
  }
  Integer offset = 0;
  if (count > 0) {
    const std::int64_t span = count - std::max<Integer>(1, range.Page);
    // Continuing that example, position 45 lies halfway along the 90 scrollable steps, so the
    // offset is 45 × 180 ÷ 90 = 90. When the page covers the whole range the span is 0 and
    // ScrollMulDiv answers -1, which the clamp below turns into 0.
    offset = ScrollMulDiv(Narrow(static_cast<std::int64_t>(range.Pos) - range.Min), track - thumb.Length, Narrow(span));
    // Within the track; a thumb longer than the track stays at its start.
    offset = std::max<Integer>(0, std::min(offset, track - thumb.Length));
  }
  thumb.Position = start + arrow + offset;
  return thumb;
}

Integer BarPartAt(const TacScrollRange& range, Integer start, Integer end, Integer arrow, Integer minThumb,
                  Integer at) {
  const Integer length = end - start;
  const TacThumbGeometry thumb = ThumbGeometry(range, start, length, arrow, minThumb);
  // A bar 20 long with arrows of 17 gets two buttons of 10.
  const Integer button = 2 * arrow >= length ? length / 2 : arrow;
  if (at >= start && at < start + button) return sbpFirstArrow;
  if (at >= end - button && at < end) return sbpSecondArrow;
  if (thumb.Length >= length - 2 * arrow) return sbpNone;
  if (at >= thumb.Position && at < thumb.Position + thumb.Length) return sbpThumb;
  if (at >= start + button && at < thumb.Position) return sbpTrackBefore;
  if (at >= thumb.Position + thumb.Length && at < end - button) return sbpTrackAfter;
  return sbpNone;
}

Integer LastScrollPosition(const TacScrollRange& range) {
  const std::int64_t last = static_cast<std::int64_t>(range.Max) - std::max<Integer>(1, range.Page) + 1;
  return static_cast<Integer>(std::max<std::int64_t>(range.Min, last));
}

Integer DragThumbStart(Integer pointer, Integer grabOffset, Integer trackStart, Integer trackEnd, Integer thumbLength) {
  const Integer wanted = pointer - grabOffset;
  // The track's start is applied last, so it wins when the thumb is longer than the track.
  return std::max(trackStart, std::min(wanted, trackEnd - thumbLength));
}

Integer DragPosition(const TacScrollRange& range, Integer thumbStart, Integer trackStart, Integer trackEnd,
                     Integer thumbLength) {
  const Integer last = LastScrollPosition(range);
  const Integer free = trackEnd - trackStart - thumbLength;
  // This also keeps a zero divisor out of the division below.
  if (last <= range.Min || free <= 0) return range.Min;
  const Integer positions = Narrow(static_cast<std::int64_t>(last) - range.Min);
  // The reverse of ThumbGeometry: a thumb of 20 starting 90 into a track of 200 has 180 free, so
  // 90 × 90 ÷ 180 gives position 45.
  const Integer offset = ScrollMulDiv(thumbStart - trackStart, positions, free);
  const std::int64_t position = static_cast<std::int64_t>(range.Min) + std::max<Integer>(0, offset);
  return static_cast<Integer>(std::min<std::int64_t>(position, last));
}

Integer ThumbTrackPosition(NativeUInt wParam, NativeInt lParam) {
  // A position of 0 in lParam cannot be told from an absent one, so it is taken from the high word
  // of wParam.
  if (lParam != 0) return static_cast<Integer>(lParam);
  return static_cast<Integer>((wParam >> 16) & 0xFFFF);
}

}  // namespace tervane
