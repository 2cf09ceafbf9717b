/*
 * Hooks the skinner's measure and draw handlers into the application's menus, answers the
 * measuring ones and builds one background picture for each popup level. A level is known by its
 * first item: measuring only looks its picture up and, while there is none, asks the program about
 * the extra line. The first lookup that brings a real width and height builds the picture, paints
 * it into the window if one is given and stores it for later lookups. The popup's frame and region
 * are set from that stored picture, which is dropped when the level's first item is freed.
 */
#include "skin/windows/menus/SkinableMenus.h"

#include <algorithm>

#include "platform/graphics/Colors.h"
#include "platform/system/SysLocale.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/masks/MaskRegions.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/sections/SectionBackground.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/SkinWords.h"
#include "skin/windows/menus/MenuBitmaps.h"
#include "skin/windows/menus/PopupItemLayout.h"

namespace tervane {

namespace {

std::unique_ptr<TacMenuSkinnerSlot> MakeSkinableMenus(TsSkinManager& manager) {
  return std::make_unique<TsSkinableMenus>(manager);
}

// DT_CALCRECT makes the call size the rectangle instead of drawing. Without DT_NOPREFIX an "&"
// counts as the accelerator mark and adds no width.
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP;

// The item that stands for its whole level, visible or not: it is the key of the background cache
// and what the extra line's event is given. An item without a parent stands for itself.
TMenuItem* LevelFirstItem(TMenuItem* item) {
  TMenuItem* parent = item->Parent();
  return parent != nullptr && parent->Count() > 0 ? parent->Items(0) : item;
}

// Leaves a handler that the program set itself in place when menus are unhooked.
template <class Event>
void ClearIfOurs(Event& event, const Event& ours) {
  if (event == ours) event.Clear();
}

// A handler already there wins, so a program that draws its own items keeps doing so and hooking
// twice changes nothing.
template <class Event>
void SetIfFree(Event& event, const Event& ours) {
  if (!event) event = ours;
}

// Measuring a popup item turns this on; nothing here turns it off except a call of
// `SetPopupMenuSkinning`.
bool popupMenuSkinning = false;

}  // namespace

void InstallSkinableMenus() { SetMenuSkinnerFactory(&MakeSkinableMenus); }

bool PopupMenuSkinning() { return popupMenuSkinning; }
void SetPopupMenuSkinning(bool on) { popupMenuSkinning = on; }

// Item tests

TSize MenuItemGlyphSize(TMenuItem* item) {
  if (item == nullptr) return {16, 16};
  // The picture painted is the list's image when the item names one, else its own bitmap: the
  // size measured must be that picture's.
  if (TCustomImageList* images = MenuItemImages(item)) return {images->Width(), images->Height()};
  if (item->HasBitmap()) return {item->Bitmap()->Width(), item->Bitmap()->Height()};
  // The level's list sets the glyph column even for an item without a picture of its own, so that
  // every caption of the level starts at the same place.
  if (TCustomImageList* images = item->GetImageList()) return {images->Width(), images->Height()};
  return {16, 16};
}

// A result other than null means that the item names an image and has a list to take it from;
// callers fall back to the item's own bitmap otherwise.
TCustomImageList* MenuItemImages(const TMenuItem* item) {
  if (item == nullptr || item->ImageIndex() < 0) return nullptr;
  return item->GetImageList();
}

bool ItemInLaterColumn(const TMenuItem* item) {
  const TMenuItem* parent = item->Parent();
  if (parent == nullptr) return item->Break() != mbNone;
  // The item itself is included, so a break of its own counts. With a single break at index 3,
  // items 0 to 2 are in the first column and item 3 and those after it are not.
  for (Integer i = 0; i <= parent->IndexOf(item); ++i)
    if (parent->Items(i)->Break() != mbNone) return true;
  return false;
}

bool MenuItemReadsRightToLeft(TMenuItem* item, TMenuItemPlace place) {
  const TMenu* menu = item != nullptr ? item->GetParentMenu() : nullptr;
  if (menu == nullptr || !SysLocale().MiddleEast) return false;
  // The two places differ on the modes that are neither plain left to right nor plain right to
  // left: those turn a popup round but not the bar.
  return place == TMenuItemPlace::Bar ? menu->BiDiMode() == bdRightToLeft : menu->BiDiMode() != bdLeftToRight;
}

// The search ends at the first visible item, whichever it is, so a hidden item is never the first.
// An item without a parent counts as both first and last of its level.
bool IsFirstVisibleItem(const TMenuItem* item) {
  const TMenuItem* parent = item->Parent();
  if (parent == nullptr) return true;
  for (Integer i = 0; i < parent->Count(); ++i)
    if (parent->Items(i)->Visible()) return parent->Items(i) == item;
  return false;
}

bool IsLastVisibleItem(const TMenuItem* item) {
  const TMenuItem* parent = item->Parent();
  if (parent == nullptr) return true;
  // Searched from the end; in a level with one visible item this test and the one for the first
  // both answer true.
  for (Integer i = parent->Count() - 1; i >= 0; --i)
    if (parent->Items(i)->Visible()) return parent->Items(i) == item;
  return false;
}

// TsSkinableMenus

TsSkinableMenus::TsSkinableMenus(TsSkinManager& manager) : manager_(manager) {}

TsSkinableMenus::~TsSkinableMenus() {
  // The items must not keep handlers of a skinner that is gone.
  if (active_) HookAllMenus(false);
}

void TsSkinableMenus::SetActive(bool on) {
  // Repeated calls with the same state end here and spare a walk through all the components.
  if (on == active_) return;
  active_ = on;
  HookAllMenus(on);
}

void TsSkinableMenus::UpdateActive() { SetActive(manager_.SkinActive()); }

Integer TsSkinableMenus::SkinBorderWidth() {
  // A negative value means not worked out yet; 0 is a valid answer, for a skin without a mask, and
  // is kept like the others.
  if (skinBorderWidth_ >= 0) return skinBorderWidth_;
  const Integer mask = ImageIndexOf(&manager_, "MAINMENU", "BORDERSMASK");
  const bool hasMask = ImageIndexValid(&manager_, mask);
  skinBorderWidth_ =
      SkinBorderWidthOf(hasMask, hasMask ? manager_.ImageTable()[static_cast<std::size_t>(mask)].BorderWidth : 0);
  return skinBorderWidth_;
}

Integer TsSkinableMenus::ExtraLineSpace(const TacPopupBitmap* entry) const {
  const TacMenuSupport& options = manager_.MenuSupport();
  // The qualifier is needed, as this method hides the free function of the same name. A level
  // without an entry counts as one without an extra line, which gives 0.
  return tervane::ExtraLineSpace(options.UseExtraLine, entry != nullptr && entry->ExtraLine, options.ExtraLineWidth);
}

// Hooking

void TsSkinableMenus::HookAllMenus(bool on) {
  active_ = on;
  if (manager_.Designing() || Application == nullptr) return;
  // Popups have a condition of their own: with skinned popups off, this same walk takes the
  // handlers off them even when the skin goes on.
  const bool popups = on && manager_.SkinnedPopups();
  // The lambda is handed itself so that it can call itself for each component's own components;
  // the walk therefore reaches menus owned at any depth below the application.
  auto visit = [&](auto& self, TComponent* owner) -> void {
    for (Integer i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* component = owner->Components(i);
      if (auto* mainMenu = dynamic_cast<TMainMenu*>(component)) {
        HookMainMenu(mainMenu, on);
        // The bar's own items were dealt with by `HookMainMenu`; `HookItems` starts at the
        // children of the item it is given, so only the drop-down levels are touched here.
        for (Integer j = 0; j < mainMenu->Items()->Count(); ++j) HookItems(mainMenu->Items()->Items(j), popups);
      } else if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
        HookPopup(popup, popups);
      } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        // Items of a main menu are left to the branch above. An item that belongs to no menu
        // passes, because the cast of a null pointer is null.
        if (dynamic_cast<TMainMenu*>(item->GetParentMenu()) == nullptr) HookItems(item, popups);
      }
      self(self, component);
    }
  };
  visit(visit, Application);
}

