// Skinned labels under Wine, painted into memory bitmaps (WM_PAINT with the bitmap's DC, as the
// parent's paint hands it) over the flat test skin as the default manager's: without a skin a
// label paints exactly as the platform's; with one it takes the skin's text colour without
// invalidating itself, mixes a disabled text with its parent's colour, paints its section's item;
// a removed skin gives clWindowText back. The shadowed label measures larger by the shadow's reach
// and paints a shadow that darkens the background below and right of its text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/labels/SkinnedLabels.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/tests/PixelTestSupport.h"

namespace tervane::test {
namespace skinned_label_test {

constexpr TColor Red = 0x0000FF, White = 0xFFFFFF, FormColour = 0x808080;

using TBox = testing::TPixelBox;

TColor ColourOf(TPixel32 pixel) { return RGBColor((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

TBox BoxWhere(TBitmap& bitmap, const std::function<bool(TColor)>& holds) {
  ::GdiFlush();
  return testing::BoxWhere(bitmap.Dib(), [&](TPixel32 pixel) { return holds(ColourOf(pixel)); });
}

bool Near(TColor a, TColor b, Integer tolerance = 24) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

TColor PixelAt(TBitmap& bitmap, Integer x, Integer y) {
  ::GdiFlush();
  return ColourOf(testing::PixelOf(bitmap.Dib(), x, y));
}

class SkinnedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TacFolderSkinSource source(AnsiString(TERVANE_SKINS_FOLDER) + "test-flat");
    LoadSkin(flat_, &source, {});
    flat_.LoadedSkin().Active = true;
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(FormColour);
    form_->SetBounds(40, 40, 300, 200);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    InitSkinMessaging();  // the parent's background colour as the painters ask it
  }
  void TearDown() override {
    FreeComponent(form_);
    SetDefaultSkinTables(nullptr);
  }

  template <class T>
  T* Add(const char* caption) {
    auto* label = new T(form_);
    label->SetParent(form_);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(-20);
    label->Font()->SetStyle(TFontStyles(fsBold));
    label->SetCaption(caption);
    label->SetLeft(10);
    label->SetTop(10);
    return label;
  }

  // The label painted into a bitmap of its size filled with `background`.
  static std::unique_ptr<TBitmap> Paint(TControl& label, TColor background = White) {
    auto picture = std::make_unique<TBitmap>(label.Width(), label.Height(), pf32bit);
    TCanvasLock lock(*picture->Canvas());
    picture->Canvas()->Brush()->SetColor(background);
    picture->Canvas()->FillRect(Rect(0, 0, label.Width(), label.Height()));
    label.Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture->Canvas()->Handle()), 0);
    ::GdiFlush();
    return picture;
  }

  TColor GlobalFontColour() const { return GlobalTextColor(&flat_); }

