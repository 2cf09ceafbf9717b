// The scroll window handler under Wine, on windows no control owns (a list box, a multi-line
// edit): the client area shrinks by the skinned bar, the hit codes at computed points, the bars'
// pixels in the skin's colours, and real input: an arrow click scrolls a line, a held arrow one
// line per injected repeat tick while the pointer stays on it, a dragged thumb never goes past the
// last position; an unhooked handler passes what still reaches it on; letting go gives the window
// its own bars back; the corner between the bars copies a 24-bit background by its format. The bars' timers go to a recorder, so no tick comes unless the test sends it.
// Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace scroll_wnd_test {

// Places in the flat skin generator's tables.
constexpr int kEditSection = 6;
constexpr int kScrollBtnTop = 18, kScrollBtnBottom = 19, kScrollBtnLeft = 20, kScrollBtnRight = 21;
constexpr int kSliderV = 22, kSliderH = 23, kBar1V = 25, kBar2H = 26, kBar2V = 27;
constexpr int kGripIcon = 8;

constexpr int kItems = 100;

COLORREF Colour(flat_skin::Rgb rgb) { return RGB(rgb.R, rgb.G, rgb.B); }
COLORREF Section(int index, bool hot = false) { return Colour(flat_skin::SectionColour(index, hot)); }

// The bars' timers, recorded instead of started.
class TTimerRecorder final : public TacScrollTimers {
 public:
  UINT_PTR Set(HWND window, UINT_PTR id, UINT milliseconds) override {
    set.push_back({id, milliseconds});
    setOn.push_back({window, id});
    window_ = window;
    return id;
  }
  void Kill(HWND window, UINT_PTR id) override {
    killed.push_back(id);
    killedOn.push_back({window, id});
  }
  std::vector<std::pair<UINT_PTR, UINT>> set;
  std::vector<UINT_PTR> killed;
  // The same with the window each timer belongs to.
  std::vector<std::pair<HWND, UINT_PTR>> setOn;
  std::vector<std::pair<HWND, UINT_PTR>> killedOn;

 private:
  HWND window_ = nullptr;
};

// Below the handler: notes the scroll requests that reach the window's own procedure.
struct TScrollRequest {
  UINT Msg;
  int Code;
  int Position;
};
std::vector<TScrollRequest>* requests = nullptr;
std::vector<UINT>* ownMessages = nullptr;
WNDPROC listProcedure = nullptr;
// When set, the window's own procedure answers the background question with this bitmap.
TDib* ownBackground = nullptr;
LRESULT CALLBACK SpyProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (ownMessages) ownMessages->push_back(msg);
  if (ownBackground && msg == SM_ALPHACMD && HIWORD(wParam) == scQueryBackground && lParam) {
    auto& query = *reinterpret_cast<TsBackgroundQuery*>(lParam);
    query.Kind = bqBitmap;
    query.Bmp = ownBackground;
    query.X = query.Y = 0;
    return 1;
  }
  // The position as a window reads it: a signed word.
  if (requests && (msg == WM_VSCROLL || msg == WM_HSCROLL))
    requests->push_back({msg, LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
  return ::CallWindowProcA(listProcedure, window, msg, wParam, lParam);
}

void LeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  ::SendInput(1, &input, sizeof input);
  EXPECT_TRUE(SettleInput()) << (down ? "the press" : "the release") << " not handled";
}

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A drag by real input in steps, each taken before the next is made: the press must have captured
// the pointer before the moves are routed.
void DragInSteps(TPoint from, TPoint to) {
  MoveTo(from);
  LeftButton(true);
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step)
    MoveTo({from.X + (to.X - from.X) * step / kSteps, from.Y + (to.Y - from.Y) * step / kSteps});
  LeftButton(false);
}