void TsSkinableMenus::HookMainMenu(TMainMenu* menu, bool on) {
  if (menu == nullptr) return;
  const TAdvancedMenuDrawItemEvent draw(this, &TsSkinableMenus::DrawMainMenuItem);
  const TMenuMeasureItemEvent measure(this, &TsSkinableMenus::MeasureMainMenuItem);
  TMenuItem* root = menu->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (on) {
      if (!manager_.SkinActive()) continue;
      // Without skinned popups the menu stays as the program made it.
      if (!manager_.SkinnedPopups()) return;
      // Assigned outright, unlike the popup handlers: a bar item's existing handler is replaced.
      item->OnAdvancedDrawItem = draw;
      item->OnMeasureItem = measure;
    } else {
      ClearIfOurs(item->OnAdvancedDrawItem, draw);
      ClearIfOurs(item->OnMeasureItem, measure);
    }
  }
  if (!menu->ComponentState().Contains(csDestroying) && root->Count() > 0) menu->SetOwnerDraw(on);
}

void TsSkinableMenus::HookPopupHandlers(TMenuItem* item, bool on) {
  const TAdvancedMenuDrawItemEvent draw(this, &TsSkinableMenus::DrawPopupItem);
  const TMenuMeasureItemEvent measure(this, &TsSkinableMenus::MeasurePopupItem);
  if (on) {
    SetIfFree(item->OnAdvancedDrawItem, draw);
    SetIfFree(item->OnMeasureItem, measure);
  } else {
    ClearIfOurs(item->OnAdvancedDrawItem, draw);
    ClearIfOurs(item->OnMeasureItem, measure);
  }
}

