#pragma once
// The kinds of controls the skin manager skins by class name (`ThirdPartyKind`), with a caption
// for people and the starting contents of each kind's class-name list: a single blank (no class)
// for every kind but kind 1, whose default is "TButton". So by default only controls of the class
// "TButton" are taken as buttons by name, and the other kinds' lists name no class.

#include <array>

#include "platform/core/Types.h"

namespace tervane {

enum TacThirdPartyKind : Integer {
  tpEdit, tpButton, tpBitBtn, tpCheckBox, tpComboBox, tpGrid, tpGroupBox, tpListView, tpPanel, tpTreeView,
  tpwwEdit, tpGridEh, tpVirtualTree, tpPageControl, tpTabControl, tpToolBar, tpStatusBar, tpSpeedButton,
  tpScrollControl, tpUpDownBtn,
};
inline constexpr Integer ThirdPartyKindCount = 20;

extern const std::array<const char*, ThirdPartyKindCount> ThirdPartyKindCaptions;
extern const std::array<const char*, ThirdPartyKindCount> ThirdPartyDefaultClasses;

}  // namespace tervane
