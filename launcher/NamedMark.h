#pragma once
// A name that a process holds for as long as it keeps this object: other processes of the session
// ask whether any process holds it still.

#include "platform/core/Win32.h"

namespace tervane {

// Held by the launcher that shows the logon form, for as long as it runs. The application title
// alone cannot tell: the launchers that say one runs already carry it too.
inline constexpr char kLauncherRunningMark[] = "Tervane.Launcher.Running";

class TNamedMark {
 public:
  explicit TNamedMark(const char* name);
  ~TNamedMark();
  TNamedMark(const TNamedMark&) = delete;
  TNamedMark& operator=(const TNamedMark&) = delete;

  // Whether some process holds `name` now.
  static bool Held(const char* name);

 private:
  HANDLE handle_;
};

}  // namespace tervane
