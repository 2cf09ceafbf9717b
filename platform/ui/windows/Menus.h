#pragma once
// Menus: TMenuItem, TMenu, TMainMenu and TPopupMenu, and the texts of shortcuts.
//
// The item tree is kept as the system's menus. A menu's Handle is a system menu (CreateMenu for a
// main menu, CreatePopupMenu for a popup menu) holding its top-level items, and every item with
// children has a popup menu of its own for them. A change to an item rebuilds the system menu of
// its level and tells the menu, which tells its window (a form gets CM_MENUCHANGED). Items that
// are not Visible are left out of the system menu. Each item has a command number of its own,
// unique in the process, which WM_COMMAND and TrackPopupMenu answer.
//
// Owner-draw. With OwnerDraw on, every item of the menu is an owner-drawn system item (lines too)
// whose item data is the TMenuItem. The window the menu belongs to (the form of a main menu, the
// popup list window of popup menus) receives WM_MEASUREITEM and WM_DRAWITEM of menu kind and hands
// them to HandleMenuItemMessage: the item is measured (its size for its caption, then
// OnMeasureItem) and drawn (OnAdvancedDrawItem, else OnDrawItem, else the item draws itself).
// TOwnerDrawState holds the system's ODS_* bits as they come (0x1 selected, 0x8 checked,
// 0x20 default, 0x40 hot, 0x100 no accelerator).
//
// Merging. A main menu can show the top-level items of another main menu (an MDI child's) by group
// index: Merge(other) makes the menu bar show, in ascending group index, each group of the other
// menu in place of this menu's items of the same group, and this menu's other groups as they are.
// Unmerge takes them out again. Commands of merged items are dispatched as well.
//
// Mnemonics. The system cannot read the '&' of an owner-drawn item's caption: on Alt and a letter
// (and on a letter in an open drop-down of such items) it asks the menu's window with
// WM_MENUCHAR, which HandleMenuChar answers from the items' captions.
//
// Popup menus: Popup(x, y) shows the menu at a screen point, runs the chosen item's Click and
// answers its command (0 when nothing was chosen). A control's PopupMenu pops up on WM_CONTEXTMENU.
//
// Ownership. Items are components: their owner (usually the form) deletes them; an item also
// deletes the items it holds when it goes, and a menu deletes its tree. All ANSI.

#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Flags.h"
#include "platform/core/Messages.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

// A shortcut: the virtual key in the low byte, and scShift, scCtrl and scAlt.
using TShortCut = Word;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+Shift+F4", "Alt+Enter"...; empty for scNone or a key that has no name.
AnsiString ShortCutToText(TShortCut shortCut);
// The shortcut of such a text (modifier names in any case, in any order); scNone when it has none.
TShortCut TextToShortCut(const AnsiString& text);

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum TMenuAnimations { maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop, maNone };
using TMenuAnimation = TFlags<TMenuAnimations>;
enum TPopupAlignment { paLeft, paRight, paCenter };
enum TTrackButton { tbRightButton, tbLeftButton };

// Bit i of the set is bit i of the system's ODS_* state.
enum TOwnerDrawStateFlag {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = TFlags<TOwnerDrawStateFlag>;
TOwnerDrawState OwnerDrawStateFromBits(UINT itemState);

using TMenuDrawItemEvent = TDelegate<void(TObject* sender, TCanvas* canvas, const TRect& rect, bool selected)>;
using TAdvancedMenuDrawItemEvent =
    TDelegate<void(TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state)>;
using TMenuMeasureItemEvent = TDelegate<void(TObject* sender, TCanvas* canvas, Integer& width, Integer& height)>;

class EMenuError : public Exception {
  TERVANE_EXCEPTION(EMenuError, Exception)
 public:
  using Exception::Exception;
};

class TMenu;

class TMenuItem : public TComponent {
  TERVANE_CLASS(TMenuItem, TComponent)

 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool value);
  Byte GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Byte value);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak value);
  // The item's picture in its image list (GetImageList); -1 for none.
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  // The image list of the items under this one, in place of the menu's Images (not owned; it is
  // let go when it is freed).
  TCustomImageList* SubMenuImages() const { return subMenuImages_; }
  void SetSubMenuImages(TCustomImageList* images);
  // The list the item's ImageIndex points into: its parent's SubMenuImages, else the menu's
  // Images; null when neither is set.
  TCustomImageList* GetImageList() const;
  // The item's own picture, made on first use.
  TBitmap* Bitmap();
  bool HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }

  // The command number of the item.
  Word Command() const { return command_; }
  // The system menu of the items under this one (the menu's own handle for a menu's root item).
  HMENU Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  TMenuItem* Items(Integer index) const;
  void Add(TMenuItem* item);
  void Insert(Integer index, TMenuItem* item);
  // Takes the item at `index` out (it is not deleted).
  void Delete(Integer index);
  void Remove(TMenuItem* item);
  // Deletes every item under this one.
  void Clear();
  Integer IndexOf(const TMenuItem* item) const;
  Integer MenuIndex() const;
  TMenuItem* Parent() const { return parent_; }
  // The menu the item's tree belongs to, or null.
  TMenu* GetParentMenu() const;
  bool IsLine() const { return caption_ == "-"; }
  // True for a top-level item of a main menu (an item of the menu bar).
  bool IsTopLevelOfMainMenu() const;

  // Runs OnClick.
  virtual void Click();
  // The item changed: `rebuild` rebuilds the system menu of its level; the menu is told either way.
  void MenuChanged(bool rebuild);

  // Called for WM_MEASUREITEM and WM_DRAWITEM of the item (HandleMenuItemMessage).
  void MeasureItem(TCanvas& canvas, Integer& width, Integer& height);
  void AdvancedDrawItem(TCanvas& canvas, const TRect& rect, TOwnerDrawState state, bool topLevel);

  // The live item an owner-drawn system item's data names, or null.
  static TMenuItem* FromItemData(ULONG_PTR data);

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // The item's own measuring and painting when no event takes them.
  virtual void DoMeasure(TCanvas& canvas, Integer& width, Integer& height, bool topLevel);
  virtual void DoDraw(TCanvas& canvas, const TRect& rect, TOwnerDrawState state, bool topLevel);

 private:
  friend class TMenu;
  friend class TMainMenu;

  void Attach(TMenuItem* item, Integer index);
  // Fills this level's system menu again (merged items included for a main menu's root).
  void RebuildHandle();
  void RebuildTree();
  // The items under this one are measured by their pictures: their level is made again.
  void SubMenuImagesChanged();
  void InsertInto(HMENU menu, UINT position);
  void DestroyHandle();
  TMenuItem* FindCommand(Word command);
  AnsiString TextWithShortCut() const;

  AnsiString caption_;
  TShortCut shortCut_ = scNone;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  bool radioItem_ = false;
  Byte groupIndex_ = 0;
  TMenuBreak break_ = mbNone;
  Integer imageIndex_ = -1;
  TCustomImageList* subMenuImages_ = nullptr;
  std::unique_ptr<TBitmap> bitmap_;
  Word command_ = 0;
  HMENU handle_ = nullptr;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;             // on a menu's root item: that menu
  TMenuItem* merged_ = nullptr;       // on a root: the root whose items are merged into this level
  TMenuItem* mergedWith_ = nullptr;   // on a root: the root this one is merged into
};

