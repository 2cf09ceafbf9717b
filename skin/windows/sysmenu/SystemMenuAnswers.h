#pragma once
// The answers a skinned form's system menu gives about its title buttons and standard items, as a
// pure function of the form's border icons, border style and show state. The system menu object
// asks it for its form; the form skinner lays out and counts its title buttons by the answers.

namespace tervane {

struct TacSysMenuFacts {
  bool SystemMenu = false;   // the window had WS_SYSMENU (the form skinner's flag)
  bool BiMinimize = false;   // biMinimize in BorderIcons
  bool BiMaximize = false;   // biMaximize in BorderIcons
  bool SingleOrSizeable = false;  // BorderStyle bsSingle or bsSizeable
  bool SingleBorder = false;      // BorderStyle bsSingle
  bool NoSizeBorder = false;      // BorderStyle bsDialog, bsNone or bsToolWindow
  bool Maximized = false;    // WindowState wsMaximized
  bool Minimized = false;    // WindowState wsMinimized
  bool Normal = true;        // WindowState wsNormal
  bool Iconic = false;       // the window is iconic
  bool MDIChild = false;
  bool MainForm = false;     // the application's main form
};

struct TacSysMenuAnswers {
  bool VisibleClose = false;
  bool VisibleMax = false;
  bool VisibleMin = false;
  bool EnabledMax = false;
  bool EnabledMin = false;
  bool EnabledRestore = false;
  bool RestoreVisible = false;
  bool SizeVisible = false;
  bool MoveEnabled = false;
  bool SizeEnabled = false;

  friend bool operator==(const TacSysMenuAnswers&, const TacSysMenuAnswers&) = default;
};

TacSysMenuAnswers SystemMenuAnswers(const TacSysMenuFacts& facts);

}  // namespace tervane
