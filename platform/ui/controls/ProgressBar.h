#pragma once
// TProgressBar: the system progress bar ("TProgressBar", a superclass of "msctls_progress32").

#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
  TERVANE_CLASS(TProgressBar, TWinControl)

 public:
  explicit TProgressBar(TComponent* owner);

  Integer Min() const { return min_; }
  void SetMin(Integer value);
  Integer Max() const { return max_; }
  void SetMax(Integer value);
  Integer Position();
  void SetPosition(Integer value);
  Integer Step() const { return step_; }
  void SetStep(Integer value);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation orientation);
  // Advances by Step (by `delta`), starting again at Min past Max, as the system bar does.
  void StepIt();
  void StepBy(Integer delta);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  void ApplyRange();

  Integer min_ = 0;
  Integer max_ = 100;
  Integer position_ = 0;
  Integer step_ = 10;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

}  // namespace tervane
