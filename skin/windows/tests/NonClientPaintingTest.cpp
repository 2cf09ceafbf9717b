// The whole-window cache of a skinned form over the flat test skin: its size, the frame, title and
// client colours in the active and inactive states, the title buttons in each state, one button
// repainted on its own, the shadow of extended borders in the form's cut corners, and the frame
// strips the window shows. Pixels are checked at places computed from the frame metrics against
// the generator's colours.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "skin/engine/description/SkinImageReader.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {
namespace {

using flat_skin::Rgb;

Rgb PixelAt(const TDib& dib, Integer x, Integer y) {
  const Byte* p = dib.ScanLine(y) + 4 * x;
  return {p[2], p[1], p[0]};
}

// A 300 x 200 sizeable test-flat form (19-pixel caption, 4-pixel frame) with its three system
// buttons, painted active or inactive.
struct PaintFixture {
  std::unique_ptr<TacSkinTableStore> skin = std::make_unique<TacSkinTableStore>();
  TacFormFrameFacts form;
  TacTitleButtonFacts buttons;
  TacNonClientLook look;
  bool closeDisabled = false;  // as a window class without a close command has it

  explicit PaintFixture(bool borderForm = false) {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    TacSkinLoadSettings settings;
    settings.ExtendedBorders = borderForm;
    LoadSkin(*skin, &source, settings);
    form.Style.ThickFrame = form.Style.Border = form.Style.Caption = true;
    form.System = {4, 3, 19, 15, 19, 17};
    form.FormCaptionHeight = 19;
    form.HasFrame = true;
    form.Window = {300, 200};
    form.Client = {292, 173};
    form.Manager = skin.get();
    if (borderForm) form.BorderForm = TacBorderFormSkin{skin.get()};
    TacSysMenuFacts menu;
    menu.SystemMenu = menu.BiMinimize = menu.BiMaximize = menu.SingleOrSizeable = true;
    buttons.Answers = SystemMenuAnswers(menu);
    buttons.SingleOrSizeable = true;
    buttons.Images = *LoadTitleButtonImages(skin.get(), true, false, false);
    look.Form.SectionIndex = SectionIndexOf(skin.get(), "FORM");
    look.Form.SectionName = "FORM";
    look.Form.BorderMaskIndex = ImageIndexOf(skin.get(), "FORM", "BORDERSMASK");
    look.TitleSection = SectionIndexOf(skin.get(), "FORMTITLE");
    look.TitleSectionName = "FORMTITLE";
  }

  TDib Paint(bool active, const TacButtonStateMap& states = {}) {
    look.DrawnActive = active;
    const TacFrameMetrics metrics(form);
    TacTitleButtonLayout layout = LayoutTitleButtons(metrics, buttons);
    for (TacPlacedButton& button : layout.Buttons)
      if (button.Code == kCloseCode) button.Enabled = !closeDisabled;
    TacNonClientPainter painter(metrics, *skin, layout, look);
    TDib cache;
    painter.Paint(cache, states);
    return cache;
  }
};

TEST(NonClientPainting, FrameTitleAndClientColoursActiveAndInactive) {
  PaintFixture f;
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    const TDib cache = f.Paint(active);
    ASSERT_EQ(cache.Width(), 300);
    ASSERT_EQ(cache.Height(), 200);
    // FORM has two states: the hot colour drawn active, the normal one inactive, in the frame
    // and in the client background alike.
    const Rgb form = flat_skin::SectionColour(flat_skin::kFormSection, active);
    EXPECT_EQ(PixelAt(cache, 1, 100), form);
    EXPECT_EQ(PixelAt(cache, 298, 100), form);
    EXPECT_EQ(PixelAt(cache, 150, 198), form);
    EXPECT_EQ(PixelAt(cache, 150, 100), form);
    // FORMTITLE has one state: its border rows (3 high) are its normal colour either way, over the
    // title band 0 .. 4 + 19.
    EXPECT_EQ(PixelAt(cache, 150, 1), flat_skin::SectionColour(flat_skin::kFormTitleSection, false));
    EXPECT_EQ(PixelAt(cache, 150, 21), flat_skin::SectionColour(flat_skin::kFormTitleSection, false));
    EXPECT_NE(PixelAt(cache, 150, 24), flat_skin::SectionColour(flat_skin::kFormTitleSection, false));
  }
}

