#pragma once
// Where the check box and group box handlers put things, as plain arithmetic over sizes (portable,
// so it is tested natively): which state image a button style takes, the size of one state frame
// of a skin image, the image's and the caption's places in a check box, and a group box's caption
// band. Every division is guarded: a skin image that declares no frames or no bands counts as one.

#include "platform/core/Geometry.h"

namespace tervane {

// True for the radio-button styles (BS_RADIOBUTTON, BS_AUTORADIOBUTTON); every other style, the
// three-state ones included, is drawn as a check box.
bool IsRadioButtonStyle(LongWord style);

// The skin image's rows as the handlers read them: its own bitmap's size (0 x 0 when it has
// none), or the rectangle it is cut from on the master bitmap, with its frame and band counts.
struct TacStateImage {
  Integer OwnWidth = 0;
  Integer OwnHeight = 0;
  Integer SourceWidth = 0;
  Integer SourceHeight = 0;
  Integer FrameCount = 0;
  Integer MaskLayout = 0;
};

// One state frame: an image with its own bitmap holds three states side by side over two bands;
// one cut from the master bitmap holds FrameCount states over MaskLayout + 1 bands.
TSize CheckFrameSize(const TacStateImage& image);

// The image's place in a W x H check box: centred vertically, at the left edge, or at the right
// edge when the text goes on the left (BS_LEFTTEXT).
TRect CheckImageRect(TSize frame, TSize window, bool leftText);

// The caption of a check box: its rectangle and the DrawText flags beside the line flags.
struct TacCheckText {
  TRect Rect;
  Cardinal Flags = 0;  // DrawText flags
};
// The text (tw x th, measured in the width left beside the image) placed in a W x H check box
// whose image is imageWidth wide: after the image, or before it with BS_LEFTTEXT (right-aligned
// against it when the reading order is right to left too).
TacCheckText CheckTextPlace(TSize window, Integer imageWidth, TSize text, bool multiLine, bool leftText,
                            bool rightToLeft);

// A group box's caption band for a text of a x b pixels in a box W wide: 6 pixels in (from the
// right with right-to-left reading), at least 6 high, ending at W - 1 when it would run past W.
TRect GroupCaptionRect(Integer width, TSize text, bool rightToLeft);

}  // namespace tervane