TRect Screen(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TRect ClientRect(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

class ScrollWndTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    SetScrollTimers(&timers_);
    ScrollTrackState() = TacScrollTrackState{};
    requests = &requests_;
    ownMessages = &own_;
    ShowForm();
  }
  void TearDown() override {
    LeftButton(false);
    handler_.reset();
    if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
    requests = nullptr;
    ownMessages = nullptr;
    ownBackground = nullptr;
    SetScrollTimers(nullptr);
    SkinnedFormFixture::TearDown();
  }

  // A window of the class in the form at (left, top), the spy under it, then hooked.
  HWND Make(const char* className, DWORD style, TRect bounds, DWORD exStyle = 0, bool hook = true) {
    window_ = ::CreateWindowExA(exStyle, className, "", WS_CHILD | WS_VISIBLE | style, bounds.Left, bounds.Top,
                                bounds.Width(), bounds.Height(), form_->Handle(), nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window_, nullptr);
    listProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProcedure)));
    if (hook) Hook();
    return window_;
  }
  void Hook() {
    handler_ = TacMainWnd::Create<TacScrollWnd>(window_, nullptr, manager_.get(), "EDIT", true);
    EXPECT_TRUE(PumpUntilIdle());
  }
  // A list box of kItems lines with both bars, its bottom-right corner on the form's.
  HWND MakeList(TRect bounds = {120, 60, 320, 200}) {
    Make("LISTBOX", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL, bounds);
    for (int i = 0; i < kItems; ++i)
      ::SendMessageA(window_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("line " + std::to_string(i)).c_str()));
    ::SendMessageA(window_, LB_SETHORIZONTALEXTENT, 1000, 0);
    handler_->ReloadScrollInfo(true);
    EXPECT_TRUE(PumpUntilIdle());
    return window_;
  }
  Integer TopIndex() const { return static_cast<Integer>(::SendMessageA(window_, LB_GETTOPINDEX, 0, 0)); }
  LRESULT HitAt(TPoint screen) const {
    return ::SendMessageA(window_, WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
  }
  void Tick(UINT_PTR id) {
    ::SendMessageA(window_, WM_TIMER, id, 0);
    EXPECT_TRUE(PumpUntilIdle());
  }
  // The parts of the vertical bar in screen coordinates.
  TRect VBar() const { return handler_->GetVScrollRect(); }
  TRect HBar() const { return handler_->GetHScrollRect(); }
  Integer Arrow(const TacScrollBar& bar) const { return GetScrollMetric(bar, 0, false); }
  TacThumbGeometry VThumb() const {
    const TRect bar = VBar();
    handler_->VertBar->ReadScrollInfo(window_);
    return ThumbGeometry(handler_->VertBar->Range(), bar.Top, bar.Height(), Arrow(*handler_->VertBar),
                         handler_->VertBar->MinThumbLength);
  }
  TPoint DownArrow() const {
    const TRect bar = VBar();
    return {(bar.Left + bar.Right) / 2, bar.Bottom - Arrow(*handler_->VertBar) / 2};
  }
  // A pixel of the window at a screen point.
  static COLORREF PixelAt(const TPixels& pixels, HWND window, TPoint screen) {
    const TRect bounds = Screen(window);
    return pixels.At(screen.X - bounds.Left, screen.Y - bounds.Top);
  }
  int Count(int code) const {
    int n = 0;
    for (const TScrollRequest& r : requests_) n += r.Code == code ? 1 : 0;
    return n;
  }

  TTimerRecorder timers_;
  std::vector<TScrollRequest> requests_;
  std::vector<UINT> own_;
  HWND window_ = nullptr;
  TacHandlerPtr<TacScrollWnd> handler_;
};

