#pragma once
// What the Wine tests of the dialog-child handlers share: the skinned form of SkinnedFormFixture
// with a plain child window on it (the "parent" the handled windows sit on) that a handler of the
// section "PANEL" hooks, so it answers the background question with that section's colour and
// erases itself to it; a window of a system class made on it; and small pixel readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {

// Places of sections in the generator's table.
inline constexpr int kFlatPanel = 9;
inline constexpr int kFlatCheckBox = 10;
inline constexpr int kFlatEdit = 6;
inline constexpr int kFlatSpeedButton = 38;
inline constexpr int kFlatTrackBar = 49;
// Places of GLOBALINFO's icons, and the first colour index of TRACKBAR's images.
inline constexpr int kFlatGripIcon = 8;
inline constexpr int kFlatTrackImages = 30;

inline COLORREF FlatSection(int index, bool hot = false) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(index, hot);
  return RGB(rgb.R, rgb.G, rgb.B);
}
inline COLORREF FlatIcon(int index, int state) {
  const flat_skin::Rgb rgb = flat_skin::IconColour(index, state);
  return RGB(rgb.R, rgb.G, rgb.B);
}
// State `state` of TRACKBAR's image `position` (SLIDERCHANNEL, SLIDERMASK, TICKHORZ, TICKVERT).
inline COLORREF FlatTrackImage(int position, int state) { return FlatIcon(kFlatTrackImages + position, state); }

// The box around the pixels that are not `background`, in window coordinates; empty when none.
inline TRect InkBox(const TPixels& pixels, COLORREF background) {
  TRect box{pixels.Width, pixels.Height, 0, 0};
  for (Integer y = 0; y < pixels.Height; ++y)
    for (Integer x = 0; x < pixels.Width; ++x) {
      if (Close(pixels.At(x, y), background, 8)) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  if (box.Right <= box.Left) return {};
  return box;
}

// The left mouse button pressed or let go where the pointer is.
inline void LeftButtonAt(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

inline TPoint ScreenPointOfWindow(HWND window, TPoint offset) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  return {bounds.left + offset.X, bounds.top + offset.Y};
}

// The parent window's procedure: notes the notifications its children send.
struct TParentLog {
  std::vector<UINT> notifications;
};
inline TParentLog* parentLog = nullptr;
inline LRESULT CALLBACK ParentProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && parentLog) parentLog->notifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

class SkinnedParentFixture : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    ShowForm();
    static const ATOM atom = [] {
      INITCOMMONCONTROLSEX init{sizeof init, ICC_LINK_CLASS | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
      ::InitCommonControlsEx(&init);
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = &ParentProcedure;
      windowClass.hInstance = ::GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "SkinnedParentWindow";
      windowClass.hbrBackground = ::CreateSolidBrush(FlatSection(kFlatPanel));
      return ::RegisterClassA(&windowClass);
    }();
    ASSERT_NE(atom, 0);
    parentLog = &log_;
    parent_ = ::CreateWindowExA(0, "SkinnedParentWindow", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320, 200,
                                form_->Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    parentHandler_ = TacMainWnd::Create<TacMainWnd>(parent_, nullptr, nullptr, "PANEL");
    ASSERT_TRUE(PumpUntilIdle());
  }
  void TearDown() override {
    LeftButtonAt(false);
    ParkCursor();
    parentHandler_.reset();
    if (::IsWindow(parent_)) ::DestroyWindow(parent_);
    parentLog = nullptr;
    SkinnedFormFixture::TearDown();
  }

  // A child of the parent window of a system class.
  HWND Child(const char* windowClass, const char* text, DWORD style, DWORD exStyle, TRect bounds) {
    HWND window = ::CreateWindowExA(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, bounds.Left, bounds.Top,
                                    bounds.Width(), bounds.Height(), parent_, nullptr, ::GetModuleHandleA(nullptr),
                                    nullptr);
    EXPECT_NE(window, nullptr) << windowClass;
    return window;
  }
  // What the window shows after it was redrawn (erased first), with a screenshot of the screen.
  TPixels Shot(HWND window, const std::string& name) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    PumpUntilIdle();
    SaveScreenshot(name);
    return CaptureWindow(window);
  }
  TPixels Look(HWND window) {
    PumpUntilIdle();
    return CaptureWindow(window);
  }

  TParentLog log_;
  HWND parent_ = nullptr;
  TacHandlerPtr<TacMainWnd> parentHandler_;
};

}  // namespace tervane::test