  TacSkinTableStore flat_;
  TForm* form_ = nullptr;
};

TEST_F(SkinnedLabelTest, WithoutASkinPaintsAsThePlatformLabel) {
  for (const bool enabled : {true, false}) {
    auto* plain = Add<TLabel>("Hello 12");
    auto* skinned = Add<TsCustomLabel>("Hello 12");
    plain->SetTransparent(true);
    plain->SetEnabled(enabled);
    skinned->SetEnabled(enabled);
    ASSERT_EQ(plain->Width(), skinned->Width());
    ASSERT_EQ(plain->Height(), skinned->Height());
    auto mine = Paint(*skinned), theirs = Paint(*plain);
    EXPECT_EQ(mine->Dib().Width(), theirs->Dib().Width());
    Integer differ = 0;
    for (Integer y = 0; y < mine->Height(); ++y)
      for (Integer x = 0; x < mine->Width(); ++x) differ += PixelAt(*mine, x, y) != PixelAt(*theirs, x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0) << "enabled " << enabled;
    EXPECT_GT(BoxWhere(*mine, [](TColor c) { return c != White; }).Count, 20) << "enabled " << enabled;
  }
}

TEST_F(SkinnedLabelTest, TakesTheSkinsTextColourWithoutInvalidatingItself) {
  SetDefaultSkinTables(&flat_);
  auto* label = Add<TsCustomLabel>("Hello 12");
  label->Font()->SetColor(Red);
  ASSERT_TRUE(PumpUntilIdle());
  ::ValidateRect(form_->Handle(), nullptr);
  auto picture = Paint(*label);
  picture->SaveToFile("artifacts/skinned-label-colour.bmp");
  EXPECT_EQ(label->Font()->Color(), GlobalFontColour());
  EXPECT_GT(BoxWhere(*picture, [&](TColor c) { return Near(c, GlobalFontColour()); }).Count, 20);
  EXPECT_EQ(BoxWhere(*picture, [](TColor c) { return Near(c, Red); }).Count, 0);
  // The font change of the paint went unanswered; one from outside is answered.
  RECT update{};
  EXPECT_FALSE(::GetUpdateRect(form_->Handle(), &update, FALSE));
  label->Font()->SetColor(Red);
  EXPECT_TRUE(::GetUpdateRect(form_->Handle(), &update, FALSE));
  EXPECT_FALSE(TsCustomLabel::PaintGuardSet());
}

TEST_F(SkinnedLabelTest, DisabledTextMixesWithTheParentsColour) {
  SetDefaultSkinTables(&flat_);
  auto* label = Add<TsCustomLabel>("Hello 12");
  label->SetEnabled(false);
  auto picture = Paint(*label);
  const TColor font = GlobalFontColour();
  const TColor mixed = static_cast<TColor>(BlendColours(font, FormColour, 0.4));
  EXPECT_GT(BoxWhere(*picture, [&](TColor c) { return Near(c, mixed, 8); }).Count, 20);
  EXPECT_EQ(BoxWhere(*picture, [&](TColor c) { return Near(c, font, 8); }).Count, 0);
}

TEST_F(SkinnedLabelTest, PaintsItsSectionAsBackgroundAndTakesItsFontColour) {
  SetDefaultSkinTables(&flat_);
  auto* label = Add<TsCustomLabel>("");
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 60, 30);
  label->SetSkinSection("PANEL");
  const TsGeneralData& panel = flat_.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&flat_, "PANEL"))];
  auto picture = Paint(*label);
  EXPECT_EQ(PixelAt(*picture, 30, 15), ColorToRGB(panel.StateProps[0].Color));
  EXPECT_EQ(label->Font()->Color(), panel.StateProps[0].FontColor);
  EXPECT_EQ(label->SectionIndex, -1);  // only during the paint
}

TEST_F(SkinnedLabelTest, ARemovedSkinGivesTheFontClWindowText) {
  SetDefaultSkinTables(&flat_);
  TacSkinTableStore other;
  auto* label = Add<TsLabelFX>("Hello");
  label->Font()->SetColor(Red);
  PerformSkinCommand(label, scSkinRemoved, reinterpret_cast<NativeInt>(&other));
  EXPECT_EQ(label->Font()->Color(), Red);  // another manager's skin
  PerformSkinCommand(label, scSkinRemoved, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(&flat_)));
  EXPECT_EQ(label->Font()->Color(), clWindowText);
}