TEST_F(ScrollWndTest, TheClientAreaShrinksByTheSkinnedBar) {
  struct Case {
    const char* className;
    DWORD style;
    DWORD exStyle;
    Integer border;
  };
  const Case cases[] = {
      {"LISTBOX", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL, 0,
       ::GetSystemMetrics(SM_CXBORDER)},
      {"EDIT", WS_VSCROLL | ES_MULTILINE, WS_EX_CLIENTEDGE, ::GetSystemMetrics(SM_CXEDGE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    Make(c.className, c.style, {10, 10, 170, 130}, c.exStyle);
    ASSERT_TRUE(handler_->VertBar->InFrame);
    EXPECT_FALSE(handler_->HorzBar->InFrame);
    EXPECT_EQ(handler_->BorderLeft, c.border);
    EXPECT_EQ(handler_->BorderRight, c.border);
    const Integer system = ::GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(ClientRect(window_).Width(), 160 - 2 * c.border - system);
    EXPECT_EQ(ClientRect(window_).Height(), 120 - 2 * c.border);

    // The room is the handler's: a thicker bar takes more.
    handler_->VertBar->Thickness = 24;
    RedrawWindowFrame(window_, true);
    EXPECT_EQ(ClientRect(window_).Width(), 160 - 2 * c.border - 24);
    EXPECT_EQ(VBar().Width(), 24);
    handler_.reset();
    ::DestroyWindow(window_);
  }
}

TEST_F(ScrollWndTest, AWindowTooLowForItsBarKeepsItsClientHeight) {
  Make("LISTBOX", WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL, {10, 10, 170, 22});
  EXPECT_FALSE(handler_->HorzBar->InFrame);
  EXPECT_EQ(ClientRect(window_).Height(), 12);
}

TEST_F(ScrollWndTest, HitCodesOnTheBarsAndInTheCorner) {
  MakeList();
  const TRect vertical = VBar(), horizontal = HBar();
  ASSERT_TRUE(handler_->VertBar->InFrame && handler_->HorzBar->InFrame);
  const TRect corner{horizontal.Right, horizontal.Top, vertical.Right, horizontal.Bottom};
  EXPECT_EQ(HitAt(Centre(vertical)), HTVSCROLL);
  EXPECT_EQ(HitAt({vertical.Left, vertical.Top}), HTVSCROLL);
  EXPECT_EQ(HitAt(Centre(horizontal)), HTHSCROLL);
  EXPECT_EQ(HitAt({horizontal.Right - 1, horizontal.Bottom - 1}), HTHSCROLL);
  EXPECT_EQ(HitAt(Centre(corner)), HTBOTTOMRIGHT);  // the corner meets the form's
  POINT inside{10, 10};
  ::ClientToScreen(window_, &inside);
  EXPECT_EQ(HitAt({inside.x, inside.y}), HTCLIENT);

  // Away from the form's corner, the corner is the window's own business.
  ::MoveWindow(window_, 100, 40, 200, 140, TRUE);
  ASSERT_TRUE(PumpUntilIdle());
  const TRect v = VBar(), h = HBar();
  EXPECT_NE(HitAt(Centre(TRect{h.Right, h.Top, v.Right, h.Bottom})), HTBOTTOMRIGHT);
  EXPECT_EQ(HitAt(Centre(v)), HTVSCROLL);

  // A disabled bar answers 0.
  ::EnableScrollBar(window_, SB_VERT, ESB_DISABLE_BOTH);
  EXPECT_EQ(HitAt(Centre(VBar())), 0);
}

// What the handler keeps from the window's own procedure and what it lets through.
TEST_F(ScrollWndTest, MessagesItAnswersAndMessagesItPassesOn) {
  MakeList();
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wParam;
    bool reachesWindow;
  };
  const Case cases[] = {
      {"UI state", WM_UPDATEUISTATE, 0, false},
      {"query handled", SM_ALPHACMD, SkinCommandWParam(scQueryHandled), false},
      {"vertical scroll system command", WM_SYSCOMMAND, SC_VSCROLL | HTVSCROLL, false},
      {"right press on a bar", WM_NCRBUTTONDOWN, HTVSCROLL, false},
      {"middle release on a bar", WM_NCMBUTTONUP, HTHSCROLL, false},
      {"right press on the border", WM_NCRBUTTONDOWN, HTBORDER, true},
      {"list message", LB_GETCOUNT, 0, true},
  };
  for (const Case& c : cases) {
    own_.clear();
    const LRESULT result = ::SendMessageA(window_, c.msg, c.wParam, 0);
    bool reached = false;
    for (UINT msg : own_) reached = reached || msg == c.msg;
    EXPECT_EQ(reached, c.reachesWindow) << c.what;
    if (c.msg == SM_ALPHACMD) {
      EXPECT_EQ(result, 1) << c.what;
    }
    if (c.msg == LB_GETCOUNT) {
      EXPECT_EQ(result, kItems) << c.what;
    }
  }
  // While the handler changes the style itself, the change stays between it and the system.
  handler_->StyleGuard = true;
  own_.clear();
  STYLESTRUCT change{0, 0};
  ::SendMessageA(window_, WM_STYLECHANGED, GWL_STYLE, reinterpret_cast<LPARAM>(&change));
  EXPECT_TRUE(own_.empty());
  handler_->StyleGuard = false;
  // Without its section in the skin the handler is transparent.
  handler_->SkinData()->SetSkinSection("NO SUCH SECTION");
  own_.clear();
  EXPECT_EQ(SendSkinCommand(window_, scQueryHandled), 0);
  EXPECT_EQ(own_.size(), 1u);
}

TEST_F(ScrollWndTest, TheBarsShowTheSkinsParts) {
  MakeList();
  ::SendMessageA(window_, LB_SETTOPINDEX, 40, 0);
  handler_->ReloadScrollInfo(true);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("scroll-bars");
  const TPixels pixels = CaptureWindow(window_);
  const TRect v = VBar(), h = HBar();
  const Integer arrow = Arrow(*handler_->VertBar);
  const TacThumbGeometry thumb = VThumb();
  ASSERT_GT(thumb.Position, v.Top + arrow + 4);  // room for the track before the thumb
  const Integer x = (v.Left + v.Right) / 2;
  EXPECT_EQ(PixelAt(pixels, window_, {x, v.Top + arrow / 2}), Section(kScrollBtnTop));
  EXPECT_EQ(PixelAt(pixels, window_, {x, (v.Top + arrow + thumb.Position) / 2}), Section(kBar1V));
  EXPECT_EQ(PixelAt(pixels, window_, {x, thumb.Position + thumb.Length / 2}), Section(kSliderV));
  EXPECT_EQ(PixelAt(pixels, window_, {x, (thumb.Position + thumb.Length + v.Bottom - arrow) / 2}), Section(kBar2V));
  EXPECT_EQ(PixelAt(pixels, window_, {x, v.Bottom - arrow / 2}), Section(kScrollBtnBottom));

  const Integer y = (h.Top + h.Bottom) / 2;
  const Integer harrow = Arrow(*handler_->HorzBar);
  EXPECT_EQ(PixelAt(pixels, window_, {h.Left + harrow / 2, y}), Section(kScrollBtnLeft));
  EXPECT_EQ(PixelAt(pixels, window_, {h.Left + harrow + 4, y}), Section(kSliderH));  // at position 0
  EXPECT_EQ(PixelAt(pixels, window_, {h.Right - harrow - 4, y}), Section(kBar2H));
  EXPECT_EQ(PixelAt(pixels, window_, {h.Right - harrow / 2, y}), Section(kScrollBtnRight));

  // The corner: the window's own background, the grip at its bottom right (it meets the form's).
  EXPECT_EQ(PixelAt(pixels, window_, {h.Right + 1, h.Top + 1}), Section(kEditSection));
  EXPECT_EQ(PixelAt(pixels, window_, {v.Right - 4, h.Bottom - 4}), Colour(flat_skin::IconColour(kGripIcon, 0)));

  // The pointer over the down arrow: after a hover tick it shows the hot colour.
  MoveTo(DownArrow());
  ASSERT_FALSE(timers_.set.empty());
  EXPECT_EQ(timers_.set.back().first, kScrollHoverTimer);
  Tick(kScrollHoverTimer);
  SaveScreenshot("scroll-bars-hot-arrow");
  EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, DownArrow()), Section(kScrollBtnBottom, true));
  // Gone from the bar, the next tick ends the hover.
  ParkCursor();
  SettleInput();
  Tick(kScrollHoverTimer);
  EXPECT_EQ(ScrollTrackState().HoverKind, -1);
  EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, DownArrow()), Section(kScrollBtnBottom));
}

