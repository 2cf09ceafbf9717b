#pragma once
// What the dialog skinning reaches through slots (Windows), filled by the control hooks: the
// handler of each kind of a dialog's child windows (DialogChildTable.h), the handler of the dialog
// window itself, and the handler of a popup menu's window. A slot nobody filled makes no handler:
// the window keeps its own look.

#include <memory>

#include "platform/core/Types.h"
#include "platform/core/Win32.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/windows/adapter/HandlerKinds.h"
#include "skin/windows/dialogs/DialogChildTable.h"

namespace tervane {

class TacProvider;

// Makes the handler of a kind for a dialog's child window: the window, the manager, the section
// and the repaint flag the table chose; the handler keeps skin data of its own.
using TacDialogChildFactory = TacAdaptedHandlerPtr (*)(HWND window, TacSkinTables* manager, const AnsiString& section,
                                                       bool repaint);
// Registers (or, with null, removes) the factory of a kind; dcNone and kinds outside the table are
// ignored.
void RegisterDialogChildHandler(TacDialogChildKind kind, TacDialogChildFactory factory);
// The factory of a kind, null when none is registered.
TacDialogChildFactory DialogChildFactoryOf(TacDialogChildKind kind);

// The dialog window's handler as its provider knows it.
class TacDialogHandler : public TacAdaptedHandler {
 public:
  // The provider that rescans and prints the dialog's children for it.
  virtual void SetProvider(TacProvider* provider) = 0;
  // Reads the window's styles and prepares its look, once the children have their handlers.
  virtual void Prepare() = 0;
  // Its cache holds a painted picture of the dialog.
  virtual bool HasPaintedCache() const = 0;
  // Lets it paint again (it holds painting back while list-like children are hooked).
  virtual void ResumePainting() = 0;

 protected:
  ~TacDialogHandler() = default;
};
using TacDialogHandlerPtr = std::unique_ptr<TacDialogHandler, TacAdaptedHandlerRelease>;

// Makes the dialog window's handler (section "DIALOG", no repaint) with the manager.
using TacDialogHandlerFactory = TacDialogHandlerPtr (*)(HWND window, TacSkinTables* manager);
void SetDialogHandlerFactory(TacDialogHandlerFactory factory);
TacDialogHandlerFactory DialogHandlerFactory();

// Makes the handler of a popup menu's window (section "MAINMENU", no repaint) with the manager.
using TacPopupMenuHandlerFactory = TacAdaptedHandlerPtr (*)(HWND window, TacSkinTables* manager);
void SetPopupMenuHandlerFactory(TacPopupMenuHandlerFactory factory);
TacPopupMenuHandlerFactory PopupMenuHandlerFactory();

}  // namespace tervane
