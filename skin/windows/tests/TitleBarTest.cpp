// The title-button layout and the form's non-client hit grid over the flat test skin and the
// launcher's skin, with and without extended borders. Expected places are worked out by hand from
// the skins' values (test-flat: 8 x 8 big buttons, no margins, shadow 4/6/4/4, BORDERWIDTH 5,
// TITLEHEIGHT 24; tervane: 46 x 31 big buttons, BIRIGHT 1, shadow 16/14/16/20, BORDERWIDTH 4,
// TITLEHEIGHT 32) on a 300 x 200 sizeable form under a 19-pixel caption and a 4-pixel frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "skin/engine/description/SkinLoader.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/painting/CaptionLayout.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/titlebar/NonClientHitTest.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {
namespace {

std::unique_ptr<TacSkinTableStore> LoadTitleBarSkin(const std::string& name, bool extendedBorders) {
  auto tables = std::make_unique<TacSkinTableStore>();
  TacFolderSkinSource source((TERVANE_SKINS_FOLDER + name).c_str());
  TacSkinLoadSettings settings;
  settings.ExtendedBorders = extendedBorders;
  LoadSkin(*tables, &source, settings);
  return tables;
}

TacFormFrameFacts TitleBarForm(const TacSkinTables* skin, bool borderForm) {
  TacFormFrameFacts facts;
  facts.Style.ThickFrame = facts.Style.Border = facts.Style.Caption = true;
  facts.System = {4, 3, 19, 15, 19, 17};
  facts.FormCaptionHeight = 19;
  facts.HasFrame = true;
  facts.Window = {300, 200};
  facts.Client = {292, 173};
  facts.Manager = skin;
  if (borderForm) facts.BorderForm = TacBorderFormSkin{skin};
  return facts;
}

TacSysMenuAnswers SizeableAnswers() {
  TacSysMenuFacts facts;
  facts.SystemMenu = facts.BiMinimize = facts.BiMaximize = facts.SingleOrSizeable = true;
  return SystemMenuAnswers(facts);
}

TacTitleButtonFacts ButtonFacts(const TacSkinTables* skin) {
  TacTitleButtonFacts facts;
  facts.Answers = SizeableAnswers();
  facts.SingleOrSizeable = true;
  facts.Images = *LoadTitleButtonImages(skin, true, false, false);
  return facts;
}

TEST(TitleButtonLayout, SystemButtonsRightToLeftOverBothSkins) {
  struct Case {
    const char* skin;
    bool borderForm;
    TRect close, maximize, minimize;
  } cases[] = {
      // x from 300 - 4 (frame); top (4 + 19 - 8) / 2 + 2 for small big buttons.
      {"test-flat", false, {288, 9, 296, 17}, {280, 9, 288, 17}, {272, 9, 280, 17}},
      // x from 310 - 4 (shadow) - 5 (BORDERWIDTH); top (0 + 24 - 8) / 2 + 6 + 2.
      {"test-flat", true, {293, 16, 301, 24}, {285, 16, 293, 24}, {277, 16, 285, 24}},
      // x from 300 - 1 (BIRIGHT) - 4; top (4 + 19 - 31) / 2, the button taller than the caption.
      {"tervane", false, {249, -4, 295, 27}, {203, -4, 249, 27}, {157, -4, 203, 27}},
      // x from 332 - 1 - 16 - 4; top (0 + 32 - 31) / 2 + 14.
      {"tervane", true, {265, 14, 311, 45}, {219, 14, 265, 45}, {173, 14, 219, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.skin) + (c.borderForm ? " with a border form" : ""));
    const auto skin = LoadTitleBarSkin(c.skin, c.borderForm);
    const TacFrameMetrics metrics(TitleBarForm(skin.get(), c.borderForm));
    const TacTitleButtonFacts facts = ButtonFacts(skin.get());
    const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, facts);
    ASSERT_EQ(layout.Buttons.size(), 3u);
    EXPECT_EQ(layout.Buttons[0], (TacPlacedButton{kCloseCode, c.close, true, facts.Images.Close.Index}));
    EXPECT_EQ(layout.Buttons[1], (TacPlacedButton{kMaximizeCode, c.maximize, true, facts.Images.Maximize.Index}));
    EXPECT_EQ(layout.Buttons[2], (TacPlacedButton{kMinimizeCode, c.minimize, true, facts.Images.Minimize.Index}));
  }
}