TEST(NonClientPainting, TitleButtonsInEachState) {
  // Close [288, 296) x [9, 17), maximize 8 to the left, minimize 16: each 8 x 8 image has a
  // one-pixel key border around its colour.
  PaintFixture f;
  const struct {
    Integer code, icon, left;
  } buttons[] = {{kCloseCode, flat_skin::kCloseIcon, 288},
                 {kMaximizeCode, flat_skin::kMaxIcon, 280},
                 {kMinimizeCode, flat_skin::kMinIcon, 272}};
  for (const auto& b : buttons) {
    for (const Integer state : {kButtonNormal, kButtonHot, kButtonPressed}) {
      SCOPED_TRACE("button " + std::to_string(b.code) + " state " + std::to_string(state));
      const TDib cache = f.Paint(true, {{b.code, state}});
      EXPECT_EQ(PixelAt(cache, b.left + 1, 10), flat_skin::IconColour(b.icon, state));
      EXPECT_EQ(PixelAt(cache, b.left + 6, 15), flat_skin::IconColour(b.icon, state));
    }
  }
  // Inactive, a normal button is dimmed: neither its colour nor the title's behind it.
  const TDib inactive = f.Paint(false);
  const TDib activeTitle = f.Paint(true, {{kCloseCode, kButtonNormal}});
  EXPECT_NE(PixelAt(inactive, 289, 10), flat_skin::IconColour(flat_skin::kCloseIcon, 0));
  EXPECT_NE(PixelAt(inactive, 289, 10), PixelAt(activeTitle, 150, 10));
  // A hot button on an inactive form is not dimmed.
  EXPECT_EQ(PixelAt(f.Paint(false, {{kCloseCode, kButtonHot}}), 289, 10), flat_skin::IconColour(flat_skin::kCloseIcon, 1));
}

// The FORM section's "TITLEBAR" picture lies under the system buttons and reaches twice its state
// image's width left of the leftmost one: here three 12 x 10 states with 3-pixel borders, left of
// the minimize button at 272, so from x = 248 to the right end, as high as the frame and caption.
TEST(NonClientPainting, TheTitleBarPictureReachesTwoStateWidthsLeftOfTheButtons) {
  PaintFixture f;
  constexpr Cardinal kBand = 0xFF20C040u;
  TsMaskData image;
  image.Image = std::make_unique<TDib>(36, 10, pf32bit);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 36; ++x) std::memcpy(image.Image->ScanLine(y) + 4 * x, &kBand, 4);
  image.SectionName = "FORM";
  image.KeyName = "TITLEBAR";
  image.SourceRect = {0, 0, 36, 10};
  image.FrameCount = 3;
  image.BorderLeft = image.BorderTop = image.BorderRight = image.BorderBottom = 3;
  image.OwnerManager = f.skin.get();
  f.skin->ImageTable().push_back(std::move(image));
  const Rgb band{0x20, 0xC0, 0x40};
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    const TDib cache = f.Paint(active);
    EXPECT_EQ(PixelAt(cache, 248, 10), band);
    EXPECT_EQ(PixelAt(cache, 250, 1), band);
    EXPECT_EQ(PixelAt(cache, 260, 1), band);
    EXPECT_NE(PixelAt(cache, 247, 10), band);
  }
}

TEST(NonClientPainting, ADisabledCloseButtonShowsNoHoverOrPressAndStaysDimmed) {
  PaintFixture f;
  f.closeDisabled = true;
  const TDib normal = f.Paint(true);
  EXPECT_NE(PixelAt(normal, 289, 10), flat_skin::IconColour(flat_skin::kCloseIcon, 0));  // dimmed
  for (const Integer state : {kButtonHot, kButtonPressed}) {
    SCOPED_TRACE("state " + std::to_string(state));
    const TDib cache = f.Paint(true, {{kCloseCode, state}});
    EXPECT_EQ(PixelAt(cache, 289, 10), PixelAt(normal, 289, 10));
    EXPECT_EQ(PixelAt(cache, 294, 15), PixelAt(normal, 294, 15));
  }
}

