#pragma once
// Progress of a long picture operation (loading, decoding), as pictures report it to a listener:
// a stage opens, runs with the part done so far and the rectangle finished last, and ends.

#include "platform/core/Delegate.h"
#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

class TObject;

enum TProgressStage { psStarting, psRunning, psEnding };

// sender, stage, per cent done, whether the listener should show the rectangle now, the
// rectangle, the stage's text.
using TProgressEvent = TDelegate<void(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow,
                                      const TRect& rect, const AnsiString& message)>;

}  // namespace tervane
