// The menu skinner over the flat test skin, its loaded skin switched on directly: which handlers
// menus get and give back, measuring, the popup background of a level, and popup items painted on
// a memory canvas (normal, selected, disabled, checked, divider, caption, right to left), checked at
// computed pixels against the generator's colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/FlagGuard.h"
#include "platform/system/SysLocale.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/menus/PopupItemLayout.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace {

using flat_skin::Rgb;
using flat_skin::SectionColour;

// Places in the generator's tables.
constexpr int kMenuLineSection = 28;
constexpr int kMenuItemSection = 29;
constexpr int kMainMenuSection = 33;
constexpr int kIcoLineSection = 34;
constexpr int kMenuCaptionSection = 36;
constexpr int kExtraLineSection = 37;
constexpr int kSpeedButtonSmallSection = 38;
constexpr int kBoxCheckedIcon = 0;
constexpr Rgb kBorderColour{0x40, 0x40, 0x40};

Rgb RgbAt(TBitmap& bitmap, Integer x, Integer y) {
  const Byte* p = bitmap.Dib().ScanLine(y) + 4 * x;
  return {p[2], p[1], p[0]};
}

// Saves the bitmap as artifacts/<name>.bmp, for looking at.
void SaveBitmapArtifact(TBitmap& bitmap, const std::string& name) {
  ::CreateDirectoryA("artifacts", nullptr);
  bitmap.SaveToFile("artifacts/" + name + ".bmp");
}

std::string Describe(const Rgb& c) {
  return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
}

// Records the calls of a program's own item handlers.
class TProgramHandlers : public TObject {
 public:
  void Draw(TObject*, TCanvas*, const TRect&, TOwnerDrawState) { ++advancedDraws; }
  void DrawPlain(TObject*, TCanvas*, const TRect&, bool) { ++draws; }
  void Measure(TObject*, TCanvas*, Integer& width, Integer& height) {
    width = 77;
    height = 33;
  }
  void ExtraLine(TMenuItem*, AnsiString&, AnsiString& caption, TBitmap*&, bool& visible) {
    ++extraLineQueries;
    caption = "&Tervane";
    visible = extraLineVisible;
  }
  TAdvancedMenuDrawItemEvent DrawEvent() { return {this, &TProgramHandlers::Draw}; }
  TMenuMeasureItemEvent MeasureEvent() { return {this, &TProgramHandlers::Measure}; }
  int advancedDraws = 0, draws = 0, extraLineQueries = 0;
  bool extraLineVisible = true;
};

class MenuSkinnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkinableMenus();
    manager_ = std::make_unique<TsSkinManager>(nullptr);
    // The flat skin's tables, as the manager's load road leaves them.
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    TacSkinTableStore loaded;
    LoadSkin(loaded, &source, {});
    manager_->Tables() = std::move(loaded.Tables());
    for (TsMaskData& mask : manager_->ImageTable()) mask.OwnerManager = manager_.get();
    ASSERT_GE(SectionIndexOf(manager_.get(), "MAINMENU"), 0) << "the flat skin is loaded";
    manager_->MenuSupport().IcoLineSkin = "ICOLINE";
    // What applying the skin does for it.
    manager_->LoadedSkin().Active = true;
    skinner_ = dynamic_cast<TsSkinableMenus*>(manager_->SkinableMenus());
    ASSERT_NE(skinner_, nullptr);
  }
  void TearDown() override {
    popup_.reset();
    manager_.reset();
  }

  TMenuItem* AddItem(TMenuItem* parent, const AnsiString& caption) {
    auto* item = new TMenuItem(popup_.get());
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }

  std::unique_ptr<TsSkinManager> manager_;
  TsSkinableMenus* skinner_ = nullptr;
  std::unique_ptr<TPopupMenu> popup_ = std::make_unique<TPopupMenu>(nullptr);
  TProgramHandlers program_;
};

bool HasSkinnerPopupHandlers(TMenuItem* item, TsSkinableMenus* skinner) {
  return item->OnAdvancedDrawItem == TAdvancedMenuDrawItemEvent(skinner, &TsSkinableMenus::DrawPopupItem) &&
         item->OnMeasureItem == TMenuMeasureItemEvent(skinner, &TsSkinableMenus::MeasurePopupItem);
}

TEST_F(MenuSkinnerTest, PopupItemsKeepTheProgramsHandlersThroughHookAndUnhook) {
  TMenuItem* plain = AddItem(popup_->Items(), "Open");
  TMenuItem* own = AddItem(popup_->Items(), "Own");
  own->OnAdvancedDrawItem = program_.DrawEvent();
  own->OnMeasureItem = program_.MeasureEvent();
  TMenuItem* nested = AddItem(plain, "Nested");

  skinner_->HookPopup(popup_.get(), true);
  EXPECT_TRUE(popup_->OwnerDraw());
  EXPECT_TRUE(popup_->MenuAnimation().Contains(maNone));
  EXPECT_TRUE(HasSkinnerPopupHandlers(plain, skinner_));
  EXPECT_TRUE(HasSkinnerPopupHandlers(nested, skinner_)) << "submenus too";
  EXPECT_TRUE(own->OnAdvancedDrawItem == program_.DrawEvent());
  EXPECT_TRUE(own->OnMeasureItem == program_.MeasureEvent());

  skinner_->HookPopup(popup_.get(), false);
  EXPECT_FALSE(popup_->OwnerDraw());
  EXPECT_FALSE(popup_->MenuAnimation().Contains(maNone));
  EXPECT_FALSE(plain->OnAdvancedDrawItem.Assigned());
  EXPECT_FALSE(nested->OnMeasureItem.Assigned());
  EXPECT_TRUE(own->OnAdvancedDrawItem == program_.DrawEvent());
  EXPECT_TRUE(own->OnMeasureItem == program_.MeasureEvent());

  // The program's measuring still decides the size of its item once hooked.
  skinner_->HookPopup(popup_.get(), true);
  TBitmap canvasBitmap(10, 10);
  Integer width = 0, height = 0;
  own->MeasureItem(*canvasBitmap.Canvas(), width, height);
  EXPECT_EQ(width, 77);
  EXPECT_EQ(height, 33);
}

