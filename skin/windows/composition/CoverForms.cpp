/*
 * Pushes pictures onto layered windows, builds borderless forms to carry them, and works out
 * z-order. CreateCoverForm copies a window's pixels into a bitmap, makes them opaque and hands
 * them to UpdateLayeredBitmap before the cover is shown; NewOverlayForm gives a form still without
 * a picture, and OverlayInsertAfter tells where such a form goes. RestackProgramWindows stands
 * apart from these: it finds the lowest visible window of the process, collects those above it and
 * raises them in turn.
 */
#include "skin/windows/composition/CoverForms.h"

#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/LayeredWindows.h"

namespace tervane {

bool UpdateLayeredBitmap(HWND window, TBitmap* bitmap, Byte alpha, const TPoint* position) {
  std::unique_ptr<TBitmap> transparent;
  if (!bitmap) {
    RECT rect{};
    GetWindowRect(window, &rect);
    transparent = std::make_unique<TBitmap>(rect.right - rect.left, rect.bottom - rect.top, pf32bit);
    bitmap = transparent.get();
  }
  const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  // The style has to be there before the push: UpdateLayeredWindow fails on a window without it.
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  const TUpdateLayeredWindow update = UpdateLayeredWindowFunction();
  if (!update) return false;
  TScreenDC screen;
  POINT place{};
  if (position) place = {position->X, position->Y};
  SIZE size{bitmap->Width(), bitmap->Height()};
  POINT origin{0, 0};
  // The constant alpha multiplies each pixel's own: a pixel at 128 pushed with `alpha` 128 shows
  // at about 64.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  TCanvasLock lock(*bitmap->Canvas());
  return update(window, screen.Handle(), position ? &place : nullptr, &size, bitmap->Canvas()->Handle(), &origin,
                CLR_INVALID, &blend, ULW_ALPHA) != FALSE;
}

// After SetLayeredWindowAttributes the system refuses UpdateLayeredWindow until WS_EX_LAYERED is
// taken off and set again, so a window goes from here to UpdateLayeredBitmap by way of
// RemoveLayeredStyle.
void SetLayeredAlpha(HWND window, Byte alpha) {
  const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
}

void RemoveLayeredStyle(HWND window) {
  const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (exStyle & WS_EX_LAYERED) SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~LONG_PTR{WS_EX_LAYERED});
}

TacOwnedForm NewOverlayForm() {
  TacOwnedForm overlay(new TForm(nullptr));
  overlay->AfterConstruction();
  overlay->SetTag(kUnskinnedTag);
  overlay->SetBorderStyle(bsNone);
  const HWND handle = overlay->Handle();
  ::SetWindowLongPtrA(handle, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  return overlay;
}

HWND OverlayInsertAfter(HWND window, HWND overlay) {
  if ((::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) return HWND_TOPMOST;
  // SetWindowPos places a window below the one it is given, so "right above `window`" means after
  // its upper neighbour. With A, overlay, window from the top down, the overlay is stepped over
  // and A is the answer; with nothing else above, HWND_TOP.
  HWND above = ::GetWindow(window, GW_HWNDPREV);
  while (above == overlay && above != nullptr) above = ::GetWindow(above, GW_HWNDPREV);
  return above != nullptr ? above : HWND_TOP;
}

namespace {

// The program's visible windows from `window` up, the lowest first; empty when another program's
// visible window lies among them.
std::vector<HWND> OwnWindowsUpFrom(HWND window) {
  std::vector<HWND> windows;
  const DWORD process = ::GetCurrentProcessId();
  for (HWND higher = window; higher; higher = ::GetWindow(higher, GW_HWNDPREV)) {
    if (!::IsWindowVisible(higher)) continue;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(higher, &owner);
    // One foreign window drops the whole list, also the windows already collected; hidden foreign
    // ones were skipped before this test.
    if (owner != process) return {};
    windows.push_back(higher);
  }
  return windows;
}

void SetVisibleStyle(const std::vector<HWND>& windows, bool visible) {
  for (const HWND window : windows) {
    // Between hiding and restoring, a raise runs window code that may have destroyed some of
    // these.
    if (!::IsWindow(window)) continue;
    const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
    ::SetWindowLongPtrA(window, GWL_STYLE, visible ? style | WS_VISIBLE : style & ~static_cast<LONG_PTR>(WS_VISIBLE));
  }
}

// Each window is raised with the windows it owns among them counted as hidden: its skinner takes
// its border window along, on top first, and the display server would not raise a window under a
// visible one. They are raised in their turn afterwards.
void RaiseLowestFirst(const std::vector<HWND>& windows) {
  // Going from the bottom up restores the order within a band: with A, B, C from the lowest,
  // raising A gives B, C, A, then B gives C, A, B, and C gives A, B, C again.
  for (const HWND window : windows) {
    // A raise is handled by the window's own code, which may have freed a window further up.
    if (!::IsWindow(window)) continue;
    std::vector<HWND> owned;
    // Only windows visible at this moment are noted, so restoring the bit later does not show one
    // that was hidden anyway.
    for (const HWND other : windows)
      if (::IsWindow(other) && ::GetWindow(other, GW_OWNER) == window && ::IsWindowVisible(other))
        owned.push_back(other);
    SetVisibleStyle(owned, false);
    const bool topmost = (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    ::SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    SetVisibleStyle(owned, true);
  }
}

}  // namespace

void RestackProgramWindows() {
  const DWORD process = ::GetCurrentProcessId();
  HWND lowest = nullptr;
  for (HWND window = ::GetTopWindow(nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // The walk runs from the top down, so the last match is the lowest window.
    if (owner == process && ::IsWindowVisible(window)) lowest = window;
  }
  if (lowest) RaiseLowestFirst(OwnWindowsUpFrom(lowest));
}

TacOwnedForm CreateCoverForm(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const Integer width = rect.right - rect.left;
  const Integer height = rect.bottom - rect.top;

  TacOwnedForm cover(new TForm(nullptr));
  cover->AfterConstruction();
  cover->SetTag(kUnskinnedTag);
  cover->SetBorderStyle(bsNone);
  cover->SetBounds(rect.left, rect.top, width, height);
  const HWND handle = cover->Handle();
  SetWindowLongPtrA(handle, GWL_EXSTYLE,
                    GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);

  TBitmap picture(width, height, pf32bit);
  {
    TWindowDC source(window);
    TCanvasLock lock(*picture.Canvas());
    BitBlt(picture.Canvas()->Handle(), 0, 0, width, height, source.Handle(), 0, 0, SRCCOPY);
  }
  // GDI's copy brings no usable alpha along, while the push blends by it. At 255 the colours also
  // count as premultiplied without being changed.
  SetRectOpacity(picture.Dib(), {0, 0, width, height}, 255, false);
  UpdateLayeredBitmap(handle, &picture, 255, nullptr);
  // Shown only now, with its picture already pushed, so the cover never appears blank and cannot
  // be part of its own screenshot.
  SetWindowPos(handle, TopmostInsertAfter(), rect.left, rect.top, 0, 0,
               SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  return cover;
}

}  // namespace tervane
