#pragma once
// The skinned form of SkinnedFormFixture with controls of a test's own on it, then its form skinner
// and a control adapter that hooks them, as a skinned program's form gets them.

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {

class AdaptedFormFixture : public SkinnedFormFixture {
 protected:
  template <class Control>
  Control* Add(TRect bounds) {
    auto* control = new Control(form_);
    control->SetParent(form_);
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return control;
  }
  // The form skinner comes once the controls are there, as a form's own components come before it.
  void Adapt() {
    if (!provider_) provider_ = NewSkinProvider(form_);
    ShowForm();
    adapter_ = std::make_unique<TacCtrlAdapter>(*provider_);
    adapter_->AdaptChildren();
    ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
  }

  TsSkinProvider* provider_ = nullptr;
  std::unique_ptr<TacCtrlAdapter> adapter_;
};

}  // namespace tervane::test
