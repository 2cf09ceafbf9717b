#pragma once
// Which skin images the title buttons of a form use: the big set (single and sizeable borders) or
// the small one (tool windows, dialogs), the close-alone image when neither maximize nor minimize
// is shown, and the images of a maximized MDI child's buttons in its parent's menu line.

#include <optional>

#include "skin/engine/description/SkinTables.h"

namespace tervane {

// Hit codes of the system title buttons and of a maximized MDI child's buttons.
enum : Integer {
  kMinimizeCode = 8,
  kMaximizeCode = 9,
  kCloseCode = 20,
  kHelpCode = 21,
  kChildCloseCode = 101,
  kChildMaximizeCode = 102,
  kChildMinimizeCode = 103,
};

struct TacButtonImage {
  Integer Index = -1;
  bool BigIcon = false;
  friend bool operator==(const TacButtonImage&, const TacButtonImage&) = default;
};

struct TacTitleButtonImages {
  TacButtonImage Minimize, Maximize, Close, Help;
  TacButtonImage ChildMinimize, ChildMaximize, ChildClose;  // an MDI parent's only
  Integer UserButton = -1;                                  // GLOBALINFO "TITLEBUTTON"
};

// `LoadButtonImages`: nothing without a GLOBALINFO section. bigButtons: the border style is single
// or sizeable; closeAlone: neither maximize nor minimize is in the system menu; mdiParent: an MDI
// parent form at run time; dialog: a dialog's set, whose big help button counts as big too (a
// form's keeps the small flag) and whose big set taken for a missing small close image keeps the
// close-alone image (a form's takes the plain close image there).
std::optional<TacTitleButtonImages> LoadTitleButtonImages(const TacSkinTables* tables, bool bigButtons,
                                                          bool closeAlone, bool mdiParent, bool dialog = false);

}  // namespace tervane
