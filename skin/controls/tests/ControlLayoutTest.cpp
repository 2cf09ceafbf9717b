// The common-control handlers' geometry, natively: up-down halves and their looks under the
// cursor, track-bar ticks (even spacing, rounding halves to even, counts that give nothing to
// divide by), channel, tick side, the thumb's resampling rule and mirror, image frames whose
// counts are 0, and link text without its anchor tags.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin/controls/commoncontrols/ControlLayout.h"

namespace tervane {
namespace control_layout_test {

TEST(SpinLayout, HalvesShareTheMiddleOfAnOddSizeAndOnlyAVerticalControlKeepsItsOffset) {
  struct Case {
    Integer width, height;
    bool vertical;
    Integer offset;
    TRect first, second;
  };
  const Case cases[] = {
      {17, 21, true, 0, {0, 0, 17, 11}, {0, 10, 17, 21}},   // row 10 in both
      {17, 20, true, 2, {2, 0, 17, 10}, {2, 10, 17, 20}},   // two columns left to the dialog
      {31, 15, false, 2, {0, 0, 16, 15}, {15, 0, 31, 15}},  // horizontal: the offset is not used
      {0, 0, true, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},          // nothing to paint, nothing to divide
  };
  for (const Case& c : cases) {
    const auto halves = SpinHalves(c.width, c.height, c.vertical, c.offset);
    EXPECT_EQ(halves[0], c.first) << c.width << "x" << c.height;
    EXPECT_EQ(halves[1], c.second) << c.width << "x" << c.height;
  }
}

TEST(SpinLayout, TheHalfUnderTheCursorIsHotOrPressedAndNothingIsOutsideTheWindow) {
  const TRect window{100, 200, 117, 221};  // 21 rows: the first half is rows 0-10
  struct Case {
    TPoint cursor;
    bool vertical, down;
    Integer first, second;
  };
  const Case cases[] = {
      {{105, 203}, true, false, 1, 0},
      {{105, 210}, true, false, 1, 0},  // row 10 belongs to the upper half
      {{105, 211}, true, false, 0, 1},
      {{105, 218}, true, true, 0, 2},   // pressed on the lower half
      {{90, 218}, true, true, 0, 0},    // outside, still pressed
      {{101, 205}, false, true, 2, 0},  // horizontal: left half
      {{115, 205}, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    const auto states = SpinHalfStates(window, c.cursor, c.vertical, c.down);
    EXPECT_EQ(states[0], c.first) << c.cursor.X << "," << c.cursor.Y;
    EXPECT_EQ(states[1], c.second) << c.cursor.X << "," << c.cursor.Y;
  }
}

std::vector<Integer> Places(const std::vector<TPoint>& points, bool vertical) {
  std::vector<Integer> places;
  for (const TPoint& p : points) places.push_back(vertical ? p.Y : p.X);
  return places;
}

TEST(TrackLayout, TicksAreSpreadEvenlyFromHalfAThumbInWithHalvesRoundedToEven) {
  double step = 0;
  // 174 pixels of travel over ten gaps: 17.4 apart, from 8 + 5.
  auto ticks = TrackTickPositions(TRect{8, 10, 192, 14}, TRect{0, 0, 10, 20}, 11, false, step);
  EXPECT_DOUBLE_EQ(step, 17.4);
  EXPECT_EQ(Places(ticks, false), (std::vector<Integer>{13, 30, 48, 65, 83, 100, 117, 135, 152, 170, 187}));
  for (const TPoint& p : ticks) EXPECT_EQ(p.Y, 0);

  // 2.5 apart: 1, 3.5 -> 4, 6 and 0, 2.5 -> 2, 5.
  ticks = TrackTickPositions(TRect{1, 0, 6, 4}, TRect{0, 0, 0, 9}, 3, false, step);
  EXPECT_EQ(Places(ticks, false), (std::vector<Integer>{1, 4, 6}));
  ticks = TrackTickPositions(TRect{0, 0, 5, 4}, TRect{0, 0, 0, 9}, 3, false, step);
  EXPECT_EQ(Places(ticks, false), (std::vector<Integer>{0, 2, 5}));

  // A vertical bar runs down its channel by heights.
  ticks = TrackTickPositions(TRect{10, 8, 14, 108}, TRect{0, 0, 20, 10}, 3, true, step);
  EXPECT_DOUBLE_EQ(step, 45.0);
  EXPECT_EQ(Places(ticks, true), (std::vector<Integer>{13, 58, 103}));
  for (const TPoint& p : ticks) EXPECT_EQ(p.X, 0);
}

TEST(TrackLayout, TickCountsBelowTwoGiveNoSpacingAndNoDivision) {
  double step = 99;
  auto ticks = TrackTickPositions(TRect{8, 10, 192, 14}, TRect{0, 0, 10, 20}, 1, false, step);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].X, 13);
  EXPECT_EQ(step, 0.0);
  for (Integer count : {0, -3}) {
    EXPECT_TRUE(TrackTickPositions(TRect{8, 10, 192, 14}, TRect{0, 0, 10, 20}, count, false, step).empty());
    EXPECT_EQ(step, 0.0);
  }
}

TEST(TrackLayout, ChannelSideResamplingAndMirror) {
  EXPECT_EQ(TrackChannelRect(TRect{8, 20, 192, 24}, false), (TRect{8, 20, 192, 24}));
  EXPECT_EQ(TrackChannelRect(TRect{8, 20, 192, 24}, true), (TRect{20, 8, 24, 192}));

  EXPECT_EQ(TrackTickSide(0), 0);
  EXPECT_EQ(TrackTickSide(kTrackTop), 1);
  EXPECT_EQ(TrackTickSide(kTrackBoth), 2);
  EXPECT_EQ(TrackTickSide(kTrackBoth | kTrackTop | kTrackVertical), 2);

  struct Case {
    TRect thumb;
    Integer width, height;
    bool vertical, resampled;
  };
  const Case cases[] = {
      {{0, 0, 11, 23}, 8, 8, false, false},  // a horizontal thumb 23 high keeps the image's size
      {{0, 0, 11, 22}, 8, 8, false, true},
      {{0, 0, 8, 8}, 8, 8, false, false},
      {{0, 0, 23, 11}, 8, 8, true, false},
      {{0, 0, 23, 11}, 8, 8, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackThumbResampled(c.thumb, c.width, c.height, c.vertical), c.resampled)
        << c.thumb.Width() << "x" << c.thumb.Height() << (c.vertical ? " vertical" : "");

  // 3 x 3: the middle row and column stay where they are.
  auto pixels = [](const TDib& dib) {
    std::vector<std::uint32_t> all;
    for (Integer y = 0; y < dib.Height(); ++y)
      for (Integer x = 0; x < dib.Width(); ++x) {
        std::uint32_t p = 0;
        std::memcpy(&p, dib.ScanLine(y) + x * 4, 4);
        all.push_back(p);
      }
    return all;
  };
  TDib dib(3, 3, pf32bit);
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 3; ++x) {
      const std::uint32_t p = static_cast<std::uint32_t>(10 * y + x);
      std::memcpy(dib.ScanLine(y) + x * 4, &p, 4);
    }
  MirrorBitmap32(dib, true);
  EXPECT_EQ(pixels(dib), (std::vector<std::uint32_t>{2, 1, 0, 12, 11, 10, 22, 21, 20}));
  MirrorBitmap32(dib, false);
  EXPECT_EQ(pixels(dib), (std::vector<std::uint32_t>{22, 21, 20, 12, 11, 10, 2, 1, 0}));
}

TEST(ImageFrames, CountsOfZeroTakeTheWholeImage) {
  TsMaskData mask;
  mask.SourceRect = TRect{10, 20, 34, 36};
  mask.FrameCount = 3;
  mask.MaskLayout = 1;
  EXPECT_EQ(ImageFrameSize(mask), (TSize{8, 8}));
  mask.FrameCount = 0;
  mask.MaskLayout = -1;
  EXPECT_EQ(ImageFrameSize(mask), (TSize{24, 16}));
}

TEST(LinkText, AnchorTagsAreLeftOutInAnyLetterCase) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"<a>Open</a> the file", "Open the file"},
      {"Read <A HREF=\"x.htm\">the notes</A>.", "Read the notes."},
      {"<a id=\"one\">1</a>, <A>2</a>", "1, 2"},
      {"<abbr>a < b</abbr>", "<abbr>a < b</abbr>"},  // not anchors
      {"broken <a href=", "broken <a href="},       // an unclosed tag stays as written
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripLinkTags(c.text), c.shown) << c.text;
}

}  // namespace control_layout_test
}  // namespace tervane