TEST_F(MenuSkinnerTest, MenuBarItemsAlwaysTakeTheSkinnersHandlersUnlessPopupsStayUnskinned) {
  TMainMenu menu(nullptr);
  auto* top = new TMenuItem(&menu);
  top->SetCaption("&File");
  menu.Items()->Add(top);
  auto* below = new TMenuItem(&menu);
  below->SetCaption("Exit");
  top->Add(below);
  top->OnAdvancedDrawItem = program_.DrawEvent();
  const TAdvancedMenuDrawItemEvent mainDraw(skinner_, &TsSkinableMenus::DrawMainMenuItem);

  const struct {
    bool skinnedPopups, ownerDrawBefore, ownerDrawAfter;
    bool skinnerHandlers;
  } cases[] = {
      {true, false, true, true},
      {false, false, false, false},
      {false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("skinned popups " + std::to_string(c.skinnedPopups) + ", owner-draw " +
                 std::to_string(c.ownerDrawBefore));
    top->OnAdvancedDrawItem = program_.DrawEvent();
    menu.SetOwnerDraw(c.ownerDrawBefore);
    manager_->SetSkinnedPopups(c.skinnedPopups);
    skinner_->HookMainMenu(&menu, true);
    EXPECT_EQ(menu.OwnerDraw(), c.ownerDrawAfter);
    EXPECT_EQ(top->OnAdvancedDrawItem == mainDraw, c.skinnerHandlers);
    skinner_->HookItems(top, c.skinnedPopups);
    EXPECT_EQ(HasSkinnerPopupHandlers(below, skinner_), c.skinnedPopups);
  }

  manager_->SetSkinnedPopups(true);
  skinner_->HookMainMenu(&menu, true);
  skinner_->HookMainMenu(&menu, false);
  EXPECT_FALSE(menu.OwnerDraw());
  EXPECT_FALSE(top->OnAdvancedDrawItem.Assigned());
  EXPECT_FALSE(top->OnMeasureItem.Assigned());
}

TEST_F(MenuSkinnerTest, TheSkinsActiveStateHooksEveryMenuOfTheApplicationAndAGoingSkinnerLetsGo) {
  TForm* form = NewForm<TForm>(Application);
  auto* menu = new TMainMenu(form);
  auto* top = new TMenuItem(form);
  top->SetCaption("&Edit");
  menu->Items()->Add(top);
  auto* popup = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("Copy");
  popup->Items()->Add(item);

  skinner_->UpdateActive();
  EXPECT_TRUE(skinner_->Active());
  EXPECT_TRUE(menu->OwnerDraw());
  EXPECT_TRUE(popup->OwnerDraw());
  EXPECT_TRUE(HasSkinnerPopupHandlers(item, skinner_));

  manager_->LoadedSkin().Active = false;
  skinner_->UpdateActive();
  EXPECT_FALSE(menu->OwnerDraw());
  EXPECT_FALSE(popup->OwnerDraw());
  EXPECT_FALSE(item->OnAdvancedDrawItem.Assigned());

  // Items must not call into a skinner that is gone.
  manager_->LoadedSkin().Active = true;
  skinner_->UpdateActive();
  manager_.reset();
  EXPECT_FALSE(item->OnAdvancedDrawItem.Assigned());
  EXPECT_FALSE(top->OnMeasureItem.Assigned());
  delete form;
}

TEST_F(MenuSkinnerTest, MeasuringDividersCaptionsAndTheExtraLine) {
  TMenuItem* first = AddItem(popup_->Items(), "Open");
  TMenuItem* divider = AddItem(popup_->Items(), "-");
  TMenuItem* caption = AddItem(popup_->Items(), "-Title-");
  TBitmap canvasBitmap(10, 10);
  TCanvas& canvas = *canvasBitmap.Canvas();
  Integer width = 0, height = 0;
  skinner_->MeasurePopupItem(divider, &canvas, width, height);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(skinner_->LastItemType(), smDivider);
  skinner_->MeasurePopupItem(caption, &canvas, width, height);
  EXPECT_EQ(skinner_->LastItemType(), smCaption);
  canvas.Font()->Assign(Screen->MenuFont());
  const Integer letter = canvas.TextHeight("W");
  EXPECT_EQ(height, static_cast<Integer>(std::nearbyint(1.25 * letter)) + 4);

  // The program names the extra line; with the menus' extra line on, it widens the first column.
  manager_->OnGetMenuExtraLineData = TacGetExtraLineData(&program_, &TProgramHandlers::ExtraLine);
  Integer plainWidth = 0;
  skinner_->MeasurePopupItem(first, &canvas, plainWidth, height);
  manager_->MenuSupport().UseExtraLine = true;
  Integer lineWidth = 0;
  skinner_->MeasurePopupItem(first, &canvas, lineWidth, height);
  EXPECT_EQ(lineWidth, plainWidth + 32);
  program_.extraLineVisible = false;
  skinner_->MeasurePopupItem(first, &canvas, lineWidth, height);
  EXPECT_EQ(lineWidth, plainWidth);

  // A level led by "SkinSelectItem" never shows one and never asks.
  program_.extraLineVisible = true;
  first->SetName("SkinSelectItem");
  const int asked = program_.extraLineQueries;
  skinner_->MeasurePopupItem(first, &canvas, lineWidth, height);
  EXPECT_EQ(lineWidth, plainWidth);
  EXPECT_EQ(program_.extraLineQueries, asked);
}

// A popup level painted item by item on a memory canvas as the system would ask for it: the
// items stacked from the top, as wide as the client area, the level's size measured.
struct PaintedLevel {
  TSize level;
  std::vector<TRect> rects;
  std::unique_ptr<TBitmap> canvas;
};

PaintedLevel LayOut(TsSkinableMenus& skinner, TPopupMenu& popup) {
  PaintedLevel painted;
  TBitmap scratch(10, 10);
  TMenuItem* first = popup.Items()->Items(0);
  painted.level = {skinner.PopupWidth(*scratch.Canvas(), first) + 6, skinner.PopupHeight(*scratch.Canvas(), first) + 6};
  Integer top = 0;
  for (Integer i = 0; i < popup.Items()->Count(); ++i) {
    const Integer h = skinner.ItemHeight(*scratch.Canvas(), popup.Items()->Items(i));
    painted.rects.push_back({0, top, painted.level.cx - 6, top + h});
    top += h;
  }
  painted.canvas = std::make_unique<TBitmap>(painted.level.cx - 6, painted.level.cy - 6, pf32bit);
  painted.canvas->Canvas()->Brush()->SetColor(clBlack);
  painted.canvas->Canvas()->FillRect({0, 0, painted.level.cx, painted.level.cy});
  return painted;
}

TEST_F(MenuSkinnerTest, PopupItemsPaintedInTheirStatesOnAMemoryCanvas) {
  TMenuItem* open = AddItem(popup_->Items(), "Open");
  open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  TMenuItem* divider = AddItem(popup_->Items(), "-");
  TMenuItem* checked = AddItem(popup_->Items(), "Wrap");
  checked->SetChecked(true);
  TMenuItem* disabled = AddItem(popup_->Items(), "Print");
  disabled->SetEnabled(false);
  TMenuItem* caption = AddItem(popup_->Items(), "-Tools-");
  skinner_->HookPopup(popup_.get(), true);
  PaintedLevel painted = LayOut(*skinner_, *popup_);
  TCanvas& canvas = *painted.canvas->Canvas();
  TBitmap& pixels = *painted.canvas;

  const Rgb mainMenu = SectionColour(kMainMenuSection, false);
  const Rgb item = SectionColour(kMenuItemSection, false);
  const Rgb selected = SectionColour(kMenuItemSection, true);
  const Rgb icoLine = SectionColour(kIcoLineSection, false);
  auto draw = [&](TMenuItem* which, TOwnerDrawState state) {
    which->AdvancedDrawItem(canvas, painted.rects[static_cast<std::size_t>(which->MenuIndex())], state, false);
  };
  auto middle = [&](TMenuItem* which) {
    const TRect& r = painted.rects[static_cast<std::size_t>(which->MenuIndex())];
    return r.Top + r.Height() / 2;
  };

  // The background of the level: the section, the icon column after the frame, keyed corners cut.
  draw(open, {});
  const TacPopupBitmap* entry = skinner_->FindPopupBitmap(open, 0, nullptr, 0);
  ASSERT_NE(entry, nullptr);
  TBitmap& background = *entry->Image;
  EXPECT_EQ(background.Width(), painted.level.cx);
  EXPECT_EQ(background.Height(), painted.level.cy);
  EXPECT_EQ(RgbAt(background, background.Width() - 10, background.Height() / 2), mainMenu);
  EXPECT_EQ(RgbAt(background, 3 + 2, background.Height() / 2), icoLine);
  EXPECT_EQ(skinner_->SkinBorderWidth(), 3);
  const Integer w = background.Width(), h = background.Height();
  const std::vector<TRect> corners{{0, 0, 2, 1},     {w - 2, 0, w, 1},     {0, 1, 1, 2},     {w - 1, 1, w, 2},
                                   {0, h - 2, 1, h - 1}, {w - 1, h - 2, w, h - 1}, {0, h - 1, 2, h}, {w - 2, h - 1, w, h}};
  EXPECT_EQ(skinner_->CornerRects().size(), corners.size());
  for (const TRect& corner : corners)
    EXPECT_NE(std::find(skinner_->CornerRects().begin(), skinner_->CornerRects().end(), corner),
              skinner_->CornerRects().end())
        << corner.Left << "," << corner.Top;

  // Normal and selected: MENUITEM's two states, away from the text.
  EXPECT_EQ(RgbAt(pixels, 10, middle(open)), item) << Describe(RgbAt(pixels, 10, middle(open)));
  draw(open, TOwnerDrawState{odSelected});
  EXPECT_EQ(RgbAt(pixels, 10, middle(open)), selected);
  // The shortcut is written before the right edge, in the selected text colour somewhere.
  const TRect& openRect = painted.rects[0];
  bool shortCutSeen = false;
  for (Integer x = openRect.Right - 60; x < openRect.Right - 8; ++x)
    for (Integer y = openRect.Top; y < openRect.Bottom; ++y)
      shortCutSeen = shortCutSeen || RgbAt(pixels, x, y) == SectionColour(kMenuItemSection, false);
  EXPECT_TRUE(shortCutSeen) << "HOTFONTCOLOR is the normal colour in the flat skin";

  // Checked: the box image at the margin, vertically centred, its one-pixel key border showing
  // the item.
  draw(checked, {});
  const TRect& checkRect = painted.rects[2];
  const Integer checkTop = checkRect.Top + (checkRect.Height() - 8) / 2;
  EXPECT_EQ(RgbAt(pixels, 2 + 3, checkTop + 3), flat_skin::IconColour(kBoxCheckedIcon, 0));
  EXPECT_EQ(RgbAt(pixels, 2, checkTop), item);

  // Disabled: 40 % of the item over 60 % of its own ground (MENUITEM, opaque here), so the icon
  // column and the frame behind the level do not show through.
  draw(disabled, {});
  const TRect& disabledRect = painted.rects[3];
  for (const Integer x : {Integer{0}, Integer{10}, disabledRect.Right - 4, disabledRect.Right - 1})
    EXPECT_EQ(RgbAt(pixels, x, middle(disabled)), item) << x << ": " << Describe(RgbAt(pixels, x, middle(disabled)));

  // Divider: the skin's border colour on the item's top row from past the icon column, on the
  // ground its neighbours show from its left edge to its right.
  draw(divider, {});
  const TRect& line = painted.rects[1];
  EXPECT_EQ(RgbAt(pixels, 2 + 16 + 8 + 2 + 5, line.Top), kBorderColour);
  // (MENUITEM's mask keeps its 3-pixel corners for what lies behind.)
  for (const Integer x : {Integer{3}, Integer{5}, Integer{2 + 16 + 8 + 2 + 5}, line.Right - 4})
    EXPECT_EQ(RgbAt(pixels, x, line.Top + 1), item) << x;

  // Caption: MENUCAPTION inside a one-pixel frame of the background (the icon column there).
  draw(caption, {});
  const TRect& title = painted.rects[4];
  EXPECT_EQ(RgbAt(pixels, 0, title.Top + 1), icoLine);
  EXPECT_EQ(RgbAt(pixels, 3, title.Top + 2), SectionColour(kMenuCaptionSection, false));

  SaveBitmapArtifact(pixels, "menu_items_painted");
}

// A canvas of no window laid out right to left (a picture the program makes) keeps its layout:
// the item lies where the canvas puts the rectangle it was given, not at the other side.
TEST_F(MenuSkinnerTest, AnItemOnAMirroredCanvasOfNoWindowLiesWhereTheCanvasPutsIt) {
  TMenuItem* open = AddItem(popup_->Items(), "Open");
  skinner_->HookPopup(popup_.get(), true);
  const PaintedLevel painted = LayOut(*skinner_, *popup_);
  const TRect& rect = painted.rects[0];
  struct TPainter {
    const char* Name;
    void (TsSkinableMenus::*Draw)(TObject*, TCanvas*, const TRect&, TOwnerDrawState);
  };
  for (const TPainter& painter : {TPainter{"popup item", &TsSkinableMenus::DrawPopupItem},
                                  TPainter{"menu bar item", &TsSkinableMenus::DrawMainMenuItem}}) {
    SCOPED_TRACE(painter.Name);
    // Twice the item's width: the mirrored place is the right half.
    TBitmap picture(2 * rect.Width(), rect.Height(), pf32bit);
    picture.Canvas()->Brush()->SetColor(clBlack);
    picture.Canvas()->FillRect({0, 0, picture.Width(), picture.Height()});
    ::SetLayout(picture.Canvas()->Handle(), LAYOUT_RTL);
    (skinner_->*painter.Draw)(open, picture.Canvas(), {0, 0, rect.Width(), rect.Height()}, {});
    ::SetLayout(picture.Canvas()->Handle(), 0);
    ::GdiFlush();
    const Rgb black{0, 0, 0};
    EXPECT_NE(RgbAt(picture, picture.Width() - 4, rect.Height() / 2), black) << "painted at the right half";
    EXPECT_EQ(RgbAt(picture, 4, rect.Height() / 2), black) << "nothing at the left half";
  }
}

TEST_F(MenuSkinnerTest, TheProgramsOwnDrawItemStillRunsAndAnInactiveSkinPaintsNothing) {
  TMenuItem* open = AddItem(popup_->Items(), "Open");
  open->OnDrawItem = TMenuDrawItemEvent(&program_, &TProgramHandlers::DrawPlain);
  skinner_->HookPopup(popup_.get(), true);
  PaintedLevel painted = LayOut(*skinner_, *popup_);
  open->AdvancedDrawItem(*painted.canvas->Canvas(), painted.rects[0], {}, false);
  EXPECT_EQ(program_.draws, 1);
  EXPECT_NE(RgbAt(*painted.canvas, 10, 5), (Rgb{0, 0, 0}));

  PaintedLevel untouched = LayOut(*skinner_, *popup_);
  manager_->LoadedSkin().Active = false;
  open->AdvancedDrawItem(*untouched.canvas->Canvas(), untouched.rects[0], TOwnerDrawState{odSelected}, false);
  for (Integer y = 0; y < untouched.canvas->Height(); y += 3)
    for (Integer x = 0; x < untouched.canvas->Width(); x += 3)
      ASSERT_EQ(RgbAt(*untouched.canvas, x, y), (Rgb{0, 0, 0})) << x << "," << y;
  EXPECT_EQ(program_.draws, 1) << "nothing at all while the skin is off";
}


TEST_F(MenuSkinnerTest, TheExtraLineStandsBesideTheFirstColumnWithTheProgramsCaption) {
  manager_->MenuSupport().UseExtraLine = true;
  manager_->OnGetMenuExtraLineData = TacGetExtraLineData(&program_, &TProgramHandlers::ExtraLine);
  for (const char* caption : {"One", "Two", "Three", "Four", "Five", "Six", "Seven"}) AddItem(popup_->Items(), caption);
  skinner_->HookPopup(popup_.get(), true);
  PaintedLevel painted = LayOut(*skinner_, *popup_);
  for (Integer i = 0; i < popup_->Items()->Count(); ++i)
    popup_->Items()->Items(i)->AdvancedDrawItem(*painted.canvas->Canvas(), painted.rects[static_cast<std::size_t>(i)],
                                                {}, false);
  SaveBitmapArtifact(*painted.canvas, "menu_extra_line");

  const TacPopupBitmap* entry = skinner_->FindPopupBitmap(popup_->Items()->Items(0), 0, nullptr, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->ExtraLine);
  EXPECT_EQ(skinner_->ExtraLineSpace(entry), 32);
  // The strip (32 wide inside the frame) in EXTRALINE's colour, its caption in its text colour
  // from 12 pixels above the bottom upwards; the items start after it.
  TBitmap& canvas = *painted.canvas;
  const Rgb line = SectionColour(kExtraLineSection, false);
  EXPECT_EQ(RgbAt(canvas, 2, 2), line);
  Integer textTop = canvas.Height(), textBottom = -1, textLeft = 32, textRight = -1;
  for (Integer y = 0; y < canvas.Height(); ++y)
    for (Integer x = 0; x < 32; ++x)
      if (RgbAt(canvas, x, y) != line) {
        textTop = std::min(textTop, y);
        textBottom = std::max(textBottom, y);
        textLeft = std::min(textLeft, x);
        textRight = std::max(textRight, x);
      }
  // The client area is the background's less 3 pixels each side: the caption starts 12 pixels
  // above the line's bottom, which is the client's.
  EXPECT_LE(textBottom, canvas.Height() - 12) << "the caption ends near the bottom";
  EXPECT_GT(textBottom, canvas.Height() - 12 - 6);
  EXPECT_GT(textBottom - textTop, 2 * (textRight - textLeft)) << "written along the line";
  EXPECT_LE(std::abs((textLeft + textRight) - 31), 3) << "centred across the line";
  EXPECT_EQ(RgbAt(canvas, 32 + 10, painted.rects[0].Top + 5), SectionColour(kMenuItemSection, false));
}

// On a Middle East system a right-to-left level has its extra line at the right, written as it
// reads (not turned back to front with the rest of the background), and its items start at the
// client's left edge.
TEST_F(MenuSkinnerTest, ARightToLeftLevelsExtraLineStandsAtTheRightAndReadsAsItIs) {
  manager_->MenuSupport().UseExtraLine = true;
  manager_->OnGetMenuExtraLineData = TacGetExtraLineData(&program_, &TProgramHandlers::ExtraLine);
  for (const char* caption : {"One", "Two", "-", "Three", "Four", "Five", "Six"}) AddItem(popup_->Items(), caption);
  popup_->SetBiDiMode(bdRightToLeft);
  skinner_->HookPopup(popup_.get(), true);
  const Rgb line = SectionColour(kExtraLineSection, false);
  const Rgb item = SectionColour(kMenuItemSection, false);
  constexpr Integer kLine = 32;

  // The strip's pixels, column by column from its left, in each direction.
  std::vector<std::vector<Rgb>> strips[2];
  for (const bool middleEast : {false, true}) {
    SCOPED_TRACE(middleEast ? "Middle East" : "no right-to-left support");
    TSysLocaleScope locale({middleEast});
    skinner_->ClearPopupBitmapCache();
    PaintedLevel painted = LayOut(*skinner_, *popup_);
    TBitmap& canvas = *painted.canvas;
    for (Integer i = 0; i < popup_->Items()->Count(); ++i)
      popup_->Items()->Items(i)->AdvancedDrawItem(*canvas.Canvas(), painted.rects[static_cast<std::size_t>(i)], {},
                                                  false);
    SaveBitmapArtifact(canvas, middleEast ? "menu_extra_line_right_to_left" : "menu_extra_line_left_to_right");
    const Integer width = canvas.Width();
    const Integer stripLeft = middleEast ? width - kLine : 0;
    for (Integer x = stripLeft; x < stripLeft + kLine; ++x) {
      std::vector<Rgb> column;
      for (Integer y = 0; y < canvas.Height(); ++y) column.push_back(RgbAt(canvas, x, y));
      strips[middleEast].push_back(std::move(column));
    }
    // The strip's ground at its outer side; the items, dividers included, on the other.
    const Integer middle = painted.rects[0].Top + painted.rects[0].Height() / 2;
    EXPECT_EQ(RgbAt(canvas, middleEast ? width - 2 : 1, middle), line);
    EXPECT_EQ(RgbAt(canvas, middleEast ? 4 : width - 4, middle), item);
    const TRect& divider = painted.rects[2];
    EXPECT_EQ(RgbAt(canvas, middleEast ? width - 2 : 1, divider.Top + 1), line) << "beside the divider";
    EXPECT_EQ(RgbAt(canvas, middleEast ? width - kLine - 4 : kLine + 4, divider.Top + 1), item)
        << "the divider's ground after the strip";
  }
  // The same caption in both directions, not its mirror image (which differs: the test means something).
  std::vector<std::vector<Rgb>> mirrored(strips[0].rbegin(), strips[0].rend());
  ASSERT_TRUE(mirrored != strips[0]);
  EXPECT_TRUE(strips[1] == strips[0]) << "the right-to-left strip reads as the left-to-right one";
}

// Counts the pixels of the item's part of the canvas, between two columns, that differ from `plain`.
Integer CountUnlike(TBitmap& canvas, const TRect& item, Integer left, Integer right, const Rgb& plain) {
  Integer count = 0;
  for (Integer y = item.Top + 2; y < item.Bottom - 2; ++y)
    for (Integer x = left; x < right; ++x) count += RgbAt(canvas, x, y) == plain ? 0 : 1;
  return count;
}

TEST_F(MenuSkinnerTest, AnItemsOwnPictureRightAlignedCaptionAndSystemCommandGlyph) {
  popup_->SetName("SysMenu");
  TMenuItem* pictured = AddItem(popup_->Items(), "Pictured");
  TBitmap* picture = pictured->Bitmap();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(8, 8);
  picture->Canvas()->Brush()->SetColor(clBlue);
  picture->Canvas()->FillRect({0, 0, 8, 8});
  pictured->SetChecked(true);
  AddItem(popup_->Items(), "\x08Right");
  TMenuItem* close = AddItem(popup_->Items(), "");
  close->SetTag(0xF060);
  AddItem(popup_->Items(), "");
  skinner_->HookPopup(popup_.get(), true);
  PaintedLevel painted = LayOut(*skinner_, *popup_);
  for (Integer i = 0; i < popup_->Items()->Count(); ++i)
    popup_->Items()->Items(i)->AdvancedDrawItem(*painted.canvas->Canvas(), painted.rects[static_cast<std::size_t>(i)],
                                                {}, false);
  SaveBitmapArtifact(*painted.canvas, "menu_item_glyphs");
  TBitmap& canvas = *painted.canvas;
  const Rgb item = SectionColour(kMenuItemSection, false);

  // Checked with a picture: the pressed button behind the picture (a pixel wider), no check mark.
  const TRect& first = painted.rects[0];
  const Integer top = first.Top + (first.Height() - 8) / 2, left = (first.Height() - 8) / 2;
  EXPECT_EQ(RgbAt(canvas, left + 4, top + 4), (Rgb{0, 0, 255}));
  EXPECT_EQ(RgbAt(canvas, left - 1, top + 4), SectionColour(kSpeedButtonSmallSection, true));
  EXPECT_EQ(RgbAt(canvas, 2, first.Top + 3), item) << "no check mark";

  // A caption led by a backspace is written at the right, six blanks before the edge.
  const TRect& second = painted.rects[1];
  EXPECT_EQ(CountUnlike(canvas, second, 28, second.Width() / 2, item), 0);
  EXPECT_GT(CountUnlike(canvas, second, second.Width() / 2, second.Width(), item), 0);

  // The system menu's close command shows its symbol where a command without one shows nothing.
  EXPECT_GT(CountUnlike(canvas, painted.rects[2], 0, 28, item), 0);
  EXPECT_EQ(CountUnlike(canvas, painted.rects[3], 0, 28, item), 0);
}

// The letters that stand for the command symbols must come out as symbols: a font the system lacks
// is replaced by a text face, and the menu would show "r" beside Close.
TEST(SystemCommandGlyphs, AreWrittenInAFontTheSystemHas) {
  TBitmap picture(8, 8, pf24bit);
  TCanvas& canvas = *picture.Canvas();
  canvas.Font()->SetName(SystemCommandGlyphFont());
  canvas.Font()->SetCharset(SYMBOL_CHARSET);
  canvas.Font()->SetSize(10);
  canvas.TextOut(0, 0, "r");  // selects the font
  char face[LF_FACESIZE] = {};
  ::GetTextFaceA(canvas.Handle(), LF_FACESIZE, face);
  EXPECT_STREQ(face, SystemCommandGlyphFont());
}

TEST_F(MenuSkinnerTest, MenuBarItemsPaintedOverTheBarsSection) {
  TMainMenu menu(nullptr);
  auto* top = new TMenuItem(&menu);
  top->SetCaption("&File");
  menu.Items()->Add(top);
  skinner_->HookMainMenu(&menu, true);
  TBitmap bar(120, 19, pf32bit);
  const TRect rect{20, 0, 100, 19};
  const Rgb line = SectionColour(kMenuLineSection, false);
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "normal");
    top->AdvancedDrawItem(*bar.Canvas(), rect, selected ? TOwnerDrawState{odSelected} : TOwnerDrawState{}, true);
    EXPECT_EQ(RgbAt(bar, 20 + 4, 9), SectionColour(kMenuItemSection, selected));
    EXPECT_EQ(RgbAt(bar, 20, 0), line) << "the item's cut corner shows the bar";
    EXPECT_EQ(RgbAt(bar, 10, 9), (Rgb{0, 0, 0})) << "nothing outside the item";
  }
}

