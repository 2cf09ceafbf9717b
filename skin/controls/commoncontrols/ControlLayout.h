#pragma once
// The geometry of the small common-control handlers, apart from any window: the two halves of an
// up-down control and which of them the mouse is over, the frame size of a skin image, the track
// bar's channel, tick places, thumb resampling rule and mirror, and the text of a link window
// without its tags. Portable, so it is tested natively.

#include <array>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/description/SkinRecords.h"

namespace tervane {

// One state of a skin image: its width (the source width over the frame count, a count below 1
// taken as 1) and its height (the source height over the mask layout + 1, below 1 taken as 1).
TSize ImageFrameSize(const TsMaskData& mask);

// The halves of an up-down control of width × height: vertical, the upper and lower half from
// column `buttonOffset` on; horizontal, the left and right half (the offset is not used). An odd
// size makes both halves share the middle row or column.
std::array<TRect, 2> SpinHalves(Integer width, Integer height, bool vertical, Integer buttonOffset);

// The looks of the two halves (0 normal, 1 hot, 2 pressed) for a cursor at `cursor` over a
// control at `window` (both in screen coordinates): outside the window both are 0; inside, the half
// under the cursor is 1, or 2 while the left button is down, the other 0. The first half is the
// window without its lower height div 2 rows (vertical) or its right width div 2 columns.
std::array<Integer, 2> SpinHalfStates(const TRect& window, TPoint cursor, bool vertical, bool mouseDown);

// The channel as the track bar reports it, turned for a vertical bar (the control reports it as
// if the bar were horizontal).
TRect TrackChannelRect(TRect reported, bool vertical);

// `TickPositions`: `count` ticks spread evenly along the channel from half a thumb in, each
// coordinate rounded to the nearest integer, halves to the even one. Horizontal bars give (x, 0),
// vertical ones (0, y). A count below 2 has no spacing: one tick at the first place, none for 0 or
// less. `step` receives the spacing.
std::vector<TPoint> TrackTickPositions(const TRect& channel, const TRect& thumb, Integer count, bool vertical,
                                       double& step);

// Track-bar style bits read by the handler.
inline constexpr LongWord kTrackVertical = 0x2;  // TBS_VERT
inline constexpr LongWord kTrackTop = 0x4;       // TBS_TOP (TBS_LEFT for vertical bars)
inline constexpr LongWord kTrackBoth = 0x8;      // TBS_BOTH
inline constexpr LongWord kTrackNoTicks = 0x10;  // TBS_NOTICKS

// `TickSide`: 2 ticks on both sides, 1 above (or left of) the channel, 0 below (or right).
Integer TrackTickSide(LongWord style);

// Whether the thumb image (width × height) is resampled to the thumb rectangle: never for a
// horizontal thumb 23 pixels high or a vertical one 23 pixels wide, otherwise when the sizes differ.
bool TrackThumbResampled(const TRect& thumb, Integer width, Integer height, bool vertical);

// `MirrorBitmap` of a 32-bit bitmap: left to right with `leftRight`, top to bottom without.
void MirrorBitmap32(TDib& bitmap, bool leftRight);

// The text a link window shows: its anchor tags ("<a ...>" and "</a>", in any letter case) left out.
AnsiString StripLinkTags(const AnsiString& text);

}  // namespace tervane
