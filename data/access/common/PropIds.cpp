/*
 * Turns an unhandled property id into an assertion failure; id 49 gives the text "49".
 */
#include "data/access/common/PropIds.h"

#include <string>

#include "platform/core/Exceptions.h"

namespace tervane {

void UnknownPropId(TPropId id, const char* module, int line) {
  throw EAssertionFailed(std::to_string(id), module, line);
}

}  // namespace tervane
