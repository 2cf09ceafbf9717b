#pragma once
// TacSpinWnd (Windows): an up-down control painted as two skin buttons with arrow glyphs. Each
// half shows its normal, hot (under the mouse) or pressed (the left button down on it) look,
// recomputed at every paint from the cursor; a vertical control can leave a strip at its left
// edge unpainted (`ButtonOffset`, set by the creator).

#include <array>

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacSpinWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // Pixels at the left edge of a vertical control left unpainted (0 unless the creator sets it).
  Integer ButtonOffset = 0;
  // The left button is down on the control.
  bool MouseDown = false;
  // Looks of the up (or left) and down (or right) halves: 0 normal, 1 hot, 2 pressed.
  Integer FirstButtonState = 0;
  Integer SecondButtonState = 0;

  // True unless the style has UDS_HORZ.
  virtual bool IsVertical() const;

  // `PaintSpin`: the half states, the look rebuilt and copied to the message's DC or the window's.
  void PaintSpin(TMessage& message);
  // `PaintCache`: both halves over the parent's background, each with its arrow glyph.
  void PaintCache();

 protected:
  ~TacSpinWnd() override = default;
  void WndProc(TMessage& message) override;

 private:
  void Redraw();
  void TrackHover();
  // The glyph image of half `half` (0 first, 1 second), or -1.
  Integer GlyphIndex(int half) const;
};

// Registers TacSpinWnd with the control adapter for the up-down kind of the class lists.
void RegisterUpDownHandlerKind();

}  // namespace tervane