void TsSkinableMenus::HookPopup(TPopupMenu* popup, bool on) {
  if (popup == nullptr) return;
  popup->SetOwnerDraw(on && manager_.SkinnedPopups());
  // Only `maNone` is changed; the other animation flags of the menu are read first and written
  // back as they were.
  TMenuAnimation animation = popup->MenuAnimation();
  if (on) {
    animation.Include(maNone);
  } else {
    animation.Exclude(maNone);
  }
  popup->SetMenuAnimation(animation);
  // Covers the submenus too, at every depth, since their items are drawn by the same handlers.
  auto hook = [&](auto& self, TMenuItem* parent) -> void {
    for (Integer i = 0; i < parent->Count(); ++i) {
      HookPopupHandlers(parent->Items(i), on);
      self(self, parent->Items(i));
    }
  };
  hook(hook, popup->Items());
}

// Hooks everything below the item but not the item itself, so a bar item can be passed without
// getting the popup handlers.
void TsSkinableMenus::HookItems(TMenuItem* item, bool on) {
  if (item == nullptr) return;
  for (Integer i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    // Top-level items of a bar must not get popup handlers. When unhooking they may go through, as
    // only the popup handlers are looked for and cleared.
    if (!(on && child->IsTopLevelOfMainMenu())) HookPopupHandlers(child, on);
    HookItems(child, on);
  }
}

// Acts on this one item and not on its children. A bar item has its handlers replaced, while a
// popup item gets them only if popups are skinned and the slots are free.
void TsSkinableMenus::HookMenuItem(TMenuItem* item, bool on) {
  if (item == nullptr) return;
  if (!on) {
    HookPopupHandlers(item, false);
  } else if (item->IsTopLevelOfMainMenu()) {
    item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(this, &TsSkinableMenus::DrawMainMenuItem);
    item->OnMeasureItem = TMenuMeasureItemEvent(this, &TsSkinableMenus::MeasureMainMenuItem);
  } else if (manager_.SkinnedPopups()) {
    HookPopupHandlers(item, true);
  }
}

// Measuring

