#pragma once
// The window skinning's start: a program (or a test) that skins forms holds one TacWindowSkinning
// while it runs. It registers what the skin manager and the form skinners reach through their
// slots: applying, removing and refreshing a skin on the forms (TacFormSkinChange), and for each
// form skinner its extended-borders window and its show and hide animations. Freed, it takes them
// back. Main thread only; one at a time.
//
// Each form skinner gets the control adapter too; which controls it hooks is the class lists' and
// the registered handler kinds' affair. The MDI hook, the form's scroll bars and the menu hooks
// stay empty here; their code fills them (TacFormSkinning's descendants or replacements).

#include "skin/windows/formskinning/SkinChange.h"
#include "skin/windows/provider/FormSkinnerSlots.h"

namespace tervane {

// The form skinner's slots filled by the window skinning.
class TacFormSkinning : public TacFormSkinnerSlots {
 public:
  std::unique_ptr<TacBorderFormSlot> CreateBorderForm(TsSkinProvider& provider) override;
  std::unique_ptr<TacControlAdapterSlot> CreateControlAdapter(TsSkinProvider& provider) override;
  void AnimateShow(TsSkinProvider& provider, Integer time, Byte alpha, TacAnimType kind) override;
  void AnimateHide(TsSkinProvider& provider) override;
};

class TacWindowSkinning {
 public:
  TacWindowSkinning();
  ~TacWindowSkinning();
  TacWindowSkinning(const TacWindowSkinning&) = delete;
  TacWindowSkinning& operator=(const TacWindowSkinning&) = delete;

 private:
  TacFormSkinChange skinChange_;
  TacFormSkinning formSlots_;
};

}  // namespace tervane