TEST(TitleButtonLayout, StatesImagesSpacingAndUserButtons) {
  const auto skin = LoadTitleBarSkin("tervane", false);
  const TacFrameMetrics metrics(TitleBarForm(skin.get(), false));

  // Maximized: the maximize button shows the restore picture and is enabled by restore.
  TacTitleButtonFacts maximized = ButtonFacts(skin.get());
  maximized.Maximized = true;
  maximized.Answers.EnabledMax = false;
  maximized.Answers.EnabledRestore = true;
  const TacPlacedButton restore = *LayoutTitleButtons(metrics, maximized).Find(kMaximizeCode);
  EXPECT_EQ(restore.Picture, TacButtonPicture::Restore);
  EXPECT_TRUE(restore.Enabled);

  // Help, then an 8-pixel gap and the visible user buttons; a hidden one takes no room but keeps
  // its number. tervane's user-button image is 46 wide, wider than a 30-pixel glyph + 2.
  TacTitleButtonFacts users = ButtonFacts(skin.get());
  users.Help = true;
  users.UserButtons = {{false, true, true, 0}, {true, false, true, 30}, {true, true, false, 0}};
  const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, users);
  ASSERT_EQ(layout.Buttons.size(), 6u);
  EXPECT_EQ(layout.Buttons[3].Code, kHelpCode);
  EXPECT_EQ(layout.Buttons[3].Rect.Left, 157 - 46);
  EXPECT_EQ(layout.Buttons[4].Code, kUserButtonCode + 1);
  EXPECT_EQ(layout.Buttons[4].Rect, (TRect{111 - 8 - 46, -4, 111 - 8, 27}));
  EXPECT_FALSE(layout.Buttons[4].Enabled);
  EXPECT_GE(layout.Buttons[4].Image, 0);
  EXPECT_EQ(layout.Buttons[5].Code, kUserButtonCode + 2);
  EXPECT_EQ(layout.Buttons[5].Rect.Right, 111 - 8 - 46);
  EXPECT_EQ(layout.Buttons[5].Image, -1);  // UseSkinData off

  // A dialog-like border (not single or sizeable) would drop BISPACE; a form without a frame
  // gets no buttons at all.
  TacFormFrameFacts frameless = TitleBarForm(skin.get(), false);
  frameless.HasFrame = false;
  EXPECT_TRUE(LayoutTitleButtons(TacFrameMetrics(frameless), users).Buttons.empty());
}

// The caption's band ends left of every title button placed, whichever buttons the form shows: the
// room kept for them counts each one that is placed.
TEST(TitleButtonLayout, TheCaptionBandEndsBeforeTheLeftmostButton) {
  const auto skin = LoadTitleBarSkin("tervane", false);
  const TacFrameMetrics metrics(TitleBarForm(skin.get(), false));
  const std::vector<TacUserTitleButton> oneUser{{}};
  const struct {
    const char* name;
    bool close, maximize, minimize, help;
    std::vector<TacUserTitleButton> users;
  } cases[] = {
      {"all system buttons", true, true, true, true, {}},
      {"close alone", true, false, false, false, {}},
      {"help without a system menu", false, false, false, true, {}},
      {"help and a user button without a system menu", false, false, false, true, oneUser},
      {"minimize and maximize without close", false, true, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TacTitleButtonFacts facts = ButtonFacts(skin.get());
    facts.Answers.VisibleClose = c.close;
    facts.Answers.VisibleMax = c.maximize;
    facts.Answers.VisibleMin = c.minimize;
    facts.Help = c.help;
    facts.UserButtons = c.users;
    const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, facts);
    ASSERT_FALSE(layout.Buttons.empty());
    Integer leftmost = layout.Buttons.front().Rect.Left;
    for (const TacPlacedButton& button : layout.Buttons) leftmost = std::min(leftmost, button.Rect.Left);

    // What the form skinner asks TitleButtonsWidth for these buttons.
    TacTitleButtonsQuery query;
    query.RightMargin = skin->LoadedSkin().BIRight;
    query.Spacing = skin->LoadedSkin().BISpace;
    query.SingleOrSizeable = true;
    query.VisibleClose = c.close;
    query.VisibleMax = c.maximize;
    query.VisibleMin = c.minimize;
    query.Help = c.help;
    query.CloseWidth = ButtonImageWidth(skin.get(), facts.Images.Close.Index);
    query.MaxWidth = ButtonImageWidth(skin.get(), facts.Images.Maximize.Index);
    query.MinWidth = ButtonImageWidth(skin.get(), facts.Images.Minimize.Index);
    query.HelpWidth = ButtonImageWidth(skin.get(), facts.Images.Help.Index);
    for (const TacUserTitleButton& user : c.users)
      query.UserButtonWidths.push_back(UserButtonWidth(user.GlyphWidth, skin.get(), facts.Images.UserButton));
    TacCaptionAreaFacts area;
    area.CacheWidth = metrics.NonClientWidth();
    area.TitleButtonsWidth = TitleButtonsWidth(query);
    EXPECT_LE(CaptionTextArea(metrics, area).Right, leftmost);
  }
}

