#pragma once
// Window classes of the library and the link from a window to its object.
//
// Every window of the library is an ANSI window whose class is named after the component class
// ("TEdit", "TPanel", "TApplication"...). Where the system has a class for the control, ours is a
// superclass of it: a copy of the system class (its styles and extra bytes) with our own window
// procedure, which passes what the object leaves alone to the system's procedure.
//
// No code is generated: each kind of window has one static window procedure, which finds its
// object through a window property set when the window is created.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/core/Win32.h"

namespace tervane {

class TObject;

// What a window class is registered with.
struct TWindowClassParams {
  AnsiString Name;          // the class name to register
  const char* SystemClass;  // the system class to copy, or null for a class of our own
  WNDPROC Procedure;        // our static window procedure
  UINT Style = 0;           // class styles for a class of our own
  HBRUSH Background = nullptr;
  HICON Icon = nullptr;
};

// Registers the class once per process and answers the procedure that handles what our window
// procedure passes on: the system class's procedure for a superclass, DefWindowProcA otherwise.
// Raises EOSError when the system class does not exist or the registration fails.
WNDPROC RegisterWindowClass(const TWindowClassParams& params);

// Window handles carry 32 significant bits. Under Wine a 64-bit program sees the same window with
// the upper half sign-extended from one call and zero-extended from another, so handles are
// compared with this, never with ==.
inline bool SameWindow(HWND a, HWND b) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a)) ==
         static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(b));
}

// The module instance the library registers its classes with.
HINSTANCE ModuleInstance();

// The window property linking a window to its object, as an atom.
const char* ControlProperty();
const char* UtilWindowProperty();

// Hands an exception caught at a window procedure (the current exception) to the application's
// exception display. Exceptions never leave a window procedure: the system's code is below it.
void HandleWindowProcException(TObject* sender);

}  // namespace tervane
