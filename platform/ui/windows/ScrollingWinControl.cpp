/*
 * Scrolls a window's content by moving its child controls, and keeps the window's own scroll bars
 * in step with how much there is to scroll. A scroll message ends in SetPosition, which stores the
 * new position and has ScrollBy shift the children by the difference. Changes of range, layout or
 * children go through UpdateScrollBars, which recounts the ranges under AutoScroll, hands them to
 * the window's bars and pulls the positions back within their limits. Both paths raise updating_,
 * so the child moves and resizes they cause do not start another update.
 */
#include "platform/ui/windows/ScrollingWinControl.h"

#include <algorithm>

namespace tervane {

namespace {

int BarOf(TScrollBarKind kind) { return kind == sbHorizontal ? SB_HORZ : SB_VERT; }

// Increments a counter for the life of a scope.
class TCounterScope {
 public:
  // A count, not a flag, because scopes nest: UpdateScrollBars can reach ScrollBy through
  // SetPosition, and the end of the inner scope must not let updates in again. The destructor
  // lowers it on an exception too.
  explicit TCounterScope(Integer& counter) : counter_(counter) { ++counter_; }
  TCounterScope(const TCounterScope&) = delete;
  TCounterScope& operator=(const TCounterScope&) = delete;
  ~TCounterScope() { --counter_; }

 private:
  Integer& counter_;
};

}  // namespace

// TControlScrollBar

void TControlScrollBar::SetMargin(Integer value) {
  margin_ = std::max(value, 0);
  control_.UpdateScrollBars();
}

// Under AutoScroll the update that follows replaces this value with the children's extent, unless
// it returns early.
void TControlScrollBar::SetRange(Integer value) {
  range_ = std::max(value, 0);
  control_.UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  control_.UpdateScrollBars();
}

Integer TControlScrollBar::ControlSize() const {
  auto& control = const_cast<TScrollingWinControl&>(control_);
  const TRect client = control.ClientRect();
  return kind_ == sbHorizontal ? client.Width() : client.Height();
}

bool TControlScrollBar::IsScrollBarVisible() const {
  if (!visible_ || !control_.HandleAllocated()) return false;
  auto& control = const_cast<TScrollingWinControl&>(control_);
  const LONG_PTR style = ::GetWindowLongPtrA(control.Handle(), GWL_STYLE);
  return (style & (kind_ == sbHorizontal ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

void TControlScrollBar::SetPosition(Integer value) {
  value = std::clamp(value, 0, MaxPosition());
  if (value == position_) return;
  // The content moves against the position: going from 30 to 50 gives -20, so the children move 20
  // pixels left or up.
  const Integer delta = position_ - value;
  position_ = value;
  if (kind_ == sbHorizontal) {
    control_.ScrollBy(delta, 0);
  } else {
    control_.ScrollBy(0, delta);
  }
  if (control_.HandleAllocated()) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position_;
    ::SetScrollInfo(control_.Handle(), BarOf(kind_), &info, TRUE);
  }
}

bool TControlScrollBar::Apply() {
  HWND window = control_.Handle();
  const bool show = visible_ && range_ > ControlSize();
  // A bar that neither shows nor is to show is left alone: no frame change for nothing.
  if (!show && !IsScrollBarVisible()) return false;
  // Stays all zero when the bar is not to show, which clears the range the window still holds.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (show) {
    info.nMin = 0;
    // nMax is inclusive and the system stops the thumb at nMax - nPage + 1: range 500 and page 200
    // give 499 and a last position of 300, the same as MaxPosition.
    info.nMax = range_ - 1;
    info.nPage = static_cast<UINT>(std::max(ControlSize(), 1));
    info.nPos = position_;
  }
  // Setting the same information again still makes the system draw its bar at once, over a bar
  // that someone else draws in its place (a skinned form's): only a change is set.
  SCROLLINFO now{};
  now.cbSize = sizeof now;
  now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  const bool same = ::GetScrollInfo(window, BarOf(kind_), &now) && now.nMin == info.nMin && now.nMax == info.nMax &&
                    now.nPage == info.nPage && now.nPos == info.nPos;
  if (!same) ::SetScrollInfo(window, BarOf(kind_), &info, TRUE);
  ::ShowScrollBar(window, BarOf(kind_), show);
  return show;
}

void TControlScrollBar::ScrollMessage(TMessage& message) {
  const Integer page = std::max(ControlSize(), 1);
  Integer position = position_;
  switch (LOWORD(message.WParam)) {
    case SB_LINEUP: position -= increment_; break;
    case SB_LINEDOWN: position += increment_; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The 32-bit track position; the message carries only 16 bits of it.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      position = ::GetScrollInfo(control_.Handle(), BarOf(kind_), &info) ? info.nTrackPos : HIWORD(message.WParam);
      break;
    }
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = MaxPosition(); break;
    // Other codes, such as SB_ENDSCROLL, keep the position.
    default: break;
  }
  SetPosition(position);
  message.Result = 0;
}

// TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TCustomControl(owner), horzScrollBar_(*this, sbHorizontal), vertScrollBar_(*this, sbVertical) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
  if (value == autoScroll_) return;
  autoScroll_ = value;
  if (!value) {
    // Back to the top-left with no bars, as without AutoScroll nothing scrolls by itself.
    horzScrollBar_.SetPosition(0);
    vertScrollBar_.SetPosition(0);
    horzScrollBar_.SetRangeValue(0);
    vertScrollBar_.SetRangeValue(0);
  }
  UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange() {
  Integer right = 0;
  Integer bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    if (!control->Visible() || control->Align() != alNone) continue;
    // Left is where the child shows now, so the position is added back: a child 50 wide showing at
    // 100 with the content scrolled by 30 ends at 180. Without this the range would shrink as the
    // user scrolls.
    right = std::max(right, control->Left() + control->Width() + horzScrollBar_.Position());
    bottom = std::max(bottom, control->Top() + control->Height() + vertScrollBar_.Position());
  }
  horzScrollBar_.SetRangeValue(right > 0 ? right + horzScrollBar_.Margin() : 0);
  vertScrollBar_.SetRangeValue(bottom > 0 ? bottom + vertScrollBar_.Margin() : 0);
}

