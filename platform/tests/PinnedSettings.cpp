// The host's table tests run with the pinned Korean settings.
#include "platform/tests/ValueTestSupport.h"

namespace tervane::testing {

const TFormatSettings& TestSettings() {
  static const TFormatSettings settings = KoreanFormatSettings();
  return settings;
}

}  // namespace tervane::testing
