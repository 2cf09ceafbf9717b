#pragma once
// What a test reads of a window in process where the screen shows no alpha: its layered style and
// constant alpha, and its screen rectangle.

#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"

namespace tervane::test {

inline bool Layered(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

// The constant alpha of a layered window; -1 when it has none.
inline int LayeredAlpha(HWND window) {
  BYTE alpha = 0;
  DWORD flags = 0;
  if (!::GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || (flags & LWA_ALPHA) == 0) return -1;
  return alpha;
}

inline TRect ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

}  // namespace tervane::test
