#pragma once
// System metrics that portable painters and readers need. Under Windows they are the system's
// (GetSystemMetrics); elsewhere a fixed table gives the values of the Wine prefix the Windows tests
// run in, so that both sides compute the same geometry. Indexes are the system's SM_ numbers.

#include "platform/core/Types.h"

namespace tervane {

namespace system_metric {
constexpr Integer CxFrame = 32;  // SM_CXFRAME: width of a sizing border
constexpr Integer CyFrame = 33;  // SM_CYFRAME
}  // namespace system_metric

// 0 for an index the host table does not hold, as the system answers for an unknown one.
Integer GetSystemMetric(Integer index);

}  // namespace tervane
