// Under Wine the same table tests run with the settings read from the user's locale.
#include "platform/tests/ValueTestSupport.h"

namespace tervane::testing {

const TFormatSettings& TestSettings() {
  static const TFormatSettings settings = GetLocaleFormatSettings();
  return settings;
}

}  // namespace tervane::testing
