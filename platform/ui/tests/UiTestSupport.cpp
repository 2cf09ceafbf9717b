/*
 * Gives UI tests their timing, screen reading and helper threads. Waits come in two kinds: the
 * pumping ones run this thread's messages between looks at a condition, while WaitUntil only
 * sleeps and suits a watcher thread. Captures copy a window or a screen area into TPixels, which
 * the counting functions and Near then compare by colour. A TWatcher runs its body on a second
 * thread while the test thread pumps, and thread-local marks tell code which of the two it is on.
 */
#include "platform/ui/tests/UiTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "platform/system/ThreadExitKey.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"

namespace tervane::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Messages are handled before the condition is looked at, so it is tested at least once even with
// a zero timeout. The wait between rounds ends after 10 ms, so a change that brings no message is
// noticed too.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    Application->ProcessMessages();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

bool PumpUntilIdle() {
  // The high word tells what is in the queue now; the low word would tell only what arrived since
  // the last call. Timers and input are not asked about, so either may still be pending.
  return PumpUntil([] { return HIWORD(::GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT)) == 0; });
}

namespace {

std::vector<UINT_PTR>& TickedTimers() {
  static TPerThread<std::vector<UINT_PTR>> timers;
  return timers.Get();
}

void CALLBACK NoteTimerTicked(HWND, UINT, UINT_PTR timer, DWORD) { TickedTimers().push_back(timer); }

}  // namespace

bool PumpPastTimer(int ms) {
  // Without a window the system ignores the id passed and returns its own, which the callback
  // receives as well.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, static_cast<UINT>(ms), &NoteTimerTicked);
  if (timer == 0) return false;
  const bool ticked = PumpUntil(
      [&] {
        // Looks for this timer's own id, so a tick of another timer, as from a nested call in a
        // message handler, does not end this wait.
        const std::vector<UINT_PTR>& timers = TickedTimers();
        return std::find(timers.begin(), timers.end(), timer) != timers.end();
      },
      kHangMs + ms);
  ::KillTimer(nullptr, timer);
  // The timer repeats until killed and may have ticked more than once. All its entries go, or a
  // later timer given the same id would seem to have ticked already.
  std::erase(TickedTimers(), timer);
  return ticked && PumpUntilIdle();
}

// Turns 0x00RRGGBB into a COLORREF, red in the low byte: 0x00FF8000 becomes RGB(255, 128, 0). The
// position is not checked, so callers must keep it inside the capture.
COLORREF TPixels::At(Integer x, Integer y) const {
  const DWORD pixel = Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

namespace {
// The pixels of `dc` from (left, top), `width` by `height`.
TPixels CapturePixels(HDC dc, Integer left, Integer top, Integer width, Integer height) {
  TPixels pixels;
  // A negative size becomes zero here, since the cast to size_t below would make it huge.
  pixels.Width = std::max(width, Integer{0});
  pixels.Height = std::max(height, Integer{0});
  TBitmap bitmap(pixels.Width, pixels.Height, pf32bit);
  // A window laid out right to left would be read back to front.
  const TUnmirroredLayout asShown(dc);
  ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, pixels.Width, pixels.Height, dc, left, top, SRCCOPY);
  pixels.Data.resize(static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height));
  for (Integer y = 0; y < pixels.Height; ++y) {
    const auto* row = static_cast<const DWORD*>(bitmap.ScanLine(y));
    std::copy(row, row + pixels.Width, pixels.Data.begin() + static_cast<std::ptrdiff_t>(y) * pixels.Width);
  }
  return pixels;
}
}  // namespace

