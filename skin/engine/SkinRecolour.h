#pragma once
// Hue and saturation of a loaded skin: every load ends by turning the hue of the master bitmap,
// the images' own bitmaps and every colour of the tables by the manager's hue offset, then changing
// their saturation. The skin's "BIKEEPHUE" keeps the title-button icons out of the hue shift
// (1: every icon, any other value but 0: the close icons). System colour values are resolved
// before they are shifted; -1 ("none") stays -1.

#include "skin/engine/SkinTables.h"

namespace tervane {

// Nothing happens for an offset of 0.
void ApplyHueOffset(TacSkinTables& tables, Integer hueOffset);
// The amount is `saturation` modulo 101 (150 acts as 49, -150 as -49, 101 as 0).
void ApplySaturation(TacSkinTables& tables, Integer saturation);

}  // namespace tervane
