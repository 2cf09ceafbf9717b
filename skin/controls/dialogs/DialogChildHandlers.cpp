#include "skin/controls/dialogs/DialogChildHandlers.h"

#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"

namespace tervane {

namespace dialog_child_handlers {

// Handlers made while it lives start in dialog mode.
class TDialogMode {
 public:
  TDialogMode() : previous_(DialogModeDefault()) { SetDialogModeDefault(true); }
  ~TDialogMode() { SetDialogModeDefault(previous_); }
  TDialogMode(const TDialogMode&) = delete;
  TDialogMode& operator=(const TDialogMode&) = delete;

 private:
  bool previous_;
};

template <class Handler>
TacAdaptedHandlerPtr MakeChildHandler(HWND window, TacSkinTables* manager, const AnsiString& section, bool repaint) {
  const TDialogMode dialogMode;
  TacHandlerPtr<Handler> handler = TacMainWnd::Create<Handler>(window, nullptr, manager, section, repaint);
  return TacAdaptedHandlerPtr(handler.release());
}

}  // namespace dialog_child_handlers

void RegisterDialogChildHandlers() {
  RegisterDialogChildHandler(dcButton, &dialog_child_handlers::MakeChildHandler<TacBtnWnd>);
}

void UnregisterDialogChildHandlers() {
  for (Integer kind = dcNone + 1; kind < DialogChildKindCount; ++kind)
    RegisterDialogChildHandler(static_cast<TacDialogChildKind>(kind), nullptr);
}

}  // namespace tervane
