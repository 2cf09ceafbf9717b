#pragma once
// The Windows headers that <windows.h> leaves out under WIN32_LEAN_AND_MEAN and that some of the
// library's sources need (common controls, COM start-up). They must come after it.

// clang-format off
#include "platform/Win32.h"
#include <commctrl.h>
#include <objbase.h>
// clang-format on
