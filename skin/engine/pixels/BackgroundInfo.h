#pragma once
// TsBackgroundInfo: what lies behind a skin item, handed to every painter of one.

#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

struct TsBackgroundInfo {
  // The bitmap that holds the background, or none.
  TDib* Bmp = nullptr;
  // The position of the painted item's origin inside Bmp.
  Integer X = 0;
  Integer Y = 0;
  // The background colour when there is no bitmap; KeyColour when none is known.
  TColor Color = KeyColour;
  // True when Bmp holds the background (painters copy from it), false when only Color is known.
  bool Ready = false;
};

}  // namespace tervane
