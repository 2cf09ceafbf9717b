// Glow halos under Wine: a halo is a layered, click-through window (it answers HTTRANSPARENT, and a
// real click on it reaches the form below) that sits above its owner, the size and place of its
// geometry, with the glow image in the bitmap it pushes; no image means no halo; ids are reused
// once every halo is released.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/effects/GlowGeometry.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane::test {
namespace {

constexpr Integer Border = 6;

// Tables with one section "GLOWBUTTON" whose image "GLOW0" is a 3 × 3-part mask, 18 × 18, of
// opaque orange over a mask band of 0.
struct TGlowTables {
  TacSkinTableStore tables;
  TGlowTables() {
    TsGeneralData section;
    section.SectionName = "GLOWBUTTON";
    section.Glow = 1;
    tables.SectionTable().push_back(section);
    TsMaskData mask;
    mask.Image = std::make_unique<TDib>(18, 36);
    for (Integer y = 0; y < 36; ++y)
      for (Integer x = 0; x < 18; ++x) StorePixel(mask.Image->ScanLine(y) + 4 * x, y < 18 ? 0xFFFF8000u : 0u);
    mask.SectionName = "GLOWBUTTON";
    mask.KeyName = "GLOW0";
    mask.SourceRect = Rect(0, 0, 18, 36);
    mask.FrameCount = 1;
    mask.MaskLayout = 1;
    mask.BorderLeft = mask.BorderTop = mask.BorderRight = mask.BorderBottom = Border;
    mask.OwnerManager = &tables;
    tables.ImageTable().push_back(std::move(mask));
  }
};

class GlowEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    owner_ = NewForm<TForm>(nullptr);
    owner_->SetBounds(100, 100, 300, 200);
    owner_->OnMouseDown = TMouseEvent(this, &GlowEffectTest::OwnerMouseDown);
    owner_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(owner_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    SetGlowPushObserver([this](HWND window, const TDib& bitmap) {
      pushedTo_ = window;
      pushed_ = std::make_unique<TDib>(bitmap);
    });
  }
  void TearDown() override {
    ReleaseAllGlowEffects(true);
    SetGlowPushObserver(nullptr);
    FreeComponent(owner_);
  }
  void OwnerMouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++ownerClicks_; }

  // An element of the owner's client area, in screen coordinates.
  TRect Element(Integer left, Integer top, Integer width, Integer height) {
    const TPoint origin = owner_->ClientOrigin();
    return Bounds(origin.X + left, origin.Y + top, width, height);
  }

  TGlowTables glow_;
  TForm* owner_ = nullptr;
  int ownerClicks_ = 0;
  HWND pushedTo_ = nullptr;
  std::unique_ptr<TDib> pushed_;
};

TEST_F(GlowEffectTest, AHaloIsAClickThroughLayeredWindowAboveItsOwner) {
  const TRect element = Element(40, 40, 80, 30);
  const Integer id = CreateGlowEffect(element, Rect(0, 0, 80, 30), "GLOWBUTTON", &glow_.tables, owner_->Handle(),
                                      255, 2, "GLOW");
  ASSERT_EQ(id, 0);
  HWND halo = GlowEffect(id)->Window();
  ASSERT_NE(halo, nullptr);
  ASSERT_TRUE(PumpUntilIdle());

  const TacGlowPlacement place = PlaceGlow(element, Rect(0, 0, 80, 30), {Border, Border, Border, Border}, 2);
  RECT bounds{};
  ::GetWindowRect(halo, &bounds);
  EXPECT_EQ(Rect(bounds.left, bounds.top, bounds.right, bounds.bottom), place.Bounds);
  EXPECT_TRUE(::IsWindowVisible(halo));
  const LONG_PTR exStyle = ::GetWindowLongPtrA(halo, GWL_EXSTYLE);
  for (LONG_PTR style : {LONG_PTR{WS_EX_LAYERED}, LONG_PTR{WS_EX_TRANSPARENT}, LONG_PTR{WS_EX_TOOLWINDOW}, LONG_PTR{WS_EX_NOACTIVATE}})
    EXPECT_EQ(exStyle & style, style) << std::hex << style;
  EXPECT_EQ(::SendMessageA(halo, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + 2, bounds.top + 2)), HTTRANSPARENT);

  // Above the owner in z-order.
  bool ownerBelow = false;
  for (HWND next = ::GetWindow(halo, GW_HWNDNEXT); next != nullptr; next = ::GetWindow(next, GW_HWNDNEXT))
    if (next == owner_->Handle()) ownerBelow = true;
  EXPECT_TRUE(ownerBelow);

  // The pushed image: the halo's size, the glow colour on its border, transparent nowhere there.
  ASSERT_NE(pushed_, nullptr);
  EXPECT_EQ(pushedTo_, halo);
  EXPECT_EQ(pushed_->Width(), place.Width);
  EXPECT_EQ(pushed_->Height(), place.Height);
  const TPixel32 corner = LoadPixel(pushed_->ScanLine(1) + 4);
  EXPECT_EQ(corner & 0x00FFFFFFu, 0x00FF8000u);
  // Alpha stays 0 where the glow paints: pushed as a premultiplied source, the halo adds its light
  // to what lies below instead of covering it.
  EXPECT_EQ(corner >> 24, 0u);
  // Inside the border nothing is pushed: the element shows unchanged.
  EXPECT_EQ(LoadPixel(pushed_->ScanLine(place.Height / 2) + 4 * (place.Width / 2)), 0u);

  // A real click inside the halo, over the owner's client area, reaches the owner.
  const int before = ownerClicks_;
  ClickAt(TPoint{element.Left - 2, element.Top - 2});
  EXPECT_TRUE(PumpUntil([&] { return ownerClicks_ > before; }));
  SaveScreenshot("glow-halo");
}

