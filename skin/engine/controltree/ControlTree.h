#pragma once
// Small questions about the control tree that the skinning code shares (Windows): whether a
// control can be painted now, the form that owns a component, the DrawText flags of a control's
// text, a window's client area in window coordinates, the room aligned children take, the
// outermost window, the mouse position, a window's caption.

#include <string>

#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Forms.h"

namespace tervane {

// True when the control exists, has its window if it is a windowed control, has a parent, and is
// neither being created, reading its state, loading nor being destroyed.
bool ControlCanPaint(TControl* control);

// The first form in the component's owner chain, the component itself included; null when none.
TCustomForm* GetOwnerForm(TComponent* component);

// DT_LEFT, DT_RIGHT or DT_CENTER for the alignment, with DT_EXPANDTABS and DT_VCENTER; for a
// control that reads right to left the horizontal alignment is mirrored and DT_RTLREADING added.
UINT ControlTextFlags(const TControl& control, TAlignment alignment);

// The window's client rectangle in coordinates of its whole window (frame and caption included).
TRect ClientRectInWindow(HWND window);

// The heights (alTop, alBottom) or widths (alLeft, alRight) of the container's visible children
// aligned exactly so, added up; graphic children count only with includeGraphic. Any other
// alignment gives 0.
Integer SumAlignedControlsSize(const TWinControl& container, TAlign alignment, bool includeGraphic);

// The outermost ancestor of the window (the window itself when it has no parent).
HWND TopLevelAncestor(HWND window);

// The mouse position in screen coordinates.
TPoint ReadCursorPos();

// Gives the control the child-order place right after the form among their common parent's
// children (directly above it): a cover window over an embedded form. Nothing when they do not
// share a parent.
void MoveAfterInParent(TWinControl* control, TWinControl* form);

// `ReadWindowCaption`: the window's caption as wide text (GetWindowTextW, which also reads the
// caption of a window of another process); empty for no window.
std::u16string ReadWindowCaption(HWND window);
// The same in the program's code page, as the skinning code keeps texts.
AnsiString ReadWindowCaptionAnsi(HWND window);

}  // namespace tervane
