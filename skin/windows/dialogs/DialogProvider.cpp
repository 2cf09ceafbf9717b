#include "skin/windows/dialogs/DialogProvider.h"

#include "platform/text/Locale.h"
#include "platform/ui/controls/Label.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/manager/SkinMessageBox.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/composition/FlatScrollBars.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace dialog_provider {

Cardinal skinnedDialogStyle = 0;

bool ManagerActive(const TsSkinManager* manager) { return manager && manager->Active(); }

// The child's top-left in its parent's client coordinates.
POINT OffsetInParent(HWND child) {
  RECT rect{};
  ::GetWindowRect(child, &rect);
  POINT origin{rect.left, rect.top};
  if (HWND parent = ::GetParent(child)) ::ScreenToClient(parent, &origin);
  return origin;
}

}  // namespace dialog_provider

using namespace dialog_provider;

Cardinal SkinnedDialogStyle() { return skinnedDialogStyle; }

TacProvider::TacProvider(TComponent* owner) : TComponent(owner) {}

TacProvider::~TacProvider() {
  if (formSkinner_) {
    // The form owns its skinner: only the list entry goes.
    ForgetHookProvider(this);
    return;
  }
  // Children first: their windows lie inside the dialog's.
  childHandlers_.clear();
  // A dialog procedure that freed this provider (the skin switched off) still runs inside one of
  // the handler's calls, which keeps the handler until it returns: it must not find its way back.
  if (dialogHandler_) dialogHandler_->SetProvider(nullptr);
  dialogHandler_.reset();
}