bool SameBytes(const TDib& a, const TDib& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (Integer y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 4 * static_cast<std::size_t>(a.Width())) != 0) return false;
  return true;
}

TEST(NonClientPainting, OneButtonRepaintedFromTheSavedTitleEqualsAWholePaint) {
  PaintFixture f;
  const TacFrameMetrics metrics(f.form);
  const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, f.buttons);
  TacNonClientPainter painter(metrics, *f.skin, layout, f.look);
  TDib cache;
  EXPECT_FALSE(painter.RepaintButton(cache, kCloseCode, kButtonHot, 0));  // nothing painted yet
  painter.Paint(cache, {});
  const TDib normal = cache;

  // Hot, pressed, then back to normal: each time exactly what a whole paint in that state gives.
  for (const Integer state : {kButtonHot, kButtonPressed, kButtonNormal}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(painter.RepaintButton(cache, kMaximizeCode, state, 20));
    EXPECT_TRUE(SameBytes(cache, f.Paint(true, {{kMaximizeCode, state}})));
  }
  EXPECT_TRUE(SameBytes(cache, normal));
  // A button whose place reaches into the title icon is never repainted on its own.
  EXPECT_FALSE(painter.RepaintButton(cache, kMaximizeCode, kButtonHot, 280));
  EXPECT_FALSE(painter.RepaintButton(cache, kHelpCode, kButtonHot, 0));  // not placed
}

TEST(NonClientPainting, OnAnIconicFormTheMaximizeButtonShowsTheSkinsMaximizePictureWhicheverRoadPaintsIt) {
  // The maximize record holds another picture (the close image here): a form that is not iconic
  // shows it; an iconic form shows GLOBALINFO's "BICONMAX" instead, in every state, in a whole
  // paint and in a repaint of the button alone alike.
  for (const bool iconic : {false, true}) {
    SCOPED_TRACE(iconic ? "iconic" : "normal");
    PaintFixture f;
    f.form.Style.Iconic = iconic;
    f.buttons.Images.Maximize = f.buttons.Images.Close;
    f.look.DrawnActive = true;
    const TacFrameMetrics metrics(f.form);
    const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, f.buttons);
    const TacPlacedButton* maximize = layout.Find(kMaximizeCode);
    ASSERT_NE(maximize, nullptr);
    const TPoint probe{maximize->Rect.Left + 1, maximize->Rect.Top + 1};
    const int icon = iconic ? flat_skin::kMaxIcon : flat_skin::kCloseIcon;
    TacNonClientPainter painter(metrics, *f.skin, layout, f.look);
    TDib cache;
    painter.Paint(cache, {});
    for (const Integer state : {kButtonHot, kButtonPressed, kButtonNormal}) {
      SCOPED_TRACE(state);
      const TDib whole = f.Paint(true, {{kMaximizeCode, state}});
      EXPECT_EQ(PixelAt(whole, probe.X, probe.Y), flat_skin::IconColour(icon, state));
      ASSERT_TRUE(painter.RepaintButton(cache, kMaximizeCode, state, 0));
      EXPECT_EQ(PixelAt(cache, probe.X, probe.Y), flat_skin::IconColour(icon, state));
      EXPECT_TRUE(SameBytes(cache, whole));
    }
  }
}

