#pragma once
// A value of each thread that is handed to a function when its thread ends, through the system's
// own thread-exit callbacks: destructors of thread_local objects are not reliable at thread exit
// with every toolchain we build with (mingw's emulated TLS frees the storage first).

#include <cstdint>

// The calling convention of a release function: the system calls it.
#ifdef _WIN32
#define TERVANE_THREAD_EXIT_CALL __stdcall
#else
#define TERVANE_THREAD_EXIT_CALL
#endif

namespace tervane {

class TThreadExitKey {
 public:
  using TRelease = void(TERVANE_THREAD_EXIT_CALL*)(void* value);
  // A key lives as long as the process; `release` is called only for values that are not null.
  explicit TThreadExitKey(TRelease release);
  TThreadExitKey(const TThreadExitKey&) = delete;
  TThreadExitKey& operator=(const TThreadExitKey&) = delete;

  // The calling thread's value.
  void Set(void* value);

 private:
  std::uintptr_t key_;
};

}  // namespace tervane
