/*
 * Loads a shared library at run time and keeps its handle, once for Windows and once for systems
 * with dlopen. Both versions of Load run the same course: release the old library, remember the
 * new name, refuse an unusable one, ask the system, then record the outcome in the error fields.
 * The handle alone decides whether a library counts as loaded.
 */
#include "platform/system/Library.h"

#include <utility>

#include "platform/core/OsError.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <dlfcn.h>
#endif

namespace tervane {

// The source's handle becomes null, so its destructor frees nothing and the library is released
// once.
TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      fileName_(std::move(other.fileName_)),
      errorCode_(other.errorCode_),
      errorMessage_(std::move(other.errorMessage_)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept {
  // Without this test a self-move would unload the library and leave the object empty.
  if (this != &other) {
    // Overwriting handle_ first would lose the old library's handle and keep that library loaded.
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    fileName_ = std::move(other.fileName_);
    errorCode_ = other.errorCode_;
    errorMessage_ = std::move(other.errorMessage_);
  }
  return *this;
}

namespace {

// An empty name would give the program itself on Linux, and a name with a NUL inside another file.
bool IsUsableFileName(const AnsiString& fileName) {
  return !fileName.empty() && fileName.find('\0') == AnsiString::npos;
}

}  // namespace

#ifdef _WIN32

bool TDynamicLibrary::Load(const AnsiString& fileName, TLibrarySearch search) {
  Unload();
  fileName_ = fileName;
  if (!IsUsableFileName(fileName)) {
    errorCode_ = os_error::ModNotFound;
    errorMessage_ = SysErrorMessage(errorCode_);
    return false;
  }
  // No "missing file" message box for the user while probing names.
  DWORD oldMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE module = ::LoadLibraryExA(fileName.c_str(), nullptr,
                                    search == TLibrarySearch::AlteredPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  // Read before the error mode is restored, since a later system call may replace the thread's
  // last error.
  DWORD error = module ? 0 : ::GetLastError();
  ::SetThreadErrorMode(oldMode, nullptr);
  handle_ = module;
  // A failure never records 0: error 5 stays 5, while a missing number becomes ModNotFound.
  errorCode_ = module ? 0 : (error ? error : os_error::ModNotFound);
  errorMessage_ = module ? AnsiString() : SysErrorMessage(errorCode_);
  return Loaded();
}

void TDynamicLibrary::Unload() {
  if (handle_) ::FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

void* TDynamicLibrary::Address(const char* name) const {
  if (!handle_ || !name) return nullptr;
  // Through void*: FARPROC is a function type that no real signature matches.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

#else

bool TDynamicLibrary::Load(const AnsiString& fileName, TLibrarySearch) {
  Unload();
  fileName_ = fileName;
  if (!IsUsableFileName(fileName)) {
    errorCode_ = os_error::ModNotFound;
    errorMessage_ = SysErrorMessage(errorCode_);
    return false;
  }
  ::dlerror();
  // RTLD_NOW resolves the library's symbols here, so an unresolved one fails in Load and not at a
  // later call.
  handle_ = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_) {
    errorCode_ = 0;
    errorMessage_.clear();
  } else {
    // dlerror forgets its text once it has handed it out, so it is called a single time and kept.
    const char* text = ::dlerror();
    errorCode_ = os_error::ModNotFound;
    errorMessage_ = text ? text : SysErrorMessage(errorCode_);
  }
  return Loaded();
}

void TDynamicLibrary::Unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

void* TDynamicLibrary::Address(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return ::dlsym(handle_, name);
}

#endif

}  // namespace tervane