// A form skinner's menu line picture as the registered source hands it out: a gradient, so the
// place read from it shows.
class TGradientMenuLine : public TacMenuLineSource {
 public:
  TGradientMenuLine() : picture(300, 25, pf32bit) {
    for (Integer y = 0; y < picture.Height(); ++y)
      for (Integer x = 0; x < picture.Width(); ++x) {
        Byte* p = picture.Dib().ScanLine(y) + 4 * x;
        p[0] = static_cast<Byte>(y * 8), p[1] = static_cast<Byte>(x / 2), p[2] = 0x40, p[3] = 0xFF;
      }
    SetMenuLineSource(this);
  }
  ~TGradientMenuLine() override { SetMenuLineSource(nullptr); }
  bool Find(TMenuItem*, HDC, const TRect&, TacMenuLinePlace& found) override {
    found.Picture = &picture;
    found.At = place;
    found.ExtendedBorders = extendedBorders;
    return true;
  }
  TBitmap picture;
  TPoint place{150, 3};
  bool extendedBorders = false;
};

TEST_F(MenuSkinnerTest, MenuBarItemsStandOnTheFormSkinnersMenuLineAtTheirPlace) {
  TMainMenu menu(nullptr);
  auto* top = new TMenuItem(&menu);
  top->SetCaption("&File");
  menu.Items()->Add(top);
  skinner_->HookMainMenu(&menu, true);
  TGradientMenuLine line;
  TBitmap bar(120, 19, pf32bit);
  const TRect rect{20, 0, 100, 19};
  const Rgb item = SectionColour(kMenuItemSection, false);
  top->AdvancedDrawItem(*bar.Canvas(), rect, TOwnerDrawState{}, true);
  // The cut corners show the picture at the item's place in it, not the bar's section.
  EXPECT_EQ(RgbAt(bar, 20, 0), RgbAt(line.picture, 150, 3));
  EXPECT_EQ(RgbAt(bar, 99, 18), RgbAt(line.picture, 150 + 79, 3 + 18));
  EXPECT_EQ(RgbAt(bar, 20 + 4, 9), item);

  // Disabled: the picture shows through 60 % over the whole item.
  top->SetEnabled(false);
  top->AdvancedDrawItem(*bar.Canvas(), rect, TOwnerDrawState{}, true);
  const Rgb under = RgbAt(line.picture, 150 + 4, 3 + 9), shown = RgbAt(bar, 20 + 4, 9);
  auto mixed = [](Byte shownChannel, Byte itemChannel, Byte underChannel) {
    return std::abs(int{shownChannel} - (itemChannel * 102 + underChannel * 153) / 255) <= 2;
  };
  EXPECT_TRUE(mixed(shown.R, item.R, under.R) && mixed(shown.G, item.G, under.G) && mixed(shown.B, item.B, under.B))
      << Describe(shown) << " from " << Describe(item) << " over " << Describe(under);
  SaveBitmapArtifact(bar, "menu_bar_item_on_gradient_line");
}

