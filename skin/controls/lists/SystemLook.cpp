/*
 * Answers the system's major version and visual-style state, unless SetSystemLook has stored a
 * look, which then stands in for both queries. The stored look is one process-wide value that
 * stays until SetSystemLook gets null or another look.
 */
#include "skin/controls/lists/SystemLook.h"

#include <optional>

#include "platform/core/Win32.h"
#include "platform/system/Library.h"

namespace tervane {

namespace system_look {

std::optional<TacSystemLook>& Override() {
  static std::optional<TacSystemLook> look;
  return look;
}

bool VisualStylesOn() {
  using TIsAppThemed = BOOL(WINAPI*)();
  static const TDynamicLibrary library("uxtheme.dll");
  // Library and function are looked up once and kept, so the pointer stays valid; the themed state
  // itself is asked for at each call.
  static const auto isAppThemed = library.Loaded() ? library.Symbol<TIsAppThemed>("IsAppThemed") : nullptr;
  return isAppThemed && isAppThemed();
}

Integer MajorVersion() {
  OSVERSIONINFOA info{};
  // The call fails unless the size is filled in first; a failure counts as version 0.
  info.dwOSVersionInfoSize = sizeof info;
  return ::GetVersionExA(&info) ? static_cast<Integer>(info.dwMajorVersion) : 0;
}

}  // namespace system_look

TacSystemLook SystemLook() {
  if (const auto& look = system_look::Override()) return *look;
  return {system_look::MajorVersion(), system_look::VisualStylesOn()};
}

void SetSystemLook(const TacSystemLook* look) {
  system_look::Override() = look ? std::optional<TacSystemLook>(*look) : std::nullopt;
}

}  // namespace tervane
