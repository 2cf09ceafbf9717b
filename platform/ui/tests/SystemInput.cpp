#include "platform/ui/tests/SystemInput.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/core/Win32.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {

namespace {

// From a watcher: returns once the watched thread has read its queue twice since now. The first
// time it handles the message sent to it before it looks at its input, and so takes in that same
// read the input that came before (when any is for it); the second time it has handled that input,
// or sits in a loop the input began.
void AwaitTaken() {
  if (const TInputTaken* taken = WatchedInput()) {
    taken->Reading();
    taken->Reading();
  }
}

// `oneRead`: the events go together and are waited for as one (the clicks of a double click,
// which must not lie further apart than its time allows).
void Send(std::vector<INPUT>& inputs, bool oneRead = false) {
  if (inputs.empty()) return;
  if (OnWatcherThread()) {
    // The windows' thread may sit in a modal loop (moving, sizing, a menu) that reads the mouse's
    // state as it takes each event: each event goes once the one before has been taken and
    // handled, so that loop sees each of them as it was.
    if (oneRead) {
      ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
      AwaitTaken();
      return;
    }
    for (INPUT& input : inputs) {
      ::SendInput(1, &input, sizeof(INPUT));
      AwaitTaken();
    }
    return;
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  SettleInput();
}

INPUT KeyInput(Word key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

INPUT UnicodeInput(wchar_t unit, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = static_cast<WORD>(unit);
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

// The key press that makes `key`, with its modifier around it.
void AppendPress(std::vector<INPUT>& inputs, Word key, TModifier modifier) {
  Word held = 0;
  switch (modifier) {
    case TModifier::Shift: held = VK_SHIFT; break;
    case TModifier::Control: held = VK_CONTROL; break;
    case TModifier::Alt: held = VK_MENU; break;
    case TModifier::None: break;
  }
  if (held) inputs.push_back(KeyInput(held, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  if (held) inputs.push_back(KeyInput(held, true));
}

// Absolute pointer coordinates run from 0 to 65535 over the primary screen; the system maps them
// back to pixels rounding down, so round up here to land on the pixel asked for.
LONG Normalised(Integer pixel, int extent) {
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + extent - 1) / extent);
}

INPUT MouseInput(TPoint screen, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = Normalised(screen.X, ::GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = Normalised(screen.Y, ::GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
  return input;
}

}  // namespace

TPoint ScreenPointOf(TControl* control, TPoint offset) {
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    RECT rect{};
    ::GetWindowRect(windowed->Handle(), &rect);
    return {rect.left + offset.X, rect.top + offset.Y};
  }
  const TRect bounds = control->BoundsRect();
  return control->Parent()->ClientToScreen({bounds.Left + offset.X, bounds.Top + offset.Y});
}

TPoint ScreenCenterOf(TControl* control) {
  return ScreenPointOf(control, {control->Width() / 2, control->Height() / 2});
}

TPoint ScreenCenterOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool SettleInput(int timeoutMs) {
  const bool emptied =
      PumpUntil([] { return (HIWORD(::GetQueueStatus(QS_ALLINPUT)) & QS_INPUT) == 0; }, timeoutMs);
  // Then what the input set going: a key or click often posts a follow-up message, or leaves a
  // repaint.
  const bool rested = PumpUntilIdle();
  return emptied && rested;
}

void MoveTo(TPoint screen) {
  std::vector<INPUT> inputs{MouseInput(screen, 0)};
  Send(inputs);
}

namespace {

// Two presses at one place within the double-click time make a double click: a press that should
// stay a single one waits out the rest of that time after the press before it there.
std::atomic<DWORD> lastPressTick{0};
std::atomic<LONG> lastPressX{-1000};
std::atomic<LONG> lastPressY{-1000};

void AwaitSinglePressAt(TPoint screen) {
  const int nearX = ::GetSystemMetrics(SM_CXDOUBLECLK);
  const int nearY = ::GetSystemMetrics(SM_CYDOUBLECLK);
  if (std::abs(screen.X - lastPressX.load()) > nearX || std::abs(screen.Y - lastPressY.load()) > nearY) return;
  const DWORD apart = ::GetDoubleClickTime() + 50;
  const DWORD since = ::GetTickCount() - lastPressTick.load();
  if (since >= apart) return;
  if (OnWatcherThread()) ::Sleep(apart - since);
  else PumpUntil([&] { return ::GetTickCount() - lastPressTick.load() >= apart; });
}

void NotePressAt(TPoint screen) {
  lastPressTick = ::GetTickCount();
  lastPressX = screen.X;
  lastPressY = screen.Y;
}

}  // namespace

void ClickAt(TPoint screen) {
  AwaitSinglePressAt(screen);
  std::vector<INPUT> inputs{MouseInput(screen, 0), MouseInput(screen, MOUSEEVENTF_LEFTDOWN),
                            MouseInput(screen, MOUSEEVENTF_LEFTUP)};
  Send(inputs);
  NotePressAt(screen);
}

void Click(TControl* control) { ClickAt(ScreenCenterOf(control)); }

void DoubleClickAt(TPoint screen) {
  AwaitSinglePressAt(screen);  // its first press starts a click of its own
  std::vector<INPUT> inputs{MouseInput(screen, 0), MouseInput(screen, MOUSEEVENTF_LEFTDOWN),
                            MouseInput(screen, MOUSEEVENTF_LEFTUP), MouseInput(screen, MOUSEEVENTF_LEFTDOWN),
                            MouseInput(screen, MOUSEEVENTF_LEFTUP)};
  Send(inputs, true);
  NotePressAt(screen);
}

void LeftButton(bool down) {
  std::vector<INPUT> inputs(1);
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  Send(inputs);
}

void RightClickAt(TPoint screen) {
  std::vector<INPUT> inputs{MouseInput(screen, 0), MouseInput(screen, MOUSEEVENTF_RIGHTDOWN),
                            MouseInput(screen, MOUSEEVENTF_RIGHTUP)};
  Send(inputs);
}

void Drag(TPoint from, TPoint to) {
  AwaitSinglePressAt(from);
  std::vector<INPUT> inputs{MouseInput(from, 0), MouseInput(from, MOUSEEVENTF_LEFTDOWN)};
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step) {
    inputs.push_back(MouseInput({from.X + (to.X - from.X) * step / kSteps, from.Y + (to.Y - from.Y) * step / kSteps}, 0));
  }
  inputs.push_back(MouseInput(to, 0));  // at rest at the end, one more move before the release
  inputs.push_back(MouseInput(to, MOUSEEVENTF_LEFTUP));
  Send(inputs);
  NotePressAt(from);
}

bool DragThroughMoveLoop(TPoint from, TPoint by, const std::function<void()>& during, bool systemLoop) {
  std::atomic<bool> done{false};
  const DWORD loopThread = ::GetCurrentThreadId();
  const TInputTaken taken;
  bool ended = false;
  {
    TWatcher watcher([&] {
      MoveTo(from);
      AwaitSinglePressAt(from);
      const long pressed = taken.Mark();
      std::vector<INPUT> press{MouseInput(from, MOUSEEVENTF_LEFTDOWN)};
      Send(press);
      NotePressAt(from);
      // The press is read and handled: a system loop has begun inside its handling and reads the
      // mouse itself (it flags itself before it has settled in to read: on a starved machine a
      // drag ended a step short when the first step came before), a drag of the program's own has
      // taken the capture.
      if (systemLoop) WaitUntil([&] { return InMoveSizeLoop(loopThread); });
      taken.Pressed(pressed);
      // Each step is read where the drag runs before the next one goes (a step that stays where
      // the pointer is makes no message to wait for).
      constexpr int kSteps = 4;
      TPoint last = from;
      for (int step = 1; step <= kSteps; ++step) {
        const TPoint at{from.X + by.X * step / kSteps, from.Y + by.Y * step / kSteps};
        const long before = taken.Mark();
        MoveTo(at);
        // A system loop that has ended (early: the test then fails on where the window is) reads
        // no further step.
        if (at.X != last.X || at.Y != last.Y)
          WaitUntil([&] { return taken.Moved(before, at) || (systemLoop && !InMoveSizeLoop(loopThread)); });
        last = at;
      }
      // A system loop ends on the release without taking the release's place: it keeps the last
      // move it read. The pointer, at rest at the end, reports its place once more before the
      // button goes up, as a real mouse does.
      const TPoint to{from.X + by.X, from.Y + by.Y};
      MoveTo(to);
      if (during) during();
      std::vector<INPUT> release{MouseInput(to, MOUSEEVENTF_LEFTUP)};
      Send(release);
      done = true;
    });
    ended = PumpUntil([&] { return done.load(); });
  }
  // The release's consequences: the loop's end, the last move or size and their repaints.
  const bool rested = PumpUntilIdle();
  return ended && rested;
}

void PressKey(Word key, TModifier modifier) {
  std::vector<INPUT> inputs;
  AppendPress(inputs, key, modifier);
  Send(inputs);
}

namespace {

bool ThreadFlags(DWORD threadId, DWORD flags) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return ::GetGUIThreadInfo(threadId, &info) && (info.flags & flags) != 0;
}

}  // namespace

namespace {

// What the watched thread took: a count of its input messages, and of its key releases and pointer
// messages the last one's key or position with the count it was taken at.
std::atomic<long> takenCount{0};
std::atomic<long> releaseTakenAt{0};
std::atomic<WPARAM> releasedKey{0};
std::atomic<long> pointerTakenAt{0};
std::atomic<LONG> pointerX{0};
std::atomic<LONG> pointerY{0};
std::atomic<long> pressTakenAt{0};
// The marks Drained posts to a probe window, the last one taken.
constexpr UINT kDrainMark = WM_APP + 0x3A7;
std::atomic<long> drainPosted{0};
std::atomic<long> drainTaken{0};

LRESULT CALLBACK SeeTaken(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  const UINT kind = message->message;
  const bool key = kind >= WM_KEYFIRST && kind <= WM_KEYLAST;
  const bool pointer = (kind >= WM_MOUSEFIRST && kind <= WM_MOUSELAST) || (kind >= WM_NCMOUSEMOVE && kind <= WM_NCXBUTTONDBLCLK);
  if (code == HC_ACTION && wParam == PM_REMOVE && kind == kDrainMark) drainTaken = static_cast<long>(message->wParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && (key || pointer)) {
    const long count = ++takenCount;
    if (kind == WM_KEYUP || kind == WM_SYSKEYUP) {
      releasedKey = message->wParam;
      releaseTakenAt = count;
    } else if (pointer) {
      pointerX = message->pt.x;
      pointerY = message->pt.y;
      pointerTakenAt = count;
      // A press soon after a release at the same place comes as a double click.
      if (kind == WM_LBUTTONDOWN || kind == WM_NCLBUTTONDOWN || kind == WM_LBUTTONDBLCLK || kind == WM_NCLBUTTONDBLCLK)
        pressTakenAt = count;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TInputTaken::TInputTaken() {
  hook_ = ::SetWindowsHookExA(WH_GETMESSAGE, &SeeTaken, nullptr, ::GetCurrentThreadId());
  probe_ = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TInputTaken::~TInputTaken() {
  if (probe_) ::DestroyWindow(probe_);
  if (hook_) ::UnhookWindowsHookEx(hook_);
}

long TInputTaken::Mark() const { return takenCount.load(); }

bool TInputTaken::Reading() const {
  // A message sent to a window of the thread is handled only where the thread reads its queue.
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutA(probe_, WM_NULL, 0, 0, SMTO_NORMAL, kHangMs, &result) != 0;
}

bool TInputTaken::Drained() const {
  // Posted messages are taken in the order they came.
  const long mark = ++drainPosted;
  if (!::PostMessageA(probe_, kDrainMark, static_cast<WPARAM>(mark), 0)) return false;
  return WaitUntil([&] { return drainTaken.load() >= mark; }) && Reading();
}

namespace {

BOOL CALLBACK NoteUnpainted(HWND child, LPARAM unpainted) {
  if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(unpainted) = true;
  return TRUE;
}

bool LeftToPaint(HWND window) {
  if (::GetUpdateRect(window, nullptr, FALSE)) return true;
  bool unpainted = false;
  ::EnumChildWindows(window, &NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
  return unpainted;
}

}  // namespace

bool TInputTaken::Painted(HWND window) const {
  return WaitUntil([&] { return !::IsWindow(window) || !LeftToPaint(window); }) && Reading();
}

bool TInputTaken::Released(long mark, Word key) const {
  return releaseTakenAt.load() > mark && releasedKey.load() == key;
}

bool TInputTaken::KeyReleased(long mark, Word key) const {
  return WaitUntil([&] { return Released(mark, key); }) && Reading();
}

bool TInputTaken::Pressed(long mark) const {
  return WaitUntil([&] { return pressTakenAt.load() > mark; }) && Reading();
}

bool TInputTaken::Moved(long mark, TPoint screen) const {
  return pointerTakenAt.load() > mark && pointerX.load() == screen.X && pointerY.load() == screen.Y && Reading();
}

bool TInputTaken::PointerAt(long mark, TPoint screen) const {
  return WaitUntil([&] { return pointerTakenAt.load() > mark && pointerX.load() == screen.X && pointerY.load() == screen.Y; }) &&
         Reading();
}

bool InMoveSizeLoop(DWORD threadId) { return ThreadFlags(threadId, GUI_INMOVESIZE); }
bool InMenuOrMoveLoop(DWORD threadId) { return ThreadFlags(threadId, GUI_INMENUMODE | GUI_INMOVESIZE); }

bool EscapeUntil(const std::function<bool()>& over) {
  for (int press = 0; press < 3; ++press) {
    if (over()) return true;
    PressKey(VK_ESCAPE);
    if (WaitUntil(over, 5000)) return true;
  }
  return over();
}

bool ClickToClose(TPoint at, HWND box) {
  ClickAt(at);
  if (WaitUntil([box] { return !::IsWindow(box) || !::IsWindowVisible(box); })) return true;
  if (::IsWindow(box)) ::PostMessageA(box, WM_CLOSE, 0, 0);
  return false;
}

void PressKeys(std::initializer_list<Word> keys) {
  for (Word key : keys) PressKey(key);
}

void TypeText(const std::string& text) {
  if (text.empty()) return;
  const int length = ::MultiByteToWideChar(949, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(949, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  std::vector<INPUT> inputs;
  for (wchar_t unit : wide) {
    const SHORT scan = unit < 0x80 ? ::VkKeyScanA(static_cast<char>(unit)) : -1;
    if (scan != -1 && (HIBYTE(scan) & ~1) == 0) {
      AppendPress(inputs, LOBYTE(scan), HIBYTE(scan) & 1 ? TModifier::Shift : TModifier::None);
    } else {
      inputs.push_back(UnicodeInput(unit, false));
      inputs.push_back(UnicodeInput(unit, true));
    }
  }
  Send(inputs);
}

}  // namespace tervane::test
