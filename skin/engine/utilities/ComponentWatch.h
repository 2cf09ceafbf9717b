#pragma once
// Tells whether a component it did not make still lives: linked to it by free notification, the
// watch hears of its destruction. For code that handles messages (an animation's frame waits)
// while it holds a form someone else may free meanwhile.

#include "platform/classes/Component.h"

namespace tervane {

class TacComponentWatch final : public TComponent {
  TERVANE_CLASS(TacComponentWatch, TComponent)

 public:
  explicit TacComponentWatch(TComponent* watched);
  TacComponentWatch(const TacComponentWatch&) = delete;
  TacComponentWatch& operator=(const TacComponentWatch&) = delete;

  // False once the watched component began its destruction (or for none).
  bool Alive() const { return watched_ != nullptr; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* watched_;
};

}  // namespace tervane