TEST(NonClientPainting, AChildButtonRepaintedAloneKeepsWhatTheFormPaintedBeforeTheButtons) {
  // An MDI parent with a menu line (18 high below the title) showing a maximized child's buttons;
  // the form paints its menu line between the title bar and the buttons, in a colour of its own.
  PaintFixture f;
  f.form.HasOwnMenuBar = true;
  f.buttons.Images = *LoadTitleButtonImages(f.skin.get(), true, false, true);
  f.buttons.ChildButtons = {true, 18, 1, true, true, true};
  const Rgb line{10, 200, 30};
  auto paintLine = [line](TDib& cache) {
    for (Integer y = 23; y < 23 + 19; ++y)
      for (Integer x = 0; x < cache.Width(); ++x) {
        Byte* p = cache.ScanLine(y) + 4 * x;
        p[0] = line.B, p[1] = line.G, p[2] = line.R, p[3] = 255;
      }
  };
  const TacFrameMetrics metrics(f.form);
  const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, f.buttons);
  const TacPlacedButton* close = layout.Find(kChildCloseCode);
  ASSERT_NE(close, nullptr);
  ASSERT_GE(close->Rect.Top, 23);
  auto wholePaint = [&](Integer state) {
    TacNonClientPainter painter(metrics, *f.skin, layout, f.look);
    painter.SetBeforeButtons(paintLine);
    TDib cache;
    painter.Paint(cache, {{kChildCloseCode, state}});
    return cache;
  };
  TacNonClientPainter painter(metrics, *f.skin, layout, f.look);
  painter.SetBeforeButtons(paintLine);
  TDib cache;
  painter.Paint(cache, {});
  EXPECT_EQ(PixelAt(cache, close->Rect.Left - 30, close->Rect.Top), line);
  // The button's key-coloured border shows the menu line, before and after it changed on its own.
  EXPECT_EQ(PixelAt(cache, close->Rect.Left, close->Rect.Top), line);
  for (const Integer state : {kButtonHot, kButtonNormal}) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(painter.RepaintButton(cache, kChildCloseCode, state, 0));
    EXPECT_TRUE(SameBytes(cache, wholePaint(state)));
    EXPECT_EQ(PixelAt(cache, close->Rect.Left, close->Rect.Top), line);
  }
}

TEST(NonClientPainting, ExtendedBordersGrowTheCacheByTheShadows) {
  // test-flat with a border form: NonClientWidth 310 (300 + 4 + 4 + 2 x 1), height 200 + side 1 +
  // top 1 + shadow 6 + 4; the form's frame starts inside the shadow margins.
  PaintFixture f(true);
  const TDib cache = f.Paint(true);
  ASSERT_EQ(cache.Width(), 310);
  ASSERT_EQ(cache.Height(), 212);
  const Rgb form = flat_skin::SectionColour(flat_skin::kFormSection, true);
  EXPECT_EQ(PixelAt(cache, 4 + 1, 100), form);
  EXPECT_EQ(PixelAt(cache, 310 - 4 - 2, 100), form);
  EXPECT_EQ(PixelAt(cache, 150, 6 + 1), flat_skin::SectionColour(flat_skin::kFormTitleSection, false));
  // The buttons sit at 301 - 8 and 16 (the layout's), under the taller skinned title.
  EXPECT_EQ(PixelAt(cache, 294, 17), flat_skin::IconColour(flat_skin::kCloseIcon, 0));
}

TEST(NonClientPainting, APlainFormIsFilledWithItsCaptionColourInsideTheSectionsBorder) {
  // The program's own colour (a custom colour): the frame and the client background take it, the
  // FORM section's border mask (3 pixels of the section's colour) lies around it, the title is the
  // title section's.
  PaintFixture f;
  f.look.PlainBackground = true;
  f.look.CaptionColour = 0x336699;
  const TDib cache = f.Paint(true);
  const Rgb own{0x99, 0x66, 0x33};
  EXPECT_EQ(PixelAt(cache, 150, 100), own);
  EXPECT_EQ(PixelAt(cache, 150, 195), own);
  EXPECT_EQ(PixelAt(cache, 3, 100), own) << "inside the mask's border";
  const Rgb form = flat_skin::SectionColour(flat_skin::kFormSection, true);
  EXPECT_EQ(PixelAt(cache, 1, 100), form);
  EXPECT_EQ(PixelAt(cache, 150, 198), form);
  EXPECT_EQ(PixelAt(cache, 150, 21), flat_skin::SectionColour(flat_skin::kFormTitleSection, false));

  // Its caption colour being the section's, it paints as the section does.
  PaintFixture plain;
  plain.look.PlainBackground = true;
  plain.look.CaptionColour = static_cast<TColor>(form.R | form.G << 8 | form.B << 16);
  const TDib section = PaintFixture().Paint(true);
  const TDib filled = plain.Paint(true);
  for (const TPoint p : {TPoint{1, 100}, TPoint{3, 100}, TPoint{150, 100}, TPoint{150, 198}, TPoint{150, 10}})
    EXPECT_EQ(PixelAt(filled, p.X, p.Y), PixelAt(section, p.X, p.Y)) << p.X << "," << p.Y;
}

