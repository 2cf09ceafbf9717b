#pragma once
// The visual-theme function of the system's "UXTHEME" library, looked up at the skin library's
// start-up: the control hooks call it as SetWindowTheme(window, " ", " ") to switch the system's
// themes off on a window they skin. The library stays loaded while the skin library runs.

#include <memory>

#include "platform/system/Library.h"
#include "platform/core/Win32.h"

namespace tervane {

using TSetWindowTheme = HRESULT(WINAPI*)(HWND window, LPCWSTR subAppName, LPCWSTR subIdList);

class TacThemeEntry {
 public:
  // Loads the library and looks the function up; neither failing is an error.
  TacThemeEntry();
  TacThemeEntry(const TacThemeEntry&) = delete;
  TacThemeEntry& operator=(const TacThemeEntry&) = delete;

  TSetWindowTheme SetWindowTheme() const { return setWindowTheme_; }

 private:
  TDynamicLibrary library_;
  TSetWindowTheme setWindowTheme_ = nullptr;
};

// The function of the running skin library's entry, or null (no skin library, or no theme library).
TSetWindowTheme SetWindowThemeEntry();
// Set by the skin library's start-up, cleared (null) at its end.
void SetActiveThemeEntry(const TacThemeEntry* entry);

}  // namespace tervane
