/*
 * Works out whether glow may be used at this moment, which can differ from the stored option.
 */
#include "skin/engine/manager/EffectOptions.h"

#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/utilities/SkinSystem.h"

namespace tervane {

bool TacSkinEffects::AllowGlowing() const {
  if (!allowGlowing_ || Wow64WithoutComposition()) return false;
  // Without a manager the answer is false.
  return Manager != nullptr && (Manager->LayeredWindowsAvailable() || Manager->Designing());
}

}  // namespace tervane