TEST_F(ScrollWndTest, TheCornerShowsA24BitBackgroundPixelForPixel) {
  // Every pixel of the background tells its place: blue the column, green the row, red 0x40.
  TDib behind(256, 256, pf24bit);
  for (Integer y = 0; y < behind.Height(); ++y)
    for (Integer x = 0; x < behind.Width(); ++x) {
      Byte* pixel = behind.ScanLine(y) + x * 3;
      pixel[0] = static_cast<Byte>(x), pixel[1] = static_cast<Byte>(y), pixel[2] = 0x40;
    }
  ownBackground = &behind;
  MakeList({20, 20, 220, 160});  // away from the form's corner: no size grip
  ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("scroll-corner-24-bit");
  const TPixels pixels = CaptureWindow(window_);
  const TRect bounds = Screen(window_), v = VBar(), h = HBar();
  const TRect corner{v.Left - bounds.Left, h.Top - bounds.Top, v.Right - bounds.Left, h.Bottom - bounds.Top};
  ASSERT_FALSE(corner.IsEmpty());
  for (const TPoint at : {TPoint{corner.Left, corner.Top}, TPoint{corner.Right - 1, corner.Bottom - 1},
                          TPoint{(corner.Left + corner.Right) / 2, (corner.Top + corner.Bottom) / 2}})
    EXPECT_EQ(pixels.At(at.X, at.Y), RGB(0x40, at.Y, at.X)) << at.X << "," << at.Y;
}

TEST_F(ScrollWndTest, TheCornerKeepsItsColourWhenAWorkerThreadAddsALine) {
  // The line comes in another thread's message; the corner's background question this thread asks
  // inside it is this thread's own and is answered.
  MakeList({20, 20, 220, 160});  // away from the form's corner: no size grip
  std::atomic<bool> added{false};
  std::thread worker([&] {
    ::SendMessageA(window_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("from a worker"));
    added = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return added.load(); }));
  worker.join();
  SaveScreenshot("scroll-corner-after-worker-line");
  const TRect bounds = Screen(window_), v = VBar(), h = HBar();
  EXPECT_EQ(CaptureWindow(window_).At((v.Left + v.Right) / 2 - bounds.Left, (h.Top + h.Bottom) / 2 - bounds.Top),
            Section(kEditSection));
}

