#pragma once
// The geometry of a skinned scroll bar as plain numbers, apart from any window: the sizes a bar's
// metric values stand for, the thumb's length and place along the bar, the part of the bar at a
// point, and the position a dragged thumb stands for. Every function works along one axis (x of
// a horizontal bar, y of a vertical one); the callers turn rectangles into these numbers.
//
// Arithmetic follows the system's multiply-then-divide call: a 64-bit product, rounded to the
// nearest integer, -1 for a zero divisor or a result that does not fit.

#include "platform/core/Types.h"

namespace tervane {

// The parts of a bar; their numbers are also the scroll requests (SB_LINEUP ...) a press sends.
enum : Integer {
  sbpNone = -1,
  sbpFirstArrow = 0,   // left or up
  sbpSecondArrow = 1,  // right or down
  sbpTrackBefore = 2,  // the track before the thumb (a page back)
  sbpTrackAfter = 3,   // the track after the thumb (a page on)
  sbpThumb = 5,
};

// `DefaultMinThumbLength`: no thumb is drawn shorter.
inline constexpr Integer kDefaultMinThumbLength = 10;

// A bar's range as the window reports it (nMin, nMax, nPage, nPos).
struct TacScrollRange {
  Integer Min = 0;
  Integer Max = 0;
  Integer Page = 0;
  Integer Pos = 0;
};

struct TacThumbGeometry {
  Integer Length = 0;
  Integer Position = 0;  // in the coordinates of the bar's start
};

// a × b ÷ c rounded to the nearest integer (halves away from zero); -1 for c = 0 or a result
// beyond ±2147483647.
Integer ScrollMulDiv(Integer a, Integer b, Integer c);

// A bar's arrow length or thickness: a value of 0 or more is pixels, -n is n times `base`.
Integer ResolveScrollMetric(Integer value, Integer base);

// `CalcThumbGeometry` along a bar that starts at `start` and is `length` long, with arrows of
// `arrow` pixels: a page of 0 gives an arrow-long thumb, an empty range (max − min + 1 ≤ 0) a
// thumb of length 0 at the track's start; otherwise the page's share of the track, at least
// `minThumb`, placed by the position's share of the scrollable range and kept inside the track.
TacThumbGeometry ThumbGeometry(const TacScrollRange& range, Integer start, Integer length, Integer arrow,
                               Integer minThumb);

// `HorzBarPartAt` along the axis of a bar from `start` to `end` (end excluded) at `at`: the arrows
// (each half the bar when two full arrows do not fit), then, unless the thumb fills the track,
// the thumb and the track on either side of it; sbpNone elsewhere.
Integer BarPartAt(const TacScrollRange& range, Integer start, Integer end, Integer arrow, Integer minThumb,
                  Integer at);

// The last position a window scrolls to: max − page + 1 (max for a page of 0), never below min.
Integer LastScrollPosition(const TacScrollRange& range);

// Where a dragged thumb's start goes: the pointer less where the thumb was grabbed, kept between
// the track's start and its end less the thumb.
Integer DragThumbStart(Integer pointer, Integer grabOffset, Integer trackStart, Integer trackEnd, Integer thumbLength);

// The position a thumb starting at `thumbStart` stands for: its share of the track's free length
// times the scrollable range, from min; always within min .. LastScrollPosition, whatever the
// pixels (a thumb at the track's end gives exactly the last position).
Integer DragPosition(const TacScrollRange& range, Integer thumbStart, Integer trackStart, Integer trackEnd,
                     Integer thumbLength);

// The thumb position a scroll request carries: lParam (a skinned bar sends the whole position
// there), or the request's 16-bit position when lParam is 0.
Integer ThumbTrackPosition(NativeUInt wParam, NativeInt lParam);

}  // namespace tervane
