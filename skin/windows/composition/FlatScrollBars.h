#pragma once
// The common controls' flat scroll bars of a window (InitializeFlatSB, UninitializeFlatSB): switched
// off where skinned bars take their place, since they would paint over them, and on again when the
// skinned bars go. Reached by name in a program that has loaded the common controls: one that never
// did has no flat bars to switch, and nothing is loaded for them.

#include "platform/core/Win32.h"

namespace tervane {

void SwitchFlatScrollBars(HWND window, bool on);

}  // namespace tervane
