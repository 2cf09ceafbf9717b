#pragma once
// What the program reads of the system's locale. Under Windows the system is asked once, on first
// use (GetSystemMetrics(SM_MIDEASTENABLED)); elsewhere there is no such locale. SetSysLocale
// replaces the answer (a test's right-to-left system, which Wine's prefix never is) before other
// threads read it.

#include <optional>

namespace tervane {

struct TSysLocale {
  // The system has right-to-left (Hebrew, Arabic) support enabled: menus and forms that ask for a
  // right-to-left layout get one.
  bool MiddleEast = false;
};

// The process's answer: the system's on first use, or what SetSysLocale gave.
TSysLocale SysLocale();
// std::nullopt goes back to the system's answer.
void SetSysLocale(std::optional<TSysLocale> locale);

// Sets the process's answer for a scope and puts the previous one back at its end.
class TSysLocaleScope {
 public:
  explicit TSysLocaleScope(const TSysLocale& locale);
  ~TSysLocaleScope();
  TSysLocaleScope(const TSysLocaleScope&) = delete;
  TSysLocaleScope& operator=(const TSysLocaleScope&) = delete;

 private:
  std::optional<TSysLocale> previous_;
};

}  // namespace tervane