TEST_F(ScrollWndTest, AnArrowClickScrollsOneLine) {
  MakeList();
  ASSERT_EQ(TopIndex(), 0);
  ClickAt(DownArrow());
  EXPECT_EQ(TopIndex(), 1);
  ASSERT_GE(requests_.size(), 2u);
  EXPECT_EQ(requests_.front().Msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(requests_.front().Code, SB_LINEDOWN);
  EXPECT_EQ(requests_.back().Code, SB_ENDSCROLL);
  EXPECT_EQ(Count(SB_LINEDOWN), 1);
  // The window scrolled (and drew its own bars): both skinned bars are back over them.
  const TPixels after = CaptureWindow(window_);
  const TRect h = HBar();
  EXPECT_EQ(PixelAt(after, window_, DownArrow()), Section(kScrollBtnBottom));  // no hover tick came
  EXPECT_EQ(PixelAt(after, window_, {h.Left + 2, (h.Top + h.Bottom) / 2}), Section(kScrollBtnLeft));
  // The delay timer was started with the press and stopped with the release.
  ASSERT_FALSE(timers_.set.empty());
  EXPECT_EQ(timers_.set.back(), (std::pair<UINT_PTR, UINT>{kScrollDelayTimer, kScrollDelayMs}));
  EXPECT_EQ(timers_.killed.back(), kScrollDelayTimer);
  EXPECT_EQ(ScrollTrackState().PressedPart, sbpNone);
  EXPECT_EQ(::GetCapture(), nullptr);

  // Right clicks on a bar do nothing and never reach the window.
  own_.clear();
  INPUT right[2]{};
  right[0].type = right[1].type = INPUT_MOUSE;
  right[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  right[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  MoveTo(DownArrow());
  ::SendInput(2, right, sizeof(INPUT));
  ASSERT_TRUE(SettleInput());
  EXPECT_EQ(TopIndex(), 1);
  for (UINT msg : own_) EXPECT_TRUE(msg != WM_NCRBUTTONDOWN && msg != WM_NCRBUTTONUP) << std::hex << msg;
}

TEST_F(ScrollWndTest, AHeldArrowScrollsOneLinePerRepeatTick) {
  MakeList();
  MoveTo(DownArrow());
  LeftButton(true);
  EXPECT_EQ(TopIndex(), 1);  // one line at once
  EXPECT_EQ(::GetCapture(), window_);

  Tick(kScrollDelayTimer);  // the delay ends: the repeat starts, nothing scrolls yet
  EXPECT_EQ(TopIndex(), 1);
  EXPECT_EQ(timers_.set.back(), (std::pair<UINT_PTR, UINT>{kScrollRepeatTimer, kScrollRepeatMs}));
  for (Integer tick = 1; tick <= 3; ++tick) {
    Tick(kScrollRepeatTimer);
    EXPECT_EQ(TopIndex(), 1 + tick);
  }
  SaveScreenshot("scroll-bars-arrow-held");
  EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, DownArrow()), Section(kScrollBtnBottom, true));

  // Off the arrow the ticks scroll nothing, and the arrow is no longer drawn pressed.
  const TRect v = VBar();
  MoveTo({(v.Left + v.Right) / 2, v.Top + 2});  // the up arrow
  Tick(kScrollRepeatTimer);
  Tick(kScrollRepeatTimer);
  EXPECT_EQ(TopIndex(), 4);
  EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, DownArrow()), Section(kScrollBtnBottom));
  MoveTo(DownArrow());  // back on it: one more line per tick
  Tick(kScrollRepeatTimer);
  EXPECT_EQ(TopIndex(), 5);

  LeftButton(false);
  EXPECT_EQ(Count(SB_LINEDOWN), 5);
  EXPECT_EQ(requests_.back().Code, SB_ENDSCROLL);
  EXPECT_EQ(timers_.killed.back(), kScrollRepeatTimer);
  Tick(kScrollRepeatTimer);  // a late tick after the release does nothing
  EXPECT_EQ(TopIndex(), 5);
}

