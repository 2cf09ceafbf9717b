/*
 * Gives one process-wide answer: the override if one is set, otherwise the system's value, read
 * once and cached. A scope saves the override it replaces, possibly none, so nested scopes must
 * end in reverse order.
 */
#include "platform/system/SysLocale.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

TSysLocale ReadSystemLocale() {
  TSysLocale locale;
#ifdef _WIN32
  locale.MiddleEast = ::GetSystemMetrics(SM_MIDEASTENABLED) != 0;
#endif
  return locale;
}

std::optional<TSysLocale>& Chosen() {
  static std::optional<TSysLocale> chosen;
  return chosen;
}

}  // namespace

TSysLocale SysLocale() {
  static const TSysLocale system = ReadSystemLocale();
  return Chosen().value_or(system);
}

void SetSysLocale(std::optional<TSysLocale> locale) { Chosen() = locale; }

TSysLocaleScope::TSysLocaleScope(const TSysLocale& locale) : previous_(Chosen()) { SetSysLocale(locale); }

TSysLocaleScope::~TSysLocaleScope() { SetSysLocale(previous_); }

}  // namespace tervane
