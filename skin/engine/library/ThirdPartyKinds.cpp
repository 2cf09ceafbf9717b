/*
 * Two parallel constant tables indexed by TacThirdPartyKind, so an entry's position is what ties
 * it to its kind.
 */
#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {

// Keep the enum's order: a missing entry would still compile and leave a null pointer at the end.
constinit const std::array<const char*, ThirdPartyKindCount> ThirdPartyKindCaptions{
    "Edit",      "Button",   "BitBtn",      "CheckBox",    "ComboBox",    "Grid",    "GroupBox",
    "ListView",  "Panel",    "TreeView",    "wwEdit",      "GridEh",      "VirtualTree", "PageControl",
    "TabControl", "ToolBar", "StatusBar",   "SpeedButton", "ScrollControl", "UpDownBtn",
};

constinit const std::array<const char*, ThirdPartyKindCount> ThirdPartyDefaultClasses{
    " ", "TButton", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",
};

}  // namespace tervane
