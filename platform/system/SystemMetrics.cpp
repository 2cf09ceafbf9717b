/*
 * Answers from the system under Windows and elsewhere from a small table, where both frame sizes
 * are 4.
 */
#include "platform/system/SystemMetrics.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

Integer GetSystemMetric(Integer index) {
#ifdef _WIN32
  return ::GetSystemMetrics(index);
#else
  switch (index) {
    case system_metric::CxFrame:
    case system_metric::CyFrame: return 4;
    default: return 0;
  }
#endif
}

}  // namespace tervane
