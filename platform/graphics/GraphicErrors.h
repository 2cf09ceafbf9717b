#pragma once
// The errors of pictures and bitmaps.

#include "platform/core/Exceptions.h"

namespace tervane {

// A picture that cannot be read: data that is not of its format, damaged, or beyond its limits.
class EInvalidGraphic : public Exception {
  TERVANE_EXCEPTION(EInvalidGraphic, Exception)
 public:
  using Exception::Exception;
};

// A picture or bitmap operation that the object cannot do in its state (a scan line outside the
// bitmap, a pixel format it cannot take).
class EInvalidGraphicOperation : public Exception {
  TERVANE_EXCEPTION(EInvalidGraphicOperation, Exception)
 public:
  using Exception::Exception;
};

}  // namespace tervane
