#include "platform/system/ProcessBarrier.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#elif defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tervane {

namespace {

#ifdef _WIN32
// Wine's FlushProcessWriteBuffers does nothing (8.0 reports it as a stub).
bool UnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
  }();
  return wine;
}

// Taking the access to a present, written page away makes the system drop it from the TLB of
// every processor that runs a thread of the process, an interrupt that serialises each of them.
void ProtectionChangeBarrier() {
  static std::mutex lock;
  static const auto page = static_cast<volatile LONG*>(::VirtualAlloc(nullptr, 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  const std::lock_guard guard(lock);
  DWORD old;
  ::VirtualProtect(const_cast<LONG*>(page), 1, PAGE_READWRITE, &old);
  ::InterlockedIncrement(page);
  ::VirtualProtect(const_cast<LONG*>(page), 1, PAGE_NOACCESS, &old);
}
#endif

}  // namespace

#ifdef _WIN32
bool HasProcessBarrier() { return true; }
#elif defined(__linux__)
// The expedited barrier of the process needs it to register once, before the first barrier a
// light side counts on.
bool HasProcessBarrier() {
  static const bool registered =
      ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}
#else
bool HasProcessBarrier() { return false; }
#endif

void HeavyProcessBarrier() {
#ifdef _WIN32
  if (UnderWine())
    ProtectionChangeBarrier();
  else
    ::FlushProcessWriteBuffers();
#elif defined(__linux__)
  ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
}

}  // namespace tervane
