// Painting on device contexts under Wine: solid fills with system colours, frames, strip copies,
// clipping out graphic controls, frame lines and dotted grips, checked by pixel; and the lookup of
// the layered-window functions.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/ui/LayeredWindows.h"

namespace tervane {
namespace {

// The colour (0x00BBGGRR) GDI left at a pixel of a 32-bit bitmap; GDI's alpha bytes are not
// looked at.
COLORREF ColourAt(TBitmap& bitmap, Integer x, Integer y) {
  // A pixel is four bytes stored blue, green, red, so p[2] is red; the 4 * x step is right only
  // for pf32bit bitmaps.
  const Byte* p = static_cast<const Byte*>(bitmap.ScanLine(y)) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

// The bitmap as rows of one character a pixel, by the colour key (unlisted colours as '?').
std::string Picture(TBitmap& bitmap, std::initializer_list<std::pair<char, COLORREF>> key) {
  std::string picture;
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    for (Integer x = 0; x < bitmap.Width(); ++x) {
      char c = '?';
      // The search does not stop at a match: if two key entries share a colour, the later one
      // names the pixel.
      for (const auto& [name, colour] : key)
        if (ColourAt(bitmap, x, y) == colour) c = name;
      picture += c;
    }
    picture += '\n';
  }
  return picture;
}

// The count covers the whole process, so two readings compare only if nothing else creates or
// frees GDI objects in between.
DWORD GdiObjectCount() { return ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS); }

TEST(DcPaintingTest, SolidFillsTakeSystemColoursAndLeaveTheContextAsItWas) {
  TBitmap bitmap(6, 4, pf32bit);
  // The context is fetched before the objects are counted, so getting it cannot show up as a
  // difference.
  HDC dc = bitmap.Canvas()->Handle();
  const HGDIOBJ brush = ::GetCurrentObject(dc, OBJ_BRUSH);
  const DWORD objects = GdiObjectCount();
  struct TCase {
    TColor Colour;
    COLORREF Expected;
  };
  // System colours must arrive resolved through GetSysColor, while a plain value such as 0x123456
  // must pass unchanged.
  for (const TCase& c : {TCase{clBtnFace, ::GetSysColor(COLOR_BTNFACE)},
                         TCase{clHighlight, ::GetSysColor(COLOR_HIGHLIGHT)}, TCase{0x123456, 0x123456}}) {
    FillRectSolid(dc, Rect(1, 1, 4, 3), c.Colour);
    EXPECT_EQ(ColourAt(bitmap, 1, 1), c.Expected);
    // Right and bottom are exclusive: (3, 2) is the last pixel filled and (4, 2) stays 0, as the
    // new bitmap had it.
    EXPECT_EQ(ColourAt(bitmap, 3, 2), c.Expected);
    EXPECT_EQ(ColourAt(bitmap, 4, 2), 0u);
    EXPECT_EQ(ColourAt(bitmap, 0, 0), 0u);
  }
  // Many rounds turn even one lost brush per call into a difference of 200 or more.
  for (int i = 0; i < 200; ++i) {
    FillRectSolid(dc, Rect(0, 0, 2, 2), clBtnShadow);
    FillFrameSolid(dc, Rect(0, 0, 6, 4), 1, clWindow, 1, 1, 1);
  }
  EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GdiObjectCount(), objects) << "every brush is deleted";
}

TEST(DcPaintingTest, FrameFillsPaintTheFourBandsInside) {
  TBitmap bitmap(8, 7, pf32bit);
  // The widths 1, 2, 2, 1 give one pixel at the left and top and two at the right and bottom,
  // leaving a 3 × 2 hole in the 6 × 5 rectangle.
  FillFrameSolid(bitmap.Canvas()->Handle(), Rect(1, 1, 7, 6), 1, clRed, 2, 2, 1);
  EXPECT_EQ(Picture(bitmap, {{'.', 0}, {'#', RGB(255, 0, 0)}}),
            "........\n"
            ".######.\n"
            ".#...##.\n"
            ".#...##.\n"
            ".######.\n"
            ".######.\n"
            "........\n");
}

