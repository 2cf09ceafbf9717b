/*
 * Copies the menu options from one object to another, leaving sources of another type to the base
 * class.
 */
#include "skin/engine/manager/MenuSupport.h"

namespace tervane {

void TacMenuSupport::Assign(const TPersistent* source) {
  const auto* options = dynamic_cast<const TacMenuSupport*>(source);
  // A null source takes this branch too.
  if (options == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  AlphaBlend = options->AlphaBlend;
  IcoLineSkin = options->IcoLineSkin;
  UseExtraLine = options->UseExtraLine;
  ExtraLineWidth = options->ExtraLineWidth;
  SetExtraLineFont(options->extraLineFont_);
}

}  // namespace tervane