void TScrollingWinControl::UpdateScrollBars() {
  // A call made during an update or a scroll is dropped, not queued.
  if (updating_ > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TCounterScope scope(updating_);
  if (autoScroll_) CalcAutoRange();
  // Without a window only the ranges are kept; CreateWnd calls again once there are bars to set.
  if (!HandleAllocated()) return;
  // Showing one bar narrows the client area along the other, which may then need its bar too.
  bool horz = false;
  bool vert = false;
  // With a client area 200 square, bars 17 thick and ranges of 190 across and 300 down, the first
  // round shows only the vertical bar, the second finds 190 > 183 and shows the horizontal one,
  // and the third confirms both. The bound ends the loop even if the answers keep changing.
  for (int round = 0; round < 3; ++round) {
    const bool nowHorz = horzScrollBar_.Apply();
    const bool nowVert = vertScrollBar_.Apply();
    if (round > 0 && nowHorz == horz && nowVert == vert) break;
    horz = nowHorz;
    vert = nowVert;
  }
  // A larger client area leaves less to scroll: keep the position within it.
  for (TControlScrollBar* bar : {&horzScrollBar_, &vertScrollBar_}) {
    // A bar that does not show has limit 0, so its content returns to the start.
    const Integer limit = bar->IsScrollBarVisible() ? bar->MaxPosition() : 0;
    if (bar->Position() > limit) bar->SetPosition(limit);
  }
}

void TScrollingWinControl::ScrollBy(Integer deltaX, Integer deltaY) {
  if (deltaX == 0 && deltaY == 0) return;
  TCounterScope scope(updating_);
  DisableAlign();
  try {
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* control = Controls(i);
      // Aligned children keep their place. Hidden ones do move, so they are in step with the rest
      // when shown again.
      if (control->Align() != alNone) continue;
      control->SetBounds(control->Left() + deltaX, control->Top() + deltaY, control->Width(), control->Height());
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  // Still inside the counter's scope: a realignment set off here finds updating_ raised and leaves
  // the bars alone.
  EnableAlign();
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control) || control == this) return;
  // The control's rectangle in this control's client coordinates.
  TRect rect = control->BoundsRect();
  for (TWinControl* parent = control->Parent(); parent && parent != this; parent = parent->Parent()) {
    rect.Left += parent->Left();
    rect.Right += parent->Left();
    rect.Top += parent->Top();
    rect.Bottom += parent->Top();
  }
  const TRect client = ClientRect();
  if (rect.Left < 0) {
    horzScrollBar_.SetPosition(horzScrollBar_.Position() + rect.Left);
  } else if (rect.Right > client.Width()) {
    // The smaller distance wins, so a control wider than the client area shows its left edge: with
    // a width of 200, Left 150 and Right 400, the overflow is 200 but the scroll is 150.
    horzScrollBar_.SetPosition(horzScrollBar_.Position() + std::min(rect.Right - client.Width(), rect.Left));
  }
  if (rect.Top < 0) {
    vertScrollBar_.SetPosition(vertScrollBar_.Position() + rect.Top);
  } else if (rect.Bottom > client.Height()) {
    vertScrollBar_.SetPosition(vertScrollBar_.Position() + std::min(rect.Bottom - client.Height(), rect.Top));
  }
}

void TScrollingWinControl::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBars();
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  // The base places the children first, so the ranges are taken from their new bounds.
  TCustomControl::AlignControls(control, rect);
  UpdateScrollBars();
}

void TScrollingWinControl::ControlBoundsChanged(TControl* control) {
  TCustomControl::ControlBoundsChanged(control);
  if (autoScroll_) UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (message.LParam == 0) {
        // From the window's own bar; a scroll bar control's comes with its window and is reflected.
        (message.Msg == WM_HSCROLL ? horzScrollBar_ : vertScrollBar_).ScrollMessage(message);
        return;
      }
      break;
    case CM_CONTROLCHANGE:
      TCustomControl::Dispatch(message);
      if (autoScroll_) UpdateScrollBars();
      return;
    default: break;
  }
  TCustomControl::Dispatch(message);
}

}  // namespace tervane
