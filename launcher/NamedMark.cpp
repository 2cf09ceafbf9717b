#include "launcher/NamedMark.h"

namespace tervane {

// A named event: it exists while any process keeps a handle to it.
TNamedMark::TNamedMark(const char* name) : handle_(::CreateEventA(nullptr, TRUE, FALSE, name)) {}

TNamedMark::~TNamedMark() {
  if (handle_) ::CloseHandle(handle_);
}

bool TNamedMark::Held(const char* name) {
  const HANDLE opened = ::OpenEventA(SYNCHRONIZE, FALSE, name);
  if (!opened) return false;
  ::CloseHandle(opened);
  return true;
}

}  // namespace tervane