TEST_F(GlowEffectTest, WithoutTheImageOrWithNothingLeftOfItThereIsNoHalo) {
  const TRect element = Element(10, 10, 40, 20);
  // One column of the element shows with a margin wider than the border: the crop
  // (6 + 39 − 8 = 37) is more than the halo's width (40 + 12 − 16 = 36).
  EXPECT_EQ(CreateGlowEffect(element, Rect(39, 0, 40, 20), "GLOWBUTTON", &glow_.tables, owner_->Handle(), 255, 8,
                             "GLOW"),
            -1);
  EXPECT_EQ(CreateGlowEffect(element, Rect(0, 0, 40, 20), "GLOWBUTTON", &glow_.tables, owner_->Handle(), 255, 0,
                             "SHINE"),
            -1);
  EXPECT_EQ(CreateGlowEffect(element, Rect(0, 0, 40, 20), "NOSECTION", &glow_.tables, owner_->Handle(), 255, 0,
                             "GLOW"),
            -1);
  EXPECT_EQ(GlowEffectCount(), 0);
  EXPECT_EQ(pushed_, nullptr);
}

TEST_F(GlowEffectTest, IdsAreReusedOnceEveryHaloIsReleased) {
  const TRect element = Element(10, 10, 40, 20);
  auto create = [&] {
    return CreateGlowEffect(element, Rect(0, 0, 40, 20), "GLOWBUTTON", &glow_.tables, owner_->Handle(), 255, 0,
                            "GLOW");
  };
  EXPECT_EQ(create(), 0);
  EXPECT_EQ(create(), 1);
  HWND first = GlowEffect(0)->Window();
  ReleaseGlowEffect(0);
  EXPECT_FALSE(::IsWindow(first));
  ReleaseGlowEffect(0);   // again: nothing
  ReleaseGlowEffect(-1);  // no glow: nothing
  ReleaseGlowEffect(7);   // out of range: nothing
  EXPECT_EQ(create(), 2);  // the slot of 0 stays empty while 1 lives
  ReleaseGlowEffect(1);
  ReleaseGlowEffect(2);
  EXPECT_EQ(GlowEffectCount(), 0);
  EXPECT_EQ(create(), 0);
  EXPECT_EQ(create(), 1);
  ReleaseAllGlowEffects(false);
  EXPECT_EQ(GlowEffectCount(), 0);
  EXPECT_EQ(create(), 0);
}

TEST_F(GlowEffectTest, AnElementHiddenOnItsLeftGetsAHaloFromItsVisiblePart) {
  const TRect element = Element(40, 40, 80, 30);
  const Integer id = CreateGlowEffect(element, Rect(20, 0, 80, 30), "GLOWBUTTON", &glow_.tables, owner_->Handle(),
                                      255, 0, "GLOW");
  ASSERT_GE(id, 0);
  RECT bounds{};
  ::GetWindowRect(GlowEffect(id)->Window(), &bounds);
  EXPECT_EQ(bounds.left, element.Left + 20);
  ASSERT_NE(pushed_, nullptr);
  EXPECT_EQ(pushed_->Width(), bounds.right - bounds.left);
}

}  // namespace
}  // namespace tervane::test
