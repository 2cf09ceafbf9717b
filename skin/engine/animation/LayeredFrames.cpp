/*
 * Draws animation frames into a buffer, pushes them to a layered window and waits between them.
 * The wait and the push observer are process-wide replaceable functions, looked up at each use, so
 * a replacement takes effect from the next wait or push. A frame has to be drawn into its buffer
 * before that buffer is pushed.
 */
#include "skin/engine/animation/LayeredFrames.h"

#include <chrono>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/engine/ui/MessageWait.h"

namespace tervane {
namespace {

TacFrameWait& FrameWait() {
  static TacFrameWait wait;
  return wait;
}

TacFramePushObserver& PushObserver() {
  static TacFramePushObserver observer;
  return observer;
}

}  // namespace

void SetAnimationFrameWait(TacFrameWait wait) { FrameWait() = std::move(wait); }

void WaitAnimationFrame(Integer ms) {
  if (FrameWait()) {
    FrameWait()(ms);
  } else {
    WaitProcessingMessages(ms);
  }
}

bool WaitForAnimationEnd(Integer limitMs) {
  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the limit correct when the system time is changed during the wait.
  const auto start = Clock::now();
  const auto elapsed = [start] {
    return static_cast<Integer>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  return WaitBounded([] { return !AnimationPlaying(); }, [](Integer ms) { WaitAnimationFrame(ms); }, elapsed, limitMs);
}

void SetFramePushObserver(TacFramePushObserver observer) { PushObserver() = std::move(observer); }

bool PushLayeredFrame(HWND window, TBitmap& image, Byte alpha, const TPoint* position) {
  bool pushed = false;
  // Without the system function nothing is pushed and the result stays false, but the observer is
  // still told.
  if (const TUpdateLayeredWindow update = UpdateLayeredWindowFunction()) {
    const TScreenDC screen;
    POINT place{};
    if (position != nullptr) place = {position->X, position->Y};
    SIZE size{image.Width(), image.Height()};
    POINT origin{0, 0};
    // AC_SRC_ALPHA combines the image's own alpha with the constant one, and expects colours
    // already multiplied by their alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    TCanvasLock lock(*image.Canvas());
    // No colour key (0x1FFFFFFF is no colour): only the alpha counts.
    pushed = update(window, screen.Handle(), position != nullptr ? &place : nullptr, &size, image.Canvas()->Handle(),
                    &origin, 0x1FFFFFFF, &blend, ULW_ALPHA) != FALSE;
  }
  // Told last, so that the observer may free the window and the image.
  if (PushObserver()) PushObserver()(window, image, alpha);
  return pushed;
}

// The unscaled copy clears nothing, so buffer pixels outside the image keep their earlier content.
// The closing GdiFlush completes batched drawing before the pixels are used directly.
void DrawAnimFrame(TBitmap& frameBuffer, TBitmap& image, const TacAnimFrame& frame) {
  TCanvasLock targetLock(*frameBuffer.Canvas());
  TCanvasLock sourceLock(*image.Canvas());
  const HDC target = frameBuffer.Canvas()->Handle();
  const HDC source = image.Canvas()->Handle();
  if (frame.Zoomed) {
    ::PatBlt(target, 0, 0, frameBuffer.Width(), frameBuffer.Height(), BLACKNESS);
    // COLORONCOLOR drops surplus lines instead of blending them; the earlier mode is put back so
    // later drawing on this context is unaffected.
    const int oldMode = ::SetStretchBltMode(target, COLORONCOLOR);
    ::StretchBlt(target, frame.Dest.Left, frame.Dest.Top, frame.Dest.Width(), frame.Dest.Height(), source, 0, 0,
                 image.Width(), image.Height(), SRCCOPY);
    ::SetStretchBltMode(target, oldMode);
  } else {
    ::BitBlt(target, 0, 0, image.Width(), image.Height(), source, 0, 0, SRCCOPY);
  }
  ::GdiFlush();
}

}  // namespace tervane
