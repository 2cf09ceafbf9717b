#include "launcher/tests/LauncherTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {

std::string WindowsPath(const std::string& linuxPath) {
  std::string path = "Z:" + linuxPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TLauncherProcess::TLauncherProcess(const std::string& linuxPath) {
  std::string command = "\"" + WindowsPath(linuxPath) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_))
    info_ = {};
}

TLauncherProcess::~TLauncherProcess() {
  if (!Started()) return;
  if (::WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(info_.hProcess, 1);
  ::CloseHandle(info_.hThread);
  ::CloseHandle(info_.hProcess);
}

bool TLauncherProcess::WaitForEnd(int timeoutMs) {
  return PumpUntil([&] { return Ended(); }, timeoutMs);
}

DWORD TLauncherProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

std::string SiteFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_SITE "/" + name); }
std::string StubFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_STUBS "/" + name); }
std::string AssetFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_ASSETS "/" + name); }

std::size_t RequestLogSize() {
  const std::string log = FileBytes(SiteFile(".site.log"));
  return log == "<missing>" ? 0 : log.size();
}

std::string RequestsSince(std::size_t from) {
  const std::string log = FileBytes(SiteFile(".site.log"));
  return log.size() > from ? log.substr(from) : "";
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void CopyTo(const std::string& from, const std::string& to) {
  ASSERT_TRUE(::CopyFileA(from.c_str(), to.c_str(), FALSE)) << "cannot copy " << from << " to " << to;
}

void Remove(const std::string& path) { ::DeleteFileA(path.c_str()); }

namespace {

struct TWindowsOfProcess {
  DWORD Process;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM data) {
  auto* context = reinterpret_cast<TWindowsOfProcess*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == context->Process && ::IsWindowVisible(window)) context->Found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleWindowsOf(DWORD process) {
  TWindowsOfProcess context{process, {}};
  ::EnumWindows(&CollectVisibleWindow, reinterpret_cast<LPARAM>(&context));
  return context.Found;
}

}  // namespace

HWND VisibleWindowOf(DWORD process, const char* className) {
  for (HWND window : VisibleWindowsOf(process))
    if (ClassNameOf(window) == className) return window;
  return nullptr;
}

std::optional<TPoint> CloseButtonOfProgram(DWORD process) {
  // What a window answers about a point of the screen, or nothing when it does not answer.
  auto ask = [](HWND window, UINT message, LONG x, LONG y) -> std::optional<LRESULT> {
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutA(window, message, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &answer)) return std::nullopt;
    return static_cast<LRESULT>(answer);
  };
  for (HWND window : VisibleWindowsOf(process)) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    for (LONG y = rect.top + 2; y < rect.top + 60 && y < rect.bottom; y += 2) {
      for (LONG x = rect.right - 2; x > rect.right - 120 && x > rect.left; x -= 2) {
        std::optional<LRESULT> hit = ask(window, WM_NCHITTEST, x, y);
        // A skinned form's extended border calls its whole frame HTOBJECT and tells its parts
        // apart on the mouse's own messages: a move there answers the part.
        if (hit == HTOBJECT) hit = ask(window, WM_NCMOUSEMOVE, x, y);
        if (!hit) return std::nullopt;
        if (*hit == HTCLOSE) return TPoint{x - 4, y + 2};
      }
    }
  }
  return std::nullopt;
}

namespace {

BOOL CALLBACK CollectStaticText(HWND child, LPARAM data) {
  if (ClassNameOf(child) == "Static") {
    const std::string text = WindowText(child);
    if (!text.empty()) {
      auto& collected = *reinterpret_cast<std::string*>(data);
      if (!collected.empty()) collected += "\n";
      collected += text;
    }
  }
  return TRUE;
}

}  // namespace

TAnswerer* TAnswerer::current_ = nullptr;

TAnswerer::TAnswerer(bool reactivate) : reactivate_(reactivate) {
  current_ = this;
  timer_ = ::SetTimer(nullptr, 0, 10, &TAnswerer::Tick);
  // Every position the bar is given, not samples of it: a busy machine takes fewer samples.
  progressHook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &TAnswerer::SeeMessage, nullptr, ::GetCurrentThreadId());
  watcher_ = std::make_unique<TWatcher>([this] { AnswerBoxes(); });
}

TAnswerer::~TAnswerer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.reset();
  // A box is answered by its button: one that its button did not close fails the test.
  std::string unclosed;
  for (const std::string& box : unclosed_) unclosed += "\n  " + box;
  EXPECT_TRUE(unclosed_.empty()) << "message boxes not closed by their button:" << unclosed;
  if (progressHook_) ::UnhookWindowsHookEx(progressHook_);
  ::KillTimer(nullptr, timer_);
  current_ = nullptr;
}

const TAnswered& TAnswerer::Answered() {
  const std::lock_guard<std::mutex> lock(mutex_);
  answered_.Unclosed = unclosed_;
  answered_.Keyed = keyed_;
  return answered_;
}

LRESULT CALLBACK TAnswerer::SeeMessage(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && current_ && message->message == PBM_SETPOS && ClassNameOf(message->hwnd) == "TProgressBar") {
    auto& positions = current_->answered_.Positions;
    const int position = static_cast<int>(message->wParam);
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK TAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (current_ && !current_->inTick_) {
    current_->inTick_ = true;
    current_->OnTick();
    current_->inTick_ = false;
  }
}

