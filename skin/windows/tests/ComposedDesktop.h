#pragma once
// A desktop window manager for tests that says the desktop is composed (and does nothing else): the
// roads that wait a frame for the composed desktop are taken under Wine.

#include "skin/windows/composition/DwmServices.h"

namespace tervane::test {

class TComposedDesktop final : public TacDwmLibrary {
 public:
  DWORD WindowsMajorVersion() const override { return 10; }
  bool Load() override { return true; }
  bool Loaded() const override { return true; }
  bool Find(TacDwmEntry entry) override { return entry == TacDwmEntry::IsCompositionEnabled; }
  HRESULT SetWindowAttribute(HWND, DWORD, const void*, DWORD) override { return E_NOTIMPL; }
  HRESULT IsCompositionEnabled(BOOL* enabled) override {
    *enabled = TRUE;
    return S_OK;
  }
  HRESULT InvalidateIconicBitmaps(HWND) override { return E_NOTIMPL; }
  HRESULT EnableBlurBehindWindow(HWND, const TacBlurBehind&) override { return E_NOTIMPL; }
};

}  // namespace tervane::test
