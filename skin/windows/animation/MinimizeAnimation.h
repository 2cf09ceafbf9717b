#pragma once
// The minimise and restore animation of a skinned form (Windows). Instead of the system's own
// animation, a picture of the form shrinks and fades towards the application's taskbar button on a
// layered cover window, and grows back out of it on restore, stepped by a threaded timer every
// 15 ms (the frame numbers are TacMinimizeFrames'). Meanwhile the form itself is layered and fully
// transparent; the real minimise and restore happen underneath with the system's animation off
// (TacSystemMinAnimationOff).
//
// Entry points for the form skinner's window procedure and the manager's main-window hook:
// `StartMinimizeAnimation` before the form is minimised, `StartRestoreAnimation` before a
// minimised form is restored. A form with an extended-borders window animates on its border
// window instead of a cover: the border window, locked against updates and topmost meanwhile,
// shows the frames; it is freed when the minimise ends, made again for the restore and handed
// back to the form (placed and painted around it) when the restore ends.
//
// The taskbar button is looked for only in a taskbar of this process; the shell's own lives in
// another process, whose memory is never read, so there the picture shrinks towards the
// taskbar's edge.

#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/timers/ThreadedTimer.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/motion/MinimizeFrames.h"
#include "skin/windows/provider/FormSkinnerSlots.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

class TsSkinProvider;

class TacMinTimer final : public TacThreadedTimer, public TacFormAnimationSlot {
  TERVANE_CLASS(TacMinTimer, TacThreadedTimer)

 public:
  // `CreateOwned`: disabled, owned by the provider, prepared, with an empty snapshot.
  explicit TacMinTimer(TsSkinProvider& provider);
  // A minimise or restore still under way (or a form left minimised by one) gives the form back:
  // flags and ShowAnimating clear, the form at its own opacity.
  ~TacMinTimer() override;

  // `Prepare`: the step numbers, the start and target when the form is fully shown, the frame
  // buffer of the start's size and a cover window over the form as the animation window.
  void Prepare();
  // `ComputeTarget`: the target by the taskbar, and the steps towards it.
  void ComputeTarget();
  // The taskbar may have moved: the target is computed again.
  void WorkAreaChanged() override { ComputeTarget(); }

  TacMinimizeFrames& Frames() { return frames_; }
  TsSkinProvider* Provider() const { return provider_; }
  HWND FormWnd() const { return formWnd_; }
  // The cover the timer made (null with a border form, which animates on its border window).
  TForm* AnimWindow() const { return animWindow_.get(); }
  bool OwnsAnimWindow() const { return animWindow_ != nullptr; }
  // The window that shows the frames: the cover, or the border window; null while there is none.
  HWND AnimWindowHandle() const;
  TacTaskbarEdge TaskbarEdge() const { return taskbarEdge_; }
  // The picture of the whole form the frames are made of (empty until a minimise takes it).
  TBitmap& Snapshot() { return *snapshot_; }
  void SetSnapshot(std::unique_ptr<TBitmap> picture);
  TBitmap* FrameBitmap() const { return frameBitmap_.get(); }

 protected:
  // The tick: one frame in the current direction, or the end of a minimise or restore.
  void TimerStep() override;

 private:
  // The tick's work, inside the re-entry guard.
  void Step();
  void DrawFrame();
  // The animation cannot go on: see the destructor.
  void GiveFormBack();
  void EndMinimize();
  void EndRestore();

  TsSkinProvider* provider_;
  HWND formWnd_ = nullptr;
  TacMinimizeFrames frames_;
  TacTaskbarEdge taskbarEdge_ = teNone;
  std::unique_ptr<TBitmap> snapshot_;
  std::unique_ptr<TBitmap> frameBitmap_;
  TacOwnedForm animWindow_;
};

// Switches the system's minimise and restore animation off for its life and puts the setting back
// exactly as it was.
class TacSystemMinAnimationOff {
 public:
  TacSystemMinAnimationOff();
  ~TacSystemMinAnimationOff();
  TacSystemMinAnimationOff(const TacSystemMinAnimationOff&) = delete;
  TacSystemMinAnimationOff& operator=(const TacSystemMinAnimationOff&) = delete;

 private:
  bool wasOn_;
};

// `StartMinimizeAnimation`: starts (or turns round) the minimise of the provider's form; the
// caller minimises the form right after, inside a TacSystemMinAnimationOff.
void StartMinimizeAnimation(TsSkinProvider* provider);
// `StartRestoreAnimation`: true when a restore animation was started (a minimise animation ran
// before and none is restoring); the caller then restores the form inside a
// TacSystemMinAnimationOff.
bool StartRestoreAnimation(TsSkinProvider& provider);

// `TaskbarWindow`: the window of class "Shell_TrayWnd", null when there is none.
HWND TaskbarWindow();
// `FindTaskbarButtonRect`: the screen rectangle of the application window's taskbar button, all
// zero when not found (or when the taskbar belongs to another process).
TRect FindTaskbarButtonRect();

}  // namespace tervane