// A 300 x 200 test-flat form without extended borders, its icon and a grip; cases add the rest.
struct HitFixture {
  std::unique_ptr<TacSkinTableStore> skin = LoadTitleBarSkin("test-flat", false);
  TacFormFrameFacts form = TitleBarForm(skin.get(), false);
  TacTitleButtonFacts buttons = ButtonFacts(skin.get());
  TacFormHitFacts hit;

  HitFixture() {
    hit.Answers = buttons.Answers;
    hit.IconRect = {4, 4, 20, 20};  // a 16-pixel icon: 4 + BILEFT 0; 2 + (23 - 2 - 16) / 2
    hit.GripShown = hit.GripImage = true;
    hit.GripPosition = {287, 187};  // 300 - 8 - 4 - 1, 200 - 8 - 4 - 1
  }
  Integer At(TPoint point) const {
    const TacFrameMetrics metrics(form);
    return FormHitTest(metrics, LayoutTitleButtons(metrics, buttons), hit, point);
  }
};

TEST(FormHitTest, GridOfASizeableForm) {
  HitFixture f;
  const struct {
    TPoint point;
    Integer code;
  } grid[] = {
      {{292, 12}, kCloseCode},       {{284, 12}, kMaximizeCode},     {{276, 12}, kMinimizeCode},
      {{288, 9}, kCloseCode},        {{295, 16}, kCloseCode},        {{296, 12}, kHitCaption},
      {{10, 10}, kHitSysMenu},       {{150, 10}, kHitCaption},       {{150, 23}, kHitCaption},
      {{150, 24}, kHitClient},       {{150, 100}, kHitClient},       {{2, 100}, kHitLeft},
      {{297, 100}, kHitRight},       {{296, 100}, kHitClient},       {{150, 3}, kHitTop},
      {{150, 4}, kHitCaption},       {{150, 197}, kHitBottom},       {{150, 196}, kHitClient},
      {{1, 1}, kHitTopLeft},         {{299, 1}, kHitTopRight},       {{1, 199}, kHitBottomLeft},
      {{299, 199}, kHitBottomRight}, {{290, 190}, kHitBottomRight},  {{288, 188}, kHitBottomRight},
      {{287, 190}, kHitClient},      {{290, 187}, kHitClient},
  };
  for (const auto& cell : grid) {
    SCOPED_TRACE(std::to_string(cell.point.X) + "," + std::to_string(cell.point.Y));
    EXPECT_EQ(f.At(cell.point), cell.code);
  }
}

