#pragma once
// The message handling every skinned element shares (Windows). An element's window procedure
// hands each message to HandleCommonMessage (or, for the skin command alone, HandleSkinCommand)
// first; true means the message is answered and the element returns without handling it further.
// Two painters copy a container's cached look behind its children.
//
// Pointer commands (IsPointerCommand) are acted on only when trusted (SkinCommandIsTrusted): sent
// by this thread through the skin senders. Commands 1-3 act only for the element's own manager
// (lParam). Both entry points change only the skin data they are given, and its owner's children
// through messages; nil data answers false.

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"
#include "skin/engine/commondata/CommonData.h"

namespace tervane {

// The skin command message (SM_ALPHACMD) for the element; false for any other message.
bool HandleSkinCommand(TMessage& message, TsCommonData* data);
// The skin command message, and the standard messages whose reaction is the same for every
// skinned element: moving and sizing, focus, the mouse entering and leaving, visibility, enabling,
// the context menu, the keyboard cues.
bool HandleCommonMessage(TMessage& message, TsCommonData* data);

// Copies the container's cache bitmap (from source's top-left) into dc over the clip rectangle,
// leaving out its visible children that paint themselves whole (opaque or graphic children, and
// children being designed); windowed children that are not opaque get the background under them.
// With paintBorder, the parent's colour goes into the border's key corners first. Nothing without
// a cache bitmap.
void PaintChildControlsBackground(TWinControl* container, TsCommonData& data, const TRect& source, bool paintBorder,
                                  HDC dc, const TRect& clip);
// The same for the child windows of a window: every visible child is left out whole, except a
// group box (without a client edge), whose frame alone is left out while a default manager
// exists: its caption band and the borders of the "GROUPBOX" section's border mask.
void PaintWindowChildrenBackground(HWND window, TsCommonData& data, const TRect& source, bool paintBorder, HDC dc,
                                   const TRect& clip);

}  // namespace tervane
