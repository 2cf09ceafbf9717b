#pragma once
// What a skinned program holds from before its first form until after its message loop: the
// window skinning (what a form skinner reaches for frames, extended borders, menus and
// animations), the dialog skinning (the hook that skins the forms without a skinner of their own,
// message boxes and popup menus as they are made) and every control handler. Main thread only,
// one at a time.

#include "skin/controls/registration/ControlHandlerRegistration.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"

namespace tervane {

class TacProgramSkinning {
 public:
  TacProgramSkinning() = default;
  TacProgramSkinning(const TacProgramSkinning&) = delete;
  TacProgramSkinning& operator=(const TacProgramSkinning&) = delete;

 private:
  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  // Last, so freed first: the hook then gives back what it skinned with no handler made meanwhile.
  TacControlHandlers controlHandlers_;
};

}  // namespace tervane
