/*
 * Builds and keeps Win32 menus from a tree of items, and answers the messages those menus send. A
 * setter changes its field and goes through MenuChanged, which refills the system menu of the
 * parent's level and then tells the owning menu. System menus are made on the first call of Handle
 * and hold the item pointer as item data; owner-draw and mnemonic messages find their way back to
 * an item through it. Chosen commands return through FindItem to Click. Two process-wide sets, the
 * command numbers in use and the living items, are filled by the item constructor and emptied by
 * its destructor.
 */
#include "platform/ui/windows/Menus.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane {

namespace {

// Command numbers stay below the system's commands (0xF000 and up).
constexpr Word kLastCommand = 0xEFFF;

std::set<Word>& UsedCommands() {
  static std::set<Word> used;
  return used;
}

// Hands out the next free number in 1..0xEFFF, continuing after the last one given and wrapping
// from 0xEFFF to 1. Zero is never given, because Popup uses it for "nothing chosen". The size test
// must come first: with every number taken, the search loop would not end.
Word AllocateCommand() {
  static Word next = 0;
  auto& used = UsedCommands();
  if (used.size() >= kLastCommand) throw EMenuError("Too many menu items");
  do {
    next = next >= kLastCommand ? Word{1} : static_cast<Word>(next + 1);
  } while (used.count(next));
  used.insert(next);
  return next;
}

// Membership is tested by pointer value alone, so an address from a system menu can be checked
// without reading through it.
std::unordered_set<const TMenuItem*>& LiveItems() {
  static std::unordered_set<const TMenuItem*> items;
  return items;
}

struct TKeyName {
  Word Key;
  const char* Name;
};

// Searched before the keyboard driver is asked, so these keys have the same text whatever the
// keyboard layout.
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Letters and digits name themselves, as their virtual keys equal their ASCII codes. Function keys
// count from VK_F1: 0x73 - 0x70 + 1 gives "F4". The result is empty when the key has no scan code
// or the system has no name for it.
AnsiString KeyName(Word key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return AnsiString(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F24) {
    // Appended, not prefixed: GCC's optimised builds warn of a false overlap for "F" + text.
    AnsiString name = "F";
    name += std::to_string(key - VK_F1 + 1);
    return name;
  }
  for (const TKeyName& name : kKeyNames)
    if (name.Key == key) return name.Name;
  // Other keys by the keyboard's own name for them.
  const UINT scanCode = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  if (scanCode == 0) return {};
  char buffer[64] = {};
  // GetKeyNameText expects the scan code in bits 16 to 23 of its argument, as in a key message's
  // LParam, hence the shift.
  const int length = ::GetKeyNameTextA(static_cast<LONG>(scanCode << 16), buffer, sizeof buffer);
  return length > 0 ? AnsiString(buffer, static_cast<std::size_t>(length)) : AnsiString();
}

// Gives the text as it appears on screen, for measuring: "&Save && Exit" becomes "Save & Exit". A
// lone '&' at the end is dropped too.
AnsiString StripAmpersands(const AnsiString& text) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') result += text[++i];
      continue;
    }
    result += text[i];
  }
  return result;
}

// Draws on a DC the system lends for one message, and gives it back as it was.
class TBorrowedCanvas {
 public:
  // Measuring and drawing both go through this class, so both start from the same menu font.
  // Without a Screen object the canvas keeps its default font.
  explicit TBorrowedCanvas(HDC dc) : saved_(dc), onDC_(canvas_, dc) {
    if (Screen) canvas_.Font()->Assign(Screen->MenuFont());
  }
  TCanvas& Canvas() { return canvas_; }

 private:
  // In this order: the canvas lets go of the DC before the DC's state is restored.
  TSavedDC saved_;
  TCanvas canvas_;
  TCanvasOnDC onDC_;
};

// The hidden window that owns the popup menus while they are shown.
class TPopupList {
 public:
  TPopupList() : window_(TWndMethod(this, &TPopupList::WndProc)) {}
  HWND Handle() const { return window_.Handle(); }

 private:
  // Owner-draw messages are tried first, then mnemonics; what neither takes goes to the window's
  // default handling.
  void WndProc(TMessage& message) {
    if (!HandleMenuItemMessage(message) && !HandleMenuChar(message)) window_.Default(message);
  }
  TUtilWindow window_;
};

