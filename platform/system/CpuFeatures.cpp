/*
 * Reads the CPUID flags on the first call of CpuFeatures() and keeps them in one static copy,
 * which TCpuFeatureMask narrows for a while and its destructor puts back.
 */
#include "platform/system/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tervane {

namespace {

TCpuFeatures Detect() {
  TCpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    features.Ssse3 = (c >> 9) & 1;
    features.Sse41 = (c >> 19) & 1;
    features.Aes = (c >> 25) & 1;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) features.Sha = (b >> 29) & 1;
#endif
  return features;
}

TCpuFeatures& Current() {
  static TCpuFeatures features = Detect();
  return features;
}

}  // namespace

const TCpuFeatures& CpuFeatures() { return Current(); }

// The old flags are saved before any is cleared, and a mask can only clear flags. Nested masks
// must end in reverse order, or an older state returns.
TCpuFeatureMask::TCpuFeatureMask(const TCpuFeatures& allowed) : saved_(Current()) {
  TCpuFeatures& current = Current();
  current.Ssse3 = current.Ssse3 && allowed.Ssse3;
  current.Sse41 = current.Sse41 && allowed.Sse41;
  current.Aes = current.Aes && allowed.Aes;
  current.Sha = current.Sha && allowed.Sha;
}

TCpuFeatureMask::~TCpuFeatureMask() { Current() = saved_; }

}  // namespace tervane
