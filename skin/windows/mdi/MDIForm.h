#pragma once
// TsMDIForm (Windows): the MDI hook of a form skinner whose form is an MDI parent. It skins the
// parent's client window, which the system makes and no control owns, with a handler the control
// hooks make (registered through SetMDIClientHandlerFactory; without one the client window keeps
// its own look), takes it off again, and lets others repaint the parent's frame. While the parent's
// menu loop runs with a maximized child, it keeps the icons window over the menu line.
//
// Two states: not hooked and hooked. Connect hooks a client not hooked yet (never while the form
// is designed); HookClient makes a fresh handler, or none when the skinner's skin data is not
// skinned; UnhookClient and the destructor free the handler, which gives the client window its
// own procedure back. At most one handler exists: the old one goes before a new one is made.
// A skinner without a form, or a form without a client window, is never hooked.

#include <memory>

#include "skin/windows/adapter/HandlerKinds.h"
#include "skin/windows/mdi/MDIIconsWindow.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

// Makes the handler of an MDI parent's client window (section "CHECKBOX", skin data of its own)
// for the form skinner, with the skinner's manager (possibly null).
using TacMDIClientHandlerFactory = TacAdaptedHandlerPtr (*)(HWND client, TsSkinProvider& formSkinner,
                                                            TacSkinTables* manager);
// Registers (or, with null, removes) the factory; null while none is registered.
void SetMDIClientHandlerFactory(TacMDIClientHandlerFactory factory);
TacMDIClientHandlerFactory MDIClientHandlerFactory();

class TsMDIForm final : public TacMDIHookSlot {
 public:
  // Makes the form's window when it has none, so that its client window exists.
  explicit TsMDIForm(TsSkinProvider& formSkinner);
  ~TsMDIForm() override;
  TsMDIForm(const TsMDIForm&) = delete;
  TsMDIForm& operator=(const TsMDIForm&) = delete;

  // The skinner's `Connect`.
  void Attach() override { Connect(); }
  // Shows the icons window when the loop begins, frees it when it ends.
  void MenuLoop(bool entering) override;
  TacMDIIconsWindow* IconsWindow() const { return icons_.get(); }
  void Connect();
  void HookClient();
  void UnhookClient();
  // The skinner's cache and menu line flagged, its frame repainted by a WM_NCPAINT.
  void InvalidateNonClient();

  TCustomForm* Form() const { return form_; }
  TsSkinProvider& FormSkinner() const { return formSkinner_; }
  bool Hooked() const { return clientHandler_ != nullptr; }

 private:
  TsSkinProvider& formSkinner_;
  TCustomForm* form_ = nullptr;  // not owned
  TacAdaptedHandlerPtr clientHandler_;
  std::unique_ptr<TacMDIIconsWindow> icons_;
};

// `RepaintMDIParentFrame`: the frame of `MDIParentProvider`'s form repainted from a fresh cache
// with its menu line counted anew, its client window redrawn (at once with `redrawNow`, and then
// the extended-borders window too); nothing without that skinner or with its form going.
void RepaintMDIParentFrame(bool redrawNow);

}  // namespace tervane