TEST_F(SkinnedLabelTest, MeasuresLargerByTheShadowsReach) {
  SetDefaultSkinTables(&flat_);
  ASSERT_EQ(flat_.LoadedSkin().Shadow1Blur, -1);  // the skin has no shadow of its own
  struct TCase {
    const char* name;
    std::function<void(TsLabelFX&)> set;
    Integer growth;
  };
  const TCase cases[] = {
      {"defaults: black, blur 4, distance 1", [](TsLabelFX&) {}, 8},
      {"no shadow", [](TsLabelFX& l) { l.Shadow()->SetMode(smNone); }, 0},
      {"custom blur 0", [](TsLabelFX& l) { l.Shadow()->SetMode(smCustom), l.Shadow()->SetBlurCount(0); }, 0},
      {"custom clNone", [](TsLabelFX& l) { l.Shadow()->SetMode(smCustom), l.Shadow()->SetColor(clNone); }, 0},
      {"custom blur 2, distance 3", [](TsLabelFX& l) {
         l.Shadow()->SetMode(smCustom), l.Shadow()->SetBlurCount(2), l.Shadow()->SetDistance(3);
       }, 5},
  };
  auto* plain = Add<TLabel>("Hello 12");
  for (const TCase& c : cases) {
    auto* label = Add<TsLabelFX>("");
    c.set(*label);
    label->SetCaption("Hello 12");
    EXPECT_EQ(label->Width(), plain->Width() + c.growth) << c.name;
    EXPECT_EQ(label->Height(), plain->Height() + c.growth) << c.name;
  }
  // A skin with a shadow of its own: offset 1, blur 2 reach from -1 to 3.
  flat_.LoadedSkin().Shadow1Blur = 2;
  auto* skinShadow = Add<TsLabelFX>("Hello 12");
  EXPECT_EQ(skinShadow->Width(), plain->Width() + 4);
  EXPECT_EQ(skinShadow->ShadowOffsetTopLeft(), -1);
  EXPECT_EQ(skinShadow->ShadowOffsetRightBottom(), 3);
  // A skin's shadow is bounded: blur and offset at 32767 reach no further than 32 + 32.
  flat_.LoadedSkin().Shadow1Blur = 32767;
  flat_.LoadedSkin().Shadow1Offset = 32767;
  auto* hostile = Add<TsLabelFX>("Hello 12");
  EXPECT_EQ(hostile->ShadowOffsetTopLeft(), 0);
  EXPECT_EQ(hostile->ShadowOffsetRightBottom(), kMaxShadowBlur + kMaxShadowDistance);
  EXPECT_EQ(hostile->Width(), plain->Width() + kMaxShadowBlur + kMaxShadowDistance);
  flat_.LoadedSkin().Shadow1Offset = -32768;
  EXPECT_EQ(Add<TsLabelFX>("Hello 12")->ShadowOffsetTopLeft(), -kMaxShadowBlur - kMaxShadowDistance);
  flat_.LoadedSkin().Shadow1Offset = 1;
}

TEST_F(SkinnedLabelTest, ShadowDarkensTheBackgroundBelowAndRightOfTheText) {
  SetDefaultSkinTables(&flat_);
  auto* label = Add<TsLabelFX>("HIHI");
  auto picture = Paint(*label, Red);
  picture->SaveToFile("artifacts/skinned-label-shadow.bmp");
  // The text: the kind's white (the skin's GLOBALINFO has no TCLEFT colour).
  const TBox text = BoxWhere(*picture, [](TColor c) { return Near(c, White, 30); });
  ASSERT_GT(text.Count, 30);
  // The shadow: red darkened towards black, reaching past the text right and down.
  const TBox shadow = BoxWhere(*picture, [](TColor c) {
    return RedOf(c) < 200 && GreenOf(c) < 40 && BlueOf(c) < 40;
  });
  ASSERT_GT(shadow.Count, 30);
  EXPECT_GT(shadow.Right, text.Right);
  EXPECT_GT(shadow.Bottom, text.Bottom);
  // Far from the text the background keeps its colour (less the mix's rounding).
  EXPECT_TRUE(Near(PixelAt(*picture, 0, 0), Red, 2));
  EXPECT_FALSE(label->NeedRebuild());
  EXPECT_EQ(label->ShadowImage()->Width(), label->Width());

  // No shadow colour: plain text, no shadow picture made.
  auto* flat = Add<TsLabelFX>("HIHI");
  flat->Shadow()->SetMode(smCustom);
  flat->Shadow()->SetColor(clNone);
  auto plain = Paint(*flat, Red);
  EXPECT_EQ(BoxWhere(*plain, [](TColor c) { return RedOf(c) < 200 && GreenOf(c) < 40 && BlueOf(c) < 40; }).Count, 0);
  EXPECT_TRUE(flat->NeedRebuild());
}

}  // namespace skinned_label_test
}  // namespace tervane::test
