#pragma once
// The normal, hot and pressed states of a form's title buttons as a small state machine: which
// button is active (hot or pressed), whether the left button went down on it, and which buttons
// each change leaves to be repainted. The form skinner repaints what it is told, by the direct road
// until the title buttons are animated.

#include <map>
#include <vector>

#include "platform/core/Types.h"

namespace tervane {

class TacTitleButtonStates {
 public:
  // 0 normal, 1 hot, 2 pressed.
  Integer State(Integer code) const;
  // The hot or pressed button's code; 0 (or -1) for none.
  Integer ActiveButtonCode() const { return active_; }
  bool MousePressed() const { return mousePressed_; }
  const std::map<Integer, Integer>& States() const { return states_; }

  // `SetHotButton`: the old active button goes normal and the new one hot, unless the mouse is
  // pressed (then only the old one goes normal and the code is remembered). Answers the codes to
  // repaint, in order.
  std::vector<Integer> SetHot(Integer code);

  // What the system menu allows, for `SetPressedButton`.
  struct TacPressAllowed {
    bool Maximize = true;       // maximize may be pressed (allowed, or a maximized form's restore)
    bool ChildMaximize = true;  // an MDI child's maximize
  };
  // `SetPressedButton`: the old active button goes normal; the new one is pressed, except a
  // maximize that is not allowed (nothing is active then) or a child maximize that is not (its
  // state stays). Answers the codes to repaint.
  std::vector<Integer> SetPressed(Integer code, TacPressAllowed allowed);

  // The left button came up.
  void ReleaseMouse() { mousePressed_ = false; }
  // Every button normal (the mouse left the window, or the skin command that resets them).
  std::vector<Integer> Reset();

 private:
  void Set(Integer code, Integer state);

  std::map<Integer, Integer> states_;
  Integer active_ = 0;
  bool mousePressed_ = false;
};

// `NCMouseMove`: the codes that make a title button hot (system, child and user buttons).
bool IsTitleButtonHitCode(Integer code);

}  // namespace tervane
