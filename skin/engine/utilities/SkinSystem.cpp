/*
 * Answers system questions, letting a caller-supplied function stand in for the system's minimize
 * animation and WOW64 answers. Starts and ends are counted under a mutex, and the WOW64 and
 * composition decision is taken once, at the first start. A replacement WOW64 query must therefore
 * be set before that start to affect it.
 */
#include "skin/engine/utilities/SkinSystem.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/system/DesktopSettings.h"

namespace tervane {

namespace {

std::mutex utilitiesModuleMutex;
Integer utilitiesModuleStarts = 0;
// Atomic because Wow64WithoutComposition reads it without taking the mutex.
std::atomic<bool> wow64WithoutComposition{false};

TacMinAnimationStore& MinAnimationStore() {
  static TacMinAnimationStore store;
  return store;
}

std::function<bool()>& Wow64Query() {
  static std::function<bool()> query;
  return query;
}

}  // namespace

Integer CaptionFontHeight() { return GetCaptionFontHeight(); }

bool GetWindowsMinAnimation() {
  const TacMinAnimationStore& store = MinAnimationStore();
  return store.Get ? store.Get() : GetMinimizeAnimation();
}

void SetWindowsMinAnimation(bool on) {
  const TacMinAnimationStore& store = MinAnimationStore();
  // Get and Set are tested separately, so a store with only one of them leaves the other direction
  // to the system.
  if (store.Set) {
    store.Set(on);
  } else {
    SetMinimizeAnimation(on);
  }
}

void SetWindowsMinAnimationStore(TacMinAnimationStore store) { MinAnimationStore() = std::move(store); }

bool DebuggerAttached() { return QueryDebuggerPresent().value_or(true); }

bool RunningUnderWow64() {
  const std::function<bool()>& query = Wow64Query();
  return query ? query() : QueryWow64Process();
}

void SetWow64Query(std::function<bool()> query) { Wow64Query() = std::move(query); }

void StartSkinUtilities(bool desktopCompositionEnabled) {
  std::lock_guard<std::mutex> lock(utilitiesModuleMutex);
  // The old count is tested: 0 lets the first start through, while a later one only counts and its
  // argument is ignored.
  if (utilitiesModuleStarts++ > 0) return;
  wow64WithoutComposition = RunningUnderWow64() && !desktopCompositionEnabled;
}

void EndSkinUtilities() {
  std::lock_guard<std::mutex> lock(utilitiesModuleMutex);
  // The test for 0 comes first, so an end without a start cannot drive the count negative.
  if (utilitiesModuleStarts == 0 || --utilitiesModuleStarts > 0) return;
  wow64WithoutComposition = false;
}

bool Wow64WithoutComposition() { return wow64WithoutComposition; }

bool SkinUtilitiesStarted() {
  std::lock_guard<std::mutex> lock(utilitiesModuleMutex);
  return utilitiesModuleStarts > 0;
}

}  // namespace tervane
