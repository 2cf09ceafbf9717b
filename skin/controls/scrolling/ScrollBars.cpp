/*
 * Supplies the data side of a skinned scroll bar: a snapshot of the window's range and position,
 * the bar's sizes, and whether it is enabled. A scrolling handler owns the bars, refreshes a
 * snapshot with ReadScrollInfo and hands it to the geometry functions through Range. Mouse state
 * and the timer service are process-wide, so all handlers share them. The functions that take a
 * window first look up its registered handler and do nothing when it is not a scrolling one.
 */
#include "skin/controls/scrolling/ScrollBars.h"

#include <algorithm>
#include <limits>

#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/description/SkinLookups.h"

namespace tervane {

namespace scroll_bars {

class TSystemScrollTimers final : public TacScrollTimers {
 public:
  UINT_PTR Set(HWND window, UINT_PTR id, UINT milliseconds) override {
    // With no callback the tick arrives as WM_TIMER at the window itself, where the scrolling
    // handler picks it up.
    return ::SetTimer(window, id, milliseconds, nullptr);
  }
  void Kill(HWND window, UINT_PTR id) override { ::KillTimer(window, id); }
};

TSystemScrollTimers systemTimers;
TacScrollTimers* currentTimers = nullptr;

using TGetScrollBarInfo = BOOL(WINAPI*)(HWND, LONG, PSCROLLBARINFO);

// Looked up once, at first use rather than at start-up (the same answer, no start-up step): a
// system without it leaves the bars enabled by their style.
TGetScrollBarInfo GetScrollBarInfoEntry() {
  static const TGetScrollBarInfo entry = [] {
    HMODULE user = ::GetModuleHandleA("user32.dll");
    // The module reference taken here is not given back, so the cached entry point stays valid for
    // the life of the process.
    if (!user) user = ::LoadLibraryA("user32.dll");
    return user ? reinterpret_cast<TGetScrollBarInfo>(
                      reinterpret_cast<void*>(::GetProcAddress(user, "GetScrollBarInfo")))
                : nullptr;
  }();
  return entry;
}

// The length of one state of a skin image along x or y, 0 for an image without frames.
Integer SkinArrowBase(const TacSkinTables& manager, bool vertical) {
  const TacCommonIndexes& c = manager.CommonIndexes();
  const std::size_t which = vertical ? 0 : 2;  // SCROLLBTNTOP, SCROLLBTNLEFT
  const Integer section = c.ScrollBtnSections[which];
  const Integer mask = c.ScrollBtnMasks[which];
  // Both indexes are checked before the tables are touched, since a negative one cast to size_t
  // would point far outside them.
  if (!SectionIndexValid(&manager, section) || !ImageIndexValid(&manager, mask)) return 0;
  if (!manager.SectionTable()[static_cast<std::size_t>(section)].ReservedBoolean) return 0;
  const TsMaskData& image = manager.ImageTable()[static_cast<std::size_t>(mask)];
  return vertical ? MaskFrameHeight(image) : MaskFrameWidth(image);
}

}  // namespace scroll_bars

TacScrollBar::TacScrollBar(TacScrollWnd* owner, Word kind) : Kind(kind), Owner(owner) {
  ScrollInfo.cbSize = sizeof(SCROLLINFO);
  ScrollInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
}

void TacScrollBar::ReadScrollInfo(HWND window) {
  ScrollInfo.cbSize = sizeof(SCROLLINFO);
  ScrollInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  if (!::GetScrollInfo(window, Kind, &ScrollInfo)) {
    // A window without scroll information reads as 0 to 0 with no page, rather than keeping the
    // previous numbers.
    ScrollInfo.nMin = ScrollInfo.nMax = ScrollInfo.nPos = ScrollInfo.nTrackPos = 0;
    ScrollInfo.nPage = 0;
  }
}

TacScrollRange TacScrollBar::Range() const {
  // nPage is unsigned; capping it first keeps a page above 2147483647 from turning negative in the
  // cast.
  const UINT page = std::min<UINT>(ScrollInfo.nPage, static_cast<UINT>(std::numeric_limits<Integer>::max()));
  return {ScrollInfo.nMin, ScrollInfo.nMax, static_cast<Integer>(page), ScrollInfo.nPos};
}

TacScrollTrackState& ScrollTrackState() {
  static TacScrollTrackState state;
  return state;
}

TacScrollTimers& ScrollTimers() {
  return scroll_bars::currentTimers ? *scroll_bars::currentTimers : scroll_bars::systemTimers;
}

void SetScrollTimers(TacScrollTimers* timers) { scroll_bars::currentTimers = timers; }

Integer ScrollButtonLength() { return ::GetSystemMetrics(SM_CXHSCROLL); }

Integer GetScrollMetric(const TacScrollBar& bar, Integer what, bool useSkin) {
  if (bar.Kind != SB_HORZ && bar.Kind != SB_VERT) return 0;
  if (what == 1)
    return ResolveScrollMetric(bar.Thickness, ::GetSystemMetrics(bar.Vertical() ? SM_CXVSCROLL : SM_CYHSCROLL));
  // A length given in pixels wins outright, so the skin's frame can only widen an arrow measured
  // in system units.
  if (bar.ArrowLength >= 0) return bar.ArrowLength;
  Integer base = ScrollButtonLength();
  if (useSkin && bar.Owner && bar.Owner->SkinManager)
    base = std::max(base, scroll_bars::SkinArrowBase(*bar.Owner->SkinManager, bar.Vertical()));
  // ArrowLength is negative here and multiplies the base: with a system length of 17 and a skin
  // frame of 20, -1 gives 20 and -2 gives 40.
  return ResolveScrollMetric(bar.ArrowLength, base);
}

bool ScrollBarEnabled(const TacScrollBar& bar) {
  if (!bar.Owner) return false;
  const HWND window = bar.Owner->Handle();
  if (auto getInfo = scroll_bars::GetScrollBarInfoEntry()) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    // A failed query counts as disabled.
    if (!getInfo(window, bar.Vertical() ? OBJID_VSCROLL : OBJID_HSCROLL, &info)) return false;
    // Some systems mark only the arrows of a wholly disabled bar (ESB_DISABLE_BOTH); a bar whose
    // two arrows are unavailable is disabled too.
    const auto unavailable = [&](int element) { return (info.rgstate[element] & STATE_SYSTEM_UNAVAILABLE) != 0; };
    // Element 0 is the bar as a whole, 1 and 5 its two arrow buttons. One unavailable arrow alone,
    // as at the end of the range, leaves the bar enabled.
    return !unavailable(0) && !(unavailable(1) && unavailable(5));
  }
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  return (style & (bar.Vertical() ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

TacScrollBar* GetWindowScrollBar(HWND window, Integer which) {
  // The cast gives null both for a window without a handler and for a handler of another class.
  auto* handler = dynamic_cast<TacScrollWnd*>(GetWindowHandler(window));
  if (!handler || (which != 0 && which != 1)) return nullptr;
  return handler->Bar(which);
}

bool SetScrollBarMinThumb(HWND window, Integer which, Word value) {
  auto* handler = dynamic_cast<TacScrollWnd*>(GetWindowHandler(window));
  if (!handler) return false;
  if ((which == 0 || which == 3) && handler->HorzBar) handler->HorzBar->MinThumbLength = value;
  if ((which == 1 || which == 3) && handler->VertBar) handler->VertBar->MinThumbLength = value;
  // True says only that a scrolling handler was found; a value of which other than 0, 1 or 3
  // changes nothing and still gives true.
  return true;
}

}  // namespace tervane
