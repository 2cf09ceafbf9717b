#pragma once
// The cache painting services the handlers share (Windows): a plain skinned window's look rebuilt
// in its skin data's cache bitmap from its parent's background and its section, the key-coloured
// corners of a border mask filled with what lies behind the control, and whether a section has a
// hot look of its own.

#include "platform/core/Win32.h"
#include "skin/engine/commondata/CommonData.h"

namespace tervane {

class TacMainWnd;

// `SectionHasHotState`: a manager, a section with a border mask, and either more than one mask
// image or more than one state.
bool SectionHasHotState(const TsCommonData* data);

// `PaintWindowBackgroundCache`: when the look changed (BackgroundChanged), the cache becomes the
// window's size and shows, over its parent's background, the flat dialog look (with `flat` and a
// skin border colour) or the section in its normal or hot state; a disabled owner control gets the
// disabled look. Without a parent, or when its position cannot be read, the flag stays set so the
// next paint tries again.
void PaintWindowBackgroundCache(TsCommonData* data, HWND window, bool flat);

// `RestoreCornerBackground`: the key-coloured pixels of the border mask's four corners (of the
// state's image, the last one for a state beyond them) take what lies behind the control in the
// cache: its parent's bitmap, or its colour (nothing for no colour). Nothing in dialog mode, for a
// window under 2 × 2, or without a valid border mask.
void RestoreCornerBackground(TsCommonData* data, Integer state, const TacMainWnd& handler);

// `CopyBackgroundPixels`: the 32-bit target's pixels take those of a background answer's bitmap
// (32 or 24 bits, each read by its own format) from `from` on; a pixel beyond the source keeps its
// value. Answers false, copying nothing, for a source or target of any other format.
bool CopyBackgroundPixels(const TDib& source, TPoint from, TDib& target);

}  // namespace tervane
