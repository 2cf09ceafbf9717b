#pragma once
// TsSkinableMenus (Windows): the menu skinner a skin manager owns. It makes the application's main
// and popup menus owner-drawn and gives their items its own measure and draw handlers, measures
// them by the rules of MenuMeasure.h, paints popup items from the skin (MenuItemPainter.cpp) and
// keeps one background image per open popup level, with which it paints and shapes the popup
// window.
//
// Handlers: a popup item gets the skinner's handlers only where the program left the event
// unassigned, and gives back only the skinner's own; an item of a menu bar always gets them.
//
// The background of a level (section "MAINMENU"): the section, the icon column (the menu options'
// `IcoLineSkin`), the frame (the section's border mask) and the extra line beside the level, as
// large as the popup window. Its frame's key-coloured corners are cut from the window's region.
// The cache holds the level's first item only to compare it; an entry goes with the item it was
// made for (a later item at the same address must not find it), and whoever changes menus clears
// the cache (ClearPopupBitmapCache). A level shown again in another window of another size, or
// after its window went, gets its background made anew.

#include <memory>
#include <vector>

#include "platform/ui/windows/Menus.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/menus/MenuMeasure.h"

namespace tervane {

using TsMenuManagerDrawItemEvent = TDelegate<void(TObject* sender, TCanvas* canvas, const TRect& rect,
                                                  TOwnerDrawState state, TsMenuItemType itemType)>;

// A level's background image and the popup window it was made for.
struct TacPopupBitmap {
  TMenuItem* FirstItem = nullptr;  // compared only
  std::unique_ptr<TBitmap> Image;
  HWND Window = nullptr;
  bool ExtraLine = false;
};

// The font the skinned system menu writes its command symbols in (close, minimise, maximise,
// restore): Webdings, or Marlett where Webdings is not installed.
const char* SystemCommandGlyphFont();

// What the form skinner of a menu bar item's form tells its painter.
struct TacMenuLinePlace {
  TBitmap* Picture = nullptr;  // the skinner's picture of its menu line
  TPoint At;                   // the item's top-left in it
  // The skinner has an extended-borders window: its cache is shown with per-pixel alpha, so text
  // must be drawn with alpha (plain GDI text leaves holes there). Told whenever a skinner answered,
  // with or without a picture.
  bool ExtendedBorders = false;
};

// The form skinner's picture of its menu line and a menu bar item's place in it. Registered by the
// form skinning, which knows the skinners (the menus do not); without it, or when the item's form
// has no skinner with a painted cache, a bar item stands on the bar's own section.
class TacMenuLineSource {
 public:
  virtual ~TacMenuLineSource() = default;
  // For the item drawn on `dc` at `rect` (the skinner's cache or the window): true with the
  // picture and the item's place in it.
  virtual bool Find(TMenuItem* item, HDC dc, const TRect& rect, TacMenuLinePlace& place) = 0;
};
void SetMenuLineSource(TacMenuLineSource* source);
TacMenuLineSource* MenuLineSource();

class TsSkinableMenus : public TacMenuSkinnerSlot {
 public:
  explicit TsSkinableMenus(TsSkinManager& manager);
  ~TsSkinableMenus() override;
  TsSkinableMenus(const TsSkinableMenus&) = delete;
  TsSkinableMenus& operator=(const TsSkinableMenus&) = delete;

  // Published.
  TAlignment Alignment = taLeftJustify;
  Integer BevelWidth = 0;
  // The popup window's frame copied from the background image.
  Integer BorderWidth = 3;
  Integer Margin = 2;
  Integer Spacing = 8;
  TFont& CaptionFont() { return captionFont_; }
  // Takes a copy of the font.
  void SetCaptionFont(const TFont& font) { captionFont_.Assign(&font); }
  // Called after an item was painted, with the item's own image as the canvas.
  TsMenuManagerDrawItemEvent OnDrawItem;
  // The width of the popup frame's border mask (cached until the next skin).
  Integer SkinBorderWidth();

  TsSkinManager& Manager() const { return manager_; }
  bool Active() const { return active_; }
  // Stores the value and hooks or unhooks every menu of the application when it changes.
  void SetActive(bool on);

