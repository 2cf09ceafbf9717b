/*
 * Works out the frames of a window's minimise and restore animation: the taskbar geometry gives
 * the target, and the frame then moves and fades between the window's bounds and that target.
 * Prepare comes first, since it sets the step count, the end points and the per-step amounts that
 * StepMinimize and StepRestore apply. Each step call returns true once its direction is finished,
 * and Placement turns the current fractional frame into whole pixels for drawing.
 */
#include "skin/windows/motion/MinimizeFrames.h"

#include <algorithm>

#include "skin/engine/pixels/Numerics.h"

namespace tervane {

Integer MinimizeStepCount(Integer timeMs) { return std::max<Integer>(timeMs / kMinimizeInterval, 1); }

TacTaskbarEdge TaskbarEdgeOf(const TRect& taskbar) {
  // A bar at (0, 1040, 1920, 1080) has a non-zero top and a left of 0, so it is at the bottom; the
  // range tolerates a left down to -4.
  if (taskbar.Top != 0) return taskbar.Left >= -4 && taskbar.Left <= 0 ? teBottom : teRight;
  if (taskbar.Left != 0) return teRight;
  return taskbar.Width() > taskbar.Height() ? teTop : teLeft;
}

TacMinimizeTarget MinimizeTargetOf(const TacTaskbarFacts& facts, TPoint startCentre) {
  if (!facts.HasTaskbar) return {};
  // An edge of teNone marks a target that is the button itself.
  if (!facts.Composition && facts.Button.Width() != 0) return {facts.Button, teNone};
  const TRect& bar = facts.Taskbar;
  const TacTaskbarEdge edge = TaskbarEdgeOf(bar);
  TPoint at;
  switch (edge) {
    case teLeft: at = {bar.Right, startCentre.Y}; break;
    case teTop: at = {startCentre.X, bar.Bottom}; break;
    case teRight: at = {bar.Left, startCentre.Y}; break;
    default: at = {startCentre.X, bar.Top}; break;
  }
  // Zero-sized: the window shrinks to a point on the bar's inner edge, level with its own centre.
  return {Rect(at.X, at.Y, at.X, at.Y), edge};
}

namespace {

Integer CentreX(const TRect& r) { return r.Left + r.Width() / 2; }
Integer CentreY(const TRect& r) { return r.Top + r.Height() / 2; }

}  // namespace

void TacMinimizeFrames::Prepare(Integer timeMs, Byte fullAlpha, bool first, const TRect& windowBounds,
                                const TTargetQuery& target) {
  FullAlpha = fullAlpha;
  Steps = MinimizeStepCount(timeMs);
  RestoreAlpha = FullAlpha;
  if (first) Opacity = FullAlpha;
  // A finished minimise restarts from the target, a fully opaque window is measured afresh, and
  // anything between keeps its frame, so an interrupted animation continues from where it stands.
  if (Opacity == 0 && RestoreDirection) {
    CurFrame[0] = TargetBounds.Left, CurFrame[1] = TargetBounds.Top;
    CurFrame[2] = TargetBounds.Right, CurFrame[3] = TargetBounds.Bottom;
  } else if (Opacity >= FullAlpha) {
    StartBounds = windowBounds;
    StartCentreX = CentreX(StartBounds);
    StartCentreY = CentreY(StartBounds);
    ComputeTarget(target ? target(TPoint{StartCentreX, StartCentreY}) : TRect{});
    CurFrame[0] = StartBounds.Left, CurFrame[1] = StartBounds.Top;
    CurFrame[2] = StartBounds.Right, CurFrame[3] = StartBounds.Bottom;
  }
  // At least 1: a smaller step rounds back to the same opacity (a nearly transparent form at its
  // alpha for good, the timer never ending).
  OpacityStep = std::max(1.0, static_cast<double>(FullAlpha - EndAlpha) / std::max<Integer>(1, Steps - 1));
}

// Needs Steps and the start bounds already set. The shrink is halved because both edges move: from
// width 800 to 0 in 10 steps, each edge gives 40 per step.
void TacMinimizeFrames::ComputeTarget(const TRect& target) {
  TargetBounds = target;
  TargetCentreX = CentreX(TargetBounds);
  TargetCentreY = CentreY(TargetBounds);
  CentreStep[0] = static_cast<double>(TargetCentreX - StartCentreX) / Steps;
  CentreStep[1] = static_cast<double>(TargetCentreY - StartCentreY) / Steps;
  ShrinkStep[0] = static_cast<double>(StartBounds.Width() - TargetBounds.Width()) / (2.0 * Steps);
  ShrinkStep[1] = static_cast<double>(StartBounds.Height() - TargetBounds.Height()) / (2.0 * Steps);
  EndAlpha = 0;
}

bool TacMinimizeFrames::StepMinimize() {
  CurFrame[0] += CentreStep[0] + ShrinkStep[0];
  CurFrame[2] += CentreStep[0] - ShrinkStep[0];
  CurFrame[1] += CentreStep[1] + ShrinkStep[1];
  CurFrame[3] += CentreStep[1] - ShrinkStep[1];
  // Clamped before the cast, as a negative value would wrap round in a Byte and the fade would not
  // end.
  Opacity = static_cast<Byte>(std::max<Int64>(0, Round(Opacity - OpacityStep)));
  if (Opacity != 0) return false;
  RestoreDirection = true;
  return true;
}

bool TacMinimizeFrames::StepRestore() {
  CurFrame[0] -= CentreStep[0] + ShrinkStep[0];
  CurFrame[2] = CurFrame[2] - CentreStep[0] + ShrinkStep[0];
  CurFrame[1] -= CentreStep[1] + ShrinkStep[1];
  CurFrame[3] = CurFrame[3] - CentreStep[1] + ShrinkStep[1];
  Opacity = static_cast<Byte>(std::min<Int64>(255, Round(Opacity + OpacityStep)));
  if (Opacity < FullAlpha) return false;
  RestoreDirection = false;
  return true;
}

// Centres the frame in the buffer and offsets the buffer to match. With an 800 x 600 buffer and a
// frame of (200, 100, 600, 400), Dest starts at (200, 150) and Position is (0, -50), which puts
// the picture back at (200, 100).
TacMinimizePlacement TacMinimizeFrames::Placement(TSize buffer) const {
  const double w = std::max(0.0, CurFrame[2] - CurFrame[0]);
  const double h = std::max(0.0, CurFrame[3] - CurFrame[1]);
  const auto width = static_cast<Integer>(Round(w));
  const auto height = static_cast<Integer>(Round(h));
  const auto left = static_cast<Integer>(Round(buffer.cx - w)) / 2;
  const auto top = static_cast<Integer>(Round(buffer.cy - h)) / 2;
  TacMinimizePlacement placement;
  placement.Dest = Rect(left, top, left + width, top + height);
  placement.Position = {static_cast<Integer>(Round(w / 2 + CurFrame[0])) - buffer.cx / 2,
                        static_cast<Integer>(Round(h / 2 + CurFrame[1])) - buffer.cy / 2};
  return placement;
}

}  // namespace tervane