TPopupList& PopupList() {
  // Made on the first request, so a program that shows no popup menu gets no hidden window.
  static TPopupList list;
  return list;
}

// Tells whether a menu still lives after code that handles messages ran: its OnPopup, and the
// popup's loop, in which the program may free the menu's owner and the menu with it.
class TMenuWatch final : public TComponent {
 public:
  explicit TMenuWatch(TMenu* menu) : TComponent(nullptr), menu_(menu) { menu_->FreeNotification(this); }
  TMenuWatch(const TMenuWatch&) = delete;
  TMenuWatch& operator=(const TMenuWatch&) = delete;
  bool Alive() const { return menu_ != nullptr; }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == menu_) menu_ = nullptr;
  }

 private:
  TMenu* menu_;
};

}  // namespace

// Shortcuts

TShortCut ShortCut(Word key, TShiftState shift) {
  // A key above 0xFF would run into the modifier bits, so it gives no shortcut. Otherwise the
  // parts are joined by OR: VK_F4 (0x73) with Ctrl gives 0x4073.
  if (key & 0xFF00) return scNone;
  TShortCut result = key;
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = TShiftState();
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

// The modifiers come out in a fixed order, so 0x6073 reads "Shift+Ctrl+F4". A key without a name
// makes the whole text empty, even with modifiers set.
AnsiString ShortCutToText(TShortCut shortCut) {
  const AnsiString name = KeyName(shortCut & 0xFF);
  if (name.empty()) return {};
  AnsiString text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TShortCut TextToShortCut(const AnsiString& text) {
  std::string_view rest = text;
  TShortCut modifiers = 0;
  // Passes repeat until one strips no prefix, which makes the order of modifiers irrelevant. For
  // "Ctrl+Shift+F4" the first pass takes "Ctrl+", the second "Shift+", and the third finds nothing
  // and leaves "F4".
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, bit] : {std::pair<std::string_view, TShortCut>{"Shift+", scShift}, {"Ctrl+", scCtrl},
                                      {"Alt+", scAlt}}) {
      // The strict comparison leaves at least one character for the key, so a bare "Ctrl+" is not
      // reduced to nothing.
      if (rest.size() > prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
        modifiers |= bit;
        rest.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  if (rest.empty()) return scNone;
  // Reverses KeyName by trying the keys in ascending order; if two keys share a name, the lower
  // one wins. The search starts at 0x08 and so passes over the mouse buttons.
  for (Word key = 0x08; key <= 0xFF; ++key) {
    const AnsiString name = KeyName(key);
    if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | modifiers);
  }
  return scNone;
}

// Copies bits 0 to 12 one for one: 0x101 gives odSelected and odNoAccel. Higher bits are ignored.
TOwnerDrawState OwnerDrawStateFromBits(UINT itemState) {
  TOwnerDrawState state;
  for (int bit = 0; bit <= odComboBoxEdit; ++bit)
    if (itemState & (1u << bit)) state.Include(static_cast<TOwnerDrawStateFlag>(bit));
  return state;
}

// TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(AllocateCommand()) {
  LiveItems().insert(this);
}

// The order matters. Leaving the live set first makes FromItemData answer null for this item from
// here on. Leaving the parent rebuilds the parent's level, which takes this item's entry out of
// the system menu before its own submenu is destroyed. The command number is given back last.
TMenuItem::~TMenuItem() {
  Destroying();
  LiveItems().erase(this);
  // The links are cut before the child is deleted, so the child's destructor does not call back
  // into this half-destroyed item through Remove.
  while (!items_.empty()) {
    TMenuItem* child = items_.back();
    items_.pop_back();
    child->parent_ = nullptr;
    delete child;
  }
  if (parent_) parent_->Remove(this);
  DestroyHandle();
  UsedCommands().erase(command_);
}

// The pointer is looked up but not dereferenced, so item data of zero, of a system item or of a
// deleted item gives null.
TMenuItem* TMenuItem::FromItemData(ULONG_PTR data) {
  auto* item = reinterpret_cast<const TMenuItem*>(data);
  return LiveItems().count(item) ? const_cast<TMenuItem*>(item) : nullptr;
}

void TMenuItem::SetCaption(const AnsiString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  if (shortCut == shortCut_) return;
  shortCut_ = shortCut;
  MenuChanged(true);
}

void TMenuItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // A checked radio item unchecks the others of its group in its level.
  if (value && radioItem_ && parent_) {
    // The siblings' fields are written directly rather than through SetChecked: the MenuChanged
    // call below rebuilds the whole level once and covers them all.
    for (TMenuItem* sibling : parent_->items_)
      if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->checked_ = false;
  }
  MenuChanged(true);
}

void TMenuItem::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  MenuChanged(true);
}

void TMenuItem::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  MenuChanged(true);
}

void TMenuItem::SetDefault(bool value) {
  if (value == default_) return;
  // Keeps one default item in a level: every sibling is cleared, this item included, before the
  // new value is stored.
  if (value && parent_) {
    for (TMenuItem* sibling : parent_->items_) sibling->default_ = false;
  }
  default_ = value;
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool value) {
  if (value == radioItem_) return;
  radioItem_ = value;
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(Byte value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak value) {
  if (value == break_) return;
  break_ = value;
  MenuChanged(true);
}

void TMenuItem::SetImageIndex(Integer value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  MenuChanged(true);
}

void TMenuItem::SetSubMenuImages(TCustomImageList* images) {
  if (images == subMenuImages_) return;
  // The registration moves with the pointer; Notification clears the field when the list in use is
  // freed.
  if (subMenuImages_) subMenuImages_->RemoveFreeNotification(this);
  subMenuImages_ = images;
  if (subMenuImages_) subMenuImages_->FreeNotification(this);
  SubMenuImagesChanged();
}

void TMenuItem::SubMenuImagesChanged() {
  // New system items make the system ask for their sizes again. The change concerns the children's
  // level, so the parent's level is not rebuilt. Without a system menu there is nothing measured
  // to replace.
  if (HandleAllocated()) RebuildHandle();
  MenuChanged(false);
}

// Looks one level up and then at the menu: a SubMenuImages list further up the tree is not
// inherited.
TCustomImageList* TMenuItem::GetImageList() const {
  if (parent_ && parent_->subMenuImages_) return parent_->subMenuImages_;
  const TMenu* menu = GetParentMenu();
  return menu ? menu->Images() : nullptr;
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component == nullptr || component != subMenuImages_) return;
  // As if the program had taken the list away: the items under this one are measured anew.
  subMenuImages_ = nullptr;
  SubMenuImagesChanged();
}

TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