// A press whose mouse is taken before the release (another window's capture, or a modal loop that
// disables the window) ends there: nothing keeps scrolling with the button up, and the bars stop
// taking the mouse moves.
TEST_F(ScrollWndTest, APressWhoseMouseIsTakenEndsWithIt) {
  MakeList();
  const HWND taker = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                       nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(taker, nullptr);
  struct TCase {
    const char* what;
    std::function<void()> take, giveBack;
  } cases[] = {
      {"another window takes the capture", [&] { ::SetCapture(taker); }, [] { ::ReleaseCapture(); }},
      {"a modal loop disables the window", [&] { ::EnableWindow(window_, FALSE); },
       [&] { ::EnableWindow(window_, TRUE); }},
  };
  Integer top = TopIndex();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MoveTo(DownArrow());
    LeftButton(true);
    ASSERT_EQ(TopIndex(), ++top);
    ASSERT_EQ(::GetCapture(), window_);
    requests_.clear();
    timers_.killed.clear();
    c.take();
    ASSERT_TRUE(PumpUntilIdle());
    MoveTo({Screen(window_).Left - 40, Screen(window_).Top + 20});  // let go elsewhere
    LeftButton(false);
    c.giveBack();
    EXPECT_EQ(ScrollTrackState().PressedPart, sbpNone);
    EXPECT_NE(std::find(timers_.killed.begin(), timers_.killed.end(), kScrollDelayTimer), timers_.killed.end());
    ASSERT_FALSE(requests_.empty());
    EXPECT_EQ(requests_.back().Code, SB_ENDSCROLL);

    // Resting on the arrow with the button up, late ticks scroll nothing.
    MoveTo(DownArrow());
    Tick(kScrollDelayTimer);
    Tick(kScrollRepeatTimer);
    Tick(kScrollRepeatTimer);
    EXPECT_EQ(TopIndex(), top);
    EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, DownArrow()), Section(kScrollBtnBottom)) << "not pressed";
    // The list sees the mouse again.
    own_.clear();
    POINT inside{20, 20};
    ::ClientToScreen(window_, &inside);
    MoveTo({inside.x, inside.y});
    EXPECT_NE(std::find(own_.begin(), own_.end(), static_cast<UINT>(WM_MOUSEMOVE)), own_.end());
  }
  ::DestroyWindow(taker);
}

// A delay tick with nothing held (posted by anyone during a hover) starts no repeat.
TEST_F(ScrollWndTest, ADelayTickWithNothingPressedStartsNoRepeat) {
  MakeList();
  MoveTo(DownArrow());
  ASSERT_EQ(ScrollTrackState().HoverWindow, window_);
  timers_.set.clear();
  Tick(kScrollDelayTimer);
  for (const auto& timer : timers_.set) EXPECT_NE(timer.first, kScrollRepeatTimer);
  EXPECT_EQ(TopIndex(), 0);
}

TEST_F(ScrollWndTest, ADraggedThumbNeverPassesTheLastPosition) {
  MakeList();
  const Integer last = kItems - static_cast<Integer>(handler_->VertBar->ScrollInfo.nPage);
  ASSERT_GT(last, 0);
  const TRect v = VBar();
  const TacThumbGeometry thumb = VThumb();
  const TPoint grab{(v.Left + v.Right) / 2, thumb.Position + thumb.Length / 2};
  ASSERT_EQ(HitAt(grab), HTVSCROLL);

  // Far below the bar's end: the thumb stops at the track's end, the list at its last line.
  DragInSteps(grab, {grab.X, v.Bottom + 200});
  SaveScreenshot("scroll-bars-dragged");
  ASSERT_GE(Count(SB_THUMBTRACK), 1);
  for (const TScrollRequest& r : requests_) {
    if (r.Code != SB_THUMBTRACK && r.Code != SB_THUMBPOSITION) continue;
    EXPECT_GE(r.Position, 0);
    EXPECT_LE(r.Position, last) << "request " << r.Code;
  }
  ASSERT_GE(requests_.size(), 2u);
  EXPECT_EQ(requests_[requests_.size() - 2].Code, SB_THUMBPOSITION);
  EXPECT_EQ(requests_[requests_.size() - 2].Position, last);
  EXPECT_EQ(requests_.back().Code, SB_ENDSCROLL);
  EXPECT_EQ(TopIndex(), last);
  EXPECT_FALSE(handler_->ThumbDragging);
  // The skinned bar stays: the thumb at the track's end, never the system's bar.
  const TPixels after = CaptureWindow(window_);
  const TacThumbGeometry end = VThumb();
  EXPECT_EQ(end.Position + end.Length, v.Bottom - Arrow(*handler_->VertBar));
  EXPECT_EQ(PixelAt(after, window_, {grab.X, end.Position + end.Length / 2}), Section(kSliderV));
  EXPECT_EQ(PixelAt(after, window_, DownArrow()), Section(kScrollBtnBottom));
  const TRect h = HBar();
  EXPECT_EQ(PixelAt(after, window_, {h.Left + 2, (h.Top + h.Bottom) / 2}), Section(kScrollBtnLeft));

  // And back above the start: the first line.
  requests_.clear();
  const TacThumbGeometry down = VThumb();
  DragInSteps({grab.X, down.Position + down.Length / 2}, {grab.X, v.Top - 200});
  EXPECT_EQ(TopIndex(), 0);
  for (const TScrollRequest& r : requests_) {
    if (r.Code == SB_THUMBTRACK) {
      EXPECT_GE(r.Position, 0);
    }
  }
}

// A window of its own class whose vertical range goes below 0.
LRESULT CALLBACK PlainProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