void TacProvider::AttachForm(TCustomForm* form) {
  formSkinner_ = TsSkinProvider::CreateForForm(form);
  formSkinner_->SetUseGlobalColor(false);
  if (!form->HandleAllocated()) {
    formSkinner_->MakeSkinMenu = false;
    return;
  }
  const HWND window = form->Handle();
  // The skin was applied before this skinner existed: it hears of it now, as every skinned form did,
  // so that its skin data takes the skin's sections before the redraw below prepares it.
  if (TsSkinManager* manager = DefaultManager(); manager && !formSkinner_->SkinData()->Skinned(false))
    SendSkinCommand(window, scSkinApplied, manager->ManagerParam());
  if (DwmCompositionEnabled()) {
    // A run-time skinner builds its adapter on its first non-client message, which follows here.
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ::SendMessageA(window, WM_NCPAINT, 0, 0);
  } else if (!DebuggerAttached()) {
    ::UpdateWindow(window);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  formSkinner_->MakeSkinMenu = false;
}

bool TacProvider::AttachDialog(HWND window) {
  dialogWindow_ = window;
  childHandlers_.clear();
  TsSkinManager* manager = DefaultManager();
  if (dialogHandler_ || !ManagerActive(manager)) return true;
  skinnedDialogStyle = static_cast<Cardinal>(::GetWindowLongPtrA(window, GWL_STYLE));
  CreateDialogHandler(window, dialogHandler_);
  if (dialogHandler_) dialogHandler_->SetProvider(this);
  MoveToMessageBoxPlace();
  if (!SkinChildWindows(window)) {
    ForgetHookProvider(this, true);
    return false;
  }
  if (dialogHandler_) dialogHandler_->Prepare();
  SendSkinCommand(window, scSkinApplied, manager->ManagerParam());
  return true;
}

void TacProvider::MoveToMessageBoxPlace() {
  if (!SkinMessageBoxPlaceFor(dialogWindow_)) return;
  // A shown window is moved with a redraw, so that nothing of it stays behind at its old place.
  const UINT redraw = ::IsWindowVisible(dialogWindow_) ? 0 : SWP_NOREDRAW;
  ::SetWindowPos(dialogWindow_, nullptr, SkinMessageBoxX(), SkinMessageBoxY(), 0, 0,
                 SWP_NOSIZE | redraw | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TacProvider::SkinChildWindows(HWND window) {
  for (HWND child = ::GetTopWindow(window); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!SkinChildWindows(child)) return false;
    if ((::GetWindowLongPtrA(child, GWL_STYLE) & WS_CHILD) && !SkinChildWindow(child)) return false;
  }
  return true;
}

bool TacProvider::SkinChildWindow(HWND window) {
  if (!window) return false;
  if (SendSkinQuery(window, scQueryHandled)) return true;
  TacDialogChildFacts facts;
  const AnsiString className = AnsiLowerCase(GetWindowClassText(window));
  facts.ClassName = className;
  facts.Style = static_cast<Cardinal>(::GetWindowLongPtrA(window, GWL_STYLE));
  facts.ExStyle = static_cast<Cardinal>(::GetWindowLongPtrA(window, GWL_EXSTYLE));
  // The child's own flag: a dialog is walked before it shows, when no child of it is visible yet.
  facts.Visible = (::GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
  facts.DialogCached = dialogHandler_ && dialogHandler_->HasPaintedCache();
  const TacDialogChildChoice choice = DialogChildChoice(facts);
  if (choice.Kind == dcNone) return true;
  if (choice.ResumesDialogPainting && dialogHandler_) dialogHandler_->ResumePainting();
  TsSkinManager* manager = DefaultManager();
  TacAdaptedHandler* made = nullptr;
  if (TacDialogChildFactory factory = DialogChildFactoryOf(choice.Kind)) {
    TacAdaptedHandlerPtr handler = factory(window, manager, AnsiString(choice.Section), choice.Repaint);
    made = handler.get();
    if (handler) childHandlers_.push_back(std::move(handler));
  }
  if (className == "tpanel" || className == "tsilentpaintpanel")
    SkinPanelContents(window, className, manager, made);
  return true;
}

void TacProvider::SkinPanelContents(HWND window, const AnsiString& className, TsSkinManager* manager,
                                    TacAdaptedHandler* handler) {
  // A panel of this program's own inside a system dialog (a page of a common dialog): the dialog's
  // walk does not reach its labels, and its own colour would stand out of the skin.
  TWinControl* panel = TWinControl::FindControl(window);
  if (!panel) return;
  // The handler was made for a bare window: it learns the control, whose colours and children its
  // painting follows.
  TsCommonData* data = handler ? handler->AdaptedSkinData() : nullptr;
  if (data) {
    data->OwnerControl = panel;
    data->OwnerObject = panel;
  }
  if (className == "tsilentpaintpanel") {
    // Its handler paints the background only; a caption would be written over it by the panel.
    panel->SetCaption("");
    if (data) data->BackgroundChanged = true;
    return;
  }
  for (Integer i = 0; i < panel->ControlCount(); ++i) {
    TControl* child = panel->Controls(i);
    if (auto* label = dynamic_cast<TCustomLabel*>(child)) {
      label->Font()->SetColor(GlobalTextColor(manager));
      label->SetTransparent(true);
    } else if (auto* windowed = dynamic_cast<TWinControl*>(child); windowed && windowed->HandleAllocated()) {
      SkinChildWindow(windowed->Handle());
    }
  }
  panel->SetColor(GlobalColor(manager));
}

bool TacProvider::PrintChildWindows(HWND window, HDC dc) {
  for (HWND child = ::GetTopWindow(window); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int saved = ::SaveDC(dc);
    const POINT offset = OffsetInParent(child);
    ::OffsetWindowOrgEx(dc, -offset.x, -offset.y, nullptr);
    const LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
    if ((style & WS_CHILD) && (style & WS_VISIBLE)) {
      SendSkinCommand(child, scSetPrintTarget, reinterpret_cast<NativeInt>(dc));
      ::SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
      SendSkinCommand(child, scSetPrintTarget, 0);
    }
    PrintChildWindows(child, dc);
    ::RestoreDC(dc, saved);
  }
  return false;
}

void CreateDialogHandler(HWND window, TacDialogHandlerPtr& handler) {
  TsSkinManager* manager = DefaultManager();
  if (ManagerActive(manager)) {
    SwitchFlatScrollBars(window, false);
    if (handler && handler->AdaptedUnhooked()) handler.reset();
    if (!handler)
      if (TacDialogHandlerFactory factory = DialogHandlerFactory()) handler = factory(window, manager);
    return;
  }
  handler.reset();
  SwitchFlatScrollBars(window, true);
}

}  // namespace tervane
