#pragma once
// The handlers the dialog provider makes for a dialog's child windows (Windows), registered by
// kind (skin/windows/dialogs/DialogHandlerSlots.h). Each is made in dialog mode with skin data of
// its own. Every kind whose handler exists is registered (edits, list boxes and combo boxes among
// them); a kind without a handler leaves its windows as they are. The dialog window itself gets
// TacDialogWnd through the provider's dialog-handler slot, registered with them.

namespace tervane {

// Registers every handler that exists for the dialog provider's kinds, and the dialog window's.
void RegisterDialogChildHandlers();
// Takes the registrations back.
void UnregisterDialogChildHandlers();

}  // namespace tervane
