#pragma once
// Points, sizes and rectangles in pixels, with the same 32-bit fields as the Windows POINT, SIZE
// and RECT. A rectangle contains its left and top edges but not its right and bottom ones.

#include <algorithm>

#include "platform/core/Types.h"

namespace tervane {

struct TPoint {
  Integer X = 0;
  Integer Y = 0;

  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;

  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;

  constexpr Integer Width() const { return Right - Left; }
  constexpr Integer Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint point) const {
    return point.X >= Left && point.X < Right && point.Y >= Top && point.Y < Bottom;
  }
  constexpr void Offset(Integer dx, Integer dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
  }
  // Grows each side outwards by dx and dy (shrinks for negative values).
  constexpr void Inflate(Integer dx, Integer dy) {
    Left -= dx;
    Right += dx;
    Top -= dy;
    Bottom += dy;
  }

  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
constexpr TRect Rect(Integer left, Integer top, Integer right, Integer bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(Integer left, Integer top, Integer width, Integer height) {
  return {left, top, left + width, top + height};
}

// `rect` mirrored inside a span of `width` that starts at 0 (as a layout laid out right to left
// places it).
constexpr TRect MirroredIn(const TRect& rect, Integer width) {
  return {width - rect.Right, rect.Top, width - rect.Left, rect.Bottom};
}

// The common part of two rectangles; an empty rectangle (all zero) when they do not overlap.
constexpr TRect Intersection(const TRect& a, const TRect& b) {
  TRect result{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
  return result.IsEmpty() ? TRect{} : result;
}

}  // namespace tervane
