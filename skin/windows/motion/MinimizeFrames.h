#pragma once
// The minimise and restore animation as plain numbers: where the picture of a form shrinks to (the
// application's taskbar button, else the taskbar's inner edge level with the form's centre, else
// the screen's top-left corner), and, tick by tick, the rectangle it fills and its opacity. A
// minimise moves the frame's centre and shrinks its half sizes by equal steps while the opacity
// falls by equal steps to 0; a restore runs the same steps backwards. A request for the other
// direction in the middle of one turns round from the current frame and opacity.
//
// All rounding is to the nearest integer with ties to the even neighbour.

#include <functional>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// Milliseconds between two ticks.
inline constexpr Integer kMinimizeInterval = 15;

// time div 15, at least 1.
Integer MinimizeStepCount(Integer timeMs);

// The taskbar's edge the form shrinks towards (`TaskbarEdge`).
enum TacTaskbarEdge : Integer { teNone = 0, teLeft = 1, teTop = 2, teRight = 4, teBottom = 8 };

// The edge of a taskbar by its screen rectangle: not at the top of the screen, it lies at the
// bottom when its left is within [-4, 0], else at the right; at the top, it lies at the right when
// its left is not 0, else at the top when it is wider than high, else at the left.
TacTaskbarEdge TaskbarEdgeOf(const TRect& taskbar);

// What the target of a minimise is found from.
struct TacTaskbarFacts {
  bool HasTaskbar = false;
  bool Composition = false;  // desktop composition on: never a button, always the edge
  TRect Taskbar;             // the taskbar window's screen rectangle
  TRect Button;              // the application's button, all zero when none was found
};

struct TacMinimizeTarget {
  TRect Bounds;
  TacTaskbarEdge Edge = teNone;  // teNone unless the edge decided the target
};

// `MinimizeTargetRect`: the button's rectangle when composition is off and a button of non-zero
// width was found; otherwise a zero-size rectangle on the taskbar's inner edge at the height (or
// horizontal place) of `startCentre`; without a taskbar the empty rectangle at (0, 0).
TacMinimizeTarget MinimizeTargetOf(const TacTaskbarFacts& facts, TPoint startCentre);

// Where a frame goes: the picture stretched into Dest of the frame buffer, the buffer pushed at
// Position on the screen.
struct TacMinimizePlacement {
  TRect Dest;
  TPoint Position;
};

class TacMinimizeFrames {
 public:
  // The target for a start centre.
  using TTargetQuery = std::function<TRect(TPoint startCentre)>;

  // `Prepare` (the numbers of it): the step count for `timeMs`, the full and restore alphas, and
  // on the first preparation the opacity at full. A minimised picture (opacity 0 in the restore
  // direction) starts from the target; a fully shown one starts afresh from `windowBounds` with a
  // new target; a restore under way keeps its frame.
  void Prepare(Integer timeMs, Byte fullAlpha, bool first, const TRect& windowBounds, const TTargetQuery& target);
  // `ComputeTarget`: the target and the per-step movement of the centre and the half sizes.
  void ComputeTarget(const TRect& target);

  // One tick towards the target; true when the opacity reached 0 (the minimise ended: the next
  // steps restore).
  bool StepMinimize();
  // One tick back; true when the opacity reached the full alpha (the restore ended).
  bool StepRestore();

  // Where the current frame goes in a frame buffer of `buffer`'s size (the start bounds' size).
  TacMinimizePlacement Placement(TSize buffer) const;

  TRect StartBounds;
  TRect TargetBounds;
  double CurFrame[4] = {0, 0, 0, 0};  // left, top, right, bottom
  double CentreStep[2] = {0, 0};      // x, y
  Integer StartCentreX = 0, TargetCentreX = 0, StartCentreY = 0, TargetCentreY = 0;
  double ShrinkStep[2] = {0, 0};  // half width, half height
  Byte RestoreAlpha = 255;
  Byte FullAlpha = 255;
  Byte EndAlpha = 0;
  Byte Opacity = 0;
  double OpacityStep = 0;
  bool RestoreDirection = false;
  Integer Steps = 1;
};

}  // namespace tervane
