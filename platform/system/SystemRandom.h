#pragma once
// Random bytes from the operating system's cryptographic source (BCryptGenRandom on Windows,
// getrandom elsewhere): for keys, initialisation vectors and generator seeds, never for
// reproducible data.

#include <cstddef>

namespace tervane {

// Fills `count` bytes at `buffer`. Raises EOSError when the system source fails.
void FillSystemRandom(void* buffer, std::size_t count);

}  // namespace tervane
