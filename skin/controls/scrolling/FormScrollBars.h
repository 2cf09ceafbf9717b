#pragma once
// TacFormScrollBars (Windows): the skinned scroll bars of a form skinner's AutoScroll form, a
// scroll window handler on the form's window with the form's skin data and manager. The handler
// hooks the form after its skinner did, so the skinner still sees every non-client message: the
// handler passes each on first and only adds the bars in the room it keeps for them.
//
// Its skinner switches the common controls' flat bars off on the window before it makes one; freed,
// it unhooks the handler and switches them on again while the window lives.

#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/windows/provider/FormSkinnerSlots.h"

namespace tervane {

class TacFormScrollBars final : public TacFormScrollSlot {
 public:
  explicit TacFormScrollBars(TsSkinProvider& formSkinner);
  ~TacFormScrollBars() override;
  TacFormScrollBars(const TacFormScrollBars&) = delete;
  TacFormScrollBars& operator=(const TacFormScrollBars&) = delete;

  bool WindowDestroyed() const override;
  Integer HorzBarHeight() const override;
  Integer VertBarWidth() const override;
  void ReloadScrollInfo() override;

 private:
  // The thickness of a bar that has room in the frame, else 0.
  Integer ShownThickness(const TacScrollBar* bar) const;

  HWND window_ = nullptr;
  TacHandlerPtr<TacScrollWnd> handler_;
};

// Registers the form scroll factory with the form skinners (the control hooks' registration does).
void RegisterFormScrollBars();

}  // namespace tervane
