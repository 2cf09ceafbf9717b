#pragma once

#include <vector>
#include "platform/ui/windows/Controls.h"

namespace tervane {

// Holds the drawing of a container's shown windowed controls (WM_SETREDRAW False) and gives it
// back to exactly those windows, once, however the holder's scope is left. What the program does
// in between (hiding or showing controls, freeing them) cannot leave a control undrawn for good.
class TacControlsRedrawHold {
 public:
  explicit TacControlsRedrawHold(TWinControl& container);
  ~TacControlsRedrawHold() { Release(); }
  TacControlsRedrawHold(const TacControlsRedrawHold&) = delete;
  TacControlsRedrawHold& operator=(const TacControlsRedrawHold&) = delete;

  // Drawing on again for the held windows that still exist. A control hidden meanwhile is left
  // as it is: switching its drawing on would show its window, and showing it later does that.
  void Release();

 private:
  std::vector<HWND> held_;
};

}  // namespace tervane
