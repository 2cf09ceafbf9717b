#pragma once
// The Windows headers that <windows.h> leaves out under WIN32_LEAN_AND_MEAN and that some of the
// library's sources need (common controls, COM start-up). They must come after it.

// COM first: the common controls declare their stream functions (ImageList_Read, ImageList_Write)
// only when IStream is known.
// clang-format off
#include "platform/core/Win32.h"
#include <objbase.h>
#include <commctrl.h>
// clang-format on
