#pragma once
// The arithmetic of a skinned toolbar's buttons (portable, tested natively): the state a button is
// painted in and how far its image and text move, where its image goes beside a drop-down arrow,
// the area of its caption, and how a caption is divided into two lines.

#include <functional>
#include <string_view>

#include "platform/core/Geometry.h"

namespace tervane {

// Button states and styles as the toolbar reports them.
inline constexpr Byte kToolStateEnabled = 0x04;  // TBSTATE_ENABLED
inline constexpr Byte kToolStatePressed = 0x02;  // TBSTATE_PRESSED
inline constexpr Byte kToolStyleSeparator = 0x01;     // TBSTYLE_SEP
inline constexpr Byte kToolStyleWholeDropDown = 0x80; // BTNS_WHOLEDROPDOWN

// The skin state (0 normal, 1 hot, 2 pressed) and the shift of image and text.
struct TacToolButtonLook {
  Integer State = 0;
  Integer Shift = 0;
};
// Disabled: normal, unshifted; pressed: 2, one pixel right and down; else hot under the cursor.
TacToolButtonLook ToolButtonLook(Byte state, bool cursorInside);

// One frame of a skin image cut FrameCount wide and MaskLayout + 1 bands high; a count below one
// counts as one.
TSize ToolImageFrame(TSize source, Integer frameCount, Integer maskLayout);

// The image's left in a button `width` wide for an image cx wide, beside an arrow arrowWidth wide
// (0: none), moved by shift.
Integer ToolImageLeft(Integer width, Integer imageWidth, Integer arrowWidth, Integer shift);

// The caption's area in a button of `size`, below an image cy high (0: none), moved by shift.
TRect ToolTextArea(TSize size, Integer imageHeight, Integer shift);

// A caption divided into two lines. First empty: one line (Second then holds nothing either).
struct TacCaptionLines {
  AnsiString First;
  AnsiString Second;
};
// Captions of one or two words stay on one line, as does a caption that fits `width`. A longer
// one is cut after the most words (at least one) whose width, as `measure` gives it, fits; the
// rest is the second line. Words are divided by blanks.
TacCaptionLines SplitToolCaption(std::string_view caption, Integer width,
                                 const std::function<Integer(std::string_view)>& measure);

}  // namespace tervane
