#include "skin/windows/borderwindow/SpareBorderWindow.h"

#include <utility>

#include "platform/system/Threads.h"

namespace tervane {

namespace {

// At the process's end a spare still kept is let go, not freed: its window goes with the process,
// and the form object must not run its destructor once the application object is gone.
struct TSpareSlot {
  TacOwnedForm Window;
  ~TSpareSlot() { (void)Window.release(); }
};

TSpareSlot& Slot() {
  static TSpareSlot slot;
  return slot;
}

bool Topmost(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

void KeepSpareBorderWindow(TacOwnedForm window) {
  if (!window || !window->HandleAllocated() || !IsMainThread() || Slot().Window) return;
  const HWND handle = window->Handle();
  if (!::IsWindow(handle)) return;
  // Hidden before its owner goes: owned, it would be destroyed with it.
  if (::IsWindowVisible(handle))
    ::SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                       SWP_NOSENDCHANGING);
  ::SetWindowLongPtrA(handle, GWLP_HWNDPARENT, 0);
  Slot().Window = std::move(window);
}

TacOwnedForm TakeSpareBorderWindow(bool topmost) {
  TacOwnedForm& spare = Slot().Window;
  if (!spare || !IsMainThread()) return nullptr;
  if (!spare->HandleAllocated() || Topmost(spare->Handle()) != topmost) {
    spare.reset();
    return nullptr;
  }
  return std::move(spare);
}

void FreeSpareBorderWindow() {
  if (IsMainThread()) Slot().Window.reset();
}

HWND SpareBorderWindowHandle() {
  const TacOwnedForm& spare = Slot().Window;
  return spare && spare->HandleAllocated() ? spare->Handle() : nullptr;
}

}  // namespace tervane
