#pragma once
// The kind numbers of skinned elements (`TsCommonData.ControlKind`) and what they decide: which
// kinds take their colours from the skin, which never show a hover highlight or a glow, and the
// section an element of a kind gets when its section name was left empty. Owners other than the
// ones named here leave their kind 0.

#include "platform/core/Types.h"

namespace tervane {

inline constexpr Integer ckListView = 10;
inline constexpr Integer ckFormSkinner = 224;
inline constexpr Integer ckFrameAdapter = 226;
inline constexpr Integer ckAdapterItem = 227;

// Take their colours from the skin and repaint their frame on focus and hover.
bool IsSkinColouredKind(Integer kind);
// Containers: the mouse-above flag is never set for them.
bool IsKindWithoutHover(Integer kind);
// Never glow (kinds 92-94, the speed and button kinds, neither).
bool IsKindWithoutGlow(Integer kind);

// The default section of a kind, or empty when the kind has none (the owner's class name is
// taken then).
const char* DefaultSectionOfKind(Integer kind);

}  // namespace tervane
