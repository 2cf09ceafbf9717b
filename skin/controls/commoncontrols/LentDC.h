#pragma once
// The device context a painting handler draws on: the one a message brings in wParam (WM_PRINT,
// WM_ERASEBKGND, a paint sent with a DC), else one lent by the system for the window (its whole
// window or its client area), given back at the end.

#include "platform/core/Win32.h"

namespace tervane {

class TLentDC {
 public:
  enum class TArea { Window, Client };
  TLentDC(HWND window, WPARAM given, TArea area)
      : window_(window), dc_(reinterpret_cast<HDC>(given)), lent_(dc_ == nullptr) {
    if (lent_) dc_ = area == TArea::Window ? ::GetWindowDC(window) : ::GetDC(window);
  }
  ~TLentDC() {
    if (lent_ && dc_) ::ReleaseDC(window_, dc_);
  }
  TLentDC(const TLentDC&) = delete;
  TLentDC& operator=(const TLentDC&) = delete;

  HDC Handle() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  bool lent_;
};

}  // namespace tervane
