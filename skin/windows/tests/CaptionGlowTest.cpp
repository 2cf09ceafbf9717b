// A skinned form's title under Wine over the flat test skin's caption variant: the "CAPTION" item
// painted under the caption's own extent in the section's state colour with the text in the
// section's colours; the text section's glow (the hot size and colour while drawn active, the
// normal ones while inactive) changing only pixels around the text and within the title, each
// towards the glow colour, its mask kept between paints; a glow reaching the title buttons lying
// under them and in the background a button's repaint starts from, so that a hover and a leave, by
// real input, leave the button as the whole paint did; the caption font's character set by the
// default-charset option.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/library/FontOptions.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/LayeredProbes.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace caption_glow_test {

using flat_skin::IconColour;
using flat_skin::kMinIcon;
using flat_skin::Rgb;
using flat_skin::SectionColour;

// The variant's "CAPTION" section takes the colours of a fixed place past the generator's table.
constexpr int kCaptionColours = 200;
// Its glows: HGSIZE 5 in cyan while active, GSIZE 3 in yellow while inactive.
constexpr Integer kActiveGlow = 5;
constexpr Integer kInactiveGlow = 3;
constexpr Rgb kActiveGlowColour{0, 255, 255};
constexpr Rgb kInactiveGlowColour{255, 255, 0};
constexpr const char kCaption[] = "Glowing caption";

Rgb PixelOf(const TDib& dib, Integer x, Integer y) {
  const Byte* pixel = dib.ScanLine(y) + 4 * x;
  return {pixel[2], pixel[1], pixel[0]};
}

// The pixels of `rect` that differ, alpha included, between two bitmaps of one size.
int PixelsUnlike(const TDib& a, const TDib& b, const TRect& rect) {
  int unlike = 0;
  for (Integer y = rect.Top; y < rect.Bottom; ++y)
    for (Integer x = rect.Left; x < rect.Right; ++x)
      if (std::memcmp(a.ScanLine(y) + 4 * x, b.ScanLine(y) + 4 * x, 4) != 0) ++unlike;
  return unlike;
}

// Whether `after` lies between `before` and the glow colour in every channel.
bool MovedTowards(Rgb before, Rgb after, Rgb glow) {
  auto between = [](int from, int to, int target) {
    return target >= from ? to >= from && to <= target : to <= from && to >= target;
  };
  return between(before.R, after.R, glow.R) && between(before.G, after.G, glow.G) && between(before.B, after.B, glow.B);
}

// The bounding box of the pixels of one colour in the top `height` rows; empty when none.
TRect BoxOf(const TDib& dib, Rgb colour, Integer height) {
  TRect box{dib.Width(), dib.Height(), 0, 0};
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < dib.Width(); ++x)
      if (PixelOf(dib, x, y) == colour) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.IsEmpty() ? TRect{} : box;
}

class CaptionGlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(160, 140, 420, 220);
    form_->SetCaption(kCaption);
    provider_ = NewSkinProvider(form_);
    manager_ = MakeSkinManager({"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-caption"}, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      made.SetExtendedBorders(false);
    });
    ASSERT_TRUE(manager_->SkinActive());
    captionSection_ = SectionIndexOf(manager_.get(), "CAPTION");
    ASSERT_GE(captionSection_, 0);

    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_NE(provider_->CurrentCache(), nullptr);
  }
  void TearDown() override {
    SetDefaultCharsetOption(false);
    if (form_) FreeComponent(form_);
    manager_.reset();
  }

  TsGeneralData& CaptionData() { return manager_->SectionTable()[static_cast<std::size_t>(captionSection_)]; }

  // The cache painted afresh in the state, and a copy of its pixels.
  TDib PaintedCache(bool active) {
    provider_->DrawnActive = active;
    provider_->PaintNonClientCache();
    TBitmap* cache = provider_->SkinData()->CacheBitmap.get();
    cache->FreeContext();
    ::GdiFlush();
    return cache->Dib();
  }

  TSize CaptionExtent() {
    TFont font;
    provider_->MakeCaptionFont(font);
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font.Handle());
    SIZE size{};
    ::GetTextExtentPoint32A(dc, kCaption, static_cast<int>(std::strlen(kCaption)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return {size.cx, size.cy};
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  Integer captionSection_ = -1;
};

TEST_F(CaptionGlow, TheCaptionItemLiesUnderTheCaptionsOwnExtentInItsStateColours) {
  CaptionData().HGSize = 0;
  CaptionData().GSize = 0;
  const TSize text = CaptionExtent();
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    const TDib cache = PaintedCache(active);
    const Integer title = provider_->TopFrameHeight();
    // State 1 paints HOTCOLOR and writes HOTFONTCOLOR; state 0 COLOR and FONTCOLOR.
    const Rgb itemColour = SectionColour(kCaptionColours, active);
    const Rgb textColour = SectionColour(kCaptionColours, !active);
    const TRect item = BoxOf(cache, itemColour, title);
    ASSERT_FALSE(item.IsEmpty());
    // The text's extent grown by 4 on each side and 2 above and below.
    EXPECT_EQ(item.Width(), text.cx + 8);
    EXPECT_EQ(item.Height(), text.cy + 4);
    EXPECT_GT(item.Left, provider_->IconRect().Right);
    // The caption is written in the item's section colours, inside the item.
    const TRect written = BoxOf(cache, textColour, title);
    ASSERT_FALSE(written.IsEmpty());
    EXPECT_EQ(Intersection(written, item), written);
  }
  SaveScreenshot("caption-item");
}