void TsSkinableMenus::SetItemFont(TCanvas& canvas, TMenuItem* item) const {
  // Has to come first: it replaces the whole font, and the form's charset and the default item's
  // bold are then laid over it. Bold text is wider, so without it a default item would be measured
  // too narrow.
  if (Screen != nullptr) canvas.Font()->Assign(Screen->MenuFont());
  if (TCustomForm* form = GetOwnerForm(item)) canvas.Font()->SetCharset(form->Font()->Charset());
  if (item->Default()) canvas.Font()->SetStyle(canvas.Font()->Style() | TFontStyles(fsBold));
}

// Fills `extraLine_` with defaults and lets the program change them through its event. The answer
// describes the level asked about last, so a caller has to use it before the next query.
void TsSkinableMenus::QueryExtraLine(TMenuItem* firstItem) {
  if (manager_.Designing()) return;
  if (firstItem != nullptr && firstItem->Name() == "SkinSelectItem") {
    // Only the visibility is set on this path; the section, caption and glyph keep what they had.
    extraLine_.Visible = false;
    return;
  }
  extraLine_.Section = "EXTRALINE";
  extraLine_.Glyph.reset();
  extraLine_.Caption = "Use OnGetExtraLineData event";
  extraLine_.Visible = true;
  if (manager_.OnGetMenuExtraLineData) {
    // Starts as null, so a handler that doesn't touch it leaves the line without a glyph.
    TBitmap* glyph = nullptr;
    manager_.OnGetMenuExtraLineData(firstItem, extraLine_.Section, extraLine_.Caption, glyph, extraLine_.Visible);
    // The glyph handed over is the skinner's from now on.
    extraLine_.Glyph.reset(glyph);
  }
  // The caption is later drawn with `TextOutA`, which would print an "&" as it stands.
  extraLine_.Caption = RemoveChar(extraLine_.Caption, '&');
  if (!extraLine_.Visible) extraLine_.Glyph.reset();
}

void TsSkinableMenus::MeasurePopupItem(TObject* sender, TCanvas* canvas, Integer& width, Integer& height) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || canvas == nullptr || item->ComponentState().Contains(csDestroying)) return;
  popupMenuSkinning = true;
  // With a width and height of 0 this is a lookup only and builds nothing.
  TacPopupBitmap* entry = FindPopupBitmap(item, 0, nullptr, 0);
  const TsMenuItemType type = PopupItemType(item->Caption());
  lastItemType_ = type;
  // The program's event handler may itself cause an item to be measured; the flag keeps that inner
  // call from asking again. Until the level has its picture, each item measured from outside
  // repeats the question.
  if (entry == nullptr && !extraLine_.Querying) {
    extraLine_.Querying = true;
    QueryExtraLine(LevelFirstItem(item));
    extraLine_.Querying = false;
  }
  SetItemFont(*canvas, item);
  TRect textRect;
  canvas->DrawText(PopupItemMeasuredText(type, item->Caption(), ShortCutToText(item->ShortCut())), textRect,
                   kMeasureFlags);
  // `LetterHeight` is left at 0 because the width doesn't use it; `ItemHeight` gathers its own
  // facts.
  TacPopupItemFacts facts;
  facts.Type = type;
  facts.TextWidth = textRect.Width();
  facts.Glyph = MenuItemGlyphSize(item);
  facts.Margin = Margin;
  facts.Spacing = Spacing;
  // A level without its background yet shows the extra line the program just answered for.
  const bool extraLine = entry != nullptr ? entry->ExtraLine : extraLine_.Visible;
  const TacMenuSupport& options = manager_.MenuSupport();
  facts.ExtraLineSpace = tervane::ExtraLineSpace(options.UseExtraLine, extraLine, options.ExtraLineWidth);
  facts.LaterColumn = ItemInLaterColumn(item);
  width = PopupItemWidth(facts);
  // Must stay after the text is measured: `ItemHeight` sets the canvas back to the plain menu font
  // and so drops the item's bold and charset.
  height = ItemHeight(*canvas, item);
}