TEST(FormHitTest, ButtonAnswersFollowTheSystemMenu) {
  // Maximize the form may not use answers caption, so a click there starts a move.
  HitFixture noMax;
  noMax.buttons.Answers.EnabledMax = noMax.hit.Answers.EnabledMax = false;
  EXPECT_EQ(noMax.At({284, 12}), kHitCaption);
  // Maximized: restore is allowed, so the same button is maximize (9) again.
  noMax.buttons.Maximized = noMax.hit.Maximized = true;
  noMax.buttons.Answers.EnabledRestore = noMax.hit.Answers.EnabledRestore = true;
  EXPECT_EQ(noMax.At({284, 12}), kMaximizeCode);
  // Maximized: no sizing borders.
  EXPECT_EQ(noMax.At({1, 100}), kHitClient);

  // Minimize the form may not use is caption too.
  HitFixture noMin;
  noMin.buttons.Answers.EnabledMin = noMin.hit.Answers.EnabledMin = false;
  EXPECT_EQ(noMin.At({276, 12}), kHitCaption);

  // Help is the fourth button; user buttons answer their own numbers past an 8-pixel gap, a
  // hidden one before them changing nothing, a disabled one falling through to the caption.
  HitFixture users;
  users.buttons.Help = users.hit.Help = true;
  users.buttons.UserButtons = {{false, true, true, 0}, {true, true, true, 0}, {true, false, true, 0}};
  // test-flat has neither a help nor a user-button image, so both are 21 wide: help [251, 272),
  // the gap to 243, user 1 [222, 243), user 2 [201, 222).
  EXPECT_EQ(users.At({260, 12}), kHelpCode);
  EXPECT_EQ(users.At({247, 12}), kHitCaption);
  EXPECT_EQ(users.At({230, 12}), kUserButtonCode + 1);
  EXPECT_EQ(users.At({210, 12}), kHitCaption);

  // Help without a system menu: the only button, and it answers help where close would stand.
  HitFixture helpOnly;
  helpOnly.buttons.Answers = helpOnly.hit.Answers = TacSysMenuAnswers{};
  helpOnly.buttons.Help = helpOnly.hit.Help = true;
  const TacFrameMetrics helpMetrics(helpOnly.form);
  const TacTitleButtonLayout helpLayout = LayoutTitleButtons(helpMetrics, helpOnly.buttons);
  ASSERT_EQ(helpLayout.Buttons.size(), 1u);
  const TRect helpRect = helpLayout.Buttons[0].Rect;
  EXPECT_EQ(helpOnly.At({(helpRect.Left + helpRect.Right) / 2, (helpRect.Top + helpRect.Bottom) / 2}), kHelpCode);

  // Close only (a dialog's system menu): maximize's place is caption.
  HitFixture closeOnly;
  closeOnly.buttons.Answers = closeOnly.hit.Answers = TacSysMenuAnswers{.VisibleClose = true};
  EXPECT_EQ(closeOnly.At({292, 12}), kCloseCode);
  EXPECT_EQ(closeOnly.At({284, 12}), kHitCaption);
}

// A skin without a close picture: no close button is placed, so nothing closes the form where
// nothing shows; maximize and minimize move to the right and keep their own answers. Buttons are
// as high as the close picture would be, 21 without one: top (4 + 19 - 21) / 2.
TEST(FormHitTest, WithoutACloseImageTheNextButtonsTakeItsPlaceAndKeepTheirAnswers) {
  HitFixture f;
  f.buttons.Images.Close.Index = -1;
  const struct {
    const char* name;
    bool maxEnabled;
    TPoint point;
    Integer code;
  } cases[] = {
      {"maximize", true, {292, 12}, kMaximizeCode},
      {"minimize", true, {284, 12}, kMinimizeCode},
      {"left of the buttons", true, {276, 12}, kHitCaption},
      {"maximize the form may not use", false, {292, 12}, kHitCaption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.buttons.Answers.EnabledMax = f.hit.Answers.EnabledMax = c.maxEnabled;
    EXPECT_EQ(f.At(c.point), c.code);
  }
  f.buttons.Answers.EnabledMax = true;
  const TacFrameMetrics metrics(f.form);
  const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, f.buttons);
  ASSERT_EQ(layout.Buttons.size(), 2u);
  EXPECT_EQ(layout.Buttons[0].Code, kMaximizeCode);
  EXPECT_EQ(layout.Buttons[0].Rect, (TRect{288, 1, 296, 22}));
  EXPECT_EQ(layout.Buttons[1].Code, kMinimizeCode);
  EXPECT_EQ(layout.Buttons[1].Rect, (TRect{280, 1, 288, 22}));

  // With extended borders the border window answers from the same layout.
  HitFixture b;
  b.skin = LoadTitleBarSkin("test-flat", true);
  b.form = TitleBarForm(b.skin.get(), true);
  b.buttons.Images.Close.Index = -1;
  const TacTitleButtonLayout borderLayout = LayoutTitleButtons(TacFrameMetrics(b.form), b.buttons);
  const TacPlacedButton* maximize = borderLayout.Find(kMaximizeCode);
  ASSERT_NE(maximize, nullptr);
  EXPECT_EQ(borderLayout.Find(kCloseCode), nullptr);
  EXPECT_EQ(TitleButtonHitCode(borderLayout, b.buttons.Answers, false, false, maximize->Rect.TopLeft()), kMaximizeCode);
}

