#pragma once
// Helpers of the launcher's tests under Wine: the product folder and the web server's folder as
// Windows paths, file contents, the test stubs, and an answerer: a timer on the main thread, inside
// every message loop (modal ones included), reads the message boxes and samples the download
// form's progress bar; a watcher thread answers each box as a shop does, by a click on its button.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Win32.h"

namespace tervane::test {

// "Z:\..." for a path of the Linux side.
std::string WindowsPath(const std::string& linuxPath);
// The web server's folder (served as /tervane/), the stubs, the authored assets.
std::string SiteFile(const std::string& name);
std::string StubFile(const std::string& name);
std::string AssetFile(const std::string& name);

// The web server's log of requests: its size now, and the requests logged since it had size
// `from`; how often `part` occurs in `text`.
std::size_t RequestLogSize();
std::string RequestsSince(std::size_t from);
int CountOf(const std::string& text, const std::string& part);

// The whole file, or "<missing>".
std::string FileBytes(const std::string& path);
void PutFile(const std::string& path, const std::string& bytes);
void CopyTo(const std::string& from, const std::string& to);
void Remove(const std::string& path);

// The launcher program started as a shop starts it (its path a Linux one); ended, if it still runs,
// when this goes.
class TLauncherProcess {
 public:
  explicit TLauncherProcess(const std::string& linuxPath);
  ~TLauncherProcess();
  TLauncherProcess(const TLauncherProcess&) = delete;
  TLauncherProcess& operator=(const TLauncherProcess&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  DWORD Id() const { return info_.dwProcessId; }
  // Waits (at most `timeoutMs`) until the program waits for input with none pending.
  bool Idle(int timeoutMs) const { return ::WaitForInputIdle(info_.hProcess, static_cast<DWORD>(timeoutMs)) == 0; }
  bool Ended() const { return ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
  // Pumps this thread's messages until the program ended (at most `timeoutMs`); answers whether it
  // did.
  bool WaitForEnd(int timeoutMs);
  // Its exit code (STILL_ACTIVE while it runs).
  DWORD ExitCode() const;

 private:
  PROCESS_INFORMATION info_{};
};

// A visible top-level window of the process `process` with the class `className`, or null.
HWND VisibleWindowOf(DWORD process, const char* className);
// Where a click closes a window of the process `process`: the first point of a caption row, from
// the right, that one of its visible top-level windows calls its close button; null when none does.
std::optional<TPoint> CloseButtonOfProgram(DWORD process);

// What happened while an answerer was installed.
struct TAnswered {
  // Texts of the message boxes, in order; each was answered once read. The application's display
  // of an exception (a system message box) is recorded as "exception: " + its text.
  std::vector<std::string> Messages;
  // The boxes their button did not close, each with why (then closed by the system's close message
  // so that the test goes on); any fails the test when the answerer goes. And the boxes answered by
  // Enter, as Wine had raised a disabled form of the program over them (see TAnswerer::Click).
  std::vector<std::string> Unclosed;
  int Keyed = 0;
  // Every position the download form's bar was given, each different from the one before, and
  // the bar's maximum when last sampled.
  std::vector<int> Positions;
  int Maximum = -1;
  // Times the download form was activated again during its transfer.
  int Reactivations = 0;
};

class TWatcher;

class TAnswerer {
 public:
  // `reactivate`: once the transfer has begun, deactivate and activate the download form again.
  explicit TAnswerer(bool reactivate = false);
  // Runs `action` once, with the download form's window, as soon as its transfer has begun (on
  // the main thread, inside the loop that runs during the transfer).
  void DuringTransfer(std::function<void(HWND form)> action) { duringTransfer_ = std::move(action); }
  // Runs `action` on the main thread with each message form's text, once read and before it is
  // answered (the box is shown and can be looked at).
  void OnMessage(std::function<void(const std::string& text)> action) { onMessage_ = std::move(action); }
  ~TAnswerer();
  TAnswerer(const TAnswerer&) = delete;
  TAnswerer& operator=(const TAnswerer&) = delete;

  const TAnswered& Answered();

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static LRESULT CALLBACK SeeMessage(int code, WPARAM wParam, LPARAM lParam);
  void OnTick();
  // Hands a box that was read to the watcher, which clicks its button.
  void Answer(HWND box);
  // The watcher's loop: each box handed over is clicked, bounded in time.
  void AnswerBoxes();
  void Click(HWND box);
  void Fail(const std::string& why, HWND box);

  static TAnswerer* current_;
  UINT_PTR timer_ = 0;
  HHOOK progressHook_ = nullptr;
  bool reactivate_;
  std::function<void(HWND)> duringTransfer_;
  std::function<void(const std::string&)> onMessage_;
  bool inTick_ = false;
  HWND closing_ = nullptr;
  HWND closingSystemBox_ = nullptr;
  TAnswered answered_;

  // Shared with the watcher: the boxes to answer, and the end.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<HWND> boxes_;
  bool stopping_ = false;
  std::vector<std::string> unclosed_;
  int keyed_ = 0;
  std::unique_ptr<TWatcher> watcher_;
};

}  // namespace tervane::test
