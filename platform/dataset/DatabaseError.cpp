/*
 * Throws EDatabaseError with the component's name and a colon before the message; a null or
 * unnamed component leaves the message as it is.
 */
#include "platform/dataset/DatabaseError.h"

#include "platform/classes/Component.h"

namespace tervane {

void DatabaseError(const AnsiString& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<TVarRec> args, const TComponent* component) {
  DatabaseError(Format(format, args), component);
}

}  // namespace tervane