// A form with extended borders shows its cache through per-pixel alpha: the bar item's caption
// must keep the picture's full alpha where its strokes are, or the title reads as holes.
TEST_F(MenuSkinnerTest, MenuBarCaptionsKeepTheirAlphaOnAFormWithExtendedBorders) {
  TMainMenu menu(nullptr);
  auto* top = new TMenuItem(&menu);
  top->SetCaption("&File");
  menu.Items()->Add(top);
  skinner_->HookMainMenu(&menu, true);
  TGradientMenuLine line;
  line.extendedBorders = true;
  TBitmap bar(120, 19, pf32bit);
  const TRect rect{20, 0, 100, 19};
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    top->SetEnabled(enabled);
    top->AdvancedDrawItem(*bar.Canvas(), rect, TOwnerDrawState{}, true);
    ::GdiFlush();
    const Rgb item = SectionColour(kMenuItemSection, false);
    Integer strokes = 0, holes = 0;
    for (Integer y = 4; y < 15; ++y)
      for (Integer x = rect.Left + 4; x < rect.Right - 4; ++x) {
        const Byte* p = bar.Dib().ScanLine(y) + 4 * x;
        if (RgbAt(bar, x, y) != item && enabled) ++strokes;
        if (p[3] < 0xF0) ++holes;  // (the disabled blend leaves 254)
      }
    if (enabled) {
      EXPECT_GT(strokes, 10) << "the caption is written";
    } else {
      // A disabled caption is written in 40 % of its section's normal font colour over 60 % of that
      // section's colour, as on a form without extended borders; the ground then shows through 60 %.
      const Rgb font = SectionColour(kMenuLineSection, true), colour = SectionColour(kMenuLineSection, false);
      auto blend = [](Rgb over, Rgb under, Integer overOf255) {
        auto channel = [&](Byte o, Byte u) { return static_cast<Byte>((o * overOf255 + u * (255 - overOf255)) / 255); };
        return Rgb{channel(over.R, under.R), channel(over.G, under.G), channel(over.B, under.B)};
      };
      const Rgb dimmed = blend(font, colour, 102);
      auto alike = [](Rgb a, Rgb b) {
        return std::abs(a.R - b.R) <= 3 && std::abs(a.G - b.G) <= 3 && std::abs(a.B - b.B) <= 3;
      };
      Integer dimmedStrokes = 0, fullStrokes = 0;
      for (Integer y = 4; y < 15; ++y)
        for (Integer x = rect.Left + 4; x < rect.Right - 4; ++x) {
          const Rgb under = RgbAt(line.picture, line.place.X + x - rect.Left, line.place.Y + y);
          if (alike(RgbAt(bar, x, y), blend(dimmed, under, 102))) ++dimmedStrokes;
          if (alike(RgbAt(bar, x, y), blend(font, under, 102))) ++fullStrokes;
        }
      EXPECT_GT(dimmedStrokes, 10) << "the caption is written dimmed";
      EXPECT_EQ(fullStrokes, 0) << "not in the enabled font colour";
    }
    EXPECT_EQ(holes, 0);
  }
  SaveBitmapArtifact(bar, "menu_bar_item_extended_borders");
}

// An image list of plain squares, one per colour.
std::unique_ptr<TImageList> SquareImages(Integer size, std::initializer_list<TColor> colours) {
  auto images = std::make_unique<TImageList>(nullptr, size, size);
  for (const TColor colour : colours) {
    TBitmap square(size, size, pf24bit);
    square.Canvas()->Brush()->SetColor(colour);
    square.Canvas()->FillRect({0, 0, size, size});
    images->Add(&square, nullptr);
  }
  return images;
}

TEST_F(MenuSkinnerTest, ImageListGlyphsSizeTheColumnAndAPressedButtonStandsForTheCheck) {
  std::unique_ptr<TImageList> images = SquareImages(12, {clRed, clLime});
  std::unique_ptr<TImageList> subImages = SquareImages(20, {clBlue});
  TMenuItem* red = AddItem(popup_->Items(), "Red");
  red->SetImageIndex(0);
  TMenuItem* green = AddItem(popup_->Items(), "Green");
  green->SetImageIndex(1);
  green->SetChecked(true);
  TMenuItem* plain = AddItem(popup_->Items(), "Plain");
  plain->SetChecked(true);
  TMenuItem* more = AddItem(popup_->Items(), "More");
  TMenuItem* blue = AddItem(more, "Blue");
  blue->SetImageIndex(0);
  popup_->SetImages(images.get());
  more->SetSubMenuImages(subImages.get());
  skinner_->HookPopup(popup_.get(), true);

  // The level's list sets every item's glyph column, a submenu's own list its items'.
  EXPECT_EQ(MenuItemGlyphSize(red), (TSize{12, 12}));
  EXPECT_EQ(MenuItemGlyphSize(plain), (TSize{12, 12}));
  EXPECT_EQ(MenuItemGlyphSize(blue), (TSize{20, 20}));
  EXPECT_EQ(MenuItemImages(plain), nullptr) << "no ImageIndex";
  TBitmap scratch(10, 10);
  EXPECT_GE(skinner_->ItemHeight(*scratch.Canvas(), blue), 20 + 2 * skinner_->Margin);

  PaintedLevel painted = LayOut(*skinner_, *popup_);
  for (Integer i = 0; i < 3; ++i)
    popup_->Items()->Items(i)->AdvancedDrawItem(*painted.canvas->Canvas(), painted.rects[static_cast<std::size_t>(i)],
                                                {}, false);
  SaveBitmapArtifact(*painted.canvas, "menu_image_list_glyphs");
  TBitmap& canvas = *painted.canvas;
  const Rgb item = SectionColour(kMenuItemSection, false);
  auto glyphAt = [&](Integer index) {
    const TRect& r = painted.rects[static_cast<std::size_t>(index)];
    const Integer t = (r.Height() - 12) / 2;
    return TPoint{t, r.Top + t};
  };

  // The list's image at (T, T) of the item, drawn as it is; no check mark.
  const TPoint redAt = glyphAt(0);
  EXPECT_EQ(RgbAt(canvas, redAt.X + 6, redAt.Y + 6), (Rgb{255, 0, 0}));
  EXPECT_EQ(RgbAt(canvas, redAt.X - 1, redAt.Y + 6), item) << "unchecked: no backdrop";
  // Checked with a list's image: the pressed button a pixel around it, and no check mark.
  const TPoint greenAt = glyphAt(1);
  EXPECT_EQ(RgbAt(canvas, greenAt.X + 6, greenAt.Y + 6), (Rgb{0, 255, 0}));
  EXPECT_EQ(RgbAt(canvas, greenAt.X - 1, greenAt.Y + 6), SectionColour(kSpeedButtonSmallSection, true));
  EXPECT_EQ(RgbAt(canvas, greenAt.X + 12, greenAt.Y + 6), SectionColour(kSpeedButtonSmallSection, true));
  // Checked without an image: the skin's check mark at the margin, centred.
  const TRect& plainRect = painted.rects[2];
  const Integer checkTop = plainRect.Top + (plainRect.Height() - 8) / 2;
  EXPECT_EQ(RgbAt(canvas, 2 + 3, checkTop + 3), flat_skin::IconColour(kBoxCheckedIcon, 0));
  // The captions start after the list's glyph column, not a 16-pixel one.
  const Integer textLeft = 12 + 2 * skinner_->Margin + skinner_->Spacing;
  EXPECT_EQ(CountUnlike(canvas, painted.rects[0], redAt.X + 12, textLeft, item), 0);
  EXPECT_GT(CountUnlike(canvas, painted.rects[0], textLeft, textLeft + 12, item), 0);

  // A list that goes is let go by the menu and the item that named it.
  subImages.reset();
  EXPECT_EQ(more->SubMenuImages(), nullptr);
  EXPECT_EQ(MenuItemGlyphSize(blue), (TSize{12, 12}));
  images.reset();
  EXPECT_EQ(popup_->Images(), nullptr);
  EXPECT_EQ(MenuItemGlyphSize(red), (TSize{16, 16}));
}

