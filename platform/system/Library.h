#pragma once
// TDynamicLibrary: a shared library loaded at run time (LoadLibrary/GetProcAddress/FreeLibrary
// under Windows, dlopen/dlsym/dlclose elsewhere), unloaded when the object goes. A failed load is
// not an exception: callers try other file names in turn and report the last error themselves.
//
//   TDynamicLibrary crypto("libcrypto-3-x64.dll");
//   if (!crypto.Loaded()) crypto.Load("libeay32.dll");
//   auto* init = crypto.Symbol<int(unsigned long long, const void*)>("OPENSSL_init_crypto");

#include <type_traits>

#include "platform/core/Types.h"

namespace tervane {

// How Windows looks for the library's own dependencies: the standard order, or starting from the
// library's folder (LOAD_WITH_ALTERED_SEARCH_PATH, for a library named by a full path). Other
// systems have one order.
enum class TLibrarySearch { Default, AlteredPath };

class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  explicit TDynamicLibrary(const AnsiString& fileName, TLibrarySearch search = TLibrarySearch::Default) {
    Load(fileName, search);
  }
  TDynamicLibrary(TDynamicLibrary&& other) noexcept;
  TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;
  ~TDynamicLibrary() { Unload(); }

  // Unloads the current library, then loads `fileName`. Answers Loaded(); on failure ErrorCode
  // and ErrorMessage tell why.
  bool Load(const AnsiString& fileName, TLibrarySearch search = TLibrarySearch::Default);
  void Unload();

  bool Loaded() const { return handle_ != nullptr; }
  const AnsiString& FileName() const { return fileName_; }
  // The Windows error number of the last failed load (ModNotFound where the system gives none),
  // and the system's text for it (dlerror's text on Linux). 0 and empty after a successful load.
  LongWord ErrorCode() const { return errorCode_; }
  const AnsiString& ErrorMessage() const { return errorMessage_; }

  // The address of an exported symbol, or null when it is missing or nothing is loaded.
  void* Address(const char* name) const;

  // A function by name as a typed pointer: Symbol<int(int)>("abs") or Symbol<int (*)(int)>(...).
  template <class Fn>
  auto Symbol(const char* name) const {
    using Pointer = std::conditional_t<std::is_pointer_v<Fn>, Fn, Fn*>;
    static_assert(std::is_function_v<std::remove_pointer_t<Pointer>>, "Symbol takes a function type");
    return reinterpret_cast<Pointer>(Address(name));
  }

 private:
  void* handle_ = nullptr;
  AnsiString fileName_;
  LongWord errorCode_ = 0;
  AnsiString errorMessage_;
};

}  // namespace tervane
