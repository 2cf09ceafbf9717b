#include "skin/engine/utilities/SkinSystem.h"

#include <atomic>
#include <mutex>

#include "platform/system/DesktopSettings.h"

namespace tervane {

namespace {

std::mutex utilitiesModuleMutex;
Integer utilitiesModuleStarts = 0;
std::atomic<bool> wow64WithoutComposition{false};

}  // namespace

Integer CaptionFontHeight() { return GetCaptionFontHeight(); }

bool GetWindowsMinAnimation() { return GetMinimizeAnimation(); }

void SetWindowsMinAnimation(bool on) { SetMinimizeAnimation(on); }

bool DebuggerAttached() { return QueryDebuggerPresent().value_or(true); }

bool RunningUnderWow64() { return QueryWow64Process(); }

void StartSkinUtilities(bool desktopCompositionEnabled) {
  std::lock_guard<std::mutex> lock(utilitiesModuleMutex);
  if (utilitiesModuleStarts++ > 0) return;
  wow64WithoutComposition = RunningUnderWow64() && !desktopCompositionEnabled;
}

void EndSkinUtilities() {
  std::lock_guard<std::mutex> lock(utilitiesModuleMutex);
  if (utilitiesModuleStarts == 0 || --utilitiesModuleStarts > 0) return;
  wow64WithoutComposition = false;
}

bool Wow64WithoutComposition() { return wow64WithoutComposition; }

}  // namespace tervane