TEST(FormHitTest, MenuLineAndAMaximizedChildsButtons) {
  HitFixture f;
  f.form.HasOwnMenuBar = true;
  f.form.Client.cy -= 19;
  f.hit.MenuLineCount = 1;
  // The menu band runs from below the caption (23) to 23 + 18.
  EXPECT_EQ(f.At({150, 30}), kHitMenu);
  EXPECT_EQ(f.At({150, 41}), kHitMenu);
  EXPECT_EQ(f.At({150, 42}), kHitClient);

  // An MDI parent with a maximized child: its buttons (8 x 8) at the menu line's right end,
  // top 4 + 19 + (18 - 8) / 2 = 28; close at 296 - 8 - 1, maximize 296 - 16 - 2, minimize 296 - 24 - 3.
  f.buttons.Images = *LoadTitleButtonImages(f.skin.get(), true, false, true);
  f.buttons.ChildButtons = {true, 18, 1, true, true, true};
  EXPECT_EQ(f.At({290, 30}), kChildCloseCode);
  EXPECT_EQ(f.At({281, 30}), kChildMaximizeCode);
  EXPECT_EQ(f.At({272, 30}), kChildMinimizeCode);
  EXPECT_EQ(f.At({277, 30}), kHitMenu);  // between the buttons
  const TacFrameMetrics metrics(f.form);
  EXPECT_EQ(LayoutTitleButtons(metrics, f.buttons).Find(kChildMaximizeCode)->Picture, TacButtonPicture::Restore);

  // The child maximize button gives the child its normal size back: it is enabled exactly when the
  // child allows restore, whichever picture it shows.
  for (const bool childMaximized : {true, false})
    for (const bool restore : {true, false}) {
      SCOPED_TRACE(std::string(childMaximized ? "maximized" : "normal") + (restore ? ", restore" : ", no restore"));
      f.buttons.ChildButtons.ChildMaximized = childMaximized;
      f.buttons.ChildButtons.RestoreAllowed = restore;
      EXPECT_EQ(LayoutTitleButtons(metrics, f.buttons).Find(kChildMaximizeCode)->Enabled, restore);
    }
}

TEST(FormHitTest, WithABorderFormTheFormItselfHasNoButtonsOrSizingEdges) {
  HitFixture f;
  f.skin = LoadTitleBarSkin("test-flat", true);
  f.form = TitleBarForm(f.skin.get(), true);
  // The buttons lie at [277, 301) x [16, 24) in the cache; the form window answers only caption,
  // icon, menu, grip and client (the border window carries the rest).
  const TacFrameMetrics metrics(f.form);
  const TacTitleButtonLayout layout = LayoutTitleButtons(metrics, f.buttons);
  for (const TacPlacedButton& button : layout.Buttons)
    EXPECT_EQ(FormHitTest(metrics, layout, f.hit, button.Rect.TopLeft()), kHitCaption);
  EXPECT_EQ(f.At({0, 100}), kHitClient);
  // The grip's cache place (287, 187) moves up and left by the shadows: 287 - 1 - 4, 187 - 1 - 6.
  EXPECT_EQ(f.At({299, 199}), kHitBottomRight);
  EXPECT_EQ(f.At({283, 181}), kHitBottomRight);
  EXPECT_EQ(f.At({282, 181}), kHitClient);
  EXPECT_EQ(f.At({283, 180}), kHitClient);
}

TEST(NonClientHitTest, CodesThatMakeATitleButtonHot) {
  for (const Integer code : {8, 9, 20, 21, 101, 102, 103, 1000, 1100}) EXPECT_TRUE(IsTitleButtonHitCode(code)) << code;
  for (const Integer code : {-1, 0, 1, 2, 3, 5, 17, 19, 100, 104, 999, 1101}) EXPECT_FALSE(IsTitleButtonHitCode(code)) << code;
}

}  // namespace
}  // namespace tervane