TMenuItem* TMenuItem::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  return items_[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// All checks come before Attach, so a refused insertion leaves both items unchanged. A null item
// is ignored, and an index equal to Count appends.
void TMenuItem::Insert(Integer index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw EMenuError("Menu item inserted twice");
  if (item->menu_) throw EMenuError("A menu's own items cannot be inserted");
  // Walks from this item to the root; meeting the new item on the way means it would become its
  // own descendant, and the walks along parent_ would no longer end.
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw EMenuError("A menu item cannot contain itself");
  if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
  Attach(item, index);
}

void TMenuItem::Attach(TMenuItem* item, Integer index) {
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  RebuildHandle();
  // The parent's level is rebuilt too: when this item gets its first child, its entry there has to
  // gain the submenu.
  MenuChanged(true);
}

// Items throws for a bad index before anything changes. Afterwards the item has no parent and can
// be inserted elsewhere. Rebuilding the parent's level also drops the submenu link once the last
// child is gone.
void TMenuItem::Delete(Integer index) {
  TMenuItem* item = Items(index);
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  if (ComponentState().Contains(csDestroying)) return;
  RebuildHandle();
  MenuChanged(true);
}

void TMenuItem::Remove(TMenuItem* item) {
  const Integer index = IndexOf(item);
  if (index >= 0) Delete(index);
}

// Ends because each child's destructor takes the child out of items_ through Remove. The level is
// rebuilt after each deletion.
void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

Integer TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

// Only a root item has menu_ set, so the search climbs to the top. An item in a tree that belongs
// to no menu gets null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

bool TMenuItem::IsTopLevelOfMainMenu() const {
  return parent_ && parent_->menu_ && dynamic_cast<TMainMenu*>(parent_->menu_);
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

// The rebuild comes first, so an OnChange handler finds the system menu already up to date. An
// item without a parent has no level to rebuild.
void TMenuItem::MenuChanged(bool rebuild) {
  if (ComponentState().Contains(csDestroying)) return;
  if (rebuild && parent_) parent_->RebuildHandle();
  if (TMenu* menu = GetParentMenu()) menu->Changed(this);
}

// handle_ must be set before RebuildHandle, which does nothing without it. Filling the level calls
// Handle on visible items with children, so asking for the root's handle makes the visible tree
// below it.
HMENU TMenuItem::Handle() {
  if (!handle_) {
    handle_ = menu_ ? menu_->CreateMenuHandle() : ::CreatePopupMenu();
    if (!handle_) RaiseLastOSError();
    RebuildHandle();
  }
  return handle_;
}

// A failed removal ends the loop, which would otherwise spin on a count that no longer falls.
void TMenuItem::DestroyHandle() {
  if (!handle_) return;
  // Take the items out first: destroying a menu destroys the submenus still in it, and those
  // belong to their items.
  while (::GetMenuItemCount(handle_) > 0)
    if (!::RemoveMenu(handle_, 0, MF_BYPOSITION)) break;
  ::DestroyMenu(handle_);
  handle_ = nullptr;
}

// The system aligns the text after a tab in a column of its own: "&Open" with Ctrl+O becomes
// "&Open", a tab and "Ctrl+O".
AnsiString TMenuItem::TextWithShortCut() const {
  const AnsiString shortCut = ShortCutToText(shortCut_);
  return shortCut.empty() ? caption_ : caption_ + "\t" + shortCut;
}

void TMenuItem::RebuildHandle() {
  if (ComponentState().Contains(csDestroying)) return;
  // The other root shows this root's items in its own level, so it is refilled even when this root
  // has no system menu itself.
  if (mergedWith_) mergedWith_->RebuildHandle();
  if (!handle_) return;
  // The items the system added stay (an MDI client's window list at the end, a maximized MDI
  // child's menu icon first): only the library's own items, those with item data, are replaced.
  auto itemInfo = [this](UINT position, MENUITEMINFOA& info) {
    // Filled anew on every call, as GetMenuItemInfo writes its answers into the same structure.
    info = MENUITEMINFOA{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    return ::GetMenuItemInfoA(handle_, position, TRUE, &info) != FALSE;
  };
  MENUITEMINFOA info;
  UINT first = 0;
  while (itemInfo(first, info) && info.dwItemData == 0 && (info.fType & MFT_BITMAP)) ++first;
  // Runs backwards so that a removal does not shift positions still to be visited. RemoveMenu
  // detaches a submenu without destroying it, so the items keep their handles.
  for (int i = ::GetMenuItemCount(handle_) - 1; i >= static_cast<int>(first); --i)
    if (itemInfo(static_cast<UINT>(i), info) && info.dwItemData != 0)
      ::RemoveMenu(handle_, static_cast<UINT>(i), MF_BYPOSITION);
  std::vector<TMenuItem*> level = items_;
  if (merged_) {
    // By ascending group index: a group the merged menu has replaces this menu's items of that group.
    const std::vector<TMenuItem*>& own = items_;
    const std::vector<TMenuItem*>& other = merged_->items_;
    level.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    // Each pass takes the lower group at the heads of the two lists. With own groups 0, 1, 2 and
    // other groups 1, 3, the level becomes own 0, other 1, own 2, other 3. Nothing is sorted here,
    // so the result ascends only if both lists do.
    while (i < own.size() || j < other.size()) {
      // One more than a Byte can hold, so any real group index is lower and an exhausted list does
      // not count.
      int group = 256;
      if (i < own.size()) group = own[i]->groupIndex_;
      if (j < other.size()) group = std::min<int>(group, other[j]->groupIndex_);
      if (j < other.size() && other[j]->groupIndex_ == group) {
        while (j < other.size() && other[j]->groupIndex_ == group) level.push_back(other[j++]);
        while (i < own.size() && own[i]->groupIndex_ == group) ++i;
      } else {
        while (i < own.size() && own[i]->groupIndex_ == group) level.push_back(own[i++]);
      }
    }
  }
  // Insertion starts after the leading system bitmaps and pushes the remaining system items back,
  // which keeps those at the end.
  for (TMenuItem* item : level)
    if (item->visible_) item->InsertInto(handle_, first++);
}

// Refilling a level reuses the submenus its items already have, so every deeper level needs its
// own rebuild. Levels without a system menu are passed over.
void TMenuItem::RebuildTree() {
  RebuildHandle();
  for (TMenuItem* item : items_) item->RebuildTree();
}

void TMenuItem::InsertInto(HMENU menu, UINT position) {
  // This is the menu of the item's own tree, so a merged item follows its own menu's OwnerDraw,
  // not that of the bar showing it.
  TMenu* parentMenu = GetParentMenu();
  const bool ownerDraw = parentMenu && parentMenu->OwnerDraw();
  // Kept in a local because dwTypeData points into it until InsertMenuItem returns.
  AnsiString text = TextWithShortCut();
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
  if (IsLine()) info.fType |= MFT_SEPARATOR;
  if (ownerDraw) {
    info.fType |= MFT_OWNERDRAW;
  } else if (!IsLine()) {
    info.fMask |= MIIM_STRING;
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
  }
  if (break_ == mbBreak) info.fType |= MFT_MENUBREAK;
  if (break_ == mbBarBreak) info.fType |= MFT_MENUBARBREAK;
  if (radioItem_) info.fType |= MFT_RADIOCHECK;
  if (checked_) info.fState |= MFS_CHECKED;
  if (!enabled_) info.fState |= MFS_DISABLED;
  if (default_) info.fState |= MFS_DEFAULT;
  info.wID = command_;
  // Nonzero item data marks the entry as one of the library's: RebuildHandle replaces just those,
  // and FromItemData reads the item back from it.
  info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
  if (!items_.empty()) {
    info.fMask |= MIIM_SUBMENU;
    info.hSubMenu = Handle();
  }
  if (!::InsertMenuItemA(menu, position, TRUE, &info)) RaiseLastOSError();
}

TMenuItem* TMenuItem::FindCommand(Word command) {
  // A menu's root also has a command number, but it has no entry in a system menu, so it is not a
  // match. The search goes depth first.
  if (command_ == command && !menu_) return this;
  for (TMenuItem* item : items_)
    if (TMenuItem* found = item->FindCommand(command)) return found;
  return nullptr;
}

// The item's own size is worked out first, so a handler that leaves width and height alone keeps
// it.
void TMenuItem::MeasureItem(TCanvas& canvas, Integer& width, Integer& height) {
  DoMeasure(canvas, width, height, IsTopLevelOfMainMenu());
  if (OnMeasureItem) OnMeasureItem(this, &canvas, width, height);
}

void TMenuItem::AdvancedDrawItem(TCanvas& canvas, const TRect& rect, TOwnerDrawState state, bool topLevel) {
  if (OnAdvancedDrawItem) {
    OnAdvancedDrawItem(this, &canvas, rect, state);
  } else if (OnDrawItem) {
    OnDrawItem(this, &canvas, rect, state.Contains(odSelected));
  } else {
    DoDraw(canvas, rect, state, topLevel);
  }
}

void TMenuItem::DoMeasure(TCanvas& canvas, Integer& width, Integer& height, bool topLevel) {
  // An empty caption is measured as "W", so that the item still has the height of a line of text.
  const TSize text = canvas.TextExtent(StripAmpersands(caption_.empty() ? AnsiString("W") : caption_));
  if (topLevel) {
    width = canvas.TextWidth(StripAmpersands(caption_)) + 8;
    height = ::GetSystemMetrics(SM_CYMENU) - 1;
    return;
  }
  if (IsLine()) {
    // Zero width keeps a line from widening the menu.
    width = 0;
    height = 8;
    return;
  }
  const Integer check = ::GetSystemMetrics(SM_CXMENUCHECK);
  // Matches the layout in DoDraw. With a check width of 15, a caption of 60 and a shortcut of 40,
  // the width is 30 + 60 + 8 + 40 + 16 = 154. In a rectangle that wide the text runs from 30 to
  // 146, which leaves 16 between caption and shortcut.
  width = 2 * check + canvas.TextWidth(StripAmpersands(caption_)) + 8;
  const AnsiString shortCut = ShortCutToText(shortCut_);
  if (!shortCut.empty()) width += canvas.TextWidth(shortCut) + 16;
  height = std::max<Integer>(text.cy + 4, ::GetSystemMetrics(SM_CYMENUCHECK));
}

void TMenuItem::DoDraw(TCanvas& canvas, const TRect& rect, TOwnerDrawState state, bool topLevel) {
  // Items of a menu bar report hot tracking as well as selection; both are drawn highlighted.
  const bool selected = state.Contains(odSelected) || state.Contains(odHotLight);
  canvas.Brush()->SetColor(selected && !IsLine() ? clHighlight : clMenu);
  canvas.FillRect(rect);
  if (IsLine()) {
    RECT line = ToRECT(rect);
    line.top += (line.bottom - line.top) / 2;
    ::DrawEdge(canvas.Handle(), &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  // Gray wins over the highlight colour, so a disabled item stays recognisable while selected.
  canvas.Font()->SetColor(!enabled_ ? clGrayText : selected ? clHighlightText : clMenuText);
  if (default_) canvas.Font()->SetStyle(canvas.Font()->Style() | TFontStyles(fsBold));
  canvas.Brush()->SetStyle(bsClear);
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
  TRect textRect = rect;
  if (topLevel) {
    canvas.DrawText(caption_, textRect, flags | DT_CENTER);
    return;
  }
  const Integer check = ::GetSystemMetrics(SM_CXMENUCHECK);
  if (checked_) {
    // Centres a square of the check width: in a height of 20 with a check width of 15 it runs from
    // 2 to 17.
    RECT mark{rect.Left + 2, rect.Top + (rect.Height() - check) / 2, rect.Left + 2 + check,
              rect.Top + (rect.Height() + check) / 2};
    ::DrawFrameControl(canvas.Handle(), &mark, DFC_MENU, radioItem_ ? DFCS_MENUBULLET : DFCS_MENUCHECK);
  }
  textRect.Left += 2 * check;
  textRect.Right -= 8;
  canvas.DrawText(caption_, textRect, flags | DT_LEFT);
  const AnsiString shortCut = ShortCutToText(shortCut_);
  if (!shortCut.empty()) canvas.DrawText(shortCut, textRect, flags | DT_RIGHT);
}

// TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
  // Marks the item as a root. It has no owner component; the menu holds it through unique_ptr.
  items_->menu_ = this;
}

TMenu::~TMenu() {
  Destroying();
  // The window is left without a menu bar only if it still shows this one. This comes before the
  // tree is deleted, as that destroys the system menu.
  if (windowHandle_ && ::IsWindow(windowHandle_) && items_->HandleAllocated() &&
      ::GetMenu(windowHandle_) == items_->handle_)
    ::SetMenu(windowHandle_, nullptr);
  items_.reset();
}

void TMenu::SetOwnerDraw(bool value) {
  if (value == ownerDraw_) return;
  ownerDraw_ = value;
  // Every level changes its item types.
  items_->RebuildTree();
  Changed(nullptr);
}

void TMenu::SetImages(TCustomImageList* images) {
  if (images == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  ImagesChanged();
}

void TMenu::ImagesChanged() {
  items_->RebuildTree();
  Changed(nullptr);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component == nullptr || component != images_) return;
  // Cleared before the csDestroying test, so even a menu being destroyed does not keep a pointer
  // to the freed list.
  images_ = nullptr;
  // As if the program had taken the list away: the items lose its glyph space only when made
  // again (the system measures an owner-drawn item once).
  if (ComponentState().Contains(csDestroying)) return;
  ImagesChanged();
}

TMenuItem* TMenu::FindItem(Word command) const {
  // The menu's own items come first, then those of the merged root.
  if (TMenuItem* found = items_->FindCommand(command)) return found;
  if (items_->merged_) return items_->merged_->FindCommand(command);
  return nullptr;
}

bool TMenu::DispatchCommand(Word command) {
  TMenuItem* item = FindItem(command);
  if (!item) return false;
  // The item is not touched after Click, as an OnClick handler may free it.
  item->Click();
  return true;
}

void TMenu::Changed(TMenuItem*) {
  if (ComponentState().Contains(csDestroying)) return;
  if (OnChange) OnChange(this);
}

// TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() {
  Destroying();
  // Both links are undone before the TMenu destructor deletes the item tree: a merged level is
  // built from raw item pointers, and the other menu's bar must be refilled without these items
  // first.
  if (mergedMenu_) Unmerge(mergedMenu_);
  if (mergedInto_) mergedInto_->Unmerge(this);
}

HMENU TMainMenu::CreateMenuHandle() const { return ::CreateMenu(); }

// A menu has at most one partner in each direction, so earlier merges of either side are undone
// first. Null just takes the current one out.
void TMainMenu::Merge(TMainMenu* menu) {
  if (menu == this) return;
  if (mergedMenu_) Unmerge(mergedMenu_);
  if (!menu) return;
  if (menu->mergedInto_) menu->mergedInto_->Unmerge(menu);
  mergedMenu_ = menu;
  menu->mergedInto_ = this;
  FreeNotification(menu);
  // The link runs both ways: merged_ is read when this bar is filled, mergedWith_ when an item of
  // the other menu changes. Both are set before the rebuild that needs them.
  Items()->merged_ = menu->Items();
  menu->Items()->mergedWith_ = Items();
  Items()->RebuildHandle();
  Changed(nullptr);
}

void TMainMenu::Unmerge(TMainMenu* menu) {
  if (!menu || menu != mergedMenu_) return;
  // The links are cut before the rebuild, so it fills the bar with this menu's own items alone.
  Items()->merged_ = nullptr;
  menu->Items()->mergedWith_ = nullptr;
  menu->mergedInto_ = nullptr;
  mergedMenu_ = nullptr;
  RemoveFreeNotification(menu);
  Items()->RebuildHandle();
  Changed(nullptr);
}

void TMainMenu::Changed(TMenuItem* source) {
  if (ComponentState().Contains(csDestroying)) return;
  TMenu::Changed(source);
  // The items are on show in the other menu's window, so that menu and its form have to hear of
  // the change too.
  if (mergedInto_) mergedInto_->Changed(source);
  // The form showing the menu hears of it (and redraws its menu bar).
  if (TWinControl* control = TWinControl::FindControl(WindowHandle())) control->Perform(CM_MENUCHANGED);
}

void TMainMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation != opRemove) return;
  // The other menu is going: its items are no longer whole, so only the links are cut here.
  if (component == mergedMenu_) {
    Items()->merged_ = nullptr;
    mergedMenu_ = nullptr;
    Items()->RebuildHandle();
    Changed(nullptr);
  }
  if (component == mergedInto_) mergedInto_ = nullptr;
}

// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() = default;

HMENU TPopupMenu::CreateMenuHandle() const { return ::CreatePopupMenu(); }

// A popup menu without a window of its own uses the shared hidden one, as TrackPopupMenu needs an
// owner for its messages.
HWND TPopupMenu::WindowHandle() const {
  HWND window = TMenu::WindowHandle();
  return window ? window : PopupList().Handle();
}

void TPopupMenu::DoPopup() {
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

Word TPopupMenu::Popup(Integer x, Integer y) {
  // Has to exist before DoPopup, since an OnPopup handler may already free this menu. In that case
  // no member may be used again and the answer is 0.
  const TMenuWatch watch(this);
  DoPopup();
  if (!watch.Alive()) return 0;
  // Indexed by TPopupAlignment, so the order must follow that enum: paCenter is 2 and picks
  // TPM_CENTERALIGN.
  static constexpr UINT alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
  // TPM_RETURNCMD makes TrackPopupMenu return the command instead of sending WM_COMMAND; that is
  // why the item is run from here.
  UINT flags = TPM_RETURNCMD | alignments[alignment_] |
               (trackButton_ == tbRightButton ? TPM_RIGHTBUTTON : TPM_LEFTBUTTON);
  // maNone overrides any directions set beside it.
  if (menuAnimation_.Contains(maNone)) {
    flags |= TPM_NOANIMATION;
  } else {
    if (menuAnimation_.Contains(maLeftToRight)) flags |= TPM_HORPOSANIMATION;
    if (menuAnimation_.Contains(maRightToLeft)) flags |= TPM_HORNEGANIMATION;
    if (menuAnimation_.Contains(maTopToBottom)) flags |= TPM_VERPOSANIMATION;
    if (menuAnimation_.Contains(maBottomToTop)) flags |= TPM_VERNEGANIMATION;
  }
  const BOOL chosen = ::TrackPopupMenu(Handle(), flags, x, y, 0, WindowHandle(), nullptr);
  const auto command = static_cast<Word>(chosen & 0xFFFF);
  // A menu freed while it was shown has no item to run; a live one looks its item up again, as a
  // handler may have changed the menu meanwhile.
  if (command && watch.Alive()) DispatchCommand(command);
  return command;
}

// Mnemonics

namespace {

// The cast to Byte matters where char is signed: lead bytes lie above 0x7F and would be negative.
bool IsLeadByte(char c) { return IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(c)); }

// The character the first single '&' of `caption` marks (its two bytes for a double-byte one);
// empty when there is none.
std::string_view AccelChar(std::string_view caption) {
  // Stops one short of the end, so a trailing '&' marks nothing. In "Save && E&xit" the pair is
  // skipped and the answer is "x".
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (IsLeadByte(caption[i])) {
      ++i;  // its trail byte is no '&'
    } else if (caption[i] == '&') {
      if (caption[i + 1] == '&') {
        ++i;
        continue;
      }
      const std::size_t length = IsLeadByte(caption[i + 1]) && i + 2 < caption.size() ? 2 : 1;
      return caption.substr(i + 1, length);
    }
  }
  return {};
}

}  // namespace