TEST(DcPaintingTest, StripCopiesTakeTheFrameFromTheSameOffsetAndNothingElse) {
  TBitmap source(12, 10, pf32bit);
  // Red encodes x and green encodes y, so a copy shifted by one pixel is noticed. The largest
  // values, 220 and 180, fit a byte, and the constant blue 77 keeps every source pixel different
  // from the untouched 0.
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 12; ++x)
      static_cast<DWORD*>(source.ScanLine(y))[x] = DWORD(x * 20) << 16 | DWORD(y * 20) << 8 | 77u;
  // In the call below the source's y comes before its x (1, 4), and the height before the width
  // (6, 7).
  TBitmap target(12, 12, pf32bit);
  // A 7 × 6 rectangle at (3, 2) with a frame 2 wide, taken from the source at (4, 1).
  CopyDCRect(target.Canvas()->Handle(), 3, 2, 2, 1, 4, source.Canvas()->Handle(), 6, 7);
  for (Integer y = 0; y < 12; ++y) {
    for (Integer x = 0; x < 12; ++x) {
      const bool inside = x >= 3 && x < 10 && y >= 2 && y < 8;
      // The hole is x 5 to 7 and y 4 to 5, which must stay 0. Target (3, 2) takes source (4, 1),
      // red 80 and green 20.
      const bool frame = inside && (x < 5 || x >= 8 || y < 4 || y >= 6);
      const COLORREF expected = frame ? ColourAt(source, 4 + x - 3, 1 + y - 2) : 0;
      EXPECT_EQ(ColourAt(target, x, y), expected) << x << ", " << y;
    }
  }
}

TEST(DcPaintingTest, FrameLinesAreLightTopLeftAndDarkBottomRight) {
  TBitmap bitmap(6, 5, pf32bit);
  TRect rect = Rect(0, 0, 6, 5);
  Integer count = 2;
  // The rectangle and count are changed by the call: each line drawn shrinks the rectangle by one
  // on every side and lowers the count, so (0, 0, 6, 5) ends as (2, 2, 4, 3) with 0 left. The dark
  // lines own the top right and bottom left corners.
  DrawRectFrameLines(bitmap.Canvas()->Handle(), rect, clWhite, count, clBtnShadow);
  EXPECT_EQ(Picture(bitmap, {{'.', 0}, {'W', RGB(255, 255, 255)}, {'S', ::GetSysColor(COLOR_BTNSHADOW)}}),
            "WWWWWS\n"
            "WWWWSS\n"
            "WW..SS\n"
            "WSSSSS\n"
            "SSSSSS\n");
  EXPECT_EQ(rect, Rect(2, 2, 4, 3));
  EXPECT_EQ(count, 0);
}

TEST(DcPaintingTest, DottedGripsMarkEveryThirdPixelOfTheEdges) {
  TBitmap bitmap(9, 7, pf32bit);
  // The second colour starts at the rectangle's corner (1, 1) and the first lies one pixel before
  // it, so row 0 and column 0, outside the rectangle, get dots too. At the bottom corners (1, 6)
  // and (7, 6) the first colour wins where the dots of two edges meet.
  DrawDottedGrip(*bitmap.Canvas(), Rect(1, 1, 8, 7), clWhite, clRed);
  EXPECT_EQ(Picture(bitmap, {{'.', 0}, {'1', RGB(255, 255, 255)}, {'2', RGB(255, 0, 0)}}),
            ".1.....1.\n"
            "12.12.12.\n"
            ".........\n"
            ".1.....1.\n"
            ".2.....2.\n"
            ".........\n"
            "11.12.11.\n");
}

TEST(DcPaintingTest, GraphicControlsAreClippedOutOfAContainersBackground) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(0, 0, 200, 100);
  auto* shown = new TLabel(form);
  shown->SetParent(form);
  shown->SetBounds(2, 1, 4, 3);
  auto* hidden = new TLabel(form);
  hidden->SetParent(form);
  hidden->SetBounds(10, 1, 4, 3);
  hidden->Hide();
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(2, 6, 4, 3);
  TBitmap bitmap(16, 12, pf32bit);
  HDC dc = bitmap.Canvas()->Handle();
  // The vertical offset is passed before the horizontal one. The label at (2, 1), sized 4 × 3,
  // therefore shields x 5 to 8 and y 2 to 4 from the fill that follows.
  ExcludeGraphicControlRects(dc, *form, 1, 3);
  FillRectSolid(dc, Rect(0, 0, 16, 12), clRed);
  const COLORREF red = RGB(255, 0, 0);
  EXPECT_EQ(ColourAt(bitmap, 5, 2), 0u) << "the visible label, moved by (3, 1)";
  EXPECT_EQ(ColourAt(bitmap, 8, 4), 0u);
  EXPECT_EQ(ColourAt(bitmap, 9, 4), red);
  EXPECT_EQ(ColourAt(bitmap, 4, 2), red);
  EXPECT_EQ(ColourAt(bitmap, 13, 2), red) << "a hidden label is painted over";
  EXPECT_EQ(ColourAt(bitmap, 5, 7), red) << "a windowed control is not a graphic one";
  FreeComponent(form);
}

TEST(DcPaintingTest, LayeredWindowFunctionsAreFound) {
  EXPECT_TRUE(LayeredWindowsAvailable());
  // EXPECT_NE lets the test go on after a failure, so each missing function is reported by itself.
  EXPECT_NE(UpdateLayeredWindowFunction(), nullptr);
  EXPECT_NE(SetLayeredWindowAttributesFunction(), nullptr);
}

}  // namespace
}  // namespace tervane
