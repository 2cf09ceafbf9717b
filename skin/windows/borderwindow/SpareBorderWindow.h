#pragma once
// The spare border window: a border window its skinned window no longer needs is kept, hidden and
// ownerless, for the next one that asks for a border window (the logon form goes, the download
// form comes). Making a layered window and destroying it again cost more than the rest of a
// skinned form's show; the one that takes the spare gives it its owner, place and picture as a new
// one would get them.
//
// One spare at a time, on the program's main thread only: a window belongs to the thread that made
// it, and only the main thread lives as long as the skins. The spare goes when the skins go (the
// skin removed, the manager freed, the window skinning freed).

#include "platform/core/Win32.h"
#include "skin/windows/composition/CoverForms.h"

namespace tervane {

// Keeps `window` as the spare, hidden and without owner, when it is a live window of the main
// thread and no spare is kept yet; frees it otherwise.
void KeepSpareBorderWindow(TacOwnedForm window);

// The spare for a window in the topmost band (`topmost`) or not, null when there is none for the
// calling thread. A spare of the other band is freed: a window made topmost does not reliably
// become an ordinary one again.
TacOwnedForm TakeSpareBorderWindow(bool topmost);

// Frees the spare (the skins went away).
void FreeSpareBorderWindow();

// The spare's handle, null when there is none.
HWND SpareBorderWindowHandle();

}  // namespace tervane
