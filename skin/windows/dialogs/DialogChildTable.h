#pragma once
// Which handler a child window of a skinned dialog gets, as a pure function of its class name
// (lower case), styles and visibility: the handler kind, the skin section it is made with and its
// repaint flag. The dialog provider asks it for every child window it walks; the handlers are
// made through the kinds' registered factories (DialogChildHandlers.h).
//
// Button and static controls are told apart by their type value (the low bits of the style under
// the type mask), never by testing single bits: an owner-drawn, split or command-link button is no
// check box, and a simple or frame static shows no image.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

// The handler kinds the dialog provider makes, named for their handlers.
enum TacDialogChildKind {
  dcNone,
  dcEdge,        // TacEdgeWnd: an image static with a static edge
  dcIcon,        // TacIconWnd: an icon or bitmap static
  dcStatic,      // TacStaticWnd: a text static
  dcTransPanel,  // TacTransPanelWnd: a dialog inside the dialog, a folder browser
  dcPanel,       // TacPanelWnd
  dcEdit,        // TacEditWnd: edits, list boxes and the list of a combo box
  dcGroupBox,    // TacGroupBoxWnd
  dcCheckBox,    // TacCheckBoxWnd: check boxes and radio buttons
  dcButton,      // TacBtnWnd: push buttons
  dcComboBox,    // TacComboBoxWnd
  dcSizer,       // TacSizerWnd: a size grip
  dcTabControl,  // TacTabControlWnd
  dcListView,    // TacListViewWnd
  dcSpin,        // TacSpinWnd: its button offset is 2
  dcTrack,       // TacTrackWnd
  dcLink,        // TacLinkWnd
  dcToolBar,     // TacToolBarWnd
  dcTreeView,    // TacTreeViewWnd
};
inline constexpr Integer DialogChildKindCount = dcTreeView + 1;

// Style values the table reads (those of the system's headers, kept here so that the table stays
// free of them).
namespace dialog_style {
inline constexpr Cardinal kButtonTypeMask = 0x0F;
inline constexpr Cardinal kStaticTypeMask = 0x1F;
inline constexpr Cardinal kStaticEdge = 0x20000;  // extended style
inline constexpr Cardinal kSizeGrip = 0x10;
inline constexpr Cardinal kTabOwnerDrawFixed = 0x2000;
inline constexpr Cardinal kToolBarFlat = 0x200;
}  // namespace dialog_style

struct TacDialogChildFacts {
  std::string_view ClassName;  // lower case
  Cardinal Style = 0;
  Cardinal ExStyle = 0;
  bool Visible = true;
  // The dialog handler has painted its cache already (edits and combo boxes then repaint).
  bool DialogCached = false;
};

struct TacDialogChildChoice {
  TacDialogChildKind Kind = dcNone;
  std::string_view Section;
  bool Repaint = true;
  // Edits, combo boxes and list boxes let the dialog handler paint again before they are hooked.
  bool ResumesDialogPainting = false;

  friend bool operator==(const TacDialogChildChoice&, const TacDialogChildChoice&) = default;
};

// The handler a child window gets; Kind dcNone leaves it unskinned.
TacDialogChildChoice DialogChildChoice(const TacDialogChildFacts& child);

// The name of a kind ("none", "edge", ...), for messages.
std::string_view DialogChildKindName(TacDialogChildKind kind);

}  // namespace tervane
