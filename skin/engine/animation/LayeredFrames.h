#pragma once
// What every form animation shares (Windows): the flag that says one runs, the wait between two
// frames, and the push of a frame onto the layered overlay.
//
// The overlay never shows the real window: each frame is an image in a frame buffer, pushed with
// UpdateLayeredWindow at a constant alpha over its per-pixel alpha. Xvfb shows no alpha, so the
// image and alpha of each push go to an observer as well (tests check them in process).

#include <functional>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/animation/AnimationFrames.h"
#include "skin/engine/ui/AnimationState.h"

namespace tervane {

// Sets the flag for its lifetime and then gives back what it found, however the animation ends.
// The waits between frames handle messages, so an animation can start and end inside another's
// wait: it must leave the flag set for the one still running.
class TacAnimationInProgress {
 public:
  TacAnimationInProgress() : before_(AnimationPlaying()) { SetAnimationInProgress(true); }
  ~TacAnimationInProgress() { SetAnimationInProgress(before_); }
  TacAnimationInProgress(const TacAnimationInProgress&) = delete;
  TacAnimationInProgress& operator=(const TacAnimationInProgress&) = delete;

 private:
  bool before_;
};

// The wait after a frame of an animation that runs on the main thread: by default it handles the
// messages that come for up to `ms` milliseconds (bounded, never a busy loop). Tests replace it to
// step frame by frame; null gives the default back.
using TacFrameWait = std::function<void(Integer ms)>;
void SetAnimationFrameWait(TacFrameWait wait);
void WaitAnimationFrame(Integer ms);

// Waits, handling messages by the frame wait, until no animation is in progress, at most `limitMs`
// milliseconds. True when the animation ended in time.
bool WaitForAnimationEnd(Integer limitMs);

// Pushes `image` (32-bit) onto the layered `window` with constant alpha `alpha`, at `position` on
// the screen (null: where the window is). False when the system has no layered windows or
// refused it.
bool PushLayeredFrame(HWND window, TBitmap& image, Byte alpha, const TPoint* position = nullptr);

// Sees every push once it is made: the window, the image and the constant alpha (the observer may
// free the window and the image).
using TacFramePushObserver = std::function<void(HWND window, const TBitmap& image, Byte alpha)>;
void SetFramePushObserver(TacFramePushObserver observer);

// Puts `image` into the frame buffer as `frame` says: stretched into its rectangle over a cleared
// buffer (half-tone free, colour on colour) or copied unscaled at (0, 0).
void DrawAnimFrame(TBitmap& frameBuffer, TBitmap& image, const TacAnimFrame& frame);

}  // namespace tervane
