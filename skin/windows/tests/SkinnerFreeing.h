#pragma once
// What the tests that free a form skinner while its calls run watch: the free begun (TFreedWatch),
// and the deletion that follows once the last of those calls has returned (TCountedSkinner, fenced:
// any use of it after the deletion faults).

#include "platform/classes/Component.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FencedObject.h"

namespace tervane::test {

// Counts its deletions: one, once the call on its stack that freed it has returned.
struct TCountedSkinner : TFenced<TsSkinProvider> {
  using TFenced<TsSkinProvider>::TFenced;
  ~TCountedSkinner() override { ++Deleted; }
  static inline int Deleted = 0;
};

// Tells when a component begins its destruction.
class TFreedWatch : public TComponent {
 public:
  explicit TFreedWatch(TComponent* watched) : TComponent(nullptr) { watched->FreeNotification(this); }
  bool Freed = false;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) Freed = true;
  }
};

}  // namespace tervane::test
