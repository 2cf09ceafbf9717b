// Section painting through windows (Wine): a skinned box on a panel that answers no background
// question gets the panel painted into its background through WM_ERASEBKGND and WM_PAINT, and
// shows the panel in the key-coloured corners of its border; the border painter's parent colour
// in those corners, and its extra frame.
//
// The panel paints two bands (its colour above, another below), and the box straddles them, so a
// panel painted at the wrong place shows in the box's bottom corners.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/BorderPainter.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane::test {
namespace {

constexpr TColor UpperBand = 0x3060C0, LowerBand = 0x20A040, FormColour = 0x808080;
constexpr TColor SectionColour = 0x204080;
constexpr Integer Split = 55;  // the panel's lower band starts here

// A panel that answers no skin command, paints two bands and notes the contexts it was asked to
// erase and paint into.
class TBandPanel : public TPanel {
 public:
  using TPanel::TPanel;
  std::vector<HDC> erasedInto;
  std::vector<HDC> paintedInto;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(UpperBand);
    Canvas()->FillRect(Rect(0, 0, Width(), Split));
    Canvas()->Brush()->SetColor(LowerBand);
    Canvas()->FillRect(Rect(0, Split, Width(), Height()));
  }
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_ERASEBKGND) erasedInto.push_back(reinterpret_cast<HDC>(message.WParam));
    if (message.Msg == WM_PAINT && message.WParam != 0) paintedInto.push_back(reinterpret_cast<HDC>(message.WParam));
    TPanel::WndProc(message);
  }
};

// A skinned control: its look is the EDIT item painted over what its parent paints behind it.
class TSkinnedBox : public TCustomControl {
 public:
  explicit TSkinnedBox(TComponent* owner) : TCustomControl(owner), data(this, true) {}
  TsCommonData data;
  HDC backgroundDC = nullptr;

 protected:
  void WndProc(TMessage& message) override {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQueryHandled) {
      message.Result = 1;
      return;
    }
    if (message.Msg == WM_ERASEBKGND) {
      message.Result = 1;
      return;
    }
    TCustomControl::WndProc(message);
  }
  void Paint() override {
    data.PrepareCacheBitmap();
    TBitmap behind(Width(), Height(), pf32bit);
    TsBackgroundQuery query;
    query.PaintThrough = 1;
    query.DC = behind.Canvas()->Handle();
    backgroundDC = behind.Canvas()->Handle();
    query.X = Left();
    query.Y = Top();
    query.R = Rect(0, 0, Width(), Height());
    QueryControlBackground(query, Parent(), false);
    ::GdiFlush();
    PaintControlItem(data, MakeBackgroundInfo(&behind.Dib(), 0, 0), true, data.CacheBitmap->Dib(), {0, 0},
                     Rect(0, 0, Width(), Height()), 0);
    ::GdiFlush();
    ::BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  }
};

COLORREF Rgb(TColor colour) { return static_cast<COLORREF>(ColorToRGB(colour)); }

class BorderPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(tables_, &source, {});
    edit_ = SectionIndexOf(&tables_, "EDIT");
    ASSERT_GE(edit_, 0);
    tables_.SectionTable()[static_cast<std::size_t>(edit_)].Color = SectionColour;
    SetDefaultSkinTables(&tables_);

    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(FormColour);
    form_->SetBounds(60, 60, 260, 160);
    panel_ = new TBandPanel(form_);
    panel_->SetBevelOuter(bvNone);
    panel_->SetColor(UpperBand);
    panel_->SetBounds(10, 10, 200, 110);
    panel_->SetParent(form_);
    box_ = new TSkinnedBox(form_);
    box_->SetBounds(20, 40, 60, 30);  // rows 40..69 of the panel: both bands
    box_->SetParent(panel_);
    TsCommonData& data = box_->data;
    data.SkinSection = "EDIT";
    data.SectionIndex = edit_;
    data.BorderMaskIndex = tables_.SectionTable()[static_cast<std::size_t>(edit_)].BordersMaskIndex;
  }
  void TearDown() override {
    FreeComponent(form_);
    SetDefaultSkinTables(nullptr);
  }

  const TsMaskData& Mask() { return tables_.ImageTable()[static_cast<std::size_t>(box_->data.BorderMaskIndex)]; }
  // Pixel (x, y) of the normal state of the border mask, as a colour.
  COLORREF MaskColour(Integer x, Integer y) {
    const Byte* row = tables_.MasterBitmap().ScanLine(Mask().SourceRect.Top + y);
    return static_cast<COLORREF>(ExchangeRedBlue(LoadPixel(row + 4 * (Mask().SourceRect.Left + x))) & 0xFFFFFF);
  }

  TacSkinTableStore tables_;
  Integer edit_ = -1;
  TForm* form_ = nullptr;
  TBandPanel* panel_ = nullptr;
  TSkinnedBox* box_ = nullptr;
};

