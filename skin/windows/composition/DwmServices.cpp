/*
 * Calls the desktop window manager through one replaceable library object that Library() holds for
 * the process. A service checks what it needs in order (version, library, entry) and only then
 * calls the entry, since the entry calls themselves test nothing. SetDwmTransitionsDisabled builds
 * on DwmCompositionEnabled and SetDwmWindowAttribute, which load the library on demand.
 * EnableBlurBehind and InvalidateIconicBitmaps never load it, so they take effect only after
 * something else has.
 */
#include "skin/windows/composition/DwmServices.h"

#include <array>

namespace tervane {

namespace {

// In the order of TacDwmEntry, whose value is the index here and in `entries_`:
// IsCompositionEnabled is 1 and finds the second name. A new entry needs its name at the same
// place and both array sizes raised.
constexpr std::array<const char*, 4> kEntryNames = {"DwmSetWindowAttribute", "DwmIsCompositionEnabled",
                                                    "DwmInvalidateIconicBitmaps", "DwmEnableBlurBehindWindow"};

class TSystemDwmLibrary final : public TacDwmLibrary {
 public:
  ~TSystemDwmLibrary() override {
    if (library_) FreeLibrary(library_);
  }

  DWORD WindowsMajorVersion() const override {
    OSVERSIONINFOA info{};
    // The system reads this size to tell which record it was given, and the call fails without it.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A failure answers 0, which the services' tests against 6 take for a system without these
    // services.
    if (!GetVersionExA(&info)) return 0;
#pragma GCC diagnostic pop
    return info.dwMajorVersion;
  }
  bool Load() override {
    // A failed load leaves null behind, so the next call tries again.
    if (!library_) library_ = LoadLibraryA("DWMAPI.DLL");
    return library_ != nullptr;
  }
  bool Loaded() const override { return library_ != nullptr; }
  bool Find(TacDwmEntry entry) override {
    const auto index = static_cast<std::size_t>(entry);
    if (!entries_[index] && library_) entries_[index] = GetProcAddress(library_, kEntryNames[index]);
    return entries_[index] != nullptr;
  }
  HRESULT SetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) override {
    return Call<HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD)>(TacDwmEntry::SetWindowAttribute)(window, attribute,
                                                                                              value, size);
  }
  HRESULT IsCompositionEnabled(BOOL* enabled) override {
    return Call<HRESULT(WINAPI*)(BOOL*)>(TacDwmEntry::IsCompositionEnabled)(enabled);
  }
  HRESULT InvalidateIconicBitmaps(HWND window) override {
    return Call<HRESULT(WINAPI*)(HWND)>(TacDwmEntry::InvalidateIconicBitmaps)(window);
  }
  HRESULT EnableBlurBehindWindow(HWND window, const TacBlurBehind& blur) override {
    // The record as the system lays it out: DWORD, BOOL, HRGN, BOOL.
    struct {
      DWORD dwFlags;
      BOOL fEnable;
      HRGN hRgnBlur;
      BOOL fTransitionOnMaximized;
    } record{blur.Flags, blur.Enable, blur.BlurRegion, blur.TransitionOnMaximized};
    return Call<HRESULT(WINAPI*)(HWND, const void*)>(TacDwmEntry::EnableBlurBehindWindow)(window, &record);
  }

 private:
  // `F` must match the exported function exactly, calling convention included, as the casts check
  // nothing. A null entry would be called as it is, so Find has to come first.
  template <class F>
  F Call(TacDwmEntry entry) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(entries_[static_cast<std::size_t>(entry)]));
  }

  HMODULE library_ = nullptr;
  std::array<FARPROC, 4> entries_{};
};

// Made at first use, without loading the DLL yet. The services use the pointer unchecked, which
// holds because SetDwmLibrary puts a system library in place of null.
std::unique_ptr<TacDwmLibrary>& Library() {
  static std::unique_ptr<TacDwmLibrary> library = MakeSystemDwmLibrary();
  return library;
}

}  // namespace

std::unique_ptr<TacDwmLibrary> MakeSystemDwmLibrary() { return std::make_unique<TSystemDwmLibrary>(); }

std::unique_ptr<TacDwmLibrary> SetDwmLibrary(std::unique_ptr<TacDwmLibrary> library) {
  // The old library moves out before the slot is filled, so it stays alive with the caller, who
  // can hand it back later with the entries it had found.
  std::unique_ptr<TacDwmLibrary> previous = std::move(Library());
  Library() = library ? std::move(library) : MakeSystemDwmLibrary();
  return previous;
}

bool LoadDwmLibrary() { return Library()->Load(); }

HRESULT SetDwmWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
  TacDwmLibrary& library = *Library();
  if (!library.Load()) return E_NOTIMPL;
  if (!library.Find(TacDwmEntry::SetWindowAttribute)) return E_NOTIMPL;
  return library.SetWindowAttribute(window, attribute, value, size);
}

bool DwmCompositionEnabled() {
  TacDwmLibrary& library = *Library();
  // The version is asked first, so an older system is never made to look for the DLL.
  if (library.WindowsMajorVersion() < 6) return false;
  if (!library.Load() || !library.Find(TacDwmEntry::IsCompositionEnabled)) return false;
  BOOL enabled = FALSE;
  // Success alone is not enough: the call reports its own outcome and `enabled` the state of
  // composition.
  return library.IsCompositionEnabled(&enabled) == S_OK && enabled;
}

void SetDwmTransitionsDisabled(HWND window, bool disable) {
  if (!DwmCompositionEnabled()) return;
  const DWORD value = disable ? 1 : 0;
  SetDwmWindowAttribute(window, kDwmTransitionsForceDisabled, &value, sizeof value);
}

void EnableBlurBehind(HWND window, bool enable, HRGN region) {
  // Looked up here rather than only beside the attribute entry, so that blur does not depend on
  // which service the process called first.
  TacDwmLibrary& library = *Library();
  if (!library.Loaded() || !library.Find(TacDwmEntry::EnableBlurBehindWindow)) return;
  TacBlurBehind blur;
  // The flags name the fields that count: 1 | 2 = 3 with a region, 1 without, where the null
  // region is ignored. The maximized transition is never flagged, so its field has no effect.
  blur.Flags = kDwmBlurEnable | (region ? kDwmBlurRegion : 0);
  blur.Enable = enable ? TRUE : FALSE;
  blur.BlurRegion = region;
  library.EnableBlurBehindWindow(window, blur);
}

void InvalidateIconicBitmaps(HWND window) {
  TacDwmLibrary& library = *Library();
  // Loaded, not Load: this call does not bring the library in by itself.
  if (library.WindowsMajorVersion() < 6 || !library.Loaded()) return;
  if (library.Find(TacDwmEntry::InvalidateIconicBitmaps)) library.InvalidateIconicBitmaps(window);
}

}  // namespace tervane
