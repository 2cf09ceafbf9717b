/*
 * Fills a buffer piece by piece, since one system call may not cover the whole count.
 */
#include "platform/system/SystemRandom.h"

#include <cerrno>

#include "platform/core/Exceptions.h"
#include "platform/core/OsError.h"
#include "platform/core/Types.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
// After windows.h: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace tervane {

void FillSystemRandom(void* buffer, std::size_t count) {
  auto* out = static_cast<Byte*>(buffer);
#ifdef _WIN32
  while (count > 0) {
    // The length parameter is 32 bits wide, so a count of 0x18000000 takes two rounds: 0x10000000
    // bytes, then 0x08000000.
    ULONG chunk = count > 0x10000000 ? 0x10000000UL : static_cast<ULONG>(count);
    NTSTATUS status = ::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) RaiseLastOSError(static_cast<LongWord>(status));
    out += chunk;
    count -= chunk;
  }
#else
  while (count > 0) {
    ssize_t got = ::getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(OsErrorFromErrno(errno));
    }
    // getrandom may deliver fewer bytes than asked; the next round requests the rest.
    out += got;
    count -= static_cast<std::size_t>(got);
  }
#endif
}

}  // namespace tervane
