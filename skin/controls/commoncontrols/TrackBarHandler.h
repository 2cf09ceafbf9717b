#pragma once
// TacTrackWnd (Windows): a track bar ("msctls_trackbar32") painted wholly by the handler from the
// skin section "TRACKBAR": the background item, the channel (a nine-part image), the ticks and the
// thumb, in their pressed state while the left button is down on the control, dimmed while it is
// disabled. The control's own painting never reaches the screen.

#include <vector>

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacTrackWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // Set by the left button going down on the control, cleared when it goes up: the state of the
  // background item, the thumb and the ticks.
  bool ThumbPressed = false;
  // The section "TRACKBAR" of the skin, looked up at every paint; -1 without one.
  Integer TrackBarSection = -1;
  // Length of a tick drawn without a skin image.
  Integer TickLength = 4;
  // Distance between two ticks, recomputed at every paint.
  double TickStep = 0;

  // True with TBS_VERT.
  virtual bool IsVertical() const;

  // What the control reports: the channel (turned for a vertical bar), the thumb, the tick count.
  TRect ChannelRect() const;
  TRect ThumbRect() const;
  Integer TickCount() const;
  bool TicksShown() const;
  // 2 both sides, 1 above or left, 0 below or right.
  Integer TickSide() const;

  // The paint of WM_PAINT (or of a DC in wParam).
  void PaintWindow(TMessage& message);
  // The whole look into the skin data's cache bitmap (the window's size).
  void PaintTrackBar();

 protected:
  ~TacTrackWnd() override = default;
  void WndProc(TMessage& message) override;

 private:
  void PaintChannel();
  void PaintTicks();
  void PaintTick(TPoint point, bool horizontal);
  void PaintThumb();
  std::vector<TPoint> TickPositions();
  // The image `key` of the section "TRACKBAR" (or a section it inherits from), or -1.
  Integer TrackImage(const char* key) const;
  TDib& Cache();
};

}  // namespace tervane
