#pragma once
// `WaitProcessingMessages`: the application's messages handled as they come (and the workers'
// Synchronize calls without an application) until at least `ms` milliseconds have passed on the
// system's tick count. One pass always runs, so a wait of 0 handles what is queued; between passes
// the thread sleeps until a message comes or the time is up, nothing spins.

#include "platform/core/Types.h"

namespace tervane {

void WaitProcessingMessages(Integer ms);

}  // namespace tervane
