#pragma once
// The skinned dialog window's rules as pure functions of its saved styles and show state: its frame
// kind, which title buttons it can use, the hit code a placed title button answers, and the items
// of its own system menu (shown and enabled). The dialog handler reads the facts from its window;
// nothing here touches one.

#include "platform/core/Types.h"

namespace tervane {

// `FrameKind`: how the dialog's frame is drawn.
enum TacDialogFrameKind : Byte {
  dfDialog = 0,    // a dialog frame (DS_MODALFRAME)
  dfSingle = 1,    // the kind until the handler reads the styles
  dfNone = 2,      // a popup without a full caption
  dfSizeable = 3,  // a thick frame, or none of the above
};

// Style bits the rules read (those of the system's headers, kept here so that the rules stay free
// of them).
namespace dialog_frame_style {
inline constexpr Cardinal kPopup = 0x80000000u;
inline constexpr Cardinal kCaption = 0x00C00000u;  // WS_BORDER | WS_DLGFRAME
inline constexpr Cardinal kSysMenu = 0x00080000u;
inline constexpr Cardinal kThickFrame = 0x00040000u;
inline constexpr Cardinal kMinimizeBox = 0x00020000u;
inline constexpr Cardinal kMaximizeBox = 0x00010000u;
inline constexpr Cardinal kModalFrame = 0x80u;           // DS_MODALFRAME
inline constexpr Cardinal kContextHelp = 0x00000400u;    // WS_EX_CONTEXTHELP (extended)
inline constexpr Cardinal kClassNoClose = 0x200u;        // CS_NOCLOSE (class style)
}  // namespace dialog_frame_style

// The frame kind the styles give (`Initialize`, step 2).
TacDialogFrameKind DialogFrameKind(Cardinal style);

struct TacDialogFacts {
  Cardinal SavedStyle = 0;    // the style read at initialisation (WS_SYSMENU kept)
  Cardinal SavedExStyle = 0;
  Cardinal ClassStyle = 0;
  TacDialogFrameKind FrameKind = dfSingle;
  bool Iconic = false;
  bool Zoomed = false;

  bool HasSysMenu() const { return (SavedStyle & dialog_frame_style::kSysMenu) != 0; }
  bool HasMaxBox() const { return (SavedStyle & dialog_frame_style::kMaximizeBox) != 0; }
  bool HasMinBox() const { return (SavedStyle & dialog_frame_style::kMinimizeBox) != 0; }
  bool HasHelpButton() const { return (SavedExStyle & dialog_frame_style::kContextHelp) != 0; }
  bool SingleOrSizeable() const { return FrameKind == dfSingle || FrameKind == dfSizeable; }

  bool CloseEnabled() const { return HasSysMenu() && !(ClassStyle & dialog_frame_style::kClassNoClose); }
  bool CanMaximize() const { return HasMaxBox() && !Zoomed && SingleOrSizeable(); }
  bool CanMinimize() const { return HasMinBox() && !Iconic; }
  bool CanRestore() const { return HasMaxBox() && (Iconic || Zoomed); }
  bool RestoreVisible() const { return SingleOrSizeable() && HasSysMenu(); }
};

// Hit codes of the title (the system's values).
enum : Integer {
  kDialogHitCaption = 2,
  kDialogHitSysMenu = 3,
  kDialogHitMinimize = 8,
  kDialogHitMaximize = 9,
  kDialogHitClose = 20,
  kDialogHitHelp = 21,
};

// The code a press on a placed title button answers: its own code while the button can act,
// HTCAPTION for a maximize or minimize button that cannot (a restore counts as acting); close and
// help always answer their own.
Integer DialogButtonHitCode(const TacDialogFacts& facts, Integer buttonCode);

// The items of the dialog's own system menu.
struct TacMenuItemState {
  bool Visible = false;
  bool Enabled = false;
  friend bool operator==(const TacMenuItemState&, const TacMenuItemState&) = default;
};
struct TacDialogMenuItems {
  TacMenuItemState Restore, Move, Size, Minimize, Maximize, Close;
  friend bool operator==(const TacDialogMenuItems&, const TacDialogMenuItems&) = default;
};
// `UpdateItems`: by the saved styles, never the window's current ones.
TacDialogMenuItems DialogMenuItems(const TacDialogFacts& facts);

}  // namespace tervane
