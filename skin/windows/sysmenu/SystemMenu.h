#pragma once
// The skinned system menu (Windows): `TsCustomSysMenu` declares the six questions a skinned
// title asks about its buttons; `TsSystemMenu` answers them for a form skinner's form (the
// answers are SystemMenuAnswers over the form's state). Building its items from the window's own
// system menu and the skins submenu come with the menu skinner.

#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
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

 protected:
  ~TacSysMenuHost() = default;
};

class TsSystemMenu : public TsCustomSysMenu {
  TERVANE_CLASS(TsSystemMenu, TsCustomSysMenu)

 public:
  // `owner` is the form skinner (also `host`); the menu is named "SysMenu".
  TsSystemMenu(TComponent* owner, TacSysMenuHost* host);

  bool VisibleClose() override { return Answers().VisibleClose; }
  bool VisibleMax() override { return Answers().VisibleMax; }
  bool VisibleMin() override { return Answers().VisibleMin; }
  bool EnabledMax() override { return Answers().EnabledMax; }
  bool EnabledMin() override { return Answers().EnabledMin; }
  bool EnabledRestore() override { return Answers().EnabledRestore; }
  bool RestoreVisible() { return Answers().RestoreVisible; }
  bool SizeVisible() { return Answers().SizeVisible; }
  bool MoveEnabled() { return Answers().MoveEnabled; }
  bool SizeEnabled() { return Answers().SizeEnabled; }

  // The facts of the form now; without a form, a form without a system menu.
  TacSysMenuFacts Facts() const;
  TacSysMenuAnswers Answers() const { return SystemMenuAnswers(Facts()); }

 private:
  TacSysMenuHost* host_;
};

}  // namespace tervane
