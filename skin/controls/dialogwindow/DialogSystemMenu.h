#pragma once
// TacSystemMenu: the skinned dialog's own system menu (Windows). The dialog handler takes
// WS_SYSMENU off its window, so the system shows no window menu of its own; this popup menu of the
// platform stands in for it (skinned by the menu skinner when the manager skins popups). Its six
// items send the matching system commands to the dialog; which of them show and which are enabled
// follows the dialog's saved styles and its show state (DialogMenuItems).

#include "platform/core/Win32.h"
#include "skin/controls/dialogwindow/DialogFrameRules.h"
#include "skin/windows/sysmenu/SystemMenu.h"

namespace tervane {

// What the menu asks of the dialog handler that owns it.
class TacDialogMenuHost {
 public:
  virtual HWND DialogMenuWindow() const = 0;
  virtual TacDialogFacts DialogMenuFacts() const = 0;

 protected:
  ~TacDialogMenuHost() = default;
};

class TacSystemMenu : public TsCustomSysMenu {
  TERVANE_CLASS(TacSystemMenu, TsCustomSysMenu)

 public:
  // The items in menu order, a separator after Maximize; captions from the skin library's strings.
  TacSystemMenu(TComponent* owner, TacDialogMenuHost* host);

  TMenuItem* ItemRestore = nullptr;
  TMenuItem* ItemMove = nullptr;
  TMenuItem* ItemSize = nullptr;
  TMenuItem* ItemMinimize = nullptr;
  TMenuItem* ItemMaximize = nullptr;
  TMenuItem* ItemClose = nullptr;

  // The dialog's menu does not use these answers for its own items.
  bool VisibleClose() override;
  bool VisibleMax() override { return false; }
  bool VisibleMin() override { return false; }
  bool EnabledMax() override { return false; }
  bool EnabledMin() override { return false; }
  bool EnabledRestore() override { return false; }

  // `UpdateItems`: each item shown and enabled as the dialog's facts say now.
  void UpdateItems();

 private:
  TMenuItem* MakeMenuItem(const AnsiString& caption, const char* name, TNotifyEvent click);
  void SendCommand(WPARAM command);
  void RestoreClick(TObject*);
  void MoveClick(TObject*);
  void SizeClick(TObject*);
  void MinimizeClick(TObject*);
  void MaximizeClick(TObject*);
  void CloseClick(TObject*);

  TacDialogMenuHost* host_;
};

}  // namespace tervane
