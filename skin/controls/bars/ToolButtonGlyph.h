#pragma once
// `DrawToolButtonGlyph` (Windows): a tool button's image drawn into the bitmap that holds the
// button's skinned look. The hot image list serves a button drawn in any state when it holds the
// button's image; the place follows the tool bar's layout (beside the caption in list layout,
// centred above it otherwise) and moves one pixel right and down while the button is pressed.
// A plain image list's images are copied without their background colour (0xFF00FF when the list
// has none); an alpha image list's are blended by their own alpha.

#include "platform/core/Geometry.h"
#include "platform/ui/controls/ToolBar.h"

namespace tervane {

class TBitmap;

// The height of the bar's buttons as the system lays them out (TB_GETBUTTONSIZE): the bar's
// ButtonHeight is only a request, which captions and list layout change.
Integer ToolButtonHeight(TToolBar& toolBar);

// The state index of a draw state: 0 for none or the disabled flag alone, 2 with the selected or
// checked flag, else 1.
Integer ToolButtonGlyphState(TCustomDrawState state);

// Where the glyph goes in the button's bitmap.
TRect ToolButtonGlyphRect(TToolBar& toolBar, TToolButton& button, TCustomDrawState state, Integer textHeight);

void DrawToolButtonGlyph(TToolBar& toolBar, TToolButton& button, TCustomDrawState state, TBitmap& target);

}  // namespace tervane