TEST_F(MenuSkinnerTest, MenuBarItemsMeasureAndShowTheirListsImage) {
  std::unique_ptr<TImageList> images = SquareImages(14, {clRed});
  TMainMenu menu(nullptr);
  auto* file = new TMenuItem(&menu);
  file->SetCaption("&File");
  file->SetImageIndex(0);
  menu.Items()->Add(file);
  auto* edit = new TMenuItem(&menu);
  edit->SetCaption("&Edit");
  menu.Items()->Add(edit);
  menu.SetImages(images.get());
  skinner_->HookMainMenu(&menu, true);

  TBitmap bar(160, 19, pf32bit);
  TCanvas& canvas = *bar.Canvas();
  Integer withImage = 0, height = 0, without = 0;
  skinner_->MeasureMainMenuItem(file, &canvas, withImage, height);
  skinner_->MeasureMainMenuItem(edit, &canvas, without, height);
  canvas.Font()->Assign(Screen->MenuFont());
  EXPECT_EQ(withImage, canvas.TextWidth("File") + 14 + 6);
  EXPECT_EQ(without, canvas.TextWidth("Edit"));

  const TRect rect{20, 0, 20 + withImage + 8, 19};
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    file->SetEnabled(enabled);
    file->AdvancedDrawItem(canvas, rect, {}, true);
    const Rgb shown = RgbAt(bar, 20 + 3 + 7, (19 - 14) / 2 + 7);
    if (enabled) {
      EXPECT_EQ(shown, (Rgb{255, 0, 0})) << Describe(shown);
    } else {
      // Dimmed with the whole item: 40 % of the image over 60 % of the bar's ground.
      const Rgb under = SectionColour(kMenuLineSection, false);
      auto mixed = [](Byte shownChannel, Byte imageChannel, Byte underChannel) {
        return std::abs(int{shownChannel} - (imageChannel * 102 + underChannel * 153) / 255) <= 2;
      };
      EXPECT_TRUE(mixed(shown.R, 255, under.R) && mixed(shown.G, 0, under.G) && mixed(shown.B, 0, under.B))
          << Describe(shown) << " over " << Describe(under);
    }
  }
  SaveBitmapArtifact(bar, "menu_bar_item_image_list");
}

// An item with both a picture of its own and an image in a list shows the list's image, and is
// measured by it, in a popup level and on a menu bar.
TEST_F(MenuSkinnerTest, AnItemWithABitmapAndAListsImageIsMeasuredByTheImageItShows) {
  auto bluePicture = [](TMenuItem* item) {
    TBitmap* picture = item->Bitmap();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(8, 8);
    picture->Canvas()->Brush()->SetColor(clBlue);
    picture->Canvas()->FillRect({0, 0, 8, 8});
  };
  std::unique_ptr<TImageList> images = SquareImages(20, {clRed});
  TMenuItem* both = AddItem(popup_->Items(), "Both");
  bluePicture(both);
  both->SetImageIndex(0);
  TMenuItem* own = AddItem(popup_->Items(), "Own");
  bluePicture(own);
  popup_->SetImages(images.get());
  skinner_->HookPopup(popup_.get(), true);
  EXPECT_EQ(MenuItemGlyphSize(both), (TSize{20, 20}));
  EXPECT_EQ(MenuItemGlyphSize(own), (TSize{8, 8})) << "no ImageIndex: its own bitmap";
  TBitmap scratch(10, 10);
  const Integer rowHeight = skinner_->ItemHeight(*scratch.Canvas(), both);
  EXPECT_GE(rowHeight, 20 + 2 * skinner_->Margin);

  PaintedLevel painted = LayOut(*skinner_, *popup_);
  both->AdvancedDrawItem(*painted.canvas->Canvas(), painted.rects[0], {}, false);
  SaveBitmapArtifact(*painted.canvas, "menu_item_bitmap_and_list_image");
  TBitmap& canvas = *painted.canvas;
  const TRect& r = painted.rects[0];
  const Integer t = (r.Height() - 20) / 2;
  // The whole image inside the row, at (T, T); the caption after its 20-pixel glyph column.
  for (const TPoint p : {TPoint{t, r.Top + t}, TPoint{t + 19, r.Top + t + 19}, TPoint{t + 10, r.Top + t + 10}})
    EXPECT_EQ(RgbAt(canvas, p.X, p.Y), (Rgb{255, 0, 0})) << p.X << "," << p.Y;
  const Rgb item = SectionColour(kMenuItemSection, false);
  const Integer textLeft = 20 + 2 * skinner_->Margin + skinner_->Spacing;
  EXPECT_EQ(CountUnlike(canvas, r, t + 20, textLeft, item), 0);
  EXPECT_GT(CountUnlike(canvas, r, textLeft, textLeft + 12, item), 0);

  // A menu bar item: measured with the list's image and painted with it.
  std::unique_ptr<TImageList> barImages = SquareImages(14, {clRed});
  TMainMenu menu(nullptr);
  auto* file = new TMenuItem(&menu);
  file->SetCaption("&File");
  bluePicture(file);
  file->SetImageIndex(0);
  menu.Items()->Add(file);
  menu.SetImages(barImages.get());
  skinner_->HookMainMenu(&menu, true);
  TBitmap bar(160, 19, pf32bit);
  Integer width = 0, height = 0;
  skinner_->MeasureMainMenuItem(file, bar.Canvas(), width, height);
  bar.Canvas()->Font()->Assign(Screen->MenuFont());
  EXPECT_EQ(width, bar.Canvas()->TextWidth("File") + 14 + 6);
  file->AdvancedDrawItem(*bar.Canvas(), {20, 0, 20 + width + 8, 19}, {}, true);
  for (const Integer x : {20 + 3 + 1, 20 + 3 + 7, 20 + 3 + 13})
    EXPECT_EQ(RgbAt(bar, x, (19 - 14) / 2 + 7), (Rgb{255, 0, 0})) << x;
}

// A right-to-left menu is mirrored only on a system with right-to-left support (Wine's prefix has
// none, so the test says it has): the level's background, the check mark at the right, the
// caption ending at the glyph column, the shortcut at the left.
TEST_F(MenuSkinnerTest, RightToLeftPopupItemsAreMirroredOnAMiddleEastSystem) {
  TMenuItem* open = AddItem(popup_->Items(), "Open");
  open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  TMenuItem* wrap = AddItem(popup_->Items(), "Wrap");
  wrap->SetChecked(true);
  popup_->SetBiDiMode(bdRightToLeft);
  skinner_->HookPopup(popup_.get(), true);
  const Rgb item = SectionColour(kMenuItemSection, false);
  const Rgb check = flat_skin::IconColour(kBoxCheckedIcon, 0);
  const Integer glyphColumn = 16 + 2 * skinner_->Margin + skinner_->Spacing;

  for (const bool middleEast : {false, true}) {
    SCOPED_TRACE(middleEast ? "Middle East" : "no right-to-left support");
    TSysLocaleScope locale({middleEast});
    skinner_->ClearPopupBitmapCache();
    PaintedLevel painted = LayOut(*skinner_, *popup_);
    TBitmap& pixels = *painted.canvas;
    for (Integer i = 0; i < 2; ++i)
      popup_->Items()->Items(i)->AdvancedDrawItem(*pixels.Canvas(), painted.rects[static_cast<std::size_t>(i)], {},
                                                  false);
    SaveBitmapArtifact(pixels, middleEast ? "menu_items_right_to_left" : "menu_items_left_to_right");
    const TacPopupBitmap* entry = skinner_->FindPopupBitmap(open, 0, nullptr, 0);
    ASSERT_NE(entry, nullptr);
    TBitmap& background = *entry->Image;
    const Integer w = background.Width(), h = background.Height();
    // The icon column inside the frame: at the left, or mirrored at the right.
    const Integer column = middleEast ? w - 1 - 5 : 5;
    EXPECT_EQ(RgbAt(background, column, h / 2), SectionColour(kIcoLineSection, false));
    EXPECT_EQ(RgbAt(background, w - 1 - column, h / 2), SectionColour(kMainMenuSection, false));

    const TRect& wrapRect = painted.rects[1];
    const Integer width = wrapRect.Width();
    const Integer checkTop = wrapRect.Top + (wrapRect.Height() - 8) / 2;
    const Integer checkLeft = middleEast ? width - 2 - 8 : 2;
    EXPECT_EQ(RgbAt(pixels, checkLeft + 3, checkTop + 3), check);
    EXPECT_EQ(RgbAt(pixels, width - 1 - (checkLeft + 3), checkTop + 3), item) << "no check on the other side";
    if (middleEast) {
      // The caption ends where the glyph column begins; nothing of it in the left half.
      EXPECT_EQ(CountUnlike(pixels, wrapRect, 0, width / 2, item), 0);
      EXPECT_GT(CountUnlike(pixels, wrapRect, width - glyphColumn - 8, width - glyphColumn, item), 0);
      EXPECT_EQ(CountUnlike(pixels, wrapRect, width - glyphColumn, width - 2 - 8, item), 0);
      // The shortcut from 6 pixels in at the left.
      EXPECT_EQ(CountUnlike(pixels, painted.rects[0], 0, 6, item), 0);
      EXPECT_GT(CountUnlike(pixels, painted.rects[0], 6, 16, item), 0);
    } else {
      EXPECT_GT(CountUnlike(pixels, wrapRect, glyphColumn, glyphColumn + 8, item), 0);
      EXPECT_EQ(CountUnlike(pixels, wrapRect, width / 2, width, item), 0);
    }
  }
}

