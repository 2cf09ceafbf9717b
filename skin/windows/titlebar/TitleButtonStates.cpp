/*
 * Tracks which title button is hot or pressed and tells the caller which codes to repaint. The map
 * holds just the buttons that are not normal, while the active code and the pressed flag steer the
 * changes. A press sets the flag, which keeps later hover changes from lighting another button
 * until the mouse is released or everything is reset.
 */
#include "skin/windows/titlebar/TitleButtonStates.h"

#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {

Integer TacTitleButtonStates::State(Integer code) const {
  const auto found = states_.find(code);
  return found == states_.end() ? 0 : found->second;
}

void TacTitleButtonStates::Set(Integer code, Integer state) {
  // Normal is stored as a missing entry, so Reset lists just the hot and pressed buttons.
  if (state == 0)
    states_.erase(code);
  else
    states_[code] = state;
}

std::vector<Integer> TacTitleButtonStates::SetHot(Integer code) {
  std::vector<Integer> repaint;
  // Both 0 and -1 mean no button, so going from -1 to 0 is no change.
  if (code == active_ || (active_ == -1 && code == 0)) return repaint;
  if (active_ > 0) {
    Set(active_, 0);
    repaint.push_back(active_);
  }
  active_ = code;
  if (mousePressed_) return repaint;  // no hot button while another one is held down
  if (code > 0) {
    Set(code, 1);
    repaint.push_back(code);
  }
  return repaint;
}

std::vector<Integer> TacTitleButtonStates::SetPressed(Integer code, TacPressAllowed allowed) {
  std::vector<Integer> repaint;
  if (code != active_ && active_ > 0) {
    Set(active_, 0);
    repaint.push_back(active_);
  }
  active_ = code;
  if (code == kMaximizeCode && !allowed.Maximize) {
    active_ = 0;
    return repaint;
  }
  // A refused child maximize still sets the pressed flag and is still listed for repainting.
  if (code != kChildMaximizeCode || allowed.ChildMaximize) Set(code, 2);
  mousePressed_ = true;
  repaint.push_back(code);
  return repaint;
}

std::vector<Integer> TacTitleButtonStates::Reset() {
  std::vector<Integer> repaint;
  // The codes must be collected before the map is cleared.
  for (const auto& [code, state] : states_) repaint.push_back(code);
  states_.clear();
  active_ = 0;
  mousePressed_ = false;
  return repaint;
}

bool IsTitleButtonHitCode(Integer code) {
  return code == kMinimizeCode || code == kMaximizeCode || code == kCloseCode || code == kHelpCode ||
         (code >= kChildCloseCode && code <= kChildMinimizeCode) ||
         (code >= kUserButtonCode && code <= kLastUserButtonCode);
}

}  // namespace tervane