TEST(NonClientPainting, InExtendedDrawModeOneTheShadowTemplateMakesTheFrameAndTheTitle) {
  // BORDERMODE 1: the shadow margins are the FORMOFFSET (2) and the template's borders are those
  // of EXBORDER (6, 8, 6, 6), painted (tiled) as far as the frame (5) and the title reach.
  PaintFixture f(true);
  f.skin->LoadedSkin().BorderMode = 1;
  PrepareShadowTemplates(*f.skin, true, true, {});
  ASSERT_EQ(f.skin->Shadows().ShadowMargins, (TRect{2, 2, 2, 2}));
  const TDib& shadow = *f.skin->Shadows().ActiveShadowTemplate;
  ASSERT_GT(shadow.Height(), 8 + 6);
  const TDib cache = f.Paint(true);
  ASSERT_EQ(cache.Width(), 300 + 2 * 2 + 2 * 1);
  const Rgb form = flat_skin::SectionColour(flat_skin::kFormSection, true);
  auto templateAt = [&](Integer x, Integer y) { return PixelAt(shadow, x, y); };
  const Integer middle = shadow.Height() - 8 - 6;
  // The top-left corner and the left edge (tiled from the template's middle rows) are the
  // template's, where mode 0 has the FORM section's frame.
  EXPECT_EQ(PixelAt(cache, 1, 1), templateAt(1, 1));
  EXPECT_EQ(PixelAt(cache, 4, 100), templateAt(4, 8 + (100 - 8) % middle));
  EXPECT_NE(PixelAt(cache, 4, 100), form);
  // The title band: the template's top edge, then the FORM section's background below it; no
  // title section.
  const Rgb title = flat_skin::SectionColour(flat_skin::kFormTitleSection, false);
  EXPECT_NE(PixelAt(cache, 150, 3), title);
  EXPECT_EQ(PixelAt(cache, 150, 12), form);
  // The client background is the section's, without its border mask.
  EXPECT_EQ(PixelAt(cache, 150, 100), form);
  // Mode 0 over the same skin paints the title section there.
  f.skin->LoadedSkin().BorderMode = 0;
  PrepareShadowTemplates(*f.skin, true, true, {});
  EXPECT_NE(PixelAt(f.Paint(true), 150, 12), form);
}

// A 32-bit pixel whole, alpha included (blue in the low byte).
Cardinal Pixel32(const TDib& dib, TPoint p) {
  const Byte* q = dib.ScanLine(p.Y) + 4 * p.X;
  return q[0] | q[1] << 8 | q[2] << 16 | static_cast<Cardinal>(q[3]) << 24;
}

// A shadow template as large as test-flat's (18 x 20) whose every pixel tells where it lies.
std::unique_ptr<TDib> TellingTemplate() {
  auto picture = std::make_unique<TDib>(18, 20, pf32bit);
  for (Integer y = 0; y < picture->Height(); ++y)
    for (Integer x = 0; x < picture->Width(); ++x) {
      Byte* p = picture->ScanLine(y) + 4 * x;
      p[0] = 150, p[1] = static_cast<Byte>(20 + 9 * y), p[2] = static_cast<Byte>(10 + 7 * x), p[3] = 255;
    }
  return picture;
}

// A corner image of one state, 5 x 4 in `colour`, cut (key colour) at one pixel.
Integer AddCornerImage(TacSkinTableStore& skin, TPoint cut, Cardinal colour) {
  TsMaskData image;
  image.Image = std::make_unique<TDib>(5, 4, pf32bit);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 5; ++x) {
      const Cardinal pixel = TPoint{x, y} == cut ? 0xFFFF00FFu : colour;
      std::memcpy(image.Image->ScanLine(y) + 4 * x, &pixel, 4);
    }
  image.SourceRect = {0, 0, 5, 4};
  image.FrameCount = 1;
  image.ImageKind = ikPlainImage;
  image.OwnerManager = &skin;
  skin.ImageTable().push_back(std::move(image));
  return static_cast<Integer>(skin.ImageTable().size()) - 1;
}