// A menu bar reading right to left has its item's picture at the right and its caption before it.
TEST_F(MenuSkinnerTest, RightToLeftMenuBarItemsHaveTheirImageAtTheRight) {
  std::unique_ptr<TImageList> images = SquareImages(14, {clRed});
  TMainMenu menu(nullptr);
  auto* file = new TMenuItem(&menu);
  file->SetCaption("&File");
  file->SetImageIndex(0);
  menu.Items()->Add(file);
  menu.SetImages(images.get());
  menu.SetBiDiMode(bdRightToLeft);
  skinner_->HookMainMenu(&menu, true);
  TBitmap bar(160, 19, pf32bit);
  const TRect rect{20, 0, 120, 19};
  const Integer middle = (19 - 14) / 2 + 7;
  const Rgb red{255, 0, 0};
  for (const bool middleEast : {false, true}) {
    SCOPED_TRACE(middleEast ? "Middle East" : "no right-to-left support");
    TSysLocaleScope locale({middleEast});
    bar.Canvas()->Brush()->SetColor(clBlack);
    bar.Canvas()->FillRect({0, 0, 160, 19});
    file->AdvancedDrawItem(*bar.Canvas(), rect, {}, true);
    SaveBitmapArtifact(bar, middleEast ? "menu_bar_item_right_to_left" : "menu_bar_item_left_to_right");
    const Integer glyphAt = middleEast ? rect.Right - 14 - 3 : rect.Left + 3;
    const Integer otherSide = middleEast ? rect.Left + 3 : rect.Right - 14 - 3;
    EXPECT_EQ(RgbAt(bar, glyphAt + 7, middle), red);
    EXPECT_NE(RgbAt(bar, otherSide + 7, middle), red);
    // The caption, centred in what the picture leaves: on the picture's other side.
    const Rgb item = SectionColour(kMenuItemSection, false);
    const Integer textMiddle = middleEast ? (rect.Left + 2 + rect.Right - 2 - 20) / 2 : (rect.Left + 2 + 20 + rect.Right - 2) / 2;
    EXPECT_GT(CountUnlike(bar, rect, textMiddle - 6, textMiddle + 6, item), 0);
  }
}

// What a timer saw of an open menu's popup window before it pressed Escape.
struct TSeenDropDown {
  HWND window = nullptr;
  RECT rect{};
  TPixels pixels;
  int ticks = 0;  // since it was seen
  int unseenTicks = 0;
  bool busy = false;
  const char* screenshot = nullptr;  // the picture's name, given by OpenDropDown
};
TSeenDropDown* seenDropDown = nullptr;

void CALLBACK ReadDropDownAndEscape(HWND, UINT, UINT_PTR, DWORD) {
  TSeenDropDown& seen = *seenDropDown;
  // A tick that comes while a stage pumps (the picture's wait, a key press settling) is skipped:
  // each stage runs once, in order, and none is passed over.
  if (seen.busy) return;
  const TFlagGuard busy(seen.busy);
  HWND window = ::FindWindowA("#32768", nullptr);
  if (seen.window == nullptr) {
    if (window == nullptr || !::IsWindowVisible(window)) {
      // A click that left the bar in its menu mode without a drop-down (a busy machine can part the
      // press from the release) would keep the modal menu loop, and the test, running for good.
      if (++seen.unseenTicks >= 60) ::EndMenu();
      return;
    }
    EXPECT_TRUE(PumpUntilIdle()) << "the drop-down is not painted whole";
    seen.window = window;
    ::GetWindowRect(window, &seen.rect);
    seen.pixels = CaptureWindow(window);
    SaveScreenshot(seen.screenshot);
  }
  // Escape closes the drop-down, a second one leaves the menu bar. The presses settle by pumping
  // here, which may hand them to the form instead of the menu's loop: from the third tick on, the
  // menu is ended on every tick until its loop has gone, so that the test never waits on it.
  if (seen.ticks < 2)
    PressKey(VK_ESCAPE);
  else
    ::EndMenu();
  ++seen.ticks;
}

// Opens the drop-down of a menu bar item by a real click and reads it (the menu is left by real
// Escape presses, and ended by EndMenu while it is still open).
TSeenDropDown OpenDropDown(HWND form, HMENU bar, UINT position, const char* screenshot) {
  RECT itemRect{};
  ::GetMenuItemRect(form, bar, position, &itemRect);
  TSeenDropDown seen;
  seen.screenshot = screenshot;
  seenDropDown = &seen;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &ReadDropDownAndEscape);
  ClickAt({(itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return seen.ticks > 3; })) << "the menu was not left";
  ::KillTimer(nullptr, timer);
  seenDropDown = nullptr;
  return seen;
}

TEST_F(MenuSkinnerTest, ARealMenuBarWithImagesOpensADropDownWithGlyphsAndChecks) {
  std::unique_ptr<TImageList> images = SquareImages(16, {clRed, clLime, clBlue});
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(120, 120, 360, 220);
  form->SetCaption("Menus with images");
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  file->SetImageIndex(2);
  menu->Items()->Add(file);
  auto* view = new TMenuItem(form);
  view->SetCaption("&View");
  menu->Items()->Add(view);
  auto addTo = [&](TMenuItem* parent, const char* caption, Integer image, bool checked) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    item->SetImageIndex(image);
    item->SetChecked(checked);
    parent->Add(item);
    return item;
  };
  addTo(file, "Open", 0, false);
  addTo(file, "Pinned", 1, true);
  addTo(file, "-", -1, false);
  addTo(file, "Word wrap", -1, true);
  menu->SetImages(images.get());
  form->SetMenu(menu);
  skinner_->HookMainMenu(menu, true);
  for (Integer i = 0; i < menu->Items()->Count(); ++i) skinner_->HookItems(menu->Items()->Items(i), true);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ::DrawMenuBar(form->Handle());
  ASSERT_TRUE(PumpUntilIdle());
  ParkCursor();

  // The bar: File is as wide as its caption and its image, which shows at its left.
  RECT fileRect{}, viewRect{};
  ASSERT_TRUE(::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &fileRect));
  ASSERT_TRUE(::GetMenuItemRect(form->Handle(), menu->Handle(), 1, &viewRect));
  {
    TBitmap scratch(10, 10);
    scratch.Canvas()->Font()->Assign(Screen->MenuFont());
    const Integer widened = scratch.Canvas()->TextWidth("File") + 16 + 6 - scratch.Canvas()->TextWidth("View");
    EXPECT_EQ((fileRect.right - fileRect.left) - (viewRect.right - viewRect.left), widened);
  }
  {
    const TPixels window = CaptureWindow(form->Handle());
    RECT frame{};
    ::GetWindowRect(form->Handle(), &frame);
    const Integer x = fileRect.left - frame.left + 3 + 8;
    const Integer y = (fileRect.top + fileRect.bottom) / 2 - frame.top;
    EXPECT_EQ(window.At(x, y), RGB(0, 0, 255)) << "the bar item's image";
  }

  // Opened by a real click: the drop-down shows the list's images, a pressed button behind the
  // checked one's and the skin's check mark on the checked item without an image.
  const TSeenDropDown seen = OpenDropDown(form->Handle(), menu->Handle(), 0, "menu_bar_with_image_list_open");
  ASSERT_NE(seen.window, nullptr) << "the drop-down was seen";

  TBitmap scratch(10, 10);
  const Integer rowHeight = skinner_->ItemHeight(*scratch.Canvas(), file->Items(0));
  auto shown = [&](Integer x, Integer y) {
    const COLORREF c = seen.pixels.At(x, y);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  // Window coordinates: the client area starts 3 pixels in; an item's glyph at (T, T) of it.
  const Integer t = (rowHeight - 16) / 2;
  EXPECT_EQ(shown(3 + t + 8, 3 + t + 8), (Rgb{255, 0, 0})) << "Open's image";
  EXPECT_EQ(shown(3 + t + 8, 3 + rowHeight + t + 8), (Rgb{0, 255, 0})) << "Pinned's image";
  EXPECT_EQ(shown(3 + t - 1, 3 + rowHeight + t + 8), SectionColour(kSpeedButtonSmallSection, true))
      << "the pressed button behind Pinned's image";
  const Integer wrapTop = 3 + 2 * rowHeight + 2;  // after the 2-pixel divider
  EXPECT_EQ(shown(3 + 2 + 3, wrapTop + (rowHeight - 8) / 2 + 3), flat_skin::IconColour(kBoxCheckedIcon, 0))
      << "Word wrap's check mark";
  skinner_->HookMainMenu(menu, false);
  FreeComponent(form);
}

