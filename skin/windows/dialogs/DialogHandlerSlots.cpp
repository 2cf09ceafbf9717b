/*
 * Keeps the factories in process-wide slots that start null: a table indexed by child kind, and
 * one pointer each for dialogs and popup menus. Setting a slot replaces what it held, and nothing
 * here locks them.
 */
#include "skin/windows/dialogs/DialogHandlerSlots.h"

#include <array>

namespace tervane {

namespace {

// Built on first use, so a registration made during static initialization still finds the table
// ready.
std::array<TacDialogChildFactory, DialogChildKindCount>& ChildFactories() {
  static std::array<TacDialogChildFactory, DialogChildKindCount> factories{};
  return factories;
}

TacDialogHandlerFactory dialogHandlerFactory = nullptr;
TacPopupMenuHandlerFactory popupMenuHandlerFactory = nullptr;

}  // namespace

void RegisterDialogChildHandler(TacDialogChildKind kind, TacDialogChildFactory factory) {
  // The bounds check comes before the cast, since a negative kind would become a huge index.
  if (kind <= dcNone || kind >= DialogChildKindCount) return;
  ChildFactories()[static_cast<std::size_t>(kind)] = factory;
}

TacDialogChildFactory DialogChildFactoryOf(TacDialogChildKind kind) {
  if (kind <= dcNone || kind >= DialogChildKindCount) return nullptr;
  return ChildFactories()[static_cast<std::size_t>(kind)];
}

void SetDialogHandlerFactory(TacDialogHandlerFactory factory) { dialogHandlerFactory = factory; }
TacDialogHandlerFactory DialogHandlerFactory() { return dialogHandlerFactory; }

void SetPopupMenuHandlerFactory(TacPopupMenuHandlerFactory factory) { popupMenuHandlerFactory = factory; }
TacPopupMenuHandlerFactory PopupMenuHandlerFactory() { return popupMenuHandlerFactory; }

}  // namespace tervane
