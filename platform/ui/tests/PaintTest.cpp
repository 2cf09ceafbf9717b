// Painting into DCs: PaintTo against what the window shows, and the process's GDI objects across
// many paints through the GDI helpers.

#include <gtest/gtest.h>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/graphics/JpegImage.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// The GDI objects of this process. Wine's GetGuiResources is a stub that answers 0; its handle
// table takes a bare index (generation bits 0) for the object there, so there the live objects
// are counted by probing every index.
DWORD GdiObjectCount() {
  if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return count;
  DWORD count = 0;
  for (UINT_PTR index = 1; index <= 0xFFFF; ++index)
    if (::GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
  return count;
}

// A panel that notes how it was painted.
class TProbePanel : public TPanel {
 public:
  using TPanel::TPanel;
  bool paintedAsCopy = false;
  bool erasedIntoOwnDC = false;

 protected:
  void Paint() override {
    paintedAsCopy = ControlState().Contains(csPaintCopy);
    TPanel::Paint();
  }
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_ERASEBKGND) erasedIntoOwnDC = message.WParam && NativeUInt(message.LParam) == message.WParam;
    TPanel::WndProc(message);
  }
};

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(80, 90, 320, 200);
    panel_ = new TProbePanel(form_);
    panel_->SetBounds(10, 10, 140, 90);
    panel_->SetCaption("Panel");
    panel_->SetParent(form_);
    auto* label = new TLabel(form_);
    label->SetBounds(8, 60, 100, 16);
    label->SetCaption("Label on panel");
    label->SetParent(panel_);
    auto* edit = new TEdit(form_);
    edit->SetBounds(160, 10, 140, 22);
    edit->SetText("edit text");
    edit->SetParent(form_);
    auto* inner = new TEdit(form_);
    inner->SetBounds(8, 8, 100, 22);
    inner->SetText("inner");
    inner->SetParent(panel_);
    button_ = new TButton(form_);
    button_->SetBounds(160, 50, 100, 28);
    button_->SetCaption("OK");
    button_->SetParent(form_);
  }
  void TearDown() override { FreeComponent(form_); }

  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
    // The button has the focus: an edit's caret would show on screen and not in a copy.
    button_->SetFocus();
    ASSERT_TRUE(PumpUntilIdle());
    form_->Update();
  }

  TForm* form_ = nullptr;
  TProbePanel* panel_ = nullptr;
  TButton* button_ = nullptr;
};

TEST_F(PaintTest, PaintToEqualsWhatTheWindowShows) {
  ShowForm();
  const TPixels shown = CaptureWindow(form_->Handle());
  ASSERT_EQ(shown.Width, 320);

  // Drawn at an offset into a larger bitmap: the rest stays as it was.
  const Integer dx = 5, dy = 7;
  TBitmap painted(shown.Width + 20, shown.Height + 20, pf32bit);
  painted.Canvas()->Brush()->SetColor(clFuchsia);
  painted.Canvas()->FillRect(Rect(0, 0, painted.Width(), painted.Height()));
  panel_->paintedAsCopy = panel_->erasedIntoOwnDC = false;
  form_->PaintTo(painted.Canvas()->Handle(), dx, dy);
  EXPECT_TRUE(panel_->paintedAsCopy);
  EXPECT_TRUE(panel_->erasedIntoOwnDC);
  EXPECT_FALSE(panel_->ControlState().Contains(csPaintCopy));

  ::GdiFlush();
  int differ = 0;
  for (Integer y = 0; y < shown.Height; ++y)
    for (Integer x = 0; x < shown.Width; ++x) {
      const DWORD pixel = static_cast<const DWORD*>(painted.ScanLine(y + dy))[x + dx] & 0xFFFFFF;
      if (RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF) != shown.At(x, y)) ++differ;
    }
  if (differ) {
    SaveScreenshot("PaintTo-screen");
    painted.SaveToFile("artifacts\\PaintTo-copy.bmp");
  }
  EXPECT_EQ(differ, 0) << "pixels of the copy unlike the window's";
  const auto outside = static_cast<const DWORD*>(painted.ScanLine(dy + shown.Height + 2))[0] & 0xFFFFFF;
  EXPECT_EQ(outside, 0xFF00FFu);
  EXPECT_EQ(static_cast<const DWORD*>(painted.ScanLine(2))[dx + 10] & 0xFFFFFF, 0xFF00FFu);
}

TEST_F(PaintTest, TheHelpersGiveBackEveryGdiObject) {
  // A counter that sees one object come and go.
  const DWORD empty = GdiObjectCount();
  {
    TOwnedBrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(GdiObjectCount(), empty + 1);
  }
  EXPECT_EQ(GdiObjectCount(), empty);

  form_->SetDoubleBuffered(true);
  ShowForm();
  TBitmap target(400, 300, pf32bit);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(TERVANE_JPEG_FIXTURES "progressive.jpg");
  TImageList images(nullptr);
  TBitmap image(16, 16, pf24bit);
  images.AddMasked(&image, clBlack);
  HWND window = form_->Handle();

  auto paintOnce = [&](int i) {
    form_->Repaint();
    form_->PaintTo(target.Canvas()->Handle(), i % 7, 0);
    target.Canvas()->Draw(i % 5, 3, jpeg);
    images.Draw(target.Canvas(), 1, 1, 0, i % 2 == 0);
    TRegion region(Rect(0, 0, 50, 40));
    region.Combine(TRegion::RoundRect(Rect(5, 5, 45, 35), 8, 8), RGN_DIFF);
    TWindowDC windowDc(window);
    TSavedDC saved(windowDc.Handle());
    ::SelectClipRgn(windowDc.Handle(), region.Get());
    TOwnedBrush brush(::CreateSolidBrush(RGB(i % 256, 0, 0)));
    TSelectedObject selected(windowDc.Handle(), brush.Get());
    ::PatBlt(windowDc.Handle(), 0, 0, 50, 40, PATCOPY);
    TScreenDC screen;
    TMemoryDC memory(screen.Handle());
    TOwnedBitmap owned(target.ReleaseHandle());  // the pixels, deleted here
    TBitmapDC bitmapDc(owned.Get());              // and put out of this DC first
    ::PatBlt(bitmapDc.Handle(), 0, 0, 10, 10, WHITENESS);
  };
  for (int i = 0; i < 5; ++i) {
    target.SetSize(400, 300);
    paintOnce(i);
  }
  ASSERT_TRUE(PumpUntilIdle());
  const DWORD before = GdiObjectCount();
  for (int i = 0; i < 1000; ++i) {
    target.SetSize(400, 300);
    paintOnce(i);
  }
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
}  // namespace tervane::test
