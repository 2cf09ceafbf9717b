// A skinned form's own OnPaint drawing: over a background that changes with the state (the flat
// skin's picture variant) it is part of the whole-window cache, so the next copy of the cache does
// not paint it away; over a plain one it is left to the window's paint. WM_PRINT runs it on the
// printed picture at the client's place.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace form_paint_handler_test {

constexpr COLORREF kDrawn = RGB(255, 0, 0);
// Where the handler draws, in client coordinates.
constexpr TRect kDrawnRect{10, 10, 30, 30};

COLORREF PixelOf(const TDib& dib, Integer x, Integer y) {
  const Byte* p = dib.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

// A form whose OnPaint fills kDrawnRect on its canvas, counting its calls.
class TDrawingForm : public TForm {
 public:
  explicit TDrawingForm(TComponent* owner) : TForm(owner) { OnPaint = TNotifyEvent(this, &TDrawingForm::Draw); }
  int Calls = 0;

 private:
  void Draw(TObject*) {
    ++Calls;
    const HDC dc = Canvas()->Handle();
    const TOwnedBrush brush(::CreateSolidBrush(kDrawn));
    const RECT rect{kDrawnRect.Left, kDrawnRect.Top, kDrawnRect.Right, kDrawnRect.Bottom};
    ::FillRect(dc, &rect, brush.Get());
  }
};

struct TCase {
  const char* Folder;
  const char* Skin;
  bool InCache;  // whether the drawing belongs to the cache
};

class FormPaintHandler : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TDrawingForm>(nullptr);
    form_->SetBounds(160, 130, 300, 200);
    provider_ = NewSkinProvider(form_);
    manager_ = MakeSkinManager({GetParam().Folder, GetParam().Skin},
                               [](TsSkinManager& made) { StopFormAnimations(made.AnimEffects()); });
    ASSERT_TRUE(manager_->SkinActive());
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    manager_.reset();
  }
  TPoint ClientOrigin() { return {provider_->LeftFrameWidth(), provider_->TopFrameHeight()}; }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TDrawingForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
};

TEST_P(FormPaintHandler, DrawsIntoTheCacheOnlyOverAStateBackgroundAndAlwaysIntoThePrint) {
  const TPoint origin = ClientOrigin();
  const Integer x = origin.X + (kDrawnRect.Left + kDrawnRect.Right) / 2;
  const Integer y = origin.Y + (kDrawnRect.Top + kDrawnRect.Bottom) / 2;

  provider_->PaintNonClientCache();
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  EXPECT_EQ(PixelOf(cache->Dib(), x, y) == kDrawn, GetParam().InCache);
  EXPECT_NE(PixelOf(cache->Dib(), origin.X + kDrawnRect.Right + 5, y), kDrawn) << "beside the drawing";

  TBitmap printed(cache->Width(), cache->Height(), pf32bit);
  {
    TCanvasLock lock(*printed.Canvas());
    ::PatBlt(printed.Canvas()->Handle(), 0, 0, printed.Width(), printed.Height(), BLACKNESS);
    ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT);
  }
  printed.FreeContext();
  ::GdiFlush();
  EXPECT_EQ(PixelOf(printed.Dib(), x, y), kDrawn) << "at the client's place";
  EXPECT_NE(PixelOf(printed.Dib(), kDrawnRect.Left + 5, kDrawnRect.Top + 5), kDrawn) << "not at the window's corner";

  // On the window: the paint shows the drawing either way.
  const int before = form_->Calls;
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(form_->Calls, before);
  const TPixels shown = CaptureWindow(form_->Handle());
  const TPoint windowClient = [&] {
    RECT rect{};
    ::GetWindowRect(form_->Handle(), &rect);
    POINT client{0, 0};
    ::ClientToScreen(form_->Handle(), &client);
    return TPoint{client.x - rect.left, client.y - rect.top};
  }();
  EXPECT_EQ(shown.At(windowClient.X + 20, windowClient.Y + 20) & 0xFFFFFF, kDrawn);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, FormPaintHandler,
                         ::testing::Values(TCase{"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-textured", true},
                                           TCase{"Z:" TERVANE_SKINS_FOLDER, "test-flat", false}),
                         [](const auto& info) { return std::string(info.param.InCache ? "Textured" : "Plain"); });

}  // namespace form_paint_handler_test
}  // namespace tervane::test