// The image list of a skinned menu freed while the menu lives: the menu lets it go and is made
// again, so the bar item and the drop-down's items lose the glyph space (the system measures an
// owner-drawn item only when it is made), and painting them uses nothing of the list.
TEST_F(MenuSkinnerTest, AFreedImageListLeavesTheMenuWithoutItsGlyphSpace) {
  // The menu's own list (the bar item shows its image too), or the list the File item gives the
  // items under it.
  for (const bool itemsList : {false, true}) {
    SCOPED_TRACE(itemsList ? "the item's list for its submenu" : "the menu's list");
    std::unique_ptr<TImageList> images = SquareImages(24, {clRed, clLime});
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(120, 120, 360, 220);
    form->SetCaption("A list that goes");
    auto* menu = new TMainMenu(form);
    auto addTo = [&](TMenuItem* parent, const char* caption, Integer image) {
      auto* item = new TMenuItem(form);
      item->SetCaption(caption);
      item->SetImageIndex(image);
      parent->Add(item);
      return item;
    };
    TMenuItem* file = addTo(menu->Items(), "&File", itemsList ? -1 : 0);
    addTo(menu->Items(), "&View", -1);
    addTo(file, "Open", 0);
    addTo(file, "Pinned", 1);
    addTo(file, "Close", -1);
    if (itemsList)
      file->SetSubMenuImages(images.get());
    else
      menu->SetImages(images.get());
    form->SetMenu(menu);
    skinner_->HookMainMenu(menu, true);
    for (Integer i = 0; i < menu->Items()->Count(); ++i) skinner_->HookItems(menu->Items()->Items(i), true);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ::DrawMenuBar(form->Handle());
    ASSERT_TRUE(PumpUntilIdle());
    ParkCursor();

    TBitmap scratch(10, 10);
    scratch.Canvas()->Font()->Assign(Screen->MenuFont());
    const Integer textDifference = scratch.Canvas()->TextWidth("File") - scratch.Canvas()->TextWidth("View");
    auto barWidthDifference = [&] {
      RECT fileRect{}, viewRect{};
      ::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &fileRect);
      ::GetMenuItemRect(form->Handle(), menu->Handle(), 1, &viewRect);
      return (fileRect.right - fileRect.left) - (viewRect.right - viewRect.left);
    };
    auto rowsHeight = [&] {
      Integer sum = 0;
      for (Integer i = 0; i < file->Count(); ++i) sum += skinner_->ItemHeight(*scratch.Canvas(), file->Items(i));
      return sum;
    };
    if (!itemsList) {
      EXPECT_EQ(barWidthDifference(), textDifference + 24 + 6);
    }
    const Integer rowsWithList = rowsHeight();
    const TSeenDropDown before = OpenDropDown(form->Handle(), menu->Handle(), 0, "menu_image_list_before_freed");
    ASSERT_NE(before.window, nullptr);

    images.reset();
    EXPECT_EQ(menu->Images(), nullptr);
    EXPECT_EQ(file->SubMenuImages(), nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(barWidthDifference(), textDifference) << "the bar item made again, without the image's space";
    const Integer rowsWithout = rowsHeight();
    ASSERT_LT(rowsWithout, rowsWithList);
    const TSeenDropDown after = OpenDropDown(form->Handle(), menu->Handle(), 0, "menu_image_list_freed");
    ASSERT_NE(after.window, nullptr) << "the drop-down opened and painted";
    EXPECT_EQ((before.rect.bottom - before.rect.top) - (after.rect.bottom - after.rect.top),
              rowsWithList - rowsWithout);
    EXPECT_LT(after.rect.right - after.rect.left, before.rect.right - before.rect.left);
    // Where the first item's image stood: no red any more.
    const Integer t = (skinner_->ItemHeight(*scratch.Canvas(), file->Items(0)) - 16) / 2;
    const COLORREF at = after.pixels.At(3 + t + 8, 3 + t + 8);
    EXPECT_NE(at, RGB(255, 0, 0));
    skinner_->HookMainMenu(menu, false);
    FreeComponent(form);
  }
}

TEST_F(MenuSkinnerTest, ALevelsBackgroundGoesWithTheItemItWasMadeFor) {
  TMenuItem* first = AddItem(popup_->Items(), "Open");
  AddItem(popup_->Items(), "Close");
  skinner_->HookPopup(popup_.get(), true);
  ASSERT_NE(skinner_->FindPopupBitmap(first, 100, nullptr, 60), nullptr);
  EXPECT_EQ(skinner_->PopupBitmaps().size(), 1u);
  // Freed, its entry is gone: a new item made at the same address must not find the old level.
  popup_->Items()->Remove(first);
  delete first;
  EXPECT_TRUE(skinner_->PopupBitmaps().empty());
}

// What the timer saw of the open popup window before it ended the menu.
struct TOpenPopup {
  HWND window = nullptr;
  bool hasRegion = false;
  RECT rect{};
  std::vector<std::pair<TPoint, bool>> regionProbes;  // a point of the window, inside the region
  TPixels pixels;
  // The posted road: the region taken away, then asked back for a freed item and a live one.
  TsSkinableMenus* skinner = nullptr;
  NativeInt freedItem = 0, liveItem = 0;
  bool regionForFreedItem = false, regionForLiveItem = false;
};
TOpenPopup* openPopup = nullptr;

void CALLBACK ReadAndEndMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = ::FindWindowA("#32768", nullptr);
  if (window == nullptr || !::IsWindowVisible(window)) return;
  ::KillTimer(nullptr, timer);
  TOpenPopup& seen = *openPopup;
  seen.window = window;
  ::GetWindowRect(window, &seen.rect);
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  seen.hasRegion = ::GetWindowRgn(window, region.Get()) != ERROR;
  const Integer w = seen.rect.right - seen.rect.left, h = seen.rect.bottom - seen.rect.top;
  for (const TPoint p : {TPoint{0, 0}, TPoint{1, 0}, TPoint{2, 0}, TPoint{0, 1}, TPoint{1, 1}, TPoint{w - 1, 0},
                         TPoint{w - 2, 0}, TPoint{w - 3, 0}, TPoint{w - 1, 1}, TPoint{0, h - 1}, TPoint{1, h - 1},
                         TPoint{0, h - 2}, TPoint{w - 1, h - 1}, TPoint{w - 2, h - 1}, TPoint{w - 1, h - 2},
                         TPoint{w / 2, h / 2}})
    seen.regionProbes.push_back({p, seen.hasRegion && ::PtInRegion(region.Get(), p.X, p.Y) != FALSE});
  seen.pixels = CaptureWindow(window);
  SaveScreenshot("menu_popup_open");
  auto hasRegion = [window] {
    TRegion now(::CreateRectRgn(0, 0, 0, 0));
    return ::GetWindowRgn(window, now.Get()) != ERROR;
  };
  ::SetWindowRgn(window, nullptr, FALSE);
  seen.skinner->PaintPostedPopup(seen.freedItem);
  seen.regionForFreedItem = hasRegion();
  seen.skinner->PaintPostedPopup(seen.liveItem);
  seen.regionForLiveItem = hasRegion();
  ::EndMenu();
}

TEST_F(MenuSkinnerTest, ARealPopupIsShapedAndPaintedFromItsLevelsBackground) {
  AddItem(popup_->Items(), "Open");
  AddItem(popup_->Items(), "-");
  TMenuItem* close = AddItem(popup_->Items(), "Close");
  skinner_->HookPopup(popup_.get(), true);
  ParkCursor();
  TOpenPopup seen;
  seen.skinner = skinner_;
  seen.liveItem = reinterpret_cast<NativeInt>(close);
  {
    auto* gone = new TMenuItem(nullptr);
    seen.freedItem = reinterpret_cast<NativeInt>(gone);
    delete gone;
  }
  openPopup = &seen;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &ReadAndEndMenu);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(popup_->Popup(200, 150), 0) << "closed without a choice";
  ::KillTimer(nullptr, timer);
  openPopup = nullptr;
  ASSERT_NE(seen.window, nullptr) << "the popup window was seen";

  // The level's background was made for that window, its size.
  const TacPopupBitmap* entry = skinner_->FindPopupBitmap(seen.window);
  ASSERT_NE(entry, nullptr);
  const Integer w = seen.rect.right - seen.rect.left, h = seen.rect.bottom - seen.rect.top;
  EXPECT_EQ(entry->Image->Width(), w);
  EXPECT_EQ(entry->Image->Height(), h);

  // The staircase corners of the frame are out of the region, the rest is in.
  ASSERT_TRUE(seen.hasRegion);
  const std::vector<TRect>& corners = skinner_->CornerRects();
  ASSERT_EQ(corners.size(), 8u);
  for (const auto& [point, inside] : seen.regionProbes) {
    const bool cut = std::any_of(corners.begin(), corners.end(), [&](const TRect& r) { return r.Contains(point); });
    EXPECT_EQ(inside, !cut) << point.X << "," << point.Y;
  }

  // What the window shows: the frame from the background, the first item in MENUITEM's colour.
  auto shown = [&](Integer x, Integer y) {
    const COLORREF c = seen.pixels.At(x, y);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  EXPECT_EQ(shown(w - 2, h / 2), SectionColour(kMainMenuSection, false));
  EXPECT_EQ(shown(3 + 10, 3 + 6), SectionColour(kMenuItemSection, false));

  // A posted item that was freed meanwhile is not used; a live one gets its window shaped.
  EXPECT_FALSE(seen.regionForFreedItem);
  EXPECT_TRUE(seen.regionForLiveItem);

  // Shown again, larger: the new window gets a background of its size and its region.
  AddItem(popup_->Items(), "A longer item than the others");
  skinner_->HookPopup(popup_.get(), true);
  TOpenPopup again;
  again.skinner = skinner_;
  again.liveItem = seen.liveItem;
  openPopup = &again;
  const UINT_PTR second = ::SetTimer(nullptr, 0, 100, &ReadAndEndMenu);
  popup_->Popup(200, 150);
  ::KillTimer(nullptr, second);
  openPopup = nullptr;
  ASSERT_NE(again.window, nullptr);
  const TacPopupBitmap* renewed = skinner_->FindPopupBitmap(again.window);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(renewed->Image->Width(), again.rect.right - again.rect.left);
  EXPECT_GT(renewed->Image->Width(), w);
  EXPECT_TRUE(again.hasRegion);
}

// What the system shows of a right-to-left popup on a Middle East system.
struct TSeenPopup {
  HWND window = nullptr;
  RECT rect{};
  LONG_PTR exStyle = 0;
  TPixels pixels;
  const char* screenshot = "menu_popup_right_to_left";
};
TSeenPopup* seenPopup = nullptr;

void CALLBACK CaptureAndEndMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = ::FindWindowA("#32768", nullptr);
  if (window == nullptr || !::IsWindowVisible(window)) return;
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(PumpUntilIdle()) << "the popup is not painted whole";
  seenPopup->window = window;
  ::GetWindowRect(window, &seenPopup->rect);
  seenPopup->exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  seenPopup->pixels = CaptureWindow(window);
  SaveScreenshot(seenPopup->screenshot);
  ::EndMenu();
}

