#pragma once
// The skinning framework's own message box (Windows): the system message box ("#32770"), modal for
// the application, with the caption and icon of a message kind and the buttons chosen from a
// button set. Being an ordinary system box, the dialog skinning skins it like any other dialog and
// moves it to the requested position, which it reads while the box is shown.

#include "platform/core/Win32.h"
#include "platform/ui/controls/Dialogs.h"

namespace tervane {

// The style flags of a kind and a button set: the kind's icon (none for mtCustom); without OK,
// Abort or Ignore give Abort/Retry/Ignore, else Yes or No give Yes/No/Cancel (with Cancel) or
// Yes/No, else Retry gives Retry/Cancel, else the box has OK alone; with OK, OK/Cancel (with
// Cancel) or OK; Help adds the help button.
UINT SkinMessageBoxStyle(TMsgDlgType kind, TMsgDlgButtons buttons);
// The kind's default caption: "Warning", "Error", "Information", "Confirm", empty for mtCustom.
const char* SkinMessageBoxCaption(TMsgDlgType kind);

// The requested screen position of the box being shown; -1 lets the system place it. Both are -1
// again once the box has closed.
Integer SkinMessageBoxX();
Integer SkinMessageBoxY();
// True when `window` is the box being shown at a requested position: the first dialog that asks
// while a position is requested (the box's own window, made before its modal loop runs anything
// else); a dialog shown while the box is open keeps its own place.
bool SkinMessageBoxPlaceFor(HWND window);

// `SkinMessageBoxEx`: shows the box (caption null: the kind's) and answers the button chosen
// (IDOK, IDCANCEL, ...).
Integer SkinMessageBoxEx(const AnsiString* caption, const AnsiString& text, TMsgDlgType kind, Integer x, Integer y,
                         Integer helpContext, TMsgDlgButtons buttons);
// With the kind's caption at the system's place.
Integer SkinMessageBox(const AnsiString& text, TMsgDlgType kind, TMsgDlgButtons buttons, Integer helpContext = 0);
// The error box: caption "Error", the error icon, OK.
void ShowSkinError(const AnsiString& text);

}  // namespace tervane
