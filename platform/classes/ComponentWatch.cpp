/*
 * Clears the watched pointer when that component announces its removal, so Alive answers without
 * touching freed memory.
 */
#include "platform/classes/ComponentWatch.h"

namespace tervane {

TComponentWatch::TComponentWatch(TComponent* watched) : TComponent(nullptr), watched_(watched) {
  if (watched_ != nullptr) {
    // A component already being destroyed counts as gone from the start.
    if (watched_->ComponentState().Contains(csDestroying)) {
      watched_ = nullptr;
    } else {
      watched_->FreeNotification(this);
    }
  }
}

void TComponentWatch::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == watched_) watched_ = nullptr;
}

}  // namespace tervane
