#pragma once
// The project's one way to <windows.h>. Never include it from a header of a portable module:
// its macros (TextOut, DrawText, GetObject, CP_ACP...) would rename our own members in some
// translation units and not in others.

#ifndef _WIN32
#error "platform/core/Win32.h is for Windows-only code"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef STRICT
#define STRICT
#endif

#include <windows.h>