TEST_F(CaptionGlow, TheGlowTintsOnlyThePixelsAroundTheTextTowardsItsColour) {
  struct Case {
    bool Active;
    Integer Size;
    Rgb Colour;
  };
  for (const Case& c : {Case{true, kActiveGlow, kActiveGlowColour}, Case{false, kInactiveGlow, kInactiveGlowColour}}) {
    SCOPED_TRACE(c.Active ? "active" : "inactive");
    CaptionData().HGSize = 0;
    CaptionData().GSize = 0;
    const TDib plain = PaintedCache(c.Active);
    const TRect item = BoxOf(plain, SectionColour(kCaptionColours, c.Active), provider_->TopFrameHeight());
    ASSERT_FALSE(item.IsEmpty());
    const TRect textRect{item.Left + 4, item.Top + 2, item.Right - 4, item.Bottom - 2};

    CaptionData().HGSize = static_cast<Byte>(kActiveGlow);
    CaptionData().GSize = static_cast<Byte>(kInactiveGlow);
    const TDib glowing = PaintedCache(c.Active);
    ASSERT_EQ(glowing.Width(), plain.Width());
    // Around the text: the glow's area, whose mask spans the caption's band to the right, where the
    // blur's tail may run on past the last letter.
    TRect reach = GlowArea(textRect, c.Size);
    reach.Right += 2 * c.Size;
    const Integer title = provider_->TopFrameHeight();
    int changed = 0, outside = 0, belowTitle = 0, astray = 0;
    for (Integer y = 0; y < plain.Height(); ++y)
      for (Integer x = 0; x < plain.Width(); ++x) {
        const Rgb before = PixelOf(plain, x, y), after = PixelOf(glowing, x, y);
        if (before == after) continue;
        ++changed;
        if (!reach.Contains({x, y})) ++outside;
        if (y >= title) ++belowTitle;
        if (!MovedTowards(before, after, c.Colour)) ++astray;
      }
    EXPECT_GT(changed, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(belowTitle, 0) << "the glow stays out of the client area";
    EXPECT_EQ(astray, 0);

    // The blurred mask is kept for the state and made once for the same text and font.
    const std::unique_ptr<TacGlowMaskCache>& kept = c.Active ? provider_->ActiveGlow : provider_->InactiveGlow;
    ASSERT_NE(kept, nullptr);
    PaintedCache(c.Active);
    EXPECT_EQ(kept->MasksMade(), 1);
  }
}

TEST_F(CaptionGlow, AGlowReachingTheTitleButtonsLiesUnderThemAndInTheBackgroundTheirRepaintsStartFrom) {
  // Without glowing a hot button is repainted straight in the cache, from the saved background.
  manager_->Effects().SetAllowGlowing(false);
  // A caption cut with an ellipsis where the buttons begin, glowing wide enough to reach them.
  form_->SetCaption(AnsiString(80, 'W'));
  ::SetForegroundWindow(form_->Handle());
  // Active and painted: the cache painted next, and the hover after, start from the active title.
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle() && PumpUntilIdle(); }))
      << "the form never became the active window";
  constexpr Byte kWideGlow = 12;
  CaptionData().HGSize = 0;
  const TDib plain = PaintedCache(true);
  CaptionData().HGSize = kWideGlow;
  const TDib whole = PaintedCache(true);

  const TacTitleButtonState& minimize = provider_->ButtonMin;
  const TRect button = minimize.Rect;
  ASSERT_FALSE(button.IsEmpty());
  ASSERT_GT(PixelsUnlike(plain, whole, button), 0) << "the glow reaches the leftmost button";
  // The button's picture (all but its key-coloured edge) lies over the glow.
  const Rgb picture = IconColour(kMinIcon, tbsNormal);
  int covered = 0;
  for (Integer y = button.Top + 1; y < button.Bottom - 1; ++y)
    for (Integer x = button.Left + 1; x < button.Right - 1; ++x)
      if (PixelOf(whole, x, y) != picture) ++covered;
  EXPECT_EQ(covered, 0);

  // The saved background is the whole paint wherever no button lies: the glow included.
  const TacNonClientPainter* painter = provider_->NonClientPainter();
  ASSERT_NE(painter, nullptr);
  ASSERT_NE(painter->ButtonsBackup(), nullptr);
  const TDib& backup = *painter->ButtonsBackup();
  const TRect area = painter->ButtonsBackupArea();
  const TRect buttons[] = {provider_->ButtonClose.Rect, provider_->ButtonMax.Rect, button};
  int unlike = 0;
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) {
      const bool onButton = std::any_of(std::begin(buttons), std::end(buttons), [&](const TRect& r) {
        return r.Contains({x, y});
      });
      const Byte* saved = backup.ScanLine(y - area.Top) + 4 * (x - area.Left);
      if (!onButton && std::memcmp(saved, whole.ScanLine(y) + 4 * x, 4) != 0) ++unlike;
    }
  EXPECT_EQ(unlike, 0);

  // Hot and normal again by the mouse: the button is repainted from that background and looks as
  // the whole paint left it, in the cache and on the window.
  const TRect window = ScreenRect(form_->Handle());
  MoveTo({window.Left + (button.Left + button.Right) / 2, window.Top + (button.Top + button.Bottom) / 2});
  ASSERT_EQ(minimize.State, tbsHot);
  MoveTo({window.Left + window.Width() / 2, window.Top + window.Height() / 2});
  ASSERT_EQ(minimize.State, tbsNormal);
  TBitmap* cache = provider_->SkinData()->CacheBitmap.get();
  cache->FreeContext();
  ::GdiFlush();
  EXPECT_EQ(PixelsUnlike(cache->Dib(), whole, area), 0);
  const TPixels shown = CaptureWindow(form_->Handle());
  int shownUnlike = 0;
  for (Integer y = button.Top; y < button.Bottom; ++y)
    for (Integer x = button.Left; x < button.Right; ++x) {
      const Rgb expected = PixelOf(whole, x, y);
      if (shown.At(x, y) != RGB(expected.R, expected.G, expected.B)) ++shownUnlike;
    }
  EXPECT_EQ(shownUnlike, 0);
  SaveScreenshot("caption-glow-under-buttons");
}

TEST_F(CaptionGlow, TheCaptionFontTakesTheDefaultCharsetOnlyWithTheOption) {
  form_->Font()->SetCharset(HANGUL_CHARSET);
  for (const bool option : {false, true}) {
    SetDefaultCharsetOption(option);
    TFont font;
    provider_->MakeCaptionFont(font);
    EXPECT_EQ(font.Charset(), option ? DEFAULT_CHARSET : HANGUL_CHARSET) << "option " << option;
  }
}

}  // namespace caption_glow_test
}  // namespace tervane::test