TEST_F(ScrollWndTest, ADraggedThumbOfARangeBelowZeroSendsItsNegativePositions) {
  WNDCLASSA kind{};
  kind.lpfnWndProc = &PlainProcedure;
  kind.hInstance = ::GetModuleHandleA(nullptr);
  kind.lpszClassName = "TervaneNegativeRange";
  kind.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  ::RegisterClassA(&kind);
  Make("TervaneNegativeRange", WS_VSCROLL, {120, 20, 300, 160}, 0, false);
  SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, -100, 100, 10, 0, 0};
  ::SetScrollInfo(window_, SB_VERT, &info, TRUE);
  Hook();
  handler_->ReloadScrollInfo(true);
  ASSERT_TRUE(PumpUntilIdle());
  const TRect v = VBar();
  const TacThumbGeometry thumb = VThumb();
  const TPoint grab{(v.Left + v.Right) / 2, thumb.Position + thumb.Length / 2};
  ASSERT_EQ(HitAt(grab), HTVSCROLL);

  DragInSteps(grab, {grab.X, v.Top - 200});
  ASSERT_GE(requests_.size(), 2u);
  EXPECT_EQ(requests_[requests_.size() - 2].Code, SB_THUMBPOSITION);
  EXPECT_EQ(requests_[requests_.size() - 2].Position, -100);
  for (const TScrollRequest& r : requests_) {
    if (r.Code == SB_THUMBTRACK) {
      EXPECT_LE(r.Position, 0);
      EXPECT_GE(r.Position, -100);
    }
  }
}

// A window that notes the scroll requests it gets as they come (wParam and lParam unread), and
// answers the skin's scroll question with takesOver.
struct TRawScroll {
  WPARAM WParam;
  LPARAM LParam;
};
std::vector<TRawScroll> rawScrolls;
bool takesOver = false;
LRESULT CALLBACK RawScrollProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == SM_ALPHACMD && HIWORD(wParam) == scScrollBegin) return takesOver ? 1 : 0;
  if (msg == WM_VSCROLL) rawScrolls.push_back({wParam, lParam});
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

// The position in wParam's high word: a negative one as its 16-bit form (the window reads it back
// as a signed word), one above 0xFFFF held at 0xFFFF rather than wrapped to a small one. A window
// that takes the scrolling over gets the whole position in lParam; any other has its own bar's
// position set by a thumb track.
TEST(ScrollMessageTest, ThePositionInWParamKeepsItsSignAndStopsAt0xFFFF) {
  WNDCLASSA kind{};
  kind.lpfnWndProc = &RawScrollProcedure;
  kind.hInstance = ::GetModuleHandleA(nullptr);
  kind.lpszClassName = "TervaneRawScroll";
  ::RegisterClassA(&kind);
  const HWND window = ::CreateWindowExA(0, "TervaneRawScroll", "", WS_OVERLAPPED | WS_VSCROLL, 0, 0, 200, 200,
                                        nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE, -70000, 200000, 10, 0, 0};
  ::SetScrollInfo(window, SB_VERT, &range, FALSE);

  const struct {
    Integer position;
    WORD high;
  } cases[] = {
      {0, 0},           {5, 5},           {-1, 0xFFFF},     {-100, 0xFF9C},  {-32768, 0x8000},
      {0xFFFF, 0xFFFF}, {0x10000, 0xFFFF}, {0x10005, 0xFFFF}, {100000, 0xFFFF},
  };
  for (const bool over : {true, false}) {
    takesOver = over;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "position " << c.position << (over ? ", taken over" : ", own bar"));
      rawScrolls.clear();
      SendScrollMessage(window, WM_VSCROLL, SB_THUMBTRACK, c.position);
      ASSERT_EQ(rawScrolls.size(), 1u);
      EXPECT_EQ(LOWORD(rawScrolls[0].WParam), SB_THUMBTRACK);
      EXPECT_EQ(HIWORD(rawScrolls[0].WParam), c.high);
      EXPECT_EQ(rawScrolls[0].LParam, over ? static_cast<LPARAM>(c.position) : 0);
      if (!over) {
        SCROLLINFO now{sizeof now, SIF_POS, 0, 0, 0, 0, 0};
        ::GetScrollInfo(window, SB_VERT, &now);
        EXPECT_EQ(now.nPos, c.position);
      }
    }
  }
  ::DestroyWindow(window);
}

