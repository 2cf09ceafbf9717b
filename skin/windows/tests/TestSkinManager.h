#pragma once
// The skin manager the Wine tests of skinned forms make: made as a form's loading makes one, its
// settings given while it loads, then the skin's folder and name, and the skin applied when the
// loading ends (a form made before it hears of the skin like every form of the program).

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/classes/Component.h"
#include "skin/engine/manager/EffectOptions.h"
#include "skin/engine/manager/SkinManager.h"

namespace tervane::test {

// A skin a test applies: its folder as Wine sees it, and its name (none: the manager gets no
// skin name, so no skin is applied).
struct TTestSkin {
  const char* Folder;
  const char* Name;
};

#ifdef TERVANE_SKINS_FOLDER
// The project's flat test skin.
inline constexpr TTestSkin kFlatTestSkin{"Z:" TERVANE_SKINS_FOLDER, "test-flat"};
#endif

// A form shows, hides and takes a new skin at once: the animations are tested on their own.
inline void StopFormAnimations(TacAnimEffects& effects) {
  effects.SkinChanging.Active = false;
  effects.FormShow.Active = false;
  effects.FormHide.Active = false;
}

// `settings` are given while the manager loads, before its skin folder and name. `Manager` may be
// a test's own descendant, made by the caller.
template <class Manager = TsSkinManager>
std::unique_ptr<Manager> MakeSkinManager(const TTestSkin& skin,
                                         const std::type_identity_t<std::function<void(Manager&)>>& settings = {},
                                         std::unique_ptr<Manager> manager = std::make_unique<Manager>(nullptr)) {
  TComponentLoader loader;
  loader.Add(manager.get());
  if (settings) settings(*manager);
  manager->SetSkinDirectory(skin.Folder);
  if (skin.Name) manager->SetSkinName(skin.Name);
  loader.Finish();
  return manager;
}

}  // namespace tervane::test
