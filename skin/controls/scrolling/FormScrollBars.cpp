/*
 * Gives a form skinner its scroll bars by holding one scroll window handler on the form's window.
 * Sizes and reloads are asked of that handler only while it exists and is still hooked.
 */
#include "skin/controls/scrolling/FormScrollBars.h"

#include "skin/windows/composition/FlatScrollBars.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

TacFormScrollBars::TacFormScrollBars(TsSkinProvider& formSkinner) {
  TCustomForm* form = formSkinner.Form();
  // HandleAllocated is asked first because reading Handle would create the window. With no window
  // or skin data handler_ stays null, which WindowDestroyed reports as destroyed.
  if (form && form->HandleAllocated()) window_ = form->Handle();
  TsCommonData* data = formSkinner.SkinData();
  if (!window_ || !data) return;
  handler_ = TacMainWnd::Create<TacScrollWnd>(window_, data, data->GetSkinManager(), data->SkinSection, true);
}

TacFormScrollBars::~TacFormScrollBars() {
  handler_.reset();
  if (window_ && ::IsWindow(window_)) SwitchFlatScrollBars(window_, true);
}

bool TacFormScrollBars::WindowDestroyed() const { return !handler_ || handler_->Unhooked(); }

Integer TacFormScrollBars::ShownThickness(const TacScrollBar* bar) const {
  // A shown bar can still lack room: one 17 thick in a client area 10 high is not InFrame and
  // counts as 0.
  if (WindowDestroyed() || !bar || !bar->InFrame) return 0;
  return GetScrollMetric(*bar, 1, false);
}

Integer TacFormScrollBars::HorzBarHeight() const { return handler_ ? ShownThickness(handler_->HorzBar.get()) : 0; }

Integer TacFormScrollBars::VertBarWidth() const { return handler_ ? ShownThickness(handler_->VertBar.get()) : 0; }

void TacFormScrollBars::ReloadScrollInfo() {
  if (!WindowDestroyed()) handler_->ReloadScrollInfo(true);
}

namespace form_scroll_bars {

std::unique_ptr<TacFormScrollSlot> Make(TsSkinProvider& formSkinner) {
  return std::make_unique<TacFormScrollBars>(formSkinner);
}

}  // namespace form_scroll_bars

void RegisterFormScrollBars() { SetFormScrollFactory(&form_scroll_bars::Make); }

}  // namespace tervane
