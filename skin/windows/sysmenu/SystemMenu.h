#pragma once
// The skinned system menu (Windows): `TsCustomSysMenu` declares the six questions a skinned
// title asks about its buttons; `TsSystemMenu` answers them for a form skinner's form (the
// answers are SystemMenuAnswers over the form's state) and carries the items the skinned menu
// pops up in place of the window's own system menu.
//
// Items (`BuildItems`), from the window's own system menu so that its texts stay: restore, move,
// size, minimize, maximize (each its text before a TAB, or the library's word when the window
// lacks it), a separator, then every command of the window's menu below 0xF000 (the commands the
// application added with the system's API; chosen, each is posted back as WM_SYSCOMMAND) with a
// separator after them, then close. `UpdateItems` shows and enables the standard items by the
// answers; the provider calls it whenever the window's state may have changed.
//
// The skins submenu (`AddSkinsMenu`) lists the skin manager's skins as radio items at the top,
// a new column every 20; choosing one makes it the manager's skin.

#include <memory>

#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"

namespace tervane {

class TsCustomSysMenu : public TPopupMenu {
  TERVANE_CLASS(TsCustomSysMenu, TPopupMenu)

 public:
  using TPopupMenu::TPopupMenu;

  virtual bool VisibleClose() = 0;
  virtual bool VisibleMax() = 0;
  virtual bool VisibleMin() = 0;
  virtual bool EnabledMax() = 0;
  virtual bool EnabledMin() = 0;
  virtual bool EnabledRestore() = 0;
};

// What the system menu asks of the form skinner that made it.
class TacSysMenuHost {
 public:
  virtual TCustomForm* SysMenuForm() const = 0;
  // The window had WS_SYSMENU when the skinner took its frame over.
  virtual bool SysMenuStyleRemoved() const = 0;
  // The skinner's `NoNextAnimation`: the next minimise plays no animation.
  virtual void SetSysMenuNoNextAnimation(bool /*on*/) {}

 protected:
  ~TacSysMenuHost() = default;
};

class TsSystemMenu : public TsCustomSysMenu {
  TERVANE_CLASS(TsSystemMenu, TsCustomSysMenu)

 public:
  // `owner` is the form skinner (also `host`); the menu is named "SysMenu" and its items built.
  TsSystemMenu(TComponent* owner, TacSysMenuHost* host);

  bool VisibleClose() override { return FormAnswers().VisibleClose; }
  bool VisibleMax() override { return FormAnswers().VisibleMax; }
  bool VisibleMin() override { return FormAnswers().VisibleMin; }
  bool EnabledMax() override { return FormAnswers().EnabledMax; }
  bool EnabledMin() override { return FormAnswers().EnabledMin; }
  bool EnabledRestore() override { return FormAnswers().EnabledRestore; }
  // Restore shows with close (asked through the virtual answer) on an MDI child or a single or
  // sizeable border.
  bool RestoreVisible() {
    const TacSysMenuFacts facts = Facts();
    return VisibleClose() && (facts.MDIChild || facts.SingleOrSizeable);
  }
  bool SizeVisible() { return FormAnswers().SizeVisible; }
  bool MoveEnabled() { return FormAnswers().MoveEnabled; }
  bool SizeEnabled() { return FormAnswers().SizeEnabled; }

  // The facts of the form now; without a form, a form without a system menu.
  TacSysMenuFacts Facts() const;
  // The rules' answers for the form's facts (what this class answers itself).
  TacSysMenuAnswers FormAnswers() const { return SystemMenuAnswers(Facts()); }
  // The answers the title and the items follow: the six through the virtual operations, so that a
  // descendant's choices hold everywhere.
  TacSysMenuAnswers Answers();

  // ---- items ----
  Integer ExtraItemCount = 0;
  TMenuItem* RestoreItem = nullptr;
  TMenuItem* MoveItem = nullptr;
  TMenuItem* SizeItem = nullptr;
  TMenuItem* MinimizeItem = nullptr;
  TMenuItem* MaximizeItem = nullptr;
  TMenuItem* CloseItem = nullptr;

  // `BuildItems`: the items anew from the window's system menu; none when the window has none.
  void BuildItems();
  // `UpdateItems`: rebuilt when asked or when there is no close item yet, then the standard items
  // shown and enabled by the answers, asked through the virtual operations.
  void UpdateItems(bool rebuild);
  // `AddSkinsMenu`: "Available skins" at the top with the manager's skins under it (nothing
  // without a manager or without skins).
  void AddSkinsMenu(TacSkinManagerCore* manager);
  // The submenu's items under the first item, for `names` with `current` checked; a choice sets
  // the manager's skin.
  void AddSkinsMenu(TacSkinManagerCore* manager, const TStrings& names);
  // `UpdateLook`: nothing.
  void UpdateLook() {}

 private:
  HWND FormWindow() const;
  void SendCommand(UINT command) const;
  TMenuItem* AddStandardItem(HMENU systemMenu, UINT command, const char* name, Integer captionId,
                             TNotifyEvent onClick, bool takeShortCut = false);
  void RestoreClick(TObject*);
  void MoveClick(TObject*);
  void SizeClick(TObject*);
  void MinimizeClick(TObject*);
  void MaximizeClick(TObject*);
  void CloseClick(TObject*);
  void ExtraClick(TObject* sender);
  void SkinClick(TObject* sender);

  TacSysMenuHost* host_;
  TacSkinManagerCore* skinsManager_ = nullptr;
  // The same manager, which may go while the menu is up (its owner form closed from a timer).
  std::unique_ptr<TacComponentWatch> skinsManagerWatch_;
};

// Pops a system menu up at a screen point as a skinned popup: handed to the menu skinner (when
// there is one), its items' measuring and painting messages sent to `owner` while it is shown. The
// form skinner's system menu and a skinned dialog's come up this way.
void PopupSkinnedSystemMenu(TsCustomSysMenu& menu, TacMenuSkinnerSlot* skinner, HWND owner, Integer x, Integer y);

// The skin name a skins submenu item stands for: its caption without "&", cut after the first
// "(internal)" when it holds one.
AnsiString SkinNameOfMenuCaption(const AnsiString& caption, const AnsiString& internalMark);

}  // namespace tervane
