#pragma once
// The desktop window manager's services (Windows 6 and later), reached through DWMAPI.DLL by name
// so that a system without it runs on: every call degrades to E_NOTIMPL, false or no effect.
//
// The library is reached through TacDwmLibrary; the process uses the system's unless a test
// installs its own (an answer for composition and a log of the calls the services make).
// Main thread only.

#include <memory>

#include "platform/core/Win32.h"

namespace tervane {

// The entries the services look up.
enum class TacDwmEntry { SetWindowAttribute, IsCompositionEnabled, InvalidateIconicBitmaps, EnableBlurBehindWindow };

// The blur-behind record of DwmEnableBlurBehindWindow.
struct TacBlurBehind {
  DWORD Flags = 0;  // DWM_BB_ENABLE 1, DWM_BB_BLURREGION 2
  BOOL Enable = FALSE;
  HRGN BlurRegion = nullptr;
  BOOL TransitionOnMaximized = FALSE;
};
inline constexpr DWORD kDwmBlurEnable = 1;
inline constexpr DWORD kDwmBlurRegion = 2;
// DWMWA_TRANSITIONS_FORCEDISABLED.
inline constexpr DWORD kDwmTransitionsForceDisabled = 3;

// DWMAPI.DLL and the system's version.
class TacDwmLibrary {
 public:
  virtual ~TacDwmLibrary() = default;
  virtual DWORD WindowsMajorVersion() const = 0;
  // Loads the library when it is not loaded; true when it is.
  virtual bool Load() = 0;
  virtual bool Loaded() const = 0;
  // Looks the entry up in the loaded library; false when missing (looked up again next time).
  virtual bool Find(TacDwmEntry entry) = 0;
  // The entries, called only after Find answered true.
  virtual HRESULT SetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) = 0;
  virtual HRESULT IsCompositionEnabled(BOOL* enabled) = 0;
  virtual HRESULT InvalidateIconicBitmaps(HWND window) = 0;
  virtual HRESULT EnableBlurBehindWindow(HWND window, const TacBlurBehind& blur) = 0;
};

// The system's library (LoadLibraryA, GetProcAddress; freed at the end of the process).
std::unique_ptr<TacDwmLibrary> MakeSystemDwmLibrary();
// Replaces the library the services use and forgets the entries found; null goes back to the
// system's. Answers the one it replaced.
std::unique_ptr<TacDwmLibrary> SetDwmLibrary(std::unique_ptr<TacDwmLibrary> library);

// `LoadDwmLibrary`.
bool LoadDwmLibrary();
// `SetDwmWindowAttribute`: E_NOTIMPL when the library or the entry is missing.
HRESULT SetDwmWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
// `DwmCompositionEnabled`: false below Windows 6, without the library or the entry, or when the
// call fails.
bool DwmCompositionEnabled();
// `SetDwmTransitionsDisabled`: attribute 3 set to 1 or 0, only while composition is on.
void SetDwmTransitionsDisabled(HWND window, bool disable);
// `EnableBlurBehind`: while the library is loaded and has the entry (looked up here, whatever was
// called before); region null is the whole window.
void EnableBlurBehind(HWND window, bool enable, HRGN region);
// `InvalidateIconicBitmaps`: on Windows 6 and later, when the library is already loaded.
void InvalidateIconicBitmaps(HWND window);

}  // namespace tervane