Integer TsSkinableMenus::ItemHeight(TCanvas& canvas, TMenuItem* item) {
  if (Screen != nullptr) canvas.Font()->Assign(Screen->MenuFont());
  TacPopupItemFacts facts;
  facts.Type = PopupItemType(item->Caption());
  // Measured in the plain menu font, so a default item in bold is no higher than its neighbours.
  facts.LetterHeight = canvas.TextHeight("W");
  facts.Glyph = MenuItemGlyphSize(item);
  facts.Margin = Margin;
  return PopupItemHeight(facts);
}

Integer TsSkinableMenus::MeasuredPopupWidth(TCanvas& canvas, TMenuItem* item) {
  Integer width = 0, height = 0;
  // Calls the event handler directly, with all its side effects: the popup flag, the last item
  // type and possibly a query for the extra line.
  MeasurePopupItem(item, &canvas, width, height);
  return width;
}

// Measures the whole level that the item belongs to, not the item. Heights are passed as 0,
// because only the width of the result is read.
Integer TsSkinableMenus::PopupWidth(TCanvas& canvas, TMenuItem* item) {
  TMenuItem* parent = item->Parent();
  if (parent == nullptr) return 0;
  std::vector<TacMeasuredItem> items;
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* each = parent->Items(i);
    // A hidden item is entered with 0 and not measured; `PopupLevelSize` passes over it.
    items.push_back({{each->Visible() ? MeasuredPopupWidth(canvas, each) : 0, 0}, each->Visible(),
                     each->Break() != mbNone});
  }
  return PopupLevelSize(items).cx;
}

Integer TsSkinableMenus::PopupHeight(TCanvas& canvas, TMenuItem* item) {
  TMenuItem* parent = item->Parent();
  if (parent == nullptr) return 0;
  std::vector<TacMeasuredItem> items;
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* each = parent->Items(i);
    // The counterpart of `PopupWidth`: the widths are 0 here and only the height is used. The
    // breaks still matter, since they decide which heights are added and which are compared.
    items.push_back({{0, each->Visible() ? ItemHeight(canvas, each) : 0}, each->Visible(), each->Break() != mbNone});
  }
  return PopupLevelSize(items).cy;
}

void TsSkinableMenus::MeasureMainMenuItem(TObject* sender, TCanvas* canvas, Integer& width, Integer& height) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || canvas == nullptr) return;
  height = ::GetSystemMetrics(SM_CYMENU) - 1;
  if (Screen != nullptr) canvas->Font()->Assign(Screen->MenuFont());
  const Integer text = canvas->TextWidth(RemoveChar(item->Caption(), '&'));
  const TMenu* menu = item->GetParentMenu();
  TCustomImageList* images = menu != nullptr ? menu->Images() : nullptr;
  // An image from the menu's list goes before the item's own bitmap. With neither, the width is
  // that of the text alone, without the 6 pixels added beside a picture.
  if (images != nullptr && item->ImageIndex() >= 0) {
    width = MainMenuItemWidth(text, images->Width(), true);
  } else {
    width = MainMenuItemWidth(text, item->HasBitmap() ? item->Bitmap()->Width() : 0, item->HasBitmap());
  }
}

// The background cache

TacPopupBitmap* TsSkinableMenus::FindPopupBitmap(TMenuItem* item, Integer width, HWND window, Integer height) {
  if (item == nullptr) return FindPopupBitmap(window);
  TMenuItem* first = LevelFirstItem(item);
  auto found = [&]() -> TacPopupBitmap* {
    for (TacPopupBitmap& entry : cache_)
      if (entry.FirstItem == first) return &entry;
    return nullptr;
  };
  if (TacPopupBitmap* entry = found()) return entry;
  if (width <= 0 || height <= 0) return nullptr;
  BuildPopupBitmap(first, width, window, height);
  return found();
}

