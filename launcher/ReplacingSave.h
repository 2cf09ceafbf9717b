#pragma once
// Saving a fetched file over an installed one without ever leaving a half-written file in its
// place: the bytes go to a temporary file beside the target, which takes the target's place only
// once it is complete. A failure leaves the installed file as it was and raises.

#include "platform/classes/Streams.h"
#include "platform/core/Types.h"

namespace tervane {

// The temporary file `SaveReplacing` writes first.
AnsiString ReplacingSaveTempName(const AnsiString& target);

void SaveReplacing(const TCustomMemoryStream& content, const AnsiString& target);

}  // namespace tervane
