/*
 * Finds, loads and locks a module's resource and points a memory stream straight at it, so the
 * module must stay loaded while the stream is read.
 */
#include "platform/system/ResourceStream.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

TResourceStream::TResourceStream(void* instance, const AnsiString& name) {
#ifdef _WIN32
  auto module = static_cast<HMODULE>(instance);
  HRSRC resource = ::FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  // Each step needs the one before it, so a failure in any of them ends in the same EResNotFound.
  HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
  void* memory = loaded ? ::LockResource(loaded) : nullptr;
  if (memory) {
    // Resources stay mapped as long as their module: nothing to free.
    SetPointer(memory, ::SizeofResource(module, resource));
    return;
  }
#else
  (void)instance;
#endif
  throw EResNotFound("Resource " + name + " not found");
}

Integer TResourceStream::Write(const void*, Integer) {
  throw EStreamError("Can't write to a read-only resource stream");
}

}  // namespace tervane
