#pragma once
// Forms the skinning code makes for itself (overlays, covers, fading pictures) and owns.

#include <memory>

#include "platform/ui/windows/Forms.h"

namespace tervane {

// Frees a form as its owner would (BeforeDestruction, then delete).
struct TacFormDeleter {
  void operator()(TCustomForm* form) const { FreeComponent(form); }
};

}  // namespace tervane