TacPopupBitmap* TsSkinableMenus::FindPopupBitmap(HWND window) {
  // Levels built before their window was known have a null window in the cache, and a null
  // argument would match the first of them.
  if (window == nullptr) return nullptr;
  for (TacPopupBitmap& entry : cache_)
    if (entry.Window == window) return &entry;
  return nullptr;
}

void TsSkinableMenus::BuildPopupBitmap(TMenuItem* firstItem, Integer width, HWND window, Integer height) {
  // Asked again even if measuring has just asked, because the answer held may belong to another
  // level and the glyph was given up after the last build.
  QueryExtraLine(firstItem);
  TacPopupBitmap entry;
  entry.FirstItem = firstItem;
  entry.Window = window;
  entry.ExtraLine = extraLine_.Visible;
  entry.Image = std::make_unique<TBitmap>(width, height, pf32bit);
  TBitmap& image = *entry.Image;
  TCanvasLock lock(*image.Canvas());
  glyphWidth_ = MenuItemGlyphSize(firstItem).cx;
  // With a margin of 2, a glyph of 16 and a spacing of 8 the column is 26 wide. The first item's
  // glyph sets it for the whole level.
  iconColumnWidth_ = Margin + glyphWidth_ + Spacing;
  // Without a mask the list stays empty, and `PopupRegionCuts` then takes out a single pixel
  // instead.
  cornerRects_.clear();

  const Integer section = SectionIndexOf(&manager_, "MAINMENU");
  const TRect whole{0, 0, width, height};
  if (!SectionIndexValid(&manager_, section)) {
    // A skin without the menus' section: the system's menu colour under the items, never the new
    // bitmap's black.
    FillRectSolid(image.Canvas()->Handle(), whole, clMenu);
  } else {
    TDib& dib = image.Dib();
    PaintSectionBackground(section, "MAINMENU", DefaultBackgroundInfo, KeyColour, -1, -1, &manager_, dib, {0, 0},
                           whole, 0);
    const Integer border = SkinBorderWidth();
    const Integer extraLine = ExtraLineSpace(&entry);
    const AnsiString& icoLine = manager_.MenuSupport().IcoLineSkin;
    const Integer icoSection = icoLine.empty() ? -1 : SectionIndexOf(&manager_, icoLine);
    const bool rightAligned = window != nullptr && (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_RIGHT) != 0;
    if (!rightAligned && SectionIndexValid(&manager_, icoSection)) {
      // An extra line of 20, a border of 3 and a column of 26 put this from 23 to 49, between the
      // frame's top and bottom.
      const TRect column{extraLine + border, border, extraLine + border + iconColumnWidth_, height - border};
      PaintSectionOver(dib, icoSection, icoLine, column, &manager_);
    }
    const Integer mask = InheritedImageIndexOf(&manager_, section, "MAINMENU", "BORDERSMASK");
    if (ImageIndexValid(&manager_, mask)) {
      const TsMaskData& data = manager_.ImageTable()[static_cast<std::size_t>(mask)];
      // The frame is laid over a copy of the picture so far, since `dib` is itself being written
      // to.
      TDib under(dib);
      PaintMaskNineSlice(dib, whole, true, 0, data, {&under, 0, 0, KeyColour, true});
      AddMaskTransparentRects(cornerRects_, width, data, false, 0);
      // The lower corners are moved down to where the bottom border starts: 195 for a height of
      // 200 and a border of 5.
      AddMaskTransparentRects(cornerRects_, width, data, true, height - data.BorderBottom);
    }
    // A right-to-left level has its icon column and frame on the other side, and the frame's cut
    // corners with them.
    const bool rightToLeft = firstItem != nullptr && MenuItemReadsRightToLeft(firstItem, TMenuItemPlace::Popup);
    if (rightToLeft) {
      MirrorLeftToRight(dib);
      for (TRect& corner : cornerRects_) corner = MirroredIn(corner, width);
    }
    // The extra line comes after the mirror, at its mirrored place when there is one: its caption
    // and glyph must not be turned back to front.
    if (manager_.MenuSupport().UseExtraLine && extraLine_.Visible) {
      const TRect line{border, border, border + manager_.MenuSupport().ExtraLineWidth, height - border};
      PaintExtraLine(image, rightToLeft ? MirroredIn(line, width) : line);
    }
  }
  // Without a window the picture is only stored; `PaintPostedPopup` can put it into the window
  // later.
  if (window != nullptr) PaintPopupWindow(window, image);
  // The glyph is part of the picture by now and no longer needed.
  extraLine_.Glyph.reset();
  // The cache is keyed by the item's address. Without this notice an entry would outlive its item,
  // and a new item at the same address would be shown the old picture.
  if (firstItem != nullptr) firstItem->FreeNotification(&levelWatch_);
  // Moving the entry hands over the pointer and not the bitmap, so the canvas lock still held
  // refers to the same object.
  cache_.push_back(std::move(entry));
}

