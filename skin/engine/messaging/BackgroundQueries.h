#pragma once
// The background question (Windows): an element asks a parent window or control what lies behind
// it (scQueryBackground). A skinned parent answers with its bitmap or a colour. One that does not
// answer is painted into the asker's device context when the asker set PaintThrough (it receives
// WM_ERASEBKGND and WM_PAINT with that context, its origin moved so that the asker's area R, at X,
// Y in the parent, lands on the context's R), or gives a colour: a window the default manager's
// global colour (clBtnFace without one), a control its own.
//
// On entry PaintThrough says whether the parent may be painted into DC; during the call the
// answerer sees `fill` there instead (it paints itself into DC rather than handing out its bitmap).

#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commands/BackgroundQuery.h"

namespace tervane {

// True when the window answered (Kind 1 or 2). False with Kind 0 after a paint-through, Kind 1
// otherwise.
bool QueryWindowBackground(TsBackgroundQuery& query, HWND window, bool fill);
// The same for a control: a windowed control with a handle is sent the question, any other
// control receives it through Perform.
bool QueryControlBackground(TsBackgroundQuery& query, TControl* control, bool fill);

}  // namespace tervane
