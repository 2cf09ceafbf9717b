/*
 * Turns a child window's facts into a handler choice by comparing its class name with a fixed list
 * of lower-case names, so a name in any other case matches nothing. Statics and buttons go on to
 * helpers that decide by the masked type in the style, while the other classes are settled on
 * their own line. An empty choice, whose Kind is dcNone, is the answer for unknown classes and for
 * controls left unskinned.
 */
#include "skin/windows/dialogs/DialogChildTable.h"

#include <array>

namespace tervane {

namespace {

using namespace dialog_style;

// Button types (the style under the type mask).
constexpr Cardinal kGroupBox = 7;
constexpr std::array<Cardinal, 6> kCheckTypes{2, 3, 4, 5, 6, 9};  // check boxes, three-state, radio buttons

// Static types.
constexpr std::array<Cardinal, 3> kImageTypes{3, 0x0E, 0x0F};        // icon, bitmap, enhanced metafile
constexpr std::array<Cardinal, 3> kUnskinnedStaticTypes{0x0D, 5, 6};  // owner-drawn, grey and white rectangles

template <std::size_t N>
bool OneOf(Cardinal value, const std::array<Cardinal, N>& values) {
  for (Cardinal v : values)
    if (v == value) return true;
  return false;
}

TacDialogChildChoice Make(TacDialogChildKind kind, std::string_view section, bool repaint = true) {
  // The section is a view, not a copy; the callers here pass string literals, which outlive any
  // choice.
  return {kind, section, repaint, false};
}

TacDialogChildChoice StaticChoice(const TacDialogChildFacts& child) {
  const Cardinal type = child.Style & kStaticTypeMask;
  // The extended style matters for images only: type 0x0E with 0x20000 set gives dcEdge and
  // "EDIT", without it dcIcon and "CHECKBOX".
  if (OneOf(type, kImageTypes))
    return (child.ExStyle & kStaticEdge) ? Make(dcEdge, "EDIT") : Make(dcIcon, "CHECKBOX");
  if (OneOf(type, kUnskinnedStaticTypes)) return {};
  return Make(dcStatic, "CHECKBOX");
}

TacDialogChildChoice ButtonChoice(const TacDialogChildFacts& child) {
  // Masking first keeps higher style bits out of the comparison: 0x5001000B gives 0x0B, which is
  // neither 7 nor a check type, so it ends as dcButton.
  const Cardinal type = child.Style & kButtonTypeMask;
  if (type == kGroupBox) return Make(dcGroupBox, "GROUPBOX");
  if (OneOf(type, kCheckTypes)) return Make(dcCheckBox, "CHECKBOX");
  return Make(dcButton, "BUTTON");
}

// Lists and edits: the dialog handler paints again first.
TacDialogChildChoice ListLike(TacDialogChildKind kind, std::string_view section, bool repaint) {
  return {kind, section, repaint, true};
}

}  // namespace

TacDialogChildChoice DialogChildChoice(const TacDialogChildFacts& child) {
  const std::string_view name = child.ClassName;
  if (name == "static") return StaticChoice(child);
  if (name == "button") return ButtonChoice(child);
  if (name == "#32770" || name == "shbrowseforfolder") return Make(dcTransPanel, "CHECKBOX");
  if (name == "tpanel") return Make(dcPanel, "CHECKBOX");
  if (name == "tsilentpaintpanel") return Make(dcPanel, "GROUPBOX");
  // A hidden edit gets the empty choice; a visible one repaints only when the dialog's cache is
  // already painted.
  if (name == "edit") return child.Visible ? ListLike(dcEdit, "EDIT", child.DialogCached) : TacDialogChildChoice{};
  if (name == "combobox") return ListLike(dcComboBox, "COMBOBOX", child.DialogCached);
  if (name == "combolbox") return ListLike(dcEdit, "COMBOBOX", true);
  if (name == "comboboxex32") return ListLike(dcComboBox, "COMBOBOX", true);
  if (name == "listbox") return ListLike(dcEdit, "EDIT", true);
  // Without the size grip bit a scroll bar stays unskinned.
  if (name == "scrollbar") return (child.Style & kSizeGrip) ? Make(dcSizer, "CHECKBOX") : TacDialogChildChoice{};
  if (name == "systabcontrol32")
    return (child.Style & kTabOwnerDrawFixed) ? TacDialogChildChoice{} : Make(dcTabControl, "PAGECONTROL");
  if (name == "syslistview32") return Make(dcListView, "EDIT");
  if (name == "msctls_updown32") return Make(dcSpin, "SPEEDBUTTON_SMALL");
  if (name == "msctls_trackbar32") return Make(dcTrack, "TRACKBAR");
  if (name == "link window" || name == "syslink") return Make(dcLink, "CHECKBOX");
  if (name == "toolbarwindow32") return Make(dcToolBar, (child.Style & kToolBarFlat) ? "BAR" : "CHECKBOX");
  if (name == "systreeview32") return Make(dcTreeView, "EDIT");
  return {};
}

std::string_view DialogChildKindName(TacDialogChildKind kind) {
  // Indexed by the enum's value, so the order must follow TacDialogChildKind; a kind added without
  // a name here would yield an empty text.
  static constexpr std::array<std::string_view, DialogChildKindCount> names{
      "none",     "edge",   "icon",        "static",    "trans panel", "panel", "edit",
      "group box", "check box", "button",  "combo box", "sizer",       "tab control",
      "list view", "spin",  "track",       "link",      "tool bar",    "tree view"};
  if (kind < 0 || kind >= DialogChildKindCount) return "?";
  return names[static_cast<std::size_t>(kind)];
}

}  // namespace tervane