// Position (0, 0) is the corner of the window's frame, not of its client area.
TPixels CaptureWindow(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  TWindowDC windowDc(window);
  return CapturePixels(windowDc.Handle(), 0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

TPixels CaptureScreen(const TRect& area) {
  TWindowDC screen(nullptr);
  return CapturePixels(screen.Handle(), area.Left, area.Top, area.Width(), area.Height());
}

// The rectangle is clipped to the capture, right and bottom edges excluded. A pixel counts when
// its most different channel is off by more than 8: against 240, 232 passes as background and 231
// counts.
int CountPixelsUnlike(const TPixels& pixels, const TRect& rect, COLORREF background) {
  int count = 0;
  for (Integer y = std::max(rect.Top, 0); y < std::min(rect.Bottom, pixels.Height); ++y) {
    for (Integer x = std::max(rect.Left, 0); x < std::min(rect.Right, pixels.Width); ++x) {
      const COLORREF pixel = pixels.At(x, y);
      const int difference = std::max({std::abs(GetRValue(pixel) - GetRValue(background)),
                                       std::abs(GetGValue(pixel) - GetGValue(background)),
                                       std::abs(GetBValue(pixel) - GetBValue(background))});
      if (difference > 8) ++count;
    }
  }
  return count;
}

// Unlike CountPixelsUnlike, this allows no tolerance.
int CountColour(const TPixels& pixels, COLORREF colour, const TRect& area) {
  int count = 0;
  for (Integer y = std::max(area.Top, 0); y < std::min(area.Bottom, pixels.Height); ++y)
    for (Integer x = std::max(area.Left, 0); x < std::min(area.Right, pixels.Width); ++x)
      count += pixels.At(x, y) == colour ? 1 : 0;
  return count;
}

int CountColour(const TPixels& pixels, COLORREF colour) {
  return CountColour(pixels, colour, TRect{0, 0, pixels.Width, pixels.Height});
}

std::string SaveScreenshot(const std::string& name) {
  ::CreateDirectoryA("artifacts", nullptr);
  const Integer width = ::GetSystemMetrics(SM_CXSCREEN);
  const Integer height = ::GetSystemMetrics(SM_CYSCREEN);
  TBitmap bitmap(width, height, pf24bit);
  TScreenDC screen;
  ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, width, height, screen.Handle(), 0, 0, SRCCOPY);
  const std::string path = "artifacts\\" + name + ".bmp";
  bitmap.SaveToFile(path);
  return path;
}

// The result fits a CaptureWindow of `top`: with `top` at (100, 100), a child at (118, 140) starts
// at (18, 40).
TRect RectInWindow(HWND top, HWND child) {
  RECT window{};
  RECT rect{};
  ::GetWindowRect(top, &window);
  ::GetWindowRect(child, &rect);
  return Rect(rect.left - window.left, rect.top - window.top, rect.right - window.left, rect.bottom - window.top);
}

namespace {

struct TFindContext {
  const char* ClassName;
  HWND Found = nullptr;
};

BOOL CALLBACK FindInProcess(HWND window, LPARAM data) {
  auto* context = reinterpret_cast<TFindContext*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ClassNameOf(window) == context->ClassName && ::IsWindowVisible(window)) {
    context->Found = window;
    // FALSE ends the enumeration, so the first match is kept.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindProcessWindow(const char* className) {
  TFindContext context{className};
  ::EnumWindows(&FindInProcess, reinterpret_cast<LPARAM>(&context));
  return context.Found;
}

// Text beyond 1023 bytes is cut.
std::string WindowText(HWND window) {
  char text[1024] = {};
  ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ClassNameOf(HWND window) {
  char name[256] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

// Handles no messages while it waits, so a condition that depends on this thread's own windows
// being served would run into the timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ParkCursor() { ::SetCursorPos(0, 0); }

namespace {
thread_local bool onWatcher = false;
thread_local const TInputTaken* watchedInput = nullptr;
}  // namespace

// The TInputTaken is made here rather than in the thread's body because it watches the thread that
// constructs it, which is the one under test.
TWatcher::TWatcher(std::function<void()> body)
    : taken_(std::make_unique<TInputTaken>()), thread_([this, body = std::move(body)] {
        onWatcher = true;
        watchedInput = taken_.get();
        body();
        finished_ = true;
      }) {}

// A plain join could deadlock: the body may be inside a SendMessage to a window of this thread,
// which returns only once this thread handles it.
TWatcher::~TWatcher() {
  // Only the messages sent to this thread are handled meanwhile: the posted ones stay for the test.
  while (!finished_.load()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
    // Peeking dispatches the pending sent messages even though nothing is removed.
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  if (thread_.joinable()) thread_.join();
}

// Null on a thread that is not a watcher.
const TInputTaken* WatchedInput() { return watchedInput; }

bool OnWatcherThread() { return onWatcher; }

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

// Gives 0x00RRGGBB, not a COLORREF, from bytes stored blue, green, red. Formats other than pf32bit
// are read as three bytes a pixel.
DWORD ColourAt(TBitmap& bitmap, Integer x, Integer y) {
  const auto* row = static_cast<const Byte*>(bitmap.ScanLine(y));
  const Integer step = bitmap.PixelFormat() == pf32bit ? 4 : 3;
  const Byte* pixel = row + x * step;
  return DWORD(pixel[2]) << 16 | DWORD(pixel[1]) << 8 | pixel[0];
}

DWORD ColourAt(const TDib& dib, Integer x, Integer y) {
  const Byte* row = dib.ScanLine(y);
  // One byte becomes a grey with three equal channels: 0x80 gives 0x808080.
  if (dib.PixelFormat() == pf8bit) return DWORD(row[x]) * 0x010101u;
  const Byte* pixel = row + x * 3;
  return DWORD(pixel[2]) << 16 | DWORD(pixel[1]) << 8 | pixel[0];
}

}  // namespace tervane::test
