#include "skin/windows/formskinning/WindowSkinning.h"

#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/formskinning/ProviderBorderForm.h"

namespace tervane {

std::unique_ptr<TacBorderFormSlot> TacFormSkinning::CreateBorderForm(TsSkinProvider& provider) {
  return std::make_unique<TacProviderBorderForm>(provider);
}

std::unique_ptr<TacControlAdapterSlot> TacFormSkinning::CreateControlAdapter(TsSkinProvider& provider) {
  return std::make_unique<TacCtrlAdapter>(provider);
}

void TacFormSkinning::AnimateShow(TsSkinProvider& provider, Integer time, Byte alpha, TacAnimType kind) {
  AnimateShowProviderForm(&provider, time, alpha, kind);
}

void TacFormSkinning::AnimateHide(TsSkinProvider& provider) { AnimateHideProviderForm(&provider); }

TacWindowSkinning::TacWindowSkinning() {
  SetSkinChangeSlots(&skinChange_);
  SetFormSkinnerSlots(&formSlots_);
}

TacWindowSkinning::~TacWindowSkinning() {
  SetFormSkinnerSlots(nullptr);
  SetSkinChangeSlots(nullptr);
}

}  // namespace tervane
