#pragma once
// Helpers for the window tests under Wine: pumping messages until a condition holds or the thread
// is idle, reading pixels of what a window shows, saving screenshots, and a watcher thread that acts
// on windows while the main thread sits in a modal loop. Real mouse and key input: SystemInput.h.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Dib.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane::test {

// Plain colours the tests paint and then look for on the screen.
inline constexpr COLORREF Red = RGB(220, 0, 0);
inline constexpr COLORREF Green = RGB(0, 200, 0);
inline constexpr COLORREF Blue = RGB(0, 0, 220);
inline constexpr COLORREF Magenta = RGB(255, 0, 255);

// Counts the notifications of an event it is set to (TNotifyEvent(&counter, &TEventCounter::Count)).
class TEventCounter : public TObject {
 public:
  void Count(TObject*) { ++count; }
  int count = 0;
};

// How long a wait for an event goes on before it is taken for a hang: far beyond what any event
// takes on a loaded machine, so that reaching it means the event never comes.
inline constexpr int kHangMs = 60000;

// Runs the message loop until `condition` holds or `timeoutMs` passed; answers the condition.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs);
// Runs the message loop until this thread has nothing left to handle: no message posted or sent to
// it, no window of it waiting to be painted (a change's repaint has run). Answers whether it came
// to rest before the hang ceiling.
bool PumpUntilIdle();
// Runs the message loop until a timer of `ms` milliseconds, set now on this thread, has ticked,
// then until idle. A thread's timers tick in the order they fall due, so every timer of this thread
// due before it has ticked by then however slow the machine is: a check that something driven by
// such a timer did not happen waits for this, not for a span of time. Answers whether both came
// before the hang ceiling.
bool PumpPastTimer(int ms);

// The pixels a window shows (frame included), from its window DC, 32 bits each, rows from the top.
struct TPixels {
  Integer Width = 0;
  Integer Height = 0;
  std::vector<DWORD> Data;
  COLORREF At(Integer x, Integer y) const;
};
TPixels CaptureWindow(HWND window);
// What the screen shows in `area` (screen coordinates): every window there as it is stacked,
// layered ones included.
TPixels CaptureScreen(const TRect& area);
// Counts the pixels of `rect` (window coordinates) that differ from `background` by more than a
// few steps in any channel.
int CountPixelsUnlike(const TPixels& pixels, const TRect& rect, COLORREF background);
// Counts the pixels of exactly `colour`, in the whole window or in `area` (window coordinates).
int CountColour(const TPixels& pixels, COLORREF colour);
int CountColour(const TPixels& pixels, COLORREF colour, const TRect& area);

// Whether two colours differ by at most 8 steps in every channel.
bool Near(COLORREF a, COLORREF b);
// The colour of a pixel of a 24 or 32-bit bitmap as 0x00RRGGBB.
DWORD ColourAt(TBitmap& bitmap, Integer x, Integer y);
// The same of an 8-bit (grey) or 24-bit picture.
DWORD ColourAt(const TDib& dib, Integer x, Integer y);

// Saves the whole screen as <working folder>/artifacts/<name>.bmp and answers the path.
std::string SaveScreenshot(const std::string& name);

// The rectangle of `child` in the window coordinates of `top` (its frame's top-left is 0, 0).
TRect RectInWindow(HWND top, HWND child);

// The first top-level window of this process with that class, or null.
HWND FindProcessWindow(const char* className);
// The text of a window, read with WM_GETTEXT.
std::string WindowText(HWND window);
std::string ClassNameOf(HWND window);

class TInputTaken;

// A thread that runs `body` and is joined when the object goes. It watches what the thread that
// made it takes from its queue, so that the real input it sends is taken and handled there, each
// event before the next (SystemInput.h). While it waits for the end, the thread that made it
// handles the messages sent to it: the watcher may be waiting for it to read its queue.
class TWatcher {
 public:
  explicit TWatcher(std::function<void()> body);
  TWatcher(const TWatcher&) = delete;
  TWatcher& operator=(const TWatcher&) = delete;
  ~TWatcher();

 private:
  std::unique_ptr<TInputTaken> taken_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// On a watcher's thread, what the thread that made the watcher takes; null on other threads.
const TInputTaken* WatchedInput();

// Polls `condition` on the calling (watcher) thread until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kHangMs);

// Moves the mouse to the screen's corner, out of the way of the windows under test.
void ParkCursor();

// Whether the calling thread is a TWatcher's (real input from it waits for the watched thread to
// take it, instead of pumping: that thread may be busy in a modal loop).
bool OnWatcherThread();

}  // namespace tervane::test
