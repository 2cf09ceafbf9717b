/*
 * Hooks an MDI parent's client window with a handler from the registered factory and repaints the
 * parent's frame on request. The factory is one global pointer read at each hooking, so a change
 * reaches a client only when it is hooked next. RepaintMDIParentFrame works through the parent's
 * skinner and needs no TsMDIForm.
 */
#include "skin/windows/mdi/MDIForm.h"

namespace tervane {

namespace mdi_form {

TacMDIClientHandlerFactory clientHandlerFactory = nullptr;

}  // namespace mdi_form

void SetMDIClientHandlerFactory(TacMDIClientHandlerFactory factory) { mdi_form::clientHandlerFactory = factory; }

TacMDIClientHandlerFactory MDIClientHandlerFactory() { return mdi_form::clientHandlerFactory; }

TsMDIForm::TsMDIForm(TsSkinProvider& formSkinner) : formSkinner_(formSkinner), form_(formSkinner.Form()) {
  if (form_ && !form_->ComponentState().Contains(csDestroying)) form_->HandleNeeded();
}

TsMDIForm::~TsMDIForm() { UnhookClient(); }

void TsMDIForm::Connect() {
  // An existing handler is kept here; calling HookClient directly replaces it.
  if (!form_ || form_->ComponentState().Contains(csDesigning) || clientHandler_) return;
  HookClient();
}

void TsMDIForm::HookClient() {
  TsCommonData* skinData = formSkinner_.SkinData();
  if (!skinData || !skinData->Skinned()) {
    UnhookClient();
    return;
  }
  // Done before the lookups, so a missing client or factory leaves no old handler behind.
  UnhookClient();
  const HWND client = form_ ? form_->ClientHandle() : nullptr;
  TacMDIClientHandlerFactory factory = mdi_form::clientHandlerFactory;
  if (!client || !factory) return;
  clientHandler_ = factory(client, formSkinner_, skinData->GetSkinManager());
}

void TsMDIForm::MenuLoop(bool entering) {
  // Freed first: assigning alone would build the new window while the old one still exists.
  icons_.reset();
  if (entering) icons_ = std::make_unique<TacMDIIconsWindow>(formSkinner_);
}

void TsMDIForm::UnhookClient() { clientHandler_.reset(); }

void TsMDIForm::InvalidateNonClient() { formSkinner_.InvalidateNonClient(); }

void RepaintMDIParentFrame(bool redrawNow) {
  TsSkinProvider* parent = MDIParentProvider();
  TCustomForm* form = parent ? parent->Form() : nullptr;
  if (!form || form->ComponentState().Contains(csDestroying) || !form->HandleAllocated()) return;
  const HWND window = form->Handle();
  // This path updates at once, whatever redrawNow says.
  if (!parent->DrawNonClientArea()) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    return;
  }
  TsCommonData* data = parent->SkinData();
  data->BeginUpdate();
  parent->InvalidateNonClient();
  parent->ActiveGlow.reset();
  parent->InactiveGlow.reset();
  data->BackgroundChanged = true;
  data->EndUpdate(false);
  if (const HWND client = form->ClientHandle()) {
    UINT flags = RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME;
    // Without this flag the client is only marked and paints when its messages are next handled.
    if (redrawNow) flags |= RDW_UPDATENOW;
    ::RedrawWindow(client, nullptr, nullptr, flags);
  }
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  if (redrawNow && parent->ExtBorderForm()) parent->ExtBorderForm()->UpdateBorderWindow(true, 255);
}

}  // namespace tervane