  // TacMenuSkinnerSlot
  void HookPopup(TPopupMenu* popup, bool on) override;
  void UpdateActive() override;
  void ResetSkinBorderWidth() override { skinBorderWidth_ = -1; }
  // Only with skinned popups, and only for an item that still exists (the message may arrive after
  // its menu was freed): the popup window under the first item of the item's level, when it is a
  // popup-menu window, is shaped and painted with the level's background.
  void PaintPostedPopup(NativeInt item) override;
  // Only with skinned popups: a popup-menu window shaped and painted with the background made for it.
  void PaintPostedPopupWindow(HWND window) override;

  void HookAllMenus(bool on);
  void HookMainMenu(TMainMenu* menu, bool on);
  // Every item below `item`, top-level items of a menu bar excepted when hooking.
  void HookItems(TMenuItem* item, bool on);
  void HookMenuItem(TMenuItem* item, bool on);

  // The handlers the skinner installs.
  void MeasurePopupItem(TObject* sender, TCanvas* canvas, Integer& width, Integer& height);
  void MeasureMainMenuItem(TObject* sender, TCanvas* canvas, Integer& width, Integer& height);
  // A popup item painted into an image of its own over the level's background (MENUITEM, check
  // mark or picture, caption, shortcut; disabled items blended with what lies behind them), the
  // popup window's frame beside it; dividers and caption items have painters of their own. Nothing
  // at all while the skin is not active. A right-to-left item (MenuItemReadsRightToLeft) has its check
  // mark and glyph at the right, its caption right-aligned up to them and its shortcut at the left.
  // In a window the system lays out right to left the item is drawn on the window's plain layout,
  // so that it is mirrored once, by its menu's reading order.
  void DrawPopupItem(TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state);
  // A menu bar item: MENUITEM in its state over the form skinner's menu line picture at the item's
  // place (else over the MENULINE section), the picture and the caption; a disabled item is
  // blended with that ground. On a Middle East system a right-to-left bar has the picture at the
  // item's right. On a form the system lays out right to left the item is drawn on the window's
  // plain layout, as the popup items are.
  void DrawMainMenuItem(TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state);

  Integer ItemHeight(TCanvas& canvas, TMenuItem* item);
  // The size of the item's level without the window's frame.
  Integer PopupWidth(TCanvas& canvas, TMenuItem* item);
  Integer PopupHeight(TCanvas& canvas, TMenuItem* item);

  // The cache entry of the item's level, built for a size when missing (width 0: only looked up);
  // without an item, the entry of the window. Null when there is none.
  TacPopupBitmap* FindPopupBitmap(TMenuItem* item, Integer width, HWND window, Integer height);
  TacPopupBitmap* FindPopupBitmap(HWND window);
  // Cuts the image's transparent corners from the window's region and copies its frame into the
  // window, once per window (the window's skin handler says whether its region is set).
  void PaintPopupWindow(HWND window, TBitmap& image);
  void ClearPopupBitmapCache() { cache_.clear(); }
  void DropPopupBitmap(const TacPopupBitmap* entry) {
    std::erase_if(cache_, [entry](const TacPopupBitmap& each) { return &each == entry; });
  }
  const std::vector<TacPopupBitmap>& PopupBitmaps() const { return cache_; }
  // The corner pieces of the last background built, cut from the popup window's region.
  const std::vector<TRect>& CornerRects() const { return cornerRects_; }

  // The extra line's width for the entry's level, 0 without one.
  Integer ExtraLineSpace(const TacPopupBitmap* entry) const;
  // The class of the item last measured or painted.
  TsMenuItemType LastItemType() const { return lastItemType_; }

  // The menu bar item last painted hot (selected or hot-tracked) on a window, and not painted
  // normal since: the system hot-tracks a menu bar from the non-client mouse messages it gets, and
  // a form skinner that keeps them for its title buttons repaints the item normal itself. The item
  // is only compared by whoever reads it (it may be gone).
  struct THotMainMenuItem {
    const TMenuItem* Item = nullptr;
    HWND Window = nullptr;
    TRect Rect;  // in the window's coordinates
  };
  const THotMainMenuItem& HotMainMenuItem() const { return hotMainMenuItem_; }
  void ClearHotMainMenuItem() { hotMainMenuItem_ = {}; }

