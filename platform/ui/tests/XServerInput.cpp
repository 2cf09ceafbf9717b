/*
 * Sends mouse and key input by running the Unix tool xdotool through a shell started from Wine.
 * The input helpers build an argument string and pass it to RunXdotool, which returns once the
 * shell's marker file appears or the wait times out. They drop its result, so a caller learns of a
 * failure only by what the windows do.
 */
#include "platform/ui/tests/XServerInput.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/core/Win32.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {

namespace {

constexpr char kXdotool[] = "/usr/bin/xdotool";

// Wine maps the Unix root as drive Z:.
bool UnixFileExists(const std::string& path) {
  std::string windowsPath = "Z:" + path;
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  return ::GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes one single-quoted shell word; an inner quote closes the word, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A marker the shell writes once xdotool has ended: a Unix program started through Wine is no
// Windows process to wait on.
std::string MarkerPath() {
  // Atomic because watcher threads and the main thread may both ask; with the process id it keeps
  // marker names apart.
  static std::atomic<int> counter{0};
  char path[128];
  std::snprintf(path, sizeof path, "/tmp/tervane-xinput-%lu-%d", ::GetCurrentProcessId(), ++counter);
  return path;
}

bool Finished(const std::string& marker) { return UnixFileExists(marker); }

}  // namespace

bool XServerInputAvailable() {
  char display[64];
  // A DISPLAY too long for the buffer still counts, since the call then returns the size needed.
  return UnixFileExists(kXdotool) && ::GetEnvironmentVariableA("DISPLAY", display, sizeof display) > 0;
}

bool RunXdotool(const std::string& arguments) {
  // The marker is touched after a semicolon, whatever xdotool's exit status, so true means it
  // ended, not that it succeeded.
  const std::string marker = MarkerPath();
  // Wine splits the command line as Windows does: the shell's script goes in double quotes.
  std::string command = "Z:\\bin\\sh -c \"" + std::string(kXdotool) + " " + arguments + "; touch " + marker + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hProcess) ::CloseHandle(process.hProcess);
  if (process.hThread) ::CloseHandle(process.hThread);
  const auto done = [&] { return Finished(marker); };
  // The main thread must pump here so its windows can handle the input while xdotool runs; a
  // watcher only polls.
  const bool ended = OnWatcherThread() ? WaitUntil(done) : PumpUntil(done);
  std::string windowsMarker = "Z:" + marker;
  for (char& c : windowsMarker)
    if (c == '/') c = '\\';
  ::DeleteFileA(windowsMarker.c_str());
  return ended;
}

void XMoveTo(TPoint screen) { RunXdotool("mousemove " + std::to_string(screen.X) + " " + std::to_string(screen.Y)); }

void XClickAt(TPoint screen, int button) {
  RunXdotool("mousemove " + std::to_string(screen.X) + " " + std::to_string(screen.Y) + " click " +
             std::to_string(button));
}

void XRightClickAt(TPoint screen) { XClickAt(screen, 3); }

void XRightClickHere() { RunXdotool("click 3"); }

void XDrag(TPoint from, TPoint to) {
  std::string steps = "mousemove " + std::to_string(from.X) + " " + std::to_string(from.Y) + " mousedown 1";
  // Moves in quarters so the target sees motion while the button is down: from 100 to 200 gives
  // 125, 150, 175, 200. Multiplying before dividing makes the last step land exactly on the end
  // point.
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step)
    steps += " sleep 0.03 mousemove " + std::to_string(from.X + (to.X - from.X) * step / kSteps) + " " +
             std::to_string(from.Y + (to.Y - from.Y) * step / kSteps);
  RunXdotool(steps + " sleep 0.03 mouseup 1");
}

void XKey(const std::string& keys) { RunXdotool("key " + keys); }

void XType(const std::string& text) { RunXdotool("type --delay 30 " + Quoted(text)); }

}  // namespace tervane::test
