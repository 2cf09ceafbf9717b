#pragma once
// The background colour of a control, as the control answers the background query of the skin
// command message. Painters that know nothing of what lies behind an item fall back to it.
//
// The answer comes through a replaceable query, so that painters run without windows: the Windows
// skinning installs the real one, and tests install their own. Without one the answer is
// ColorToRGB(clBtnFace), the colour of a control that answers nothing.

#include "platform/graphics/Colors.h"

namespace tervane {

class TObject;

using TControlBackgroundQuery = TColor (*)(TObject* control);

TColor ControlBackgroundColour(TObject* control);

// Installs `query` (null: the default answer); answers the query it replaces.
TControlBackgroundQuery SetControlBackgroundQuery(TControlBackgroundQuery query);

}  // namespace tervane