 private:
  void BuildPopupBitmap(TMenuItem* firstItem, Integer width, HWND window, Integer height);
  void QueryExtraLine(TMenuItem* firstItem);
  void PaintExtraLine(TBitmap& image, const TRect& line);
  void SetItemFont(TCanvas& canvas, TMenuItem* item) const;
  void HookPopupHandlers(TMenuItem* item, bool on);
  Integer MeasuredPopupWidth(TCanvas& canvas, TMenuItem* item);
  // `rightToLeft`: the item's menu reads right to left (MenuItemReadsRightToLeft), asked once per
  // item painted.
  void DrawDivider(TCanvas& canvas, const TRect& rect, const TacPopupBitmap& entry, TBitmap& background,
                   bool rightToLeft);
  void DrawCaptionItem(TCanvas& canvas, const TRect& rect, const TacPopupBitmap& entry, TBitmap& background,
                       TMenuItem* item, bool rightToLeft);
  void PaintPopupFrame(HDC windowDC, const TRect& rect, TMenuItem* item, Integer extraLine, bool firstColumn,
                       bool rightToLeft, TBitmap& background);

  // Told when an item that a cache entry was made for is freed.
  class TacLevelWatch final : public TComponent {
   public:
    explicit TacLevelWatch(TsSkinableMenus& menus) : TComponent(nullptr), menus_(menus) {}

   protected:
    void Notification(TComponent* component, TOperation operation) override;

   private:
    TsSkinableMenus& menus_;
  };

  TsSkinManager& manager_;
  TFont captionFont_;
  bool active_ = false;
  bool paintingBorder_ = false;
  Integer skinBorderWidth_ = -1;
  std::vector<TRect> cornerRects_;
  std::vector<TacPopupBitmap> cache_;
  // Declared after the cache: it goes first, unlinking itself from the items.
  TacLevelWatch levelWatch_{*this};
  // The extra line the program named for the last level asked about.
  struct {
    AnsiString Section;
    AnsiString Caption;
    std::unique_ptr<TBitmap> Glyph;
    bool Visible = false;
    bool Querying = false;
  } extraLine_;
  Integer iconColumnWidth_ = 0;
  Integer glyphWidth_ = 0;
  TsMenuItemType lastItemType_ = smNormal;
  THotMainMenuItem hotMainMenuItem_;
};

// The skinner every skin manager made from now on owns.
void InstallSkinableMenus();

// `PopupMenuSkinning`: set when the skinner measures an item of a popup, that is while a menu it
// skins is being shown; the popup-menu windows' handler skins their windows only while it is set
// and clears it when a popup window goes (main thread only).
bool PopupMenuSkinning();
void SetPopupMenuSkinning(bool on);

// The glyph size of a popup item: the size of its image list's images when it names an image in
// one (that image is painted, not its bitmap), else its bitmap's, else the level's image list's
// (the parent's SubMenuImages, else the menu's Images), else 16 x 16.
TSize MenuItemGlyphSize(TMenuItem* item);
// The image list the item's picture is drawn from when it has an ImageIndex, else null.
TCustomImageList* MenuItemImages(const TMenuItem* item);
// Where a menu item is painted: in a popup level or on a form's menu bar.
enum class TMenuItemPlace { Popup, Bar };
// Whether the item is painted mirrored. Only on a system with right-to-left support, and then by
// the item's menu's BiDiMode: a popup item for any mode but left-to-right, a bar item only for the
// full right-to-left mode. The two rules differ on purpose; each painter keeps its own.
bool MenuItemReadsRightToLeft(TMenuItem* item, TMenuItemPlace place);
// Whether the item or one before it in its level has a break.
bool ItemInLaterColumn(const TMenuItem* item);
bool IsFirstVisibleItem(const TMenuItem* item);
bool IsLastVisibleItem(const TMenuItem* item);

}  // namespace tervane
