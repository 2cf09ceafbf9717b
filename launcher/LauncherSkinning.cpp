#include "launcher/LauncherSkinning.h"

namespace tervane {

TLauncherSkinning::TLauncherSkinning() = default;
TLauncherSkinning::~TLauncherSkinning() = default;

}  // namespace tervane