TEST_F(BorderPaintingTest, AnUnansweringPanelIsPaintedThroughAndShowsInTheKeyCorners) {
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return box_->backgroundDC != nullptr; }));
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("skin-paint-through");
  const auto received = [&](const std::vector<HDC>& contexts) {
    return std::find(contexts.begin(), contexts.end(), box_->backgroundDC) != contexts.end();
  };
  EXPECT_TRUE(received(panel_->erasedInto)) << "WM_ERASEBKGND with the box's background context";
  EXPECT_TRUE(received(panel_->paintedInto)) << "WM_PAINT with it";

  const TPixels pixels = CaptureWindow(form_->Handle());
  const TRect box = RectInWindow(form_->Handle(), box_->Handle());
  const auto at = [&](Integer x, Integer y) { return pixels.At(box.Left + x, box.Top + y); };
  const Integer w = box.Width(), h = box.Height();
  ASSERT_EQ(MaskColour(0, 0), static_cast<COLORREF>(KeyColour));
  for (const TPoint key : {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 1}, TPoint{w - 1, 0}})
    EXPECT_EQ(at(key.X, key.Y), Rgb(UpperBand)) << "top key corner " << key.X << "," << key.Y;
  for (const TPoint key : {TPoint{0, h - 1}, TPoint{w - 1, h - 1}, TPoint{w - 2, h - 1}, TPoint{w - 1, h - 2}})
    EXPECT_EQ(at(key.X, key.Y), Rgb(LowerBand)) << "bottom key corner " << key.X << "," << key.Y;
  EXPECT_EQ(at(1, 1), MaskColour(1, 1)) << "the mask inside its steps";
  EXPECT_EQ(at(w / 2, 1), MaskColour(4, 1)) << "the top edge";
  EXPECT_EQ(at(w / 2, h / 2), Rgb(SectionColour)) << "the section's centre";
  EXPECT_EQ(at(-1, 2), Rgb(UpperBand)) << "the panel beside the box";
  EXPECT_EQ(at(-1, h - 2), Rgb(LowerBand));
}

TEST_F(BorderPaintingTest, BorderOverParentPutsTheParentsColourIntoKeyCorners) {
  box_->HandleNeeded();
  TsCommonData& data = box_->data;
  data.PrepareCacheBitmap();
  TDib& cache = data.CacheBitmap->Dib();
  TsBackgroundInfo nothing;  // nothing known behind: the key corners keep the section colour
  PaintControlItem(data, nothing, true, cache, {0, 0}, Rect(0, 0, cache.Width(), cache.Height()), 0);
  ASSERT_EQ(LoadPixel(cache.ScanLine(0)), OpaquePixel(SectionColour));
  const TPixel32 inside = LoadPixel(cache.ScanLine(1) + 4);

  PaintBorderOverParent(data, 0);
  // The panel answers nothing, so its own colour is the answer.
  EXPECT_EQ(LoadPixel(cache.ScanLine(0)), ExchangeRedBlue(static_cast<LongWord>(UpperBand)));
  EXPECT_EQ(LoadPixel(cache.ScanLine(cache.Height() - 1) + 4 * (cache.Width() - 1)),
            ExchangeRedBlue(static_cast<LongWord>(UpperBand)));
  EXPECT_EQ(LoadPixel(cache.ScanLine(1) + 4), inside) << "a mask pixel stays";

  // Without key-coloured corners nothing changes.
  tables_.ImageTable()[static_cast<std::size_t>(data.BorderMaskIndex)].CornerKeyColour = ckNone;
  StorePixel(cache.ScanLine(0), OpaquePixel(SectionColour));
  PaintBorderOverParent(data, 0);
  EXPECT_EQ(LoadPixel(cache.ScanLine(0)), OpaquePixel(SectionColour));
}

