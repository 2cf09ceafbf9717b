#pragma once
// TFlagGuard: sets a flag (a re-entrancy or work-in-progress flag) for its scope and clears it
// however the scope is left.
//
//   if (inTick_) return;
//   const TFlagGuard ticking(inTick_);

namespace tervane {

class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace tervane
