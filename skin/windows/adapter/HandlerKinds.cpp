/*
 * Keeps one handler factory per control kind in a table that starts out all null, so a kind nobody
 * registered, or one out of range, yields null.
 */
#include "skin/windows/adapter/HandlerKinds.h"

#include <array>

#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {

namespace {
std::array<TacHandlerFactory, ThirdPartyKindCount>& Factories() {
  static std::array<TacHandlerFactory, ThirdPartyKindCount> factories{};
  return factories;
}
}  // namespace

void RegisterHandlerKind(Integer kind, TacHandlerFactory factory) {
  if (kind < 0 || kind >= ThirdPartyKindCount) return;
  // A later registration replaces the earlier one, and a null factory clears the kind.
  Factories()[static_cast<std::size_t>(kind)] = factory;
}

TacHandlerFactory HandlerFactoryOf(Integer kind) {
  if (kind < 0 || kind >= ThirdPartyKindCount) return nullptr;
  return Factories()[static_cast<std::size_t>(kind)];
}

}  // namespace tervane
