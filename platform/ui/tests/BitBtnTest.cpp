// The bitmap button: its window class, the glyph (its transparent colour left out, the disabled
// image when disabled) and the caption placed by the layout, and clicks by real mouse input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// Two 16 x 16 images side by side on magenta (the bottom-left pixel, so transparent): a green
// square for the up state and a blue one for the disabled state.
void MakeGlyph(TBitmap& glyph) {
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(32, 16);
  TCanvas& canvas = *glyph.Canvas();
  canvas.Brush()->SetColor(static_cast<TColor>(Magenta));
  canvas.FillRect(Rect(0, 0, 32, 16));
  canvas.Brush()->SetColor(static_cast<TColor>(Green));
  canvas.FillRect(Rect(2, 2, 14, 14));
  canvas.Brush()->SetColor(static_cast<TColor>(Blue));
  canvas.FillRect(Rect(18, 2, 30, 14));
}

bool Dark(COLORREF c) { return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80; }

// The bounding box of the pixels inside `area` that `match` accepts (empty when none).
TRect BoxOf(const TPixels& pixels, const TRect& area, const std::function<bool(COLORREF)>& match) {
  TRect box = Rect(area.Right, area.Bottom, area.Left, area.Top);
  bool any = false;
  for (Integer y = area.Top; y < area.Bottom; ++y) {
    for (Integer x = area.Left; x < area.Right; ++x) {
      if (!match(pixels.At(x, y))) continue;
      any = true;
      box.Left = std::min(box.Left, x);
      box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1);
      box.Bottom = std::max(box.Bottom, y + 1);
    }
  }
  return any ? box : TRect{};
}

class BitBtnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 360, 240);
    button_ = new TBitBtn(form_);
    button_->SetBounds(40, 40, 160, 60);
    button_->SetCaption("Lookup");
    MakeGlyph(*button_->Glyph());
    button_->SetParent(form_);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  TPixels Shot() {
    button_->Repaint();
    EXPECT_TRUE(PumpUntilIdle());
    return CaptureWindow(button_->Handle());
  }
  // Inside the edge and the focus rectangle.
  TRect Content() const { return Rect(5, 5, button_->Width() - 5, button_->Height() - 5); }

  TForm* form_ = nullptr;
  TBitBtn* button_ = nullptr;
};

TEST_F(BitBtnTest, ShowsItsGlyphAndCaptionWhereTheLayoutPutsThem) {
  EXPECT_EQ(ClassNameOf(button_->Handle()), "TBitBtn");
  EXPECT_EQ(::GetWindowLongPtrA(button_->Handle(), GWL_STYLE) & 0x0F, BS_OWNERDRAW);
  EXPECT_EQ(button_->NumGlyphs(), 2) << "two square images side by side";
  const std::string screenshot = SaveScreenshot("bitbtn-glyph-left");

  struct TCase {
    TButtonLayout layout;
    const char* name;
    bool (*GlyphBeforeText)(const TRect& glyph, const TRect& text);
  };
  const TCase cases[] = {
      {blGlyphLeft, "left", [](const TRect& g, const TRect& t) { return g.Right <= t.Left; }},
      {blGlyphRight, "right", [](const TRect& g, const TRect& t) { return t.Right <= g.Left; }},
      {blGlyphTop, "top", [](const TRect& g, const TRect& t) { return g.Bottom <= t.Top; }},
      {blGlyphBottom, "bottom", [](const TRect& g, const TRect& t) { return t.Bottom <= g.Top; }},
  };
  for (const TCase& c : cases) {
    button_->SetLayout(c.layout);
    const TPixels pixels = Shot();
    const TRect glyph = BoxOf(pixels, Content(), [](COLORREF p) { return Near(p, Green); });
    const TRect text = BoxOf(pixels, Content(), Dark);
    EXPECT_EQ(glyph.Width(), 12) << c.name << ": the whole up image shows";
    EXPECT_EQ(glyph.Height(), 12) << c.name;
    EXPECT_EQ(BoxOf(pixels, Content(), [](COLORREF p) { return Near(p, Magenta); }), TRect{})
        << c.name << ": the transparent colour is left out";
    EXPECT_EQ(BoxOf(pixels, Content(), [](COLORREF p) { return Near(p, Blue); }), TRect{})
        << c.name << ": the disabled image stays hidden";
    ASSERT_GT(text.Width(), 20) << c.name << ": the caption shows";
    EXPECT_TRUE(c.GlyphBeforeText(glyph, text)) << c.name;
  }

  // Margin 0 puts the glyph at the content's edge (2 pixels of frame, and the default line).
  button_->SetLayout(blGlyphLeft);
  button_->SetMargin(0);
  const TRect atEdge = BoxOf(Shot(), Rect(0, 0, button_->Width(), button_->Height()),
                             [](COLORREF p) { return Near(p, Green); });
  EXPECT_LE(atEdge.Left, 2 + 1 + 2 + 2) << "the square starts 2 pixels into its image";

  button_->SetEnabled(false);
  const TPixels disabled = Shot();
  EXPECT_EQ(BoxOf(disabled, Content(), [](COLORREF p) { return Near(p, Blue); }).Width(), 12)
      << "a disabled button shows the second image";
  EXPECT_EQ(BoxOf(disabled, Content(), [](COLORREF p) { return Near(p, Green); }), TRect{});
}

TEST_F(BitBtnTest, ClicksByMouseRunOnClickAndSetTheModalResult) {
  TEventCounter clicks;
  button_->OnClick = TNotifyEvent(&clicks, &TEventCounter::Count);
  button_->SetModalResult(mrOk);
  const TPoint center = button_->ClientToScreen({button_->Width() / 2, button_->Height() / 2});
  std::atomic<bool> done{false};
  {
    TWatcher watcher([&] {
      ClickAt(center);
      done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load() && clicks.count == 1; }));
  }
  EXPECT_EQ(form_->ModalResult(), mrOk);
  EXPECT_TRUE(button_->Focused()) << "a click focuses the button";
  // A second click in double-click time is a second click, not a lost one.
  done = false;
  {
    TWatcher watcher([&] {
      DoubleClickAt(center);
      done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load() && clicks.count >= 3; }));
  }
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(clicks.count, 3);
}

}  // namespace
}  // namespace tervane::test