TEST_F(BorderPaintingTest, ExtraFrameFillsInsideTheMaskAndLeavesTheRectangleInsideIt) {
  box_->HandleNeeded();
  TsCommonData& data = box_->data;
  const TWindowDC dc(box_->Handle());
  const TRect rect = Rect(0, 0, box_->Width(), box_->Height());
  TRect inner;
  PaintControlBorder(dc.Handle(), rect, 4, inner, 0, data);  // mask borders of 3
  EXPECT_EQ(inner, Rect(4, 4, rect.Right - 4, rect.Bottom - 4));
  const TDib& cache = data.CacheBitmap->Dib();
  const auto colourAt = [&](Integer x, Integer y) {
    return static_cast<TColor>(ExchangeRedBlue(LoadPixel(cache.ScanLine(y) + 4 * x)) & 0xFFFFFF);
  };
  EXPECT_EQ(colourAt(3, 15), SectionColour) << "one pixel of extra frame inside the left border";
  EXPECT_EQ(static_cast<COLORREF>(colourAt(1, 15)), MaskColour(1, 4)) << "the border itself";

  // Without a border mask and without an extra frame nothing is painted or returned.
  data.BorderMaskIndex = -1;
  TRect untouched = Rect(1, 2, 3, 4);
  const TPixel32 before = LoadPixel(cache.ScanLine(15) + 4 * 3);
  PaintControlBorder(dc.Handle(), rect, 0, untouched, 0, data);
  EXPECT_EQ(untouched, Rect(1, 2, 3, 4));
  EXPECT_EQ(LoadPixel(cache.ScanLine(15) + 4 * 3), before);
}

TEST_F(BorderPaintingTest, AColourAnswerWithFillPaintsTheAskersRectangleOnly) {
  box_->HandleNeeded();
  TBitmap target(10, 10, pf32bit);
  target.Canvas()->Brush()->SetColor(0x000000);
  target.Canvas()->FillRect(Rect(0, 0, 10, 10));
  TsBackgroundQuery query;
  query.Bmp = &target.Dib();  // the asker's own bitmap
  query.DC = target.Canvas()->Handle();
  query.R = Rect(2, 3, 6, 7);
  EXPECT_FALSE(QueryControlBackground(query, panel_, true));
  EXPECT_EQ(query.Kind, bqColour);
  EXPECT_EQ(ColorToRGB(query.Color), UpperBand) << "the panel's own colour";
  ::GdiFlush();
  const auto colourAt = [&](Integer x, Integer y) {
    return static_cast<TColor>(ExchangeRedBlue(LoadPixel(target.Dib().ScanLine(y) + 4 * x)) & 0xFFFFFF);
  };
  EXPECT_EQ(colourAt(2, 3), UpperBand);
  EXPECT_EQ(colourAt(5, 6), UpperBand);
  EXPECT_EQ(colourAt(6, 6), 0) << "right of R";
  EXPECT_EQ(colourAt(5, 7), 0) << "below R";
  EXPECT_EQ(panel_->paintedInto.size(), 0u) << "no paint-through was asked for";
}

TEST_F(BorderPaintingTest, BackgroundColourOfTheSkinDataMixesWithTheParentByTransparency) {
  box_->HandleNeeded();
  TsGeneralData& section = tables_.SectionTable()[static_cast<std::size_t>(edit_)];
  struct Case {
    Integer transparency;
    TColor expected;
  } cases[] = {{0, SectionColour}, {100, UpperBand}, {50, ColourOverParent(SectionColour, UpperBand, 50)}};
  for (const Case& c : cases) {
    section.Transparency = c.transparency;
    EXPECT_EQ(box_->data.GetBackgroundColour(0), c.expected) << c.transparency;
  }
  box_->data.SectionIndex = -1;  // not skinned: the control's own colour
  box_->SetColor(0x010203);
  EXPECT_EQ(box_->data.GetBackgroundColour(0), 0x010203);
}

}  // namespace
}  // namespace tervane::test