void TAnswerer::OnTick() {
  if (HWND form = FindProcessWindow("TfrmFileDown")) {
    if (HWND bar = ::FindWindowExA(form, nullptr, "TProgressBar", nullptr)) {
      const int position = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
      answered_.Maximum = static_cast<int>(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
      if (duringTransfer_ && position > 0) {
        const auto action = std::move(duringTransfer_);
        duringTransfer_ = nullptr;
        action(form);
      }
      if (reactivate_ && position > 0 && answered_.Reactivations == 0) {
        ++answered_.Reactivations;
        ::SendMessageA(form, WM_ACTIVATE, WA_INACTIVE, 0);
        ::SendMessageA(form, WM_ACTIVATE, WA_ACTIVE, 0);
      }
    }
  }
  // The application's display of an exception: a system message box.
  HWND systemBox = FindProcessWindow("#32770");
  if (!systemBox) {
    closingSystemBox_ = nullptr;
  } else if (systemBox != closingSystemBox_ && ::IsWindowVisible(systemBox)) {
    std::string text;
    ::EnumChildWindows(systemBox, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
    answered_.Messages.push_back("exception: " + text);
    closingSystemBox_ = systemBox;
    Answer(systemBox);
  }
  HWND box = FindProcessWindow("TMessageForm");
  if (!box) {
    closing_ = nullptr;
  } else if (box != closing_) {
    auto* dialog = dynamic_cast<TMessageForm*>(TWinControl::FindControl(box));
    if (dialog && dialog->MessageLabel() && ::IsWindowVisible(box)) {
      answered_.Messages.push_back(dialog->MessageLabel()->Caption());
      if (onMessage_) onMessage_(answered_.Messages.back());
      // Not read twice while the answer is on its way.
      closing_ = box;
      Answer(box);
    }
  }
}

// The tick only reads: a click sent and waited for here would run the box's answer (and whatever
// the program does next, a further modal box among it) inside this tick, where no later box is
// ever answered. The watcher's input goes through the system's queue to the modal loop instead.
void TAnswerer::Answer(HWND box) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    boxes_.push_back(box);
  }
  wake_.notify_all();
}

void TAnswerer::AnswerBoxes() {
  for (;;) {
    HWND box = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !boxes_.empty(); });
      if (stopping_) return;
      box = boxes_.front();
      boxes_.erase(boxes_.begin());
    }
    Click(box);
  }
}

namespace launcher_test_support {

bool Gone(HWND box) { return !::IsWindow(box) || !::IsWindowVisible(box); }

// The button that answers the box: OK (or the only button) of a system box, the first button of the
// message form.
HWND AnswerButton(HWND box) {
  if (HWND ok = ::GetDlgItem(box, IDOK); ok && ::IsWindowVisible(ok)) return ok;
  for (const char* kind : {"TButton", "Button"})
    for (HWND child = ::FindWindowExA(box, nullptr, kind, nullptr); child; child = ::FindWindowExA(box, child, kind, nullptr))
      if (::IsWindowVisible(child)) return child;
  return nullptr;
}

// Whether the window `under` at the place of the box's button is another form of the box's thread
// that the box's modal loop disabled, while the box has the foreground.
bool UnderADisabledForm(HWND box, HWND under) {
  const HWND form = under ? ::GetAncestor(under, GA_ROOT) : nullptr;
  return form && form != box && ::GetWindowThreadProcessId(form, nullptr) == ::GetWindowThreadProcessId(box, nullptr) &&
         !::IsWindowEnabled(form) && ::GetForegroundWindow() == box;
}

RECT WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

}  // namespace launcher_test_support

void TAnswerer::Click(HWND box) {
  using namespace launcher_test_support;
  // The box is placed (the skinning may move it when it activates) and drawn before it is clicked:
  // its button must be where the pointer goes, under nothing else.
  HWND button = nullptr;
  HWND under = nullptr;
  TPoint target{};
  const bool placed = WaitUntil([&] {
    if (Gone(box)) return true;
    button = AnswerButton(box);
    if (!button) return false;
    // Still where it was once the main thread has handled all it had queued (a move of the box on
    // its activation among them).
    const RECT before = WindowRectOf(button);
    if (const TInputTaken* taken = WatchedInput()) taken->Drained();
    const RECT after = WindowRectOf(button);
    if (!::EqualRect(&before, &after)) return false;
    target = {(after.left + after.right) / 2, (after.top + after.bottom) / 2};
    under = ::WindowFromPoint(POINT{target.X, target.Y});
    return under == button || UnderADisabledForm(box, under);
  });
  if (Gone(box)) return;
  if (placed && under == button) {
    // A click on the button closes the box, or the test fails (the box is closed all the same).
    const bool closed = ClickToClose(target, box);
    ParkCursor();
    if (!closed) Fail("a click on its button did not close it", box);
    return;
  }
  if (placed) {
    // While the box and its border window were shown, the display told the form below that the
    // border window's place was exposed, and Wine then raised that form over the box in its own
    // order of windows (no call of the program moved it), although the screen still shows the
    // box on top: a click there goes to the form, which the box's modal loop disabled. Nothing
    // brings the box back above it; the keyboard's road answers the box: its button has the
    // focus, Enter presses it. The boxes the pointer can reach are clicked.
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++keyed_;
    }
    PressKey(VK_RETURN);
    if (!WaitUntil([&] { return Gone(box); })) {
      ::PostMessageA(box, WM_CLOSE, 0, 0);
      Fail("Enter on its focused button did not close it", box);
    }
    ParkCursor();
    return;
  }
  const std::string there = under ? ClassNameOf(under) : std::string("nothing");
  ::PostMessageA(box, WM_CLOSE, 0, 0);
  Fail("its button never lay under the pointer's place (" + there + " lay there)", box);
}

void TAnswerer::Fail(const std::string& why, HWND box) {
  const std::lock_guard<std::mutex> lock(mutex_);
  unclosed_.push_back(ClassNameOf(box) + ": " + why);
}

}  // namespace tervane::test
