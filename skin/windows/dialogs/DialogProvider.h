#pragma once
// TacProvider, the dialog provider (Windows): attaches skinning to one top-level window the dialog
// hook chose (DialogHook.h). A form of the platform gets a form skinner made at run time; a
// standard dialog ("#32770") gets the dialog window's handler and, for each child window the
// child table names (DialogChildTable.h), the handler of that kind; both through the slots the
// control hooks fill (DialogHandlerSlots.h), so a kind nobody registered leaves its window as it
// is.
//
// Lifetime: a form provider is owned by its form and leaves everything to the form skinner, which
// the form owns too; freed, it only takes itself off the hook's list. A dialog provider has no
// owner: the hook's list holds it until its dialog is gone or the hook is removed, and freeing it
// frees its handlers, which give their windows back. Main thread only.

#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Forms.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"

namespace tervane {

class TsSkinManager;
class TsSkinProvider;

class TacProvider : public TComponent {
  TERVANE_CLASS(TacProvider, TComponent)

 public:
  explicit TacProvider(TComponent* owner);
  ~TacProvider() override;

  // `AttachForm`: a form skinner made at run time for the form (not using the global colour, no
  // skinned menu), and the form redrawn with it.
  void AttachForm(TCustomForm* form);
  // `AttachDialog`: the dialog's handler and its children's handlers. True without handlers when
  // the default manager is missing or inactive; false (the provider then off the hook's list) when
  // the children could not be walked.
  bool AttachDialog(HWND window);
  // `SkinChildWindows`: every descendant of the window, the deepest first, that is a child window
  // gets its handler; false when one could not be handled.
  bool SkinChildWindows(HWND window);
  // `SkinChildWindow`: the handler the table names for the window, unless it is skinned already.
  // False only for a null window.
  bool SkinChildWindow(HWND window);
  // The dialog moved to the place asked of the skinned message box being shown, if any.
  void MoveToMessageBoxPlace();
  // `PrintChildWindows`: the visible child windows, and theirs, printed into the DC at their
  // places (the DC's origin moved by each child's offset in its parent). Always false.
  bool PrintChildWindows(HWND window, HDC dc);

  HWND DialogWindow() const { return dialogWindow_; }
  TsSkinProvider* FormSkinner() const { return formSkinner_; }
  TacDialogHandler* DialogHandler() const { return dialogHandler_.get(); }
  const std::vector<TacAdaptedHandlerPtr>& ChildHandlers() const { return childHandlers_; }

 private:
  // A program's panel inside a dialog: its labels recoloured, its windowed children handled, its
  // colour the skin's; a silently painted panel loses its caption. The panel's handler (null when
  // none was made) learns the panel as its control.
  void SkinPanelContents(HWND window, const AnsiString& className, TsSkinManager* manager,
                         TacAdaptedHandler* handler);

  HWND dialogWindow_ = nullptr;
  TsSkinProvider* formSkinner_ = nullptr;  // owned by the form
  TacDialogHandlerPtr dialogHandler_;
  std::vector<TacAdaptedHandlerPtr> childHandlers_;
};

// `CreateDialogHandler`: with an active default manager, the dialog window's handler (a new one
// when there is none or the old one let go of its window; the window's flat scroll bars
// uninitialised); otherwise the handler freed (the flat scroll bars initialised again).
void CreateDialogHandler(HWND window, TacDialogHandlerPtr& handler);

// `SkinnedDialogStyle`: the window style of the dialog being attached, kept for the check-box and
// track-bar handlers of a dialog. Neither reads it yet: nothing in how they paint depends on the
// dialog's style, so it is only stored.
Cardinal SkinnedDialogStyle();

}  // namespace tervane