void TsSkinableMenus::TacLevelWatch::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component == nullptr) return;
  std::erase_if(menus_.cache_, [component](const TacPopupBitmap& entry) {
    // The key is cast up to `TComponent` rather than the component down, because the component is
    // being destroyed and may no longer pass for a menu item.
    return static_cast<const TComponent*>(entry.FirstItem) == component;
  });
}

void TsSkinableMenus::PaintExtraLine(TBitmap& image, const TRect& line) {
  const Integer section = SectionIndexOf(&manager_, extraLine_.Section);
  if (!SectionIndexValid(&manager_, section)) return;
  const TacMenuSupport& options = manager_.MenuSupport();
  if (line.IsEmpty()) return;
  PaintSectionOver(image.Dib(), section, extraLine_.Section, line, &manager_);
  TCanvas& canvas = *image.Canvas();
  // Glyph and caption are stacked from the bottom up. For a line ending at 197 and a glyph 16
  // high, the glyph's top is at 169 and the caption starts at 161; without a glyph it starts at
  // 185.
  Integer textBottom = line.Bottom - 12;
  if (extraLine_.Glyph && !extraLine_.Glyph->Empty()) {
    TBitmap& glyph = *extraLine_.Glyph;
    const Integer top = line.Bottom - 12 - glyph.Height();
    canvas.Draw(line.Left + (line.Width() - glyph.Width()) / 2, top, glyph);
    textBottom = top - 8;
  }
  if (extraLine_.Caption.empty()) return;
  // Reads upwards: turned a quarter to the left, starting from the bottom.
  LOGFONTA font{};
  const TFont& source = options.ExtraLineFont();
  font.lfHeight = source.Size();
  font.lfWeight = FW_NORMAL;
  // Angles are in tenths of a degree, counter-clockwise. Both are set alike, as the default
  // graphics mode expects.
  font.lfEscapement = font.lfOrientation = 900;
  font.lfCharSet = static_cast<BYTE>(source.Charset());
  font.lfItalic = source.Style().Contains(fsItalic);
  font.lfUnderline = source.Style().Contains(fsUnderline);
  font.lfStrikeOut = source.Style().Contains(fsStrikeOut);
  // Cuts a long name to the field's size and always ends it with a zero.
  lstrcpynA(font.lfFaceName, source.Name().c_str(), LF_FACESIZE);
  TOwnedFont handle(::CreateFontIndirectA(&font));
  const HDC dc = canvas.Handle();
  // Declared after the font's owner so that it is destroyed first, taking the font out of the DC
  // before it is deleted.
  TSelectedObject selected(dc, handle.Get());
  ::SetBkMode(dc, TRANSPARENT);
  // A skin may name a system colour (0xFF0000nn), which the DC would take as garbage.
  ::SetTextColor(dc,
                 static_cast<COLORREF>(ColorToRGB(manager_.SectionTable()[static_cast<std::size_t>(section)].FontColor)));
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  const Integer x = line.Left + (line.Width() - metrics.tmHeight) / 2;
  ::TextOutA(dc, x, textBottom, extraLine_.Caption.c_str(), static_cast<int>(extraLine_.Caption.size()));
}

