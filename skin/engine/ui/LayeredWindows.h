#pragma once
// The layered-window functions of user32, looked up by name once (older systems lack them), for
// the animations, glow windows and the form skinner. The library stays loaded until the process
// ends.

#include "platform/core/Win32.h"

namespace tervane {

using TUpdateLayeredWindow = BOOL(WINAPI*)(HWND window, HDC screenDC, POINT* position, SIZE* size, HDC sourceDC,
                                          POINT* sourcePosition, COLORREF key, BLENDFUNCTION* blend, DWORD flags);
using TSetLayeredWindowAttributes = BOOL(WINAPI*)(HWND window, COLORREF key, BYTE alpha, DWORD flags);

// The functions, or null when user32 has none (the names of the system's own are taken).
TUpdateLayeredWindow UpdateLayeredWindowFunction();
TSetLayeredWindowAttributes SetLayeredWindowAttributesFunction();

// True when UpdateLayeredWindow was found.
bool LayeredWindowsAvailable();

}  // namespace tervane
