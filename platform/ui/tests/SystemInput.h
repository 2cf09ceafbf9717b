#pragma once
// Drives windows the way a user does: through the system's input queue (SendInput). The pointer
// moves and clicks at screen positions, so the click goes to whatever window lies there; keys go
// to whichever window has the keyboard focus. Nothing is posted to a chosen window and no focus is
// set here. Every call returns once this thread has taken the input from its queue and dispatched
// it (a bounded wait that pumps messages, modal loops included), so a test checks the outcome next.
// From a watcher thread (UiTestSupport.h) each event goes once the thread that made the watcher
// has taken and handled the one before, in whichever loop of that thread reads it.

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Controls.h"

namespace tervane::test {

// The screen position of the centre of `control` (a windowed or a graphic control), or of the
// point `offset` from its top-left corner.
TPoint ScreenCenterOf(TControl* control);
// The screen position of the centre of `window` (its window rectangle).
TPoint ScreenCenterOf(HWND window);
TPoint ScreenPointOf(TControl* control, TPoint offset);

// Moves the pointer to `screen`.
void MoveTo(TPoint screen);
// A left click (press and release) at `screen`, or at the centre of `control`. A click at the place
// of the one before waits out the double-click time first, so that it stays a single click.
void ClickAt(TPoint screen);
void Click(TControl* control);
// Two clicks at `screen` within the double-click time; after a press at that place, the first one
// waits out the double-click time as ClickAt does.
void DoubleClickAt(TPoint screen);
// The left button held down or let go where the pointer is.
void LeftButton(bool down);
// A right click (press and release) at `screen`. A menu the release opens runs its loop inside
// the wait: close it from a timer or a helper thread.
void RightClickAt(TPoint screen);
// Presses the left button at `from`, moves to `to` in a few steps and lets go there.
void Drag(TPoint from, TPoint to);
// A drag into the system's move or size loop, which runs inside this thread's dispatch: a helper
// thread presses the left button at `from`, waits until this thread runs the loop (`systemLoop`)
// and has handled the press, moves by `by` in four steps, each read before the next, runs `during`
// with the button still down and lets go, the pointer resting at the end with one more move
// first, while this thread pumps. Answers whether it ended before the hang ceiling.
bool DragThroughMoveLoop(TPoint from, TPoint by, const std::function<void()>& during = {},
                         bool systemLoop = true);

// Sees the input the thread that made it takes from its queue, in whichever loop of that thread
// reads it (a menu's, the system's move loop, a modal box's), so that a watcher can wait for the
// moment an event it sent has been read and handled there instead of pausing and hoping. Several
// may watch at once: each one's hook sees every message.
class TInputTaken {
 public:
  TInputTaken();
  ~TInputTaken();
  TInputTaken(const TInputTaken&) = delete;
  TInputTaken& operator=(const TInputTaken&) = delete;

  // A mark of what has been taken so far; the waits below look only at what comes after it.
  long Mark() const;
  // From a watcher: waits until the thread has taken, after `mark`, the release of `key` / a mouse
  // message with the pointer at `screen`, and then has handled it and come back to read its queue.
  // Answers whether that happened before the hang ceiling.
  bool KeyReleased(long mark, Word key) const;
  bool PointerAt(long mark, TPoint screen) const;
  // Whether the thread has taken, after `mark`, a mouse message with the pointer at `screen`;
  // when it has, waits until it has handled it.
  bool Moved(long mark, TPoint screen) const;
  // The same for a press of the left button, anywhere.
  bool Pressed(long mark) const;
  // Whether the thread has taken, after `mark`, the release of `key`; it may still be handling it.
  bool Released(long mark, Word key) const;
  // From a watcher: waits until the thread reads its queue again (whatever it was dispatching is
  // done, or it sits in a loop that reads).
  bool Reading() const;
  // From a watcher: waits until the thread has taken every message posted to it before now and
  // handled them (a move or a resize it had queued is done).
  bool Drained() const;
  // From a watcher: waits until `window` and its children have nothing left to paint and the
  // thread reads its queue again (what it shows is drawn, for a screenshot).
  bool Painted(HWND window) const;

 private:
  HHOOK hook_ = nullptr;
  HWND probe_ = nullptr;
};

// Whether the thread `threadId` runs the system's move or size loop, or that or a menu's loop.
bool InMoveSizeLoop(DWORD threadId);
bool InMenuOrMoveLoop(DWORD threadId);
// From a watcher: presses Escape until `over` holds, three presses at most, each given 5 s. A loop
// left open holds the test until its time-out, and a thread busy past the wait may yet need one
// more press. Answers whether `over` came to hold.
bool EscapeUntil(const std::function<bool()>& over);

// From a watcher: clicks at `at`, which should close the window `box` (a modal box's button).
// Answers whether it did before the hang ceiling; a box still open then is sent WM_CLOSE, so that a
// click gone astray fails the test (check the answer) instead of holding it for good.
bool ClickToClose(TPoint at, HWND box);

// A key press and release of the virtual key `key`, with Shift, Control or Alt held when asked.
enum class TModifier { None, Shift, Control, Alt };
void PressKey(Word key, TModifier modifier = TModifier::None);
void PressKeys(std::initializer_list<Word> keys);
// Types text in code page 949: ASCII as the keys that make it (with Shift where needed), every
// other character as a Unicode packet (VK_PACKET). Under Wine an ANSI edit control takes a
// double-byte character only as WM_IME_CHAR, not as the two WM_CHAR bytes a packet becomes, so
// it shows '?' for Hangul typed this way; type ASCII into the project's (ANSI) edits.
void TypeText(const std::string& text);

// Waits (pumping messages, at most `timeoutMs`) until no input is left in this thread's queue,
// then until the thread is idle (what the input set going is handled). Answers whether both held.
bool SettleInput(int timeoutMs = kHangMs);

// The system's full-window dragging switched on for a test (a move loop then moves the window as
// the mouse goes, which blend on moving needs), and put back as it was.
class TFullWindowDragging {
 public:
  TFullWindowDragging() {
    ::SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &was_, 0);
    ::SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
  }
  ~TFullWindowDragging() { ::SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, was_, nullptr, 0); }
  TFullWindowDragging(const TFullWindowDragging&) = delete;
  TFullWindowDragging& operator=(const TFullWindowDragging&) = delete;

 private:
  BOOL was_ = FALSE;
};

}  // namespace tervane::test
