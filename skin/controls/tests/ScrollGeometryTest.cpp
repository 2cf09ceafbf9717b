// The scroll bars' geometry as plain numbers: the rounding of the multiply-then-divide arithmetic,
// the thumb's length and place (page, range, tiny tracks, the minimum thumb), the part at a point,
// and the position a dragged thumb stands for, which never leaves min .. max − page + 1.

#include <gtest/gtest.h>

#include <climits>

#include "skin/controls/scrolling/ScrollGeometry.h"

namespace tervane {
namespace scroll_geometry_test {

TEST(ScrollGeometry, MulDivRoundsToNearestAndRefusesWhatItCannotAnswer) {
  struct Case {
    Integer a, b, c, expected;
  };
  const Case cases[] = {
      {10, 168, 100, 17},          // 16.8
      {45, 151, 90, 76},           // 75.5: halves away from zero
      {-45, 151, 90, -76},
      {7, 3, -2, -11},             // a negative divisor turns the sign
      {1, 1, 0, -1},               // no divisor
      {INT_MAX, 2, 1, -1},         // beyond Integer
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product is wide enough
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollMulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(ScrollGeometry, MetricValuesArePixelsOrMultiplesOfTheSystemSize) {
  EXPECT_EQ(ResolveScrollMetric(-1, 17), 17);
  EXPECT_EQ(ResolveScrollMetric(-2, 17), 34);
  EXPECT_EQ(ResolveScrollMetric(0, 17), 0);
  EXPECT_EQ(ResolveScrollMetric(12, 17), 12);
}

// A bar from `start`, `length` long, arrows of 16: the track is length − 32.
TEST(ScrollGeometry, ThumbFollowsPageRangeAndPosition) {
  struct Case {
    const char* what;
    TacScrollRange range;
    Integer start, length, minThumb;
    TacThumbGeometry expected;
  };
  const Case cases[] = {
      {"page 0: as long as an arrow", {0, 99, 0, 0}, 0, 200, 10, {16, 16}},
      {"the page's share of the track", {0, 99, 10, 0}, 0, 200, 10, {17, 16}},
      {"middle position", {0, 99, 10, 45}, 0, 200, 10, {17, 92}},
      {"last position ends at the second arrow", {0, 99, 10, 90}, 0, 200, 10, {17, 167}},
      {"a position beyond the last stays in the track", {0, 99, 10, 200}, 0, 200, 10, {17, 167}},
      {"the range need not start at 0", {50, 149, 10, 140}, 0, 200, 10, {17, 167}},
      {"the bar's own start", {0, 99, 10, 0}, 100, 200, 10, {17, 116}},
      {"a small page gets the minimum thumb", {0, 999, 1, 999}, 0, 200, 10, {10, 174}},
      {"a larger minimum", {0, 999, 1, 0}, 0, 200, 30, {30, 16}},
      {"empty range: no thumb", {5, 4, 1, 5}, 0, 200, 10, {0, 16}},
      {"reversed range: no thumb", {10, 5, 1, 7}, 0, 200, 10, {0, 16}},
      {"page above the range fills the track", {0, 99, 200, 0}, 0, 200, 10, {336, 16}},
      {"tiny track: the thumb stays at its start", {0, 99, 10, 50}, 0, 30, 10, {10, 16}},
      {"the widest range", {INT_MIN + 1, INT_MAX, 1, INT_MAX}, 0, 200, 10, {10, 174}},
  };
  for (const Case& c : cases) {
    const TacThumbGeometry thumb = ThumbGeometry(c.range, c.start, c.length, 16, c.minThumb);
    EXPECT_EQ(thumb.Length, c.expected.Length) << c.what;
    EXPECT_EQ(thumb.Position, c.expected.Position) << c.what;
  }
}

TEST(ScrollGeometry, PartsAlongTheBar) {
  const TacScrollRange top{0, 99, 10, 0};     // thumb 16 .. 33
  const TacScrollRange middle{0, 99, 10, 45};  // thumb 92 .. 109
  const TacScrollRange whole{0, 9, 10, 0};     // the thumb fills the track
  struct Case {
    TacScrollRange range;
    Integer length, at, expected;
  };
  const Case cases[] = {
      {top, 200, -1, sbpNone},          {top, 200, 0, sbpFirstArrow},    {top, 200, 15, sbpFirstArrow},
      {top, 200, 16, sbpThumb},         {top, 200, 32, sbpThumb},        {top, 200, 33, sbpTrackAfter},
      {top, 200, 183, sbpTrackAfter},   {top, 200, 184, sbpSecondArrow}, {top, 200, 199, sbpSecondArrow},
      {top, 200, 200, sbpNone},         {middle, 200, 50, sbpTrackBefore}, {middle, 200, 92, sbpThumb},
      {middle, 200, 109, sbpTrackAfter}, {whole, 200, 100, sbpNone},    {whole, 200, 10, sbpFirstArrow},
      // Shorter than two arrows: each arrow takes half.
      {top, 30, 14, sbpFirstArrow},     {top, 30, 15, sbpSecondArrow},   {top, 30, 29, sbpSecondArrow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarPartAt(c.range, 0, c.length, 16, 10, c.at), c.expected) << "length " << c.length << " at " << c.at;
  // The bar's start moves every part with it.
  EXPECT_EQ(BarPartAt(top, 300, 500, 16, 10, 316), sbpThumb);
}

TEST(ScrollGeometry, TheLastPositionLeavesAPageInView) {
  EXPECT_EQ(LastScrollPosition({0, 99, 10, 0}), 90);
  EXPECT_EQ(LastScrollPosition({50, 149, 10, 0}), 140);
  EXPECT_EQ(LastScrollPosition({0, 99, 1, 0}), 99);
  EXPECT_EQ(LastScrollPosition({0, 99, 0, 0}), 99);  // no page: the maximum itself
  EXPECT_EQ(LastScrollPosition({0, 9, 20, 0}), 0);   // the page shows everything
}

TEST(ScrollGeometry, ADraggedThumbStaysOnTheTrack) {
  // Track 16 .. 184, thumb 17 long: its start runs from 16 to 167.
  EXPECT_EQ(DragThumbStart(10, 5, 16, 184, 17), 16);
  EXPECT_EQ(DragThumbStart(100, 5, 16, 184, 17), 95);
  EXPECT_EQ(DragThumbStart(300, 5, 16, 184, 17), 167);
}

// Every drag position lies in min .. max − page + 1: the thumb at the track's end stands for the
// last position (never one more, on either axis), and the range's own start counts.
TEST(ScrollGeometry, DragPositionsStayWithinTheRange) {
  struct Case {
    const char* what;
    TacScrollRange range;
    Integer thumbStart, expected;
  };
  const Case cases[] = {
      {"track start", {0, 99, 10, 0}, 16, 0},
      {"track end: the last position", {0, 99, 10, 0}, 167, 90},
      {"middle", {0, 99, 10, 0}, 16 + 75, 45},
      {"beyond the end", {0, 99, 10, 0}, 400, 90},
      {"before the start", {0, 99, 10, 0}, -50, 0},
      {"range from 50: start", {50, 149, 10, 0}, 16, 50},
      {"range from 50: end", {50, 149, 10, 0}, 167, 140},
      {"negative range", {-100, -1, 10, 0}, 167, -10},
      {"page 0: the maximum at the end", {0, 99, 0, 0}, 167, 99},
      {"page larger than the range", {0, 9, 20, 0}, 100, 0},
      {"empty range", {5, 4, 1, 0}, 100, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragPosition(c.range, c.thumbStart, 16, 184, 17), c.expected) << c.what;
  // No free track (the thumb fills it): the range's start.
  EXPECT_EQ(DragPosition({0, 99, 10, 0}, 16, 16, 184, 168), 0);
  // Every pixel of the track, for a few ranges: never outside.
  for (const TacScrollRange range : {TacScrollRange{0, 99, 10, 0}, TacScrollRange{3, 7, 2, 0},
                                     TacScrollRange{0, 100000, 500, 0}, TacScrollRange{0, 1, 0, 0}}) {
    for (Integer pixel = 0; pixel <= 200; ++pixel) {
      const Integer position = DragPosition(range, DragThumbStart(pixel, 0, 16, 184, 17), 16, 184, 17);
      EXPECT_GE(position, range.Min);
      EXPECT_LE(position, LastScrollPosition(range));
    }
  }
}

}  // namespace scroll_geometry_test
TEST(ScrollGeometry, AThumbRequestCarriesTheWholePositionInLParam) {
  EXPECT_EQ(ThumbTrackPosition((12 << 16) | 5, 0), 12);
  EXPECT_EQ(ThumbTrackPosition((12 << 16) | 5, 70000), 70000);
  EXPECT_EQ(ThumbTrackPosition((0xFFFF << 16) | 5, 0), 0xFFFF);
}

}  // namespace tervane