bool IsAccel(Word key, const AnsiString& caption) {
  const std::string_view accel = AccelChar(caption);
  if (accel.empty()) return false;
  AnsiString typed;
  // The lead byte goes first, the order in which the caption stores a double-byte character.
  if (key > 0xFF) typed += static_cast<char>(key >> 8);
  typed += static_cast<char>(key & 0xFF);
  return SameText(accel, typed);
}

bool HandleMenuChar(TMessage& message) {
  if (message.Msg != WM_MENUCHAR) return false;
  const auto menu = reinterpret_cast<HMENU>(message.LParam);
  const auto key = static_cast<Word>(LOWORD(message.WParam));
  // Positions as the system counts them: items it added itself (an MDI child's menu icon, the
  // window list) count too, though they carry none of our items.
  std::vector<UINT> matches;
  UINT selected = 0;
  bool anySelected = false;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_STATE;
    if (!::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if ((info.fState & MFS_HILITE) && !anySelected) {
      selected = static_cast<UINT>(i);
      anySelected = true;
    }
    // Entries the system added have no living item behind their data and so do not match, but they
    // still count in the position i.
    const TMenuItem* item = TMenuItem::FromItemData(info.dwItemData);
    if (item && item->Visible() && item->Enabled() && IsAccel(key, item->Caption()))
      matches.push_back(static_cast<UINT>(i));
  }
  if (matches.empty()) return false;
  if (matches.size() == 1) {
    message.Result = MAKELRESULT(matches.front(), MNC_EXECUTE);
    return true;
  }
  // Matches were gathered in ascending order, so this finds the next one below the selection and
  // then wraps. With matches 1, 4 and 6, a selection of 4 moves to 6, and 6 goes back to 1.
  auto next = anySelected ? std::find_if(matches.begin(), matches.end(), [&](UINT p) { return p > selected; })
                          : matches.begin();
  if (next == matches.end()) next = matches.begin();
  message.Result = MAKELRESULT(*next, MNC_SELECT);
  return true;
}

