#pragma once
// The window list of an MDI parent's window menu (Windows): the form skinner builds it when that
// menu opens (`BuildWindowMenu`), one item per visible child (its caption, checked for the active
// child) after a separator, drawn like the menu's other items. The system's own list of the same
// children is taken out of the menu first, and the items of the last opening go before new ones
// are added, so the menu never lists a child twice. A click brings that child to the front; a
// child that went meanwhile (closed, or no longer the form's) is left alone.

#include <map>

#include "platform/core/Messages.h"
#include "platform/ui/windows/Menus.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

// The tag bit of the list's items (the child's index in the other bits).
inline constexpr NativeInt kWindowListTag = 0x200;

class TacWindowMenuList : public TObject {
 public:
  // The skinner's WM_INITMENUPOPUP: true when the popup is the form's window menu and the list was
  // built (the message answered 0, not passed on).
  bool Build(TsSkinProvider& skinner, TMessage& message);
  // `WindowMenuClick`.
  void ItemClick(TObject* sender);
  // The skinner's form lists its children as the system does again: the list's items go and the
  // client window writes its own list.
  void Remove(TsSkinProvider& skinner);

 private:
  void FreeListItems(TMenuItem& windowMenu);

  std::map<const TMenuItem*, HWND> children_;  // each listed item's child window
};

// The program's window list.
TacWindowMenuList& WindowMenuList();

}  // namespace tervane
