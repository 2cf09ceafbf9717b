#include "skin/windows/sysmenu/SystemMenu.h"

#include "platform/ui/windows/Application.h"

namespace tervane {

TsSystemMenu::TsSystemMenu(TComponent* owner, TacSysMenuHost* host) : TsCustomSysMenu(owner), host_(host) {
  SetName("SysMenu");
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

}  // namespace tervane
