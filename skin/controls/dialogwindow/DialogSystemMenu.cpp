/*
 * Builds a dialog's system menu and turns each click into a WM_SYSCOMMAND sent to the host's
 * window. The constructor creates the items; UpdateItems then shows and enables them from the
 * host's current facts, so it has to run again whenever the show state changes. Without a host the
 * menu keeps its items but neither updates them nor sends commands.
 */
#include "skin/controls/dialogwindow/DialogSystemMenu.h"

#include "skin/engine/library/SkinStrings.h"

namespace tervane {

namespace dialog_system_menu {

// Alt+F4.
constexpr TShortCut kCloseShortCut = 0x8073;

AnsiString CaptionOf(Integer id, const char* fallback) {
  AnsiString text = SkinString(id);
  return text.empty() ? AnsiString(fallback) : text;
}

}  // namespace dialog_system_menu

using namespace dialog_system_menu;

// Items appear in the order they are made here, with the separator just above Close.
TacSystemMenu::TacSystemMenu(TComponent* owner, TacDialogMenuHost* host) : TsCustomSysMenu(owner), host_(host) {
  ItemRestore = MakeMenuItem(CaptionOf(sidRestore, "Restore"), "miRestore", TNotifyEvent(this, &TacSystemMenu::RestoreClick));
  ItemMove = MakeMenuItem(CaptionOf(sidMove, "Move"), "miMove", TNotifyEvent(this, &TacSystemMenu::MoveClick));
  ItemSize = MakeMenuItem(CaptionOf(sidSize, "Size"), "miSize", TNotifyEvent(this, &TacSystemMenu::SizeClick));
  ItemMinimize =
      MakeMenuItem(CaptionOf(sidMinimize, "Minimize"), "miMinimize", TNotifyEvent(this, &TacSystemMenu::MinimizeClick));
  ItemMaximize =
      MakeMenuItem(CaptionOf(sidMaximize, "Maximize"), "miMaximize", TNotifyEvent(this, &TacSystemMenu::MaximizeClick));
  auto* separator = new TMenuItem(this);
  separator->SetCaption("-");
  Items()->Add(separator);
  ItemClose = MakeMenuItem(CaptionOf(sidClose, "Close"), "miClose", TNotifyEvent(this, &TacSystemMenu::CloseClick));
  ItemClose->SetShortCut(kCloseShortCut);
}

TMenuItem* TacSystemMenu::MakeMenuItem(const AnsiString& caption, const char* name, TNotifyEvent click) {
  auto* item = new TMenuItem(this);  // owned by the menu as a component
  item->SetName(name);
  item->SetCaption(caption);
  item->OnClick = click;
  Items()->Add(item);
  return item;
}

bool TacSystemMenu::VisibleClose() { return host_ && host_->DialogMenuFacts().HasSysMenu(); }

// Without a host the items keep their last state. The separator is not touched, so it stays even
// when Close is hidden.
void TacSystemMenu::UpdateItems() {
  if (!host_) return;
  const TacDialogMenuItems items = DialogMenuItems(host_->DialogMenuFacts());
  const auto apply = [](TMenuItem* item, const TacMenuItemState& state) {
    item->SetVisible(state.Visible);
    item->SetEnabled(state.Enabled);
  };
  apply(ItemRestore, items.Restore);
  apply(ItemMove, items.Move);
  apply(ItemSize, items.Size);
  apply(ItemMinimize, items.Minimize);
  apply(ItemMaximize, items.Maximize);
  apply(ItemClose, items.Close);
}

// SendMessage returns only after the window has handled the command, so a caller can read the
// resulting state straight away.
void TacSystemMenu::SendCommand(WPARAM command) {
  if (HWND window = host_ ? host_->DialogMenuWindow() : nullptr) ::SendMessageA(window, WM_SYSCOMMAND, command, 0);
}

void TacSystemMenu::RestoreClick(TObject*) {
  SendCommand(SC_RESTORE);
  // Refreshed after the command: once a zoomed dialog is back to normal size, CanRestore turns
  // false and Restore is disabled.
  UpdateItems();
}
void TacSystemMenu::MoveClick(TObject*) { SendCommand(SC_MOVE); }
void TacSystemMenu::SizeClick(TObject*) { SendCommand(SC_SIZE); }
void TacSystemMenu::MinimizeClick(TObject*) { SendCommand(SC_MINIMIZE); }
void TacSystemMenu::MaximizeClick(TObject*) {
  SendCommand(SC_MAXIMIZE);
  UpdateItems();
}
void TacSystemMenu::CloseClick(TObject*) { SendCommand(SC_CLOSE); }

}  // namespace tervane