TEST_F(ScrollWndTest, TheHoverFollowsThePointerFromOneWindowsBarToAnothersAndStopsTheFirstsTimer) {
  const HWND first = MakeList({10, 10, 150, 150});
  TacHandlerPtr<TacScrollWnd> firstHandler = std::move(handler_);
  const TRect firstV = firstHandler->GetVScrollRect(), firstH = firstHandler->GetHScrollRect();
  const HWND second = MakeList({160, 10, 300, 150});
  const TRect secondH = HBar();
  const auto cleanUp = [&] {
    firstHandler.reset();
    if (::IsWindow(first)) ::DestroyWindow(first);
  };

  struct TCase {
    const char* what;
    TPoint to;
    HWND hoverOn;   // the window whose hover timer must run afterwards
    HWND stopped;   // the window whose hover timer must have been killed
  } cases[] = {
      {"to another window's bar of the other kind", Centre(secondH), second, first},
      {"back to the first window's bar of the same kind", Centre(firstH), first, second},
  };
  MoveTo(Centre(firstV));
  ASSERT_FALSE(timers_.setOn.empty());
  ASSERT_EQ(timers_.setOn.back(), (std::pair<HWND, UINT_PTR>{first, kScrollHoverTimer}));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    timers_.setOn.clear();
    timers_.killedOn.clear();
    MoveTo(c.to);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(timers_.setOn, (std::vector<std::pair<HWND, UINT_PTR>>{{c.hoverOn, kScrollHoverTimer}}));
    EXPECT_EQ(timers_.killedOn, (std::vector<std::pair<HWND, UINT_PTR>>{{c.stopped, kScrollHoverTimer}}));
    EXPECT_EQ(ScrollTrackState().HotWindow, c.hoverOn);
  }
  // A tick the stopped window had queued stops its timer again rather than hovering.
  timers_.killedOn.clear();
  ::SendMessageA(second, WM_TIMER, kScrollHoverTimer, 0);
  EXPECT_EQ(timers_.killedOn, (std::vector<std::pair<HWND, UINT_PTR>>{{second, kScrollHoverTimer}}));
  EXPECT_EQ(ScrollTrackState().HoverKind, SB_HORZ);
  cleanUp();
}

TEST_F(ScrollWndTest, AnUnhookedHandlerPassesEveryMessageOn) {
  MakeList();
  TMessage query{SM_ALPHACMD, SkinCommandWParam(scQueryHandled), 0, 0};
  handler_->Dispatch(query);
  EXPECT_EQ(query.Result, 1);

  UnhookScrollWindow(false, false, handler_);
  ASSERT_NE(handler_, nullptr);
  ASSERT_TRUE(handler_->Unhooked());
  // Whatever still reaches it goes to the window's own procedure, which answers.
  TMessage count{LB_GETCOUNT, 0, 0, 0};
  handler_->Dispatch(count);
  EXPECT_EQ(count.Result, kItems);
  TMessage handled{SM_ALPHACMD, SkinCommandWParam(scQueryHandled), 0, 0};
  own_.clear();
  handler_->Dispatch(handled);
  EXPECT_EQ(handled.Result, 0);
  EXPECT_EQ(own_.size(), 1u);
}

TEST_F(ScrollWndTest, LettingGoGivesTheWindowItsOwnBarsBack) {
  MakeList();
  handler_->VertBar->Thickness = 24;
  RedrawWindowFrame(window_, true);
  ASSERT_TRUE(PumpUntilIdle());
  const Integer system = ::GetSystemMetrics(SM_CXVSCROLL);
  const Integer full = Screen(window_).Width();
  EXPECT_EQ(ClientRect(window_).Width(), full - 24);
  const TPoint arrow = DownArrow();
  EXPECT_EQ(PixelAt(CaptureWindow(window_), window_, arrow), Section(kScrollBtnBottom));

  // The skin goes: its owner lets the handler go.
  SendSkinCommand(window_, scSkinRemoved, reinterpret_cast<NativeInt>(handler_->SkinData()->GetSkinManager()));
  UnhookScrollWindow(true, true, handler_);
  EXPECT_EQ(handler_, nullptr);
  EXPECT_EQ(GetWindowHandler(window_), nullptr);
  EXPECT_EQ(::GetPropA(window_, "ACSBSC"), nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("scroll-bars-own");
  EXPECT_EQ(ClientRect(window_).Width(), full - system);
  const TRect bounds = Screen(window_);
  const TPoint ownArrow{bounds.Right - system / 2, bounds.Bottom - ::GetSystemMetrics(SM_CYHSCROLL) -
                                                       ::GetSystemMetrics(SM_CYVSCROLL) / 2};
  EXPECT_NE(PixelAt(CaptureWindow(window_), window_, ownArrow), Section(kScrollBtnBottom));
  // The window's own bar works by itself.
  ClickAt(ownArrow);
  EXPECT_EQ(TopIndex(), 1);
}

}  // namespace scroll_wnd_test
}  // namespace tervane::test
