#pragma once
// A value of each thread that is handed to a function when its thread ends, through the system's
// own thread-exit callbacks: destructors of thread_local objects are not reliable at thread exit
// with every toolchain we build with (mingw's emulated TLS frees the storage first).

#include <cstdint>
#include <memory>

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

  // The calling thread's value: null until it sets one, and again once it was released.
  void* Get() const;
  void Set(void* value);

 private:
  std::uintptr_t key_;
};

// An object of each thread, made on the thread's first Get and destroyed when the thread ends, by
// the exit key that owns it: use it instead of a thread_local object whose destructor matters.
// Keep one as a static: it lives as long as the process.
template <typename T>
class TPerThread {
 public:
  TPerThread() : key_(&Destroy) {}

  T& Get() {
    if (void* value = key_.Get()) return *static_cast<T*>(value);
    auto made = std::make_unique<T>();
    key_.Set(made.get());
    return *made.release();
  }

 private:
  static void TERVANE_THREAD_EXIT_CALL Destroy(void* value) { delete static_cast<T*>(value); }

  TThreadExitKey key_;
};

}  // namespace tervane
