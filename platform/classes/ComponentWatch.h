#pragma once
// TComponentWatch: tells whether a component it did not make still lives. Linked to it by free
// notification, the watch hears of its destruction (by FreeComponent or a plain delete). For code
// that runs the program's handlers (an event, a message handled meanwhile) while it holds a
// component those handlers may free, and that must not read it afterwards.

#include "platform/classes/Component.h"

namespace tervane {

class TComponentWatch final : public TComponent {
  TERVANE_CLASS(TComponentWatch, TComponent)

 public:
  explicit TComponentWatch(TComponent* watched);
  TComponentWatch(const TComponentWatch&) = delete;
  TComponentWatch& operator=(const TComponentWatch&) = delete;

  // False once the watched component began its destruction (or for none).
  bool Alive() const { return watched_ != nullptr; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* watched_;
};

}  // namespace tervane