TEST_F(MenuSkinnerTest, ARealRightToLeftPopupShowsItsCheckAtTheRight) {
  TSysLocaleScope locale({true});
  AddItem(popup_->Items(), "Open")->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  AddItem(popup_->Items(), "Wrap")->SetChecked(true);
  AddItem(popup_->Items(), "-");
  AddItem(popup_->Items(), "Close");
  popup_->SetBiDiMode(bdRightToLeft);
  skinner_->HookPopup(popup_.get(), true);
  ParkCursor();
  TSeenPopup seen;
  seenPopup = &seen;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &CaptureAndEndMenu);
  ASSERT_NE(timer, 0u);
  popup_->Popup(200, 150);
  ::KillTimer(nullptr, timer);
  seenPopup = nullptr;
  ASSERT_NE(seen.window, nullptr) << "the popup window was seen";

  auto shown = [&](Integer x, Integer y) {
    const COLORREF c = seen.pixels.At(x, y);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  // The second item's check mark 2 pixels inside the item's right edge (the client area starts 3
  // pixels inside the window), and none at the left.
  TBitmap scratch(10, 10);
  const Integer w = seen.rect.right - seen.rect.left;
  const Integer top = skinner_->ItemHeight(*scratch.Canvas(), popup_->Items()->Items(0));
  const Integer height = skinner_->ItemHeight(*scratch.Canvas(), popup_->Items()->Items(1));
  const Integer checkTop = 3 + top + (height - 8) / 2;
  const Integer itemRight = w - 3;
  EXPECT_EQ(shown(itemRight - 2 - 8 + 3, checkTop + 3), flat_skin::IconColour(kBoxCheckedIcon, 0));
  EXPECT_EQ(shown(3 + 2 + 3, checkTop + 3), SectionColour(kMenuItemSection, false));
}

// A real popup with an extra line, shown left to right and then right to left: the right-to-left
// window has the strip at its right, reading as the left-to-right one does (not its mirror image),
// and the items' check marks at their right.
TEST_F(MenuSkinnerTest, ARealRightToLeftPopupHasItsExtraLineAtTheRight) {
  manager_->MenuSupport().UseExtraLine = true;
  manager_->OnGetMenuExtraLineData = TacGetExtraLineData(&program_, &TProgramHandlers::ExtraLine);
  for (const char* caption : {"Open", "Wrap", "Print", "Close"}) AddItem(popup_->Items(), caption);
  popup_->Items()->Items(1)->SetChecked(true);
  popup_->SetBiDiMode(bdRightToLeft);
  skinner_->HookPopup(popup_.get(), true);
  ParkCursor();
  constexpr Integer kLine = 32;
  const Rgb line = SectionColour(kExtraLineSection, false);
  const Rgb item = SectionColour(kMenuItemSection, false);
  const COLORREF check = [] {
    const Rgb c = flat_skin::IconColour(kBoxCheckedIcon, 0);
    return RGB(c.R, c.G, c.B);
  }();
  std::vector<std::vector<COLORREF>> strips[2];
  for (const bool middleEast : {false, true}) {
    SCOPED_TRACE(middleEast ? "Middle East" : "no right-to-left support");
    TSysLocaleScope locale({middleEast});
    skinner_->ClearPopupBitmapCache();
    TSeenPopup seen;
    seen.screenshot = middleEast ? "menu_popup_extra_line_right_to_left" : "menu_popup_extra_line_left_to_right";
    seenPopup = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &CaptureAndEndMenu);
    ASSERT_NE(timer, 0u);
    popup_->Popup(200, 150);
    ::KillTimer(nullptr, timer);
    seenPopup = nullptr;
    ASSERT_NE(seen.window, nullptr) << "the popup window was seen";
    auto shown = [&](Integer x, Integer y) {
      const COLORREF c = seen.pixels.At(x, y);
      return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
    };
    const Integer w = seen.rect.right - seen.rect.left, h = seen.rect.bottom - seen.rect.top;
    // The strip inside the frame on its side, the items on the other.
    const Integer stripLeft = middleEast ? w - 3 - kLine : 3;
    for (Integer x = stripLeft; x < stripLeft + kLine; ++x) {
      std::vector<COLORREF> column;
      for (Integer y = 3; y < h - 3; ++y) column.push_back(seen.pixels.At(x, y));
      strips[middleEast].push_back(std::move(column));
    }
    EXPECT_EQ(shown(stripLeft + 1, 5), line);
    EXPECT_EQ(shown(stripLeft + kLine - 2, 5), line);
    EXPECT_EQ(shown(middleEast ? 3 + 2 : w - 3 - 5, 3 + 5), item);
    // The check mark on the strip's side of its item.
    const Integer half = w / 2;
    EXPECT_GT(CountColour(seen.pixels, check, middleEast ? TRect{half, 0, w, h} : TRect{0, 0, half, h}), 0);
    EXPECT_EQ(CountColour(seen.pixels, check, middleEast ? TRect{0, 0, half, h} : TRect{half, 0, w, h}), 0);
  }
  std::vector<std::vector<COLORREF>> mirrored(strips[0].rbegin(), strips[0].rend());
  ASSERT_TRUE(mirrored != strips[0]) << "the caption is not its own mirror image";
  EXPECT_TRUE(strips[1] == strips[0]) << "the right-to-left strip reads as the left-to-right one";
}

// A popup window the system lays out right to left (its owner mirrored, or asked for) mirrors
// whatever is drawn into it: a right-to-left level must show in it just as in a plain window, not
// mirrored a second time (check at the left, text back to front).
TEST_F(MenuSkinnerTest, ARightToLeftPopupInAMirroredWindowIsMirroredOnce) {
  TSysLocaleScope locale({true});
  AddItem(popup_->Items(), "Open")->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  AddItem(popup_->Items(), "Wrap")->SetChecked(true);
  AddItem(popup_->Items(), "-");
  AddItem(popup_->Items(), "Close");
  popup_->SetBiDiMode(bdRightToLeft);
  skinner_->HookPopup(popup_.get(), true);
  ParkCursor();
  TSeenPopup seen[2];
  for (const bool mirrored : {false, true}) {
    TSeenPopup& each = seen[mirrored];
    each.screenshot = mirrored ? "menu_popup_mirrored_window" : "menu_popup_plain_window";
    seenPopup = &each;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &CaptureAndEndMenu);
    ASSERT_NE(timer, 0u);
    ::TrackPopupMenu(popup_->Handle(), (mirrored ? TPM_LAYOUTRTL : 0) | TPM_RETURNCMD | TPM_NOANIMATION, 200, 150, 0,
                     popup_->WindowHandle(), nullptr);
    ::KillTimer(nullptr, timer);
    seenPopup = nullptr;
    ASSERT_NE(each.window, nullptr) << "the popup window was seen";
    EXPECT_EQ((each.exStyle & WS_EX_LAYOUTRTL) != 0, mirrored);
  }
  const TSeenPopup& plain = seen[0];
  const TSeenPopup& mirrored = seen[1];
  ASSERT_EQ(mirrored.pixels.Width, plain.pixels.Width);
  ASSERT_EQ(mirrored.pixels.Height, plain.pixels.Height);
  Integer differing = 0;
  for (Integer y = 0; y < plain.pixels.Height; ++y)
    for (Integer x = 0; x < plain.pixels.Width; ++x) differing += mirrored.pixels.At(x, y) != plain.pixels.At(x, y);
  EXPECT_EQ(differing, 0) << "the mirrored window shows what the plain one shows";

  auto shown = [&](Integer x, Integer y) {
    const COLORREF c = mirrored.pixels.At(x, y);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  TBitmap scratch(10, 10);
  const Integer w = mirrored.rect.right - mirrored.rect.left;
  const Integer top = skinner_->ItemHeight(*scratch.Canvas(), popup_->Items()->Items(0));
  const Integer height = skinner_->ItemHeight(*scratch.Canvas(), popup_->Items()->Items(1));
  const Integer checkTop = 3 + top + (height - 8) / 2;
  EXPECT_EQ(shown(w - 3 - 2 - 8 + 3, checkTop + 3), flat_skin::IconColour(kBoxCheckedIcon, 0)) << "at the right";
  EXPECT_EQ(shown(3 + 2 + 3, checkTop + 3), SectionColour(kMenuItemSection, false)) << "none at the left";
}

// A form laid out right to left, as a program makes one.
class TMirroredForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    params.ExStyle |= WS_EX_LAYOUTRTL;
  }
};

// The menu bar of a form the system lays out right to left shows each item as the same form laid
// out plainly shows it (the items in the other order): the system's mirror must not turn the
// painted item back to front.
TEST_F(MenuSkinnerTest, MenuBarItemsOfAMirroredFormAreNotTurnedBackToFront) {
  std::unique_ptr<TImageList> images = SquareImages(16, {clRed});
  TPixels bars[2];
  RECT items[2]{};
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    TForm* form = mirrored ? NewForm<TMirroredForm>(nullptr) : NewForm<TForm>(nullptr);
    form->SetBounds(120, 120, 360, 220);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    file->SetImageIndex(0);
    menu->Items()->Add(file);
    auto* view = new TMenuItem(form);
    view->SetCaption("&View");
    menu->Items()->Add(view);
    menu->SetImages(images.get());
    form->SetMenu(menu);
    skinner_->HookMainMenu(menu, true);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ::DrawMenuBar(form->Handle());
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ((::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, mirrored);
    RECT frame{};
    ::GetWindowRect(form->Handle(), &frame);
    ASSERT_TRUE(::GetMenuItemRect(form->Handle(), menu->Handle(), 0, &items[mirrored]));
    ::OffsetRect(&items[mirrored], -frame.left, -frame.top);
    // Told in the window's mirrored coordinates: where it shows.
    if (mirrored) {
      const LONG width = frame.right - frame.left;
      items[mirrored] = {width - items[mirrored].right, items[mirrored].top, width - items[mirrored].left,
                         items[mirrored].bottom};
    }
    bars[mirrored] = CaptureWindow(form->Handle());
    SaveScreenshot(mirrored ? "menu_bar_mirrored_form" : "menu_bar_plain_form");
    skinner_->HookMainMenu(menu, false);
    FreeComponent(form);
  }
  const RECT& plain = items[0];
  const RECT& mirrored = items[1];
  ASSERT_EQ(plain.right - plain.left, mirrored.right - mirrored.left);
  ASSERT_EQ(plain.bottom - plain.top, mirrored.bottom - mirrored.top);
  EXPECT_GT(mirrored.left, plain.left) << "the first item at the right";
  Integer differing = 0;
  for (Integer y = 0; y < plain.bottom - plain.top; ++y)
    for (Integer x = 0; x < plain.right - plain.left; ++x)
      differing += bars[1].At(mirrored.left + x, mirrored.top + y) != bars[0].At(plain.left + x, plain.top + y);
  EXPECT_EQ(differing, 0) << "File shows the same in both forms";
}

}  // namespace
}  // namespace tervane::test