// Gives the popup window its outline and copies the picture's frame into it. If the window answers
// `scSetUpdatingFlag` with anything but 0, both are left out.
void TsSkinableMenus::PaintPopupWindow(HWND window, TBitmap& image) {
  if (paintingBorder_ || window == nullptr || image.Empty()) return;
  // The window's own handler knows whether its region is already set.
  if (SendSkinCommand(window, scSetUpdatingFlag) == 0) {
    SendSkinCommand(window, scMenuRegionSet);
    // Setting the region with a redraw can bring the window's painting back into this method; the
    // flag makes such an inner call return at once.
    paintingBorder_ = true;
    const Integer width = image.Width(), height = image.Height();
    // `SetWindowRgn` takes over the handle, which is why the region is released to it and not
    // deleted here. The pieces cut out stay ours and go at the end of each turn.
    TRegion region(::CreateRectRgn(0, 0, width, height));
    const bool mirrored = (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    for (const TRect& cut : PopupRegionCuts(cornerRects_, width, mirrored)) {
      TRegion piece(::CreateRectRgn(cut.Left, cut.Top, cut.Right, cut.Bottom));
      ::CombineRgn(region.Get(), region.Get(), piece.Get(), RGN_DIFF);
    }
    ::SetWindowRgn(window, region.Release(), TRUE);
    TWindowDC dc(window);
    // The image is already in the window's plain orientation.
    const TUnmirroredLayout plainLayout(dc.Handle());
    CopyFrameToDC(dc.Handle(), image, 3);
  }
  paintingBorder_ = false;
}

// Finds the popup's window from one of its items: a menu handle doesn't lead to its window, so the
// window is looked up at the screen position of the level's first item.
void TsSkinableMenus::PaintPostedPopup(NativeInt itemParam) {
  if (!manager_.SkinnedPopups()) return;
  TMenuItem* item = TMenuItem::FromItemData(static_cast<ULONG_PTR>(itemParam));
  if (item == nullptr || item->Parent() == nullptr || !item->Parent()->HandleAllocated()) return;
  const HMENU level = item->Parent()->Handle();
  RECT first{};
  // Tried without a window first, then with the menu's own window if that gives no rectangle.
  bool found = ::GetMenuItemRect(nullptr, level, 0, &first) != FALSE;
  if (!found) {
    TMenu* menu = item->GetParentMenu();
    found = menu != nullptr && ::GetMenuItemRect(menu->WindowHandle(), level, 0, &first) != FALSE;
  }
  if (!found) return;
  const HWND window = ::WindowFromPoint({(first.left + first.right) / 2, (first.top + first.bottom) / 2});
  char className[16] = {};
  // "#32768" is the system's class for popup menus. Another window may cover that point, and the
  // frame must not be painted into it. A longer class name is cut to fit the buffer and still
  // doesn't match.
  if (window == nullptr || ::GetClassNameA(window, className, sizeof className) == 0 ||
      lstrcmpA(className, "#32768") != 0)
    return;
  if (TacPopupBitmap* entry = FindPopupBitmap(item, 0, nullptr, 0); entry != nullptr && entry->Image)
    PaintPopupWindow(window, *entry->Image);
}

// Here the window is known, so the level is found by the window its picture was built for; one
// built without a window is not found this way.
void TsSkinableMenus::PaintPostedPopupWindow(HWND window) {
  if (!manager_.SkinnedPopups() || window == nullptr || !::IsWindow(window)) return;
  char className[16] = {};
  // A live handle is not enough, since Windows reuses handles: the window must still be a popup
  // menu.
  if (::GetClassNameA(window, className, sizeof className) == 0 || lstrcmpA(className, "#32768") != 0) return;
  if (TacPopupBitmap* entry = FindPopupBitmap(window); entry != nullptr && entry->Image)
    PaintPopupWindow(window, *entry->Image);
}

}  // namespace tervane
