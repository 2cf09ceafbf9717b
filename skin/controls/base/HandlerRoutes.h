#pragma once
// The two roads by which a handler takes over a window's messages (Windows), with the window
// property "ACSBSC" that names the handler:
// - a window no control owns (a child of a system dialog, a popup menu's window) is subclassed
//   (TWindowSubclass): its window procedure is replaced;
// - a control's window is hooked through the control's WindowProc (TacWindowProcHook).
// Both put the previous routine back only while the handler's is on top, and otherwise leave a
// forwarder behind until the window goes.

#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"
#include "skin/controls/hooking/HandlerLifetime.h"

namespace tervane {

// The property every hooked window carries: its handler.
inline constexpr const char* kHandlerProperty = "ACSBSC";

// The handler registered for the window, as the property says; null when none.
void* WindowHandlerProperty(HWND window);

// A skin command whose lParam is an address of the sender's choosing (another thread or process,
// or posted) reaches neither the handler nor the window: no routine of this process follows it.
// True, with result 0, for such a message.
bool RefusedSkinCommand(TMessage& message);

std::unique_ptr<TacHandlerRoute> MakeSubclassRoute(HWND window, TacHandlerCore& handler);
std::unique_ptr<TacHandlerRoute> MakeWindowProcRoute(TControl& control, HWND window, TacHandlerCore& handler);

}  // namespace tervane