class TMenu : public TComponent {
  TERVANE_CLASS(TMenu, TComponent)

 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;

  // The root item: the menu's top-level items are its children.
  TMenuItem* Items() const { return items_.get(); }
  HMENU Handle() { return items_->Handle(); }
  bool HandleAllocated() const { return items_->HandleAllocated(); }

  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode mode) { biDiMode_ = mode; }
  // The image list of the top-level items' ImageIndex, and of every level without SubMenuImages
  // (not owned; it is let go when it is freed). A change measures the items again.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  // The window the menu's messages go to.
  virtual HWND WindowHandle() const { return windowHandle_; }
  void SetWindowHandle(HWND window) { windowHandle_ = window; }

  // The item with this command (merged menus included), or null.
  TMenuItem* FindItem(Word command) const;
  // Runs the Click of the item with this command; false when there is none.
  bool DispatchCommand(Word command);

  TNotifyEvent OnChange;

 protected:
  friend class TMenuItem;
  virtual HMENU CreateMenuHandle() const = 0;
  // An item of the menu changed.
  virtual void Changed(TMenuItem* source);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Owner-drawn items are measured once per system item: they are made again to be measured anew.
  void ImagesChanged();

  std::unique_ptr<TMenuItem> items_;
  bool ownerDraw_ = false;
  TCustomImageList* images_ = nullptr;
  TBiDiMode biDiMode_ = bdLeftToRight;
  HWND windowHandle_ = nullptr;
};

class TMainMenu : public TMenu {
  TERVANE_CLASS(TMainMenu, TMenu)

 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;

  bool AutoMerge() const { return autoMerge_; }
  void SetAutoMerge(bool value) { autoMerge_ = value; }
  // Shows `menu`'s top-level items in this menu bar by group index (see the header comment).
  void Merge(TMainMenu* menu);
  void Unmerge(TMainMenu* menu);
  TMainMenu* MergedMenu() const { return mergedMenu_; }

 protected:
  HMENU CreateMenuHandle() const override;
  void Changed(TMenuItem* source) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool autoMerge_ = false;
  TMainMenu* mergedMenu_ = nullptr;
  TMainMenu* mergedInto_ = nullptr;
};

class TPopupMenu : public TMenu {
  TERVANE_CLASS(TPopupMenu, TMenu)

 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // Shows the menu at the screen point, waits for the choice, runs the chosen item's Click and
  // answers its command; 0 when the menu was closed without a choice.
  virtual Word Popup(Integer x, Integer y);

  // The popup list window: it receives the owner-draw messages of popup menus.
  HWND WindowHandle() const override;
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* component) { popupComponent_ = component; }
  TMenuAnimation MenuAnimation() const { return menuAnimation_; }
  void SetMenuAnimation(TMenuAnimation value) { menuAnimation_ = value; }
  TTrackButton TrackButton() const { return trackButton_; }
  void SetTrackButton(TTrackButton value) { trackButton_ = value; }

  TNotifyEvent OnPopup;

 protected:
  HMENU CreateMenuHandle() const override;
  virtual void DoPopup();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TPopupAlignment alignment_ = paLeft;
  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  TMenuAnimation menuAnimation_;
  TTrackButton trackButton_ = tbRightButton;
};

// True when `key` is the character `caption` marks with '&' ("&&" is a literal ampersand). The
// key is a character of the ANSI code page: a byte, or a double-byte character with its lead byte
// high; compared without ASCII case, as shortcut texts are.
bool IsAccel(Word key, const AnsiString& caption);

// Answers WM_MENUCHAR for a menu of our items (see the header comment): the position of the
// visible, enabled item whose accelerator is the character, to run it (MNC_EXECUTE), or to select
// it when several items have that accelerator (the first after the selected one, MNC_SELECT).
// False for any other message and when no item matches: the caller then lets the system have it.
bool HandleMenuChar(TMessage& message);

// Handles WM_MEASUREITEM and WM_DRAWITEM of menu kind whose item is one of ours (see the header
// comment); false for any other message, which the caller then handles as usual.
bool HandleMenuItemMessage(TMessage& message);

}  // namespace tervane