// Owner-draw messages

bool HandleMenuItemMessage(TMessage& message) {
  if (message.Msg == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    if (!measure || measure->CtlType != ODT_MENU) return false;
    TMenuItem* item = TMenuItem::FromItemData(measure->itemData);
    if (!item) return false;
    Integer width = static_cast<Integer>(measure->itemWidth);
    Integer height = static_cast<Integer>(measure->itemHeight);
    {
      // WM_MEASUREITEM brings no DC, so the screen's is borrowed. The canvas is declared second
      // and is therefore gone before that DC is released.
      TScreenDC screen;
      TBorrowedCanvas canvas(screen.Handle());
      item->MeasureItem(canvas.Canvas(), width, height);
    }
    // An OnMeasureItem handler may leave a negative size, which would turn into a huge number as a
    // UINT: -1 would become 4294967295.
    measure->itemWidth = static_cast<UINT>(std::max<Integer>(width, 0));
    measure->itemHeight = static_cast<UINT>(std::max<Integer>(height, 0));
    message.Result = 1;
    return true;
  }
  if (message.Msg == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
    if (!draw || draw->CtlType != ODT_MENU) return false;
    TMenuItem* item = TMenuItem::FromItemData(draw->itemData);
    if (!item) return false;
    // The system goes on using this DC afterwards; its state is restored when the canvas leaves
    // scope.
    TBorrowedCanvas canvas(draw->hDC);
    item->AdvancedDrawItem(canvas.Canvas(), FromRECT(draw->rcItem), OwnerDrawStateFromBits(draw->itemState),
                           item->IsTopLevelOfMainMenu());
    message.Result = 1;
    return true;
  }
  return false;
}

}  // namespace tervane
