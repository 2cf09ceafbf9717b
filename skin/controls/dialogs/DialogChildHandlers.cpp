/*
 * Supplies the dialog provider with a maker function for each kind of child window and one for the
 * dialog window itself. Registration only stores the makers; a handler comes into being when its
 * maker is called with a window. The makers switch the shared dialog-mode default on while they
 * create a handler and put it back afterwards, so handlers made elsewhere are not affected.
 */
#include "skin/controls/dialogs/DialogChildHandlers.h"

#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/buttons/CheckBoxHandlers.h"
#include "skin/controls/commoncontrols/SizeGripHandler.h"
#include "skin/controls/dialogwindow/DialogWindow.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/controls/commoncontrols/TrackBarHandler.h"
#include "skin/controls/commoncontrols/TransparentPanelHandler.h"
#include "skin/controls/edits/ComboBoxHandler.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/lists/TreeViewHandler.h"
#include "skin/controls/panels/PanelHandler.h"
#include "skin/controls/statics/EdgeHandler.h"
#include "skin/controls/statics/StaticHandlers.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/controls/toolbars/ToolBarHandler.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"

namespace tervane {

namespace dialog_child_handlers {

// Handlers made while it lives start in dialog mode.
class TDialogMode {
 public:
  // Keeps the former default instead of assuming false, so that nested uses unwind correctly: an
  // inner one restores true, the outermost what was there before.
  TDialogMode() : previous_(DialogModeDefault()) { SetDialogModeDefault(true); }
  ~TDialogMode() { SetDialogModeDefault(previous_); }
  // A copy would put the default back a second time, possibly after someone else had changed it.
  TDialogMode(const TDialogMode&) = delete;
  TDialogMode& operator=(const TDialogMode&) = delete;

 private:
  bool previous_;
};

template <class Handler>
TacAdaptedHandlerPtr MakeChildHandler(HWND window, TacSkinTables* manager, const AnsiString& section, bool repaint) {
  // Must live until Create has returned, as the handler is to start with this default in force;
  // the destructor restores it on every way out, an exception included.
  const TDialogMode dialogMode;
  TacHandlerPtr<Handler> handler = TacMainWnd::Create<Handler>(window, nullptr, manager, section, repaint);
  // Ownership passes from the pointer of the concrete type to the common one that all makers
  // return.
  return TacAdaptedHandlerPtr(handler.release());
}

// The up-down control of a dialog leaves its two left columns to the buddy window's frame.
TacAdaptedHandlerPtr MakeSpinHandler(HWND window, TacSkinTables* manager, const AnsiString& section, bool repaint) {
  const TDialogMode dialogMode;
  TacHandlerPtr<TacSpinWnd> handler = TacMainWnd::Create<TacSpinWnd>(window, nullptr, manager, section, repaint);
  // Set once the handler exists, since Create has no parameter for it. TacSpinWnd then leaves
  // columns 0 and 1 of a vertical control uncopied at each paint.
  handler->ButtonOffset = 2;
  return TacAdaptedHandlerPtr(handler.release());
}

}  // namespace dialog_child_handlers

void RegisterDialogChildHandlers() {
  using namespace dialog_child_handlers;
  RegisterDialogChildHandler(dcEdge, &MakeChildHandler<TacEdgeWnd>);
  RegisterDialogChildHandler(dcIcon, &MakeChildHandler<TacIconWnd>);
  RegisterDialogChildHandler(dcStatic, &MakeChildHandler<TacStaticWnd>);
  RegisterDialogChildHandler(dcTransPanel, &MakeChildHandler<TacTransPanelWnd>);
  RegisterDialogChildHandler(dcPanel, &MakeChildHandler<TacPanelWnd>);
  RegisterDialogChildHandler(dcGroupBox, &MakeChildHandler<TacGroupBoxWnd>);
  RegisterDialogChildHandler(dcCheckBox, &MakeChildHandler<TacCheckBoxWnd>);
  RegisterDialogChildHandler(dcButton, &MakeChildHandler<TacBtnWnd>);
  RegisterDialogChildHandler(dcSizer, &MakeChildHandler<TacSizerWnd>);
  RegisterDialogChildHandler(dcTabControl, &MakeChildHandler<TacTabControlWnd>);
  // The one kind with its own maker, because the template cannot set ButtonOffset.
  RegisterDialogChildHandler(dcSpin, &MakeSpinHandler);
  RegisterDialogChildHandler(dcTrack, &MakeChildHandler<TacTrackWnd>);
  RegisterDialogChildHandler(dcLink, &MakeChildHandler<TacLinkWnd>);
  RegisterDialogChildHandler(dcToolBar, &MakeChildHandler<TacToolBarWnd>);
  RegisterDialogChildHandler(dcEdit, &MakeChildHandler<TacEditWnd>);
  RegisterDialogChildHandler(dcComboBox, &MakeChildHandler<TacComboBoxWnd>);
  RegisterDialogChildHandler(dcListView, &MakeChildHandler<TacListViewWnd>);
  RegisterDialogChildHandler(dcTreeView, &MakeChildHandler<TacTreeViewWnd>);
  SetDialogHandlerFactory(&MakeDialogWindowHandler);
}

void UnregisterDialogChildHandlers() {
  // Walks the whole range of kinds after dcNone instead of repeating the list above, so a newly
  // registered kind is cleared without a change here. Clearing a kind that had no handler just
  // stores null again.
  for (Integer kind = dcNone + 1; kind < DialogChildKindCount; ++kind)
    RegisterDialogChildHandler(static_cast<TacDialogChildKind>(kind), nullptr);
  SetDialogHandlerFactory(nullptr);
}

}  // namespace tervane
