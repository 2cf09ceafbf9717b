#pragma once
// TScrollingWinControl: a windowed control whose client area scrolls over its children with the
// window's own scroll bars (WS_HSCROLL, WS_VSCROLL), described by two TControlScrollBar objects.
// Forms derive from it.
//
// A bar's Range is the extent of what there is to see, in pixels along its direction; the window
// shows the bar while Range exceeds the client extent and Visible is on, and Position (0 to Range
// minus the client extent) is how far the content is scrolled. Scrolling moves the children (those
// with Align alNone) by the difference, so a child's Left and Top are always where it shows.
//
// AutoScroll (off by default) keeps both ranges at the far right and bottom edges of the visible
// children (content coordinates, plus Margin), worked out again whenever a child moves or is
// inserted and when the control is realigned or resized; off, the ranges are the program's.

#include <algorithm>

#include "platform/classes/Persistent.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
  TERVANE_CLASS(TControlScrollBar, TPersistent)

 public:
  TControlScrollBar(TScrollingWinControl& control, TScrollBarKind kind) : control_(control), kind_(kind) {}

  TScrollBarKind Kind() const { return kind_; }
  // The step of a click on an arrow.
  Integer Increment() const { return increment_; }
  void SetIncrement(Integer value) { increment_ = std::max(value, 1); }
  // Room left after the furthest child when AutoScroll works out the range.
  Integer Margin() const { return margin_; }
  void SetMargin(Integer value);
  Integer Range() const { return range_; }
  void SetRange(Integer value);
  Integer Position() const { return position_; }
  // Scrolls the content to `value`, kept between 0 and the largest position.
  void SetPosition(Integer value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);

  // True when the window shows this bar now.
  bool IsScrollBarVisible() const;
  // Position while the bar shows, else 0.
  Integer ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }
  // The client extent along the bar (the page).
  Integer ControlSize() const;

 private:
  friend class TScrollingWinControl;
  Integer MaxPosition() const { return std::max(range_ - ControlSize(), 0); }
  // Gives the window's bar the range, page and position; answers whether it shows.
  bool Apply();
  void ScrollMessage(TMessage& message);
  // Range set by AutoScroll: no clamping of the position until the bars are updated.
  void SetRangeValue(Integer value) { range_ = std::max(value, 0); }

  TScrollingWinControl& control_;
  TScrollBarKind kind_;
  Integer increment_ = 8;
  Integer margin_ = 0;
  Integer range_ = 0;
  Integer position_ = 0;
  bool visible_ = true;
};

class TScrollingWinControl : public TCustomControl {
  TERVANE_CLASS(TScrollingWinControl, TCustomControl)

 public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;

  TControlScrollBar* HorzScrollBar() { return &horzScrollBar_; }
  TControlScrollBar* VertScrollBar() { return &vertScrollBar_; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value);

  // Moves the children by (deltaX, deltaY) and repaints: the content scrolled by the opposite.
  void ScrollBy(Integer deltaX, Integer deltaY);
  // Scrolls so that `control` (a child or a deeper descendant) lies inside the client area.
  void ScrollInView(TControl* control);
  // Works the ranges out again from the children (AutoScroll) and updates the window's bars.
  void UpdateScrollBars();

 protected:
  friend class TControlScrollBar;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void ControlBoundsChanged(TControl* control) override;

 private:
  void CalcAutoRange();

  TControlScrollBar horzScrollBar_;
  TControlScrollBar vertScrollBar_;
  bool autoScroll_ = false;
  Integer updating_ = 0;  // inside ScrollBy or UpdateScrollBars: child moves are ours
};

}  // namespace tervane
