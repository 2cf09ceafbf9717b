#include "skin/windows/sysmenu/SystemMenu.h"

#include <array>
#include <memory>

#include "platform/ui/windows/Application.h"
#include "skin/engine/library/SkinStrings.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/sysmenu/SkinsMenuNames.h"

namespace tervane {

namespace system_menu {

// The longest text read from the window's system menu.
constexpr int kMenuTextLength = 255;

// Commands the application adds to a system menu lie below the system's own.
constexpr UINT kFirstSystemCommand = 0xF000;

// The library's word, also before the library's strings are loaded.
AnsiString LibraryText(Integer id) {
  AnsiString text = SkinString(id);
  if (!text.empty()) return text;
  for (const TacStringEntry& entry : GlobalStringTable())
    if (entry.Id == id) return entry.Text;
  return {};
}

// An item's text in the window's menu, split at its TAB into caption and shortcut text; false
// when the item has none.
bool ReadMenuText(HMENU menu, UINT item, UINT flag, AnsiString& caption, AnsiString& shortCut) {
  std::array<char, kMenuTextLength + 1> text{};
  // The size counts the terminating zero: kMenuTextLength characters at most.
  const int length = ::GetMenuStringA(menu, item, text.data(), static_cast<int>(text.size()), flag);
  if (length <= 0) return false;
  const AnsiString whole(text.data(), static_cast<std::size_t>(length));
  const std::size_t tab = whole.find('\t');
  caption = whole.substr(0, tab);
  shortCut = tab == AnsiString::npos ? AnsiString() : whole.substr(tab + 1);
  return true;
}

}  // namespace system_menu

using namespace system_menu;

TsSystemMenu::TsSystemMenu(TComponent* owner, TacSysMenuHost* host) : TsCustomSysMenu(owner), host_(host) {
  SetName("SysMenu");
  BuildItems();
}

TacSysMenuFacts TsSystemMenu::Facts() const {
  TacSysMenuFacts facts;
  TCustomForm* form = host_ ? host_->SysMenuForm() : nullptr;
  if (!form) return facts;
  const TBorderIcons icons = form->BorderIcons();
  const TFormBorderStyle style = form->BorderStyle();
  facts.SystemMenu = host_->SysMenuStyleRemoved();
  facts.BiMinimize = icons.Contains(biMinimize);
  facts.BiMaximize = icons.Contains(biMaximize);
  facts.SingleOrSizeable = style == bsSingle || style == bsSizeable;
  facts.SingleBorder = style == bsSingle;
  facts.NoSizeBorder = style == bsDialog || style == bsNone || style == bsToolWindow;
  facts.Maximized = form->WindowState() == wsMaximized;
  facts.Minimized = form->WindowState() == wsMinimized;
  facts.Normal = form->WindowState() == wsNormal;
  facts.Iconic = form->HandleAllocated() && IsIconic(form->Handle());
  facts.MDIChild = form->FormStyle() == fsMDIChild;
  facts.MainForm = Application && Application->MainForm() == form;
  return facts;
}

TacSysMenuAnswers TsSystemMenu::Answers() {
  TacSysMenuAnswers answers = FormAnswers();
  answers.VisibleClose = VisibleClose();
  answers.VisibleMax = VisibleMax();
  answers.VisibleMin = VisibleMin();
  answers.EnabledMax = EnabledMax();
  answers.EnabledMin = EnabledMin();
  answers.EnabledRestore = EnabledRestore();
  answers.RestoreVisible = RestoreVisible();
  return answers;
}

HWND TsSystemMenu::FormWindow() const {
  TCustomForm* form = host_ ? host_->SysMenuForm() : nullptr;
  return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

void TsSystemMenu::SendCommand(UINT command) const {
  if (const HWND window = FormWindow()) ::SendMessageA(window, WM_SYSCOMMAND, command, 0);
}

// ---- building ------------------------------------------------------------------------------------

TMenuItem* TsSystemMenu::AddStandardItem(HMENU systemMenu, UINT command, const char* name, Integer captionId,
                                         TNotifyEvent onClick, bool takeShortCut) {
  AnsiString caption, shortCut;
  if (!ReadMenuText(systemMenu, command, MF_BYCOMMAND, caption, shortCut)) caption = LibraryText(captionId);
  auto item = std::make_unique<TMenuItem>(this);
  item->SetCaption(caption);
  item->SetName(name);
  item->SetTag(static_cast<NativeInt>(command));
  if (takeShortCut && !shortCut.empty()) item->SetShortCut(TextToShortCut(shortCut));
  item->OnClick = onClick;
  Items()->Add(item.get());
  return item.release();  // owned by the menu, and held by its item tree
}

void TsSystemMenu::BuildItems() {
  Items()->Clear();
  RestoreItem = MoveItem = SizeItem = MinimizeItem = MaximizeItem = CloseItem = nullptr;
  ExtraItemCount = 0;
  const HWND window = FormWindow();
  const HMENU systemMenu = window ? ::GetSystemMenu(window, FALSE) : nullptr;
  if (!systemMenu) return;
  auto addSeparator = [this] {
    auto line = std::make_unique<TMenuItem>(this);
    line->SetCaption("-");
    Items()->Add(line.release());
  };

  RestoreItem = AddStandardItem(systemMenu, SC_RESTORE, "acIR", sidRestore, {this, &TsSystemMenu::RestoreClick});
  MoveItem = AddStandardItem(systemMenu, SC_MOVE, "acIM", sidMove, {this, &TsSystemMenu::MoveClick});
  SizeItem = AddStandardItem(systemMenu, SC_SIZE, "acIS", sidSize, {this, &TsSystemMenu::SizeClick});
  MinimizeItem =
      AddStandardItem(systemMenu, SC_MINIMIZE, "acIN", sidMinimize, {this, &TsSystemMenu::MinimizeClick});
  MaximizeItem =
      AddStandardItem(systemMenu, SC_MAXIMIZE, "acIX", sidMaximize, {this, &TsSystemMenu::MaximizeClick});
  addSeparator();

  // The application's own commands, in their order.
  const int count = ::GetMenuItemCount(systemMenu);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(systemMenu, i);
    AnsiString caption, shortCut;
    if (id >= kFirstSystemCommand || !ReadMenuText(systemMenu, static_cast<UINT>(i), MF_BYPOSITION, caption, shortCut))
      continue;
    auto item = std::make_unique<TMenuItem>(this);
    item->SetCaption(caption);
    item->SetTag(static_cast<NativeInt>(id));
    if (!shortCut.empty()) item->SetShortCut(TextToShortCut(shortCut));
    item->OnClick = TNotifyEvent(this, &TsSystemMenu::ExtraClick);
    Items()->Add(item.release());
    ++ExtraItemCount;
  }
  if (ExtraItemCount > 0) addSeparator();

  // Of the standard items only close shows the shortcut the window's menu writes after a tab.
  CloseItem = AddStandardItem(systemMenu, SC_CLOSE, "acIC", sidClose, {this, &TsSystemMenu::CloseClick}, true);
}

void TsSystemMenu::UpdateItems(bool rebuild) {
  if (rebuild || !CloseItem) BuildItems();
  if (!host_ || !host_->SysMenuForm()) return;
  // The six answers through the virtual operations: a descendant chooses the items it shows.
  auto set = [](TMenuItem* item, bool visible, bool enabled) {
    if (!item) return;
    item->SetVisible(visible);
    item->SetEnabled(enabled);
  };
  set(RestoreItem, RestoreVisible(), EnabledRestore());
  set(MoveItem, true, MoveEnabled());
  set(SizeItem, SizeVisible(), SizeEnabled());
  set(MinimizeItem, VisibleMin(), EnabledMin());
  set(MaximizeItem, VisibleMax(), EnabledMax());
  set(CloseItem, VisibleClose(), true);
}

// ---- the items' commands ---------------------------------------------------------------------------

// The command runs program code (OnResize, OnRestore...) that may free the form, its skinner (the
// host) and this menu, which the skinner owns: nothing of them is used once the menu is gone.
void TsSystemMenu::RestoreClick(TObject*) {
  const TacComponentWatch watch(this);
  SendCommand(SC_RESTORE);
  if (watch.Alive()) UpdateItems(false);
}

void TsSystemMenu::MoveClick(TObject*) { SendCommand(SC_MOVE); }

void TsSystemMenu::SizeClick(TObject*) { SendCommand(SC_SIZE); }

void TsSystemMenu::MinimizeClick(TObject*) {
  if (host_) host_->SetSysMenuNoNextAnimation(true);
  const TacComponentWatch watch(this);
  SendCommand(SC_MINIMIZE);
  if (!watch.Alive()) return;
  if (host_) host_->SetSysMenuNoNextAnimation(false);
  UpdateItems(false);
}

void TsSystemMenu::MaximizeClick(TObject*) {
  const TacComponentWatch watch(this);
  SendCommand(SC_MAXIMIZE);
  if (watch.Alive()) UpdateItems(false);
}

void TsSystemMenu::CloseClick(TObject*) { SendCommand(SC_CLOSE); }

void TsSystemMenu::ExtraClick(TObject* sender) {
  const auto* item = dynamic_cast<const TComponent*>(sender);
  const HWND window = FormWindow();
  if (item && window) ::PostMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(item->Tag()), 0);
}

