#pragma once
// Applying, removing and refreshing a skin on the application's forms, for the skin manager
// (TacSkinChangeSlots), and the three steps of a skin change around it: the forms' drawing is
// frozen while the new skin is announced and thawed and repainted afterwards, so that no form shows
// half of the change. The manager's main-window messages are answered here too: the main form's
// hide animation while the application ends, its minimise and restore animations with the
// application's, and the popup-menu windows the menu skinner asks to have painted.
//
// Apply: glow halos released; visible skinned forms frozen (when animated); the menu skinner's
// border width forgotten; the skin's common indexes looked up; the loaded skin active; skin command
// 1 to every form (the application's, then the skinned ones, each once); the default manager's CBT
// hook installed; with animation, a refresh. Remove: halos released, the CBT hook removed, the
// skin not active, skin command 2 to every form. Refresh: skin command 16, then 3 (frozen around
// it), then the forms thawed, and the dialogs the dialog hook skinned drawn anew.
//
// A skin change of the default manager with its SkinChanging animation: before the new skin is
// loaded, the forms with an extended-borders window have their whole picture taken (the old look);
// while it is applied their border windows keep showing it and the forms draw nothing; afterwards
// each form's new look fades in over the old one (FormAnimations.h) and the form is drawn again.
// The animations handle messages: a form freed meanwhile is skipped, never touched.

#include "platform/core/Messages.h"
#include "skin/engine/manager/SkinManagerCore.h"

namespace tervane {

class TacFormSkinChange final : public TacSkinChangeSlots {
 public:
  void ApplySkin(TacSkinManagerCore& manager, bool animate) override;
  void RemoveSkin(TacSkinManagerCore& manager) override;
  void RefreshAll(TacSkinManagerCore& manager, bool animate) override;
  bool PrepareSkinChange(TacSkinManagerCore& manager) override;
  void AbandonSkinChange(TacSkinManagerCore& manager) override;
  bool MainWindowMessage(TacSkinManagerCore& manager, TMessage& message) override;
};

// `FreezeSkinnedForms`: the visible skinned forms of `manager` stop drawing (WM_SETREDRAW off).
void FreezeSkinnedForms(TacSkinManagerCore& manager);
// `FinishSkinChange`: the frozen forms draw again; with `animate`, each fades from its old look to
// the new one (the manager's SkinChanging option) and is repainted whole.
void FinishSkinChange(TacSkinManagerCore& manager, bool animate);
// `SkinLoading`: a skin change of the default manager runs with its animation.
bool SkinLoading();

}  // namespace tervane