// With a border form the shadow template is laid around the form (cache 310 x 212, the form
// inside the shadow margins 4, 6, 4, 4). Where the FORM section cuts its corners the template's
// own pixels show, taken from the same distance to the template's corner; every other pixel of
// the corners stays the form's, as painted without a template.
TEST(NonClientPainting, WithABorderFormTheShadowShowsWhereTheFormsCornersAreCut) {
  auto templateAt = [](TPoint cache) {
    return TPoint{cache.X < 155 ? cache.X : 18 - (310 - cache.X), cache.Y < 106 ? cache.Y : 20 - (212 - cache.Y)};
  };
  struct Case {
    const char* name;
    bool cornerImages;
    std::vector<TPoint> cut, kept;
  };
  // test-flat's FORM mask cuts a staircase into each corner: the two outermost pixels of the
  // outer row and the outermost of the next. Corner images (the top ones, both needed) take the
  // mask's place: their own cut pixels count, the mask's none, at the bottom neither.
  const Case cases[] = {
      {"border mask", false,
       {{4, 6}, {5, 6}, {4, 7}, {305, 6}, {304, 6}, {305, 7}, {4, 207}, {5, 207}, {4, 206}, {305, 207}, {304, 207},
        {305, 206}},
       {{6, 6}, {5, 7}, {303, 6}, {304, 7}, {6, 207}, {5, 206}, {303, 207}, {304, 206}}},
      {"corner images", true, {{4 + 3, 6 + 2}, {301 + 1, 6 + 2}}, {{4, 6}, {5, 6}, {305, 6}, {4, 207}, {305, 207}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintFixture f(true);
    if (c.cornerImages) {
      TsGeneralData& form = f.skin->SectionTable()[static_cast<std::size_t>(f.look.Form.SectionIndex)];
      form.TopLeftImageIndex = AddCornerImage(*f.skin, {3, 2}, 0xFF123456u);
      form.TopRightImageIndex = AddCornerImage(*f.skin, {1, 2}, 0xFF654321u);
    }
    auto& shadow = f.skin->Shadows().ActiveShadowTemplate;
    shadow.reset();
    const TDib unshadowed = f.Paint(true);
    shadow = TellingTemplate();
    const TDib cache = f.Paint(true);
    ASSERT_EQ(cache.Width(), 310);
    ASSERT_EQ(cache.Height(), 212);
    for (const TPoint p : c.cut)
      EXPECT_EQ(Pixel32(cache, p), Pixel32(*shadow, templateAt(p))) << "cut " << p.X << "," << p.Y;
    for (const TPoint p : c.kept)
      EXPECT_EQ(Pixel32(cache, p), Pixel32(unshadowed, p)) << "kept " << p.X << "," << p.Y;
  }
}

TEST(NonClientPainting, FrameStripsOfTheWindow) {
  PaintFixture f;
  const TacFrameMetrics metrics(f.form);
  const TacFrameStrips strips = FrameStrips(metrics, false, 0);
  // Top: caption and frame, 200 - 173 - 4 = 23; sides 4 wide; bottom 4 high between them.
  EXPECT_EQ(strips.Top, (TacFrameStrip{{0, 0, 300, 23}, {0, 0}}));
  EXPECT_EQ(strips.Left, (TacFrameStrip{{0, 23, 4, 200}, {0, 23}}));
  EXPECT_EQ(strips.Bottom, (TacFrameStrip{{4, 196, 296, 200}, {4, 196}}));
  EXPECT_EQ(strips.Right, (TacFrameStrip{{296, 23, 300, 200}, {296, 23}}));

  // A menu line: the top strip takes it in (the client is 19 lower) and the side strips' source
  // starts below it, at 4 + 19 + 18 + 1.
  f.form.HasOwnMenuBar = true;
  f.form.Client.cy -= 19;
  const TacFrameStrips withMenu = FrameStrips(TacFrameMetrics(f.form), true, 1);
  EXPECT_EQ(withMenu.Top.Target, (TRect{0, 0, 300, 42}));
  EXPECT_EQ(withMenu.Left.Source, (TPoint{0, 42}));
}

}  // namespace
}  // namespace tervane