// ---- the skins submenu -----------------------------------------------------------------------------

void TsSystemMenu::AddSkinsMenu(TacSkinManagerCore* manager) {
  if (!manager) return;
  TStringList names;
  manager->GetSkinNames(names, snBoth);
  AddSkinsMenu(manager, names);
}

void TsSystemMenu::AddSkinsMenu(TacSkinManagerCore* manager, const TStrings& names) {
  if (!manager || names.Count() == 0) return;
  skinsManager_ = manager;
  skinsManagerWatch_ = std::make_unique<TacComponentWatch>(manager);
  auto select = std::make_unique<TMenuItem>(this);
  select->SetCaption(LibraryText(sidAvailableSkins));
  select->SetName("SkinSelectItem");
  TMenuItem* root = select.get();
  Items()->Insert(0, select.release());
  auto line = std::make_unique<TMenuItem>(this);
  line->SetCaption("-");
  Items()->Insert(1, line.release());
  for (Integer i = 0; i < names.Count(); ++i) {
    auto item = std::make_unique<TMenuItem>(this);
    item->SetCaption(names.Strings(i));
    item->SetName("SkinSelectItem" + std::to_string(i));
    item->SetRadioItem(true);
    item->SetChecked(names.Strings(i) == manager->SkinName());
    if (SkinsMenuItemBreaks(i)) item->SetBreak(mbBreak);
    item->OnClick = TNotifyEvent(this, &TsSystemMenu::SkinClick);
    root->Add(item.release());
  }
}

void PopupSkinnedSystemMenu(TsCustomSysMenu& menu, TacMenuSkinnerSlot* skinner, HWND owner, Integer x, Integer y) {
  if (skinner) skinner->HookPopup(&menu, true);
  menu.SetWindowHandle(owner);
  // The popup's loop handles messages: a form released meanwhile goes in it, with its skinner and
  // this menu (a chosen skin's change handles messages too).
  const TacComponentWatch watch(&menu);
  menu.Popup(x, y);
  if (watch.Alive()) menu.SetWindowHandle(nullptr);
}

void TsSystemMenu::SkinClick(TObject* sender) {
  const auto* item = dynamic_cast<const TMenuItem*>(sender);
  // The popup's loop handled messages: a manager freed meanwhile drops the choice.
  if (!item || !skinsManager_ || !skinsManagerWatch_->Alive()) return;
  skinsManager_->SetSkinName(SkinNameOfMenuCaption(item->Caption(), LibraryText(sidInternal)));
}

}  // namespace tervane
