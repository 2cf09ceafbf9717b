#pragma once
// The skinned scroll bars of a scrolling handler (Windows): the per-bar data `TacScrollBar`, the
// process-wide mouse state the bars share (`ScrollTrackState`: one interaction at a time), the
// bars' window timers, their sizes and whether a bar is enabled.
//
// The window keeps its own scroll position, range and page (read with GetScrollInfo); the handler
// keeps room for the bars in the window's non-client area, paints them from the skin and turns
// mouse input on them into the window's ordinary WM_HSCROLL and WM_VSCROLL messages.
//
// Timers. The bars set three window timers on the scrolled window: kScrollDelayTimer (300 ms, the
// first delay of a held arrow or page), kScrollRepeatTimer (55 ms, its repeat) and
// kScrollHoverTimer (20 ms, hover tracking). They are set and killed through a replaceable
// service, so that tests deliver the ticks themselves (WM_TIMER with these ids) one at a time.

#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"
#include "skin/controls/scrolling/ScrollGeometry.h"

namespace tervane {

class TacScrollWnd;

inline constexpr UINT_PTR kScrollDelayTimer = 0xFFFD;
inline constexpr UINT_PTR kScrollRepeatTimer = 0xFFFE;
inline constexpr UINT_PTR kScrollHoverTimer = 0xFFF2;
inline constexpr UINT kScrollDelayMs = 300;
inline constexpr UINT kScrollRepeatMs = 55;
inline constexpr UINT kScrollHoverMs = 20;

// `BarFlags` of a bar whose window has its style bit (WS_HSCROLL, WS_VSCROLL).
inline constexpr Word kBarShown = 8;

// Paint states of the parts.
enum : Integer { sbsNormal = 0, sbsHot = 1, sbsPressed = 2 };

class TacScrollBar {
 public:
  explicit TacScrollBar(TacScrollWnd* owner, Word kind);

  Word BarFlags = 0;
  bool InFrame = false;  // the bar has room in the non-client area (decided at WM_NCCALCSIZE)
  SCROLLINFO ScrollInfo{};
  Integer ArrowLength = -1;  // pixels, or -n: n times the system's button length
  Integer Thickness = -1;    // pixels, or -n: n times the system's bar thickness
  Word Kind = SB_HORZ;       // SB_HORZ or SB_VERT
  Integer MinThumbLength = kDefaultMinThumbLength;
  TacScrollWnd* Owner = nullptr;

  bool Vertical() const { return Kind == SB_VERT; }
  // Reads the window's range, page, position and track position into ScrollInfo.
  void ReadScrollInfo(HWND window);
  // ScrollInfo as plain numbers.
  TacScrollRange Range() const;
};

// `ScrollTrackState`: what the mouse does with the bars, shared by every scrolling handler.
struct TacScrollTrackState {
  HWND HotWindow = nullptr;  // the window whose skinned bar last saw the mouse
  Integer HoverKind = -1;    // the hovered bar (SB_HORZ, SB_VERT), -1 none
  Integer HoverPart = sbpNone;
  Integer HoverLastPart = sbpNone;
  TRect HoverRect;           // screen coordinates
  UINT_PTR HoverTimer = 0;
  HWND HoverWindow = nullptr;  // the window the hover timer runs on
  Integer TrackKind = -1;    // the bar pressed or dragged, -1 none
  Integer PressedPart = sbpNone;
  Integer PaintedPart = sbpNone;  // the part drawn pressed while the mouse stays on it
  UINT ScrollMessageCode = 0;     // WM_HSCROLL or WM_VSCROLL, 0 none
  UINT_PTR RepeatTimer = 0;
  Integer DragThumbLength = 0;
  Integer DragGrabOffset = 0;
  TRect DragBarRect;         // screen coordinates
  Integer LastThumbPosition = -1;
};
TacScrollTrackState& ScrollTrackState();

// The bars' window timers. The default service is the system's SetTimer and KillTimer.
class TacScrollTimers {
 public:
  virtual ~TacScrollTimers() = default;
  // Answers the timer's id, 0 when none was set.
  virtual UINT_PTR Set(HWND window, UINT_PTR id, UINT milliseconds) = 0;
  virtual void Kill(HWND window, UINT_PTR id) = 0;
};
TacScrollTimers& ScrollTimers();
// Replaces the service (not owned); null gives the system's back.
void SetScrollTimers(TacScrollTimers* timers);

// `ScrollButtonLength`: the system's length of a scroll-bar arrow button (SM_CXHSCROLL).
Integer ScrollButtonLength();

// `GetScrollMetric`: what 0 is the arrow length, 1 the thickness across the bar. With useSkin the
// arrow is at least as long as the frame of the skin's first arrow mask when its section sets
// RESERVEDBOOLEAN (painting only; geometry and hit tests measure without it).
Integer GetScrollMetric(const TacScrollBar& bar, Integer what, bool useSkin);

// `ScrollBarEnabled`: the system's bar information (GetScrollBarInfo, looked up at first use) does
// not call the bar unavailable; without that call, the window has the bar's style.
bool ScrollBarEnabled(const TacScrollBar& bar);

// `GetWindowScrollBar`: the bar (0 horizontal, 1 vertical) of the scrolling handler registered on
// the window; null without one or for another value.
TacScrollBar* GetWindowScrollBar(HWND window, Integer which);
// `SetScrollBarMinThumb`: which 0, 1, or 3 for both; false when the window has no scrolling handler.
bool SetScrollBarMinThumb(HWND window, Integer which, Word value);

}  // namespace tervane
