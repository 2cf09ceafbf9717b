/*
 * Answers questions about the desktop and the process in two builds. Under Windows each call asks
 * the system afresh through SystemParametersInfoA or a kernel32 function; elsewhere the answers
 * are constants, a variable of the process or a line of /proc.
 */
#include "platform/system/DesktopSettings.h"

#include <cstddef>

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <fstream>
#include <string>
#endif

namespace tervane {

#ifdef _WIN32

namespace {

// The metrics as Windows before Vista knew them (without iPaddedBorderWidth): every version
// accepts this size.
constexpr UINT kNonClientMetricsSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
static_assert(kNonClientMetricsSize == 340, "NONCLIENTMETRICSA without its last field is 340 bytes");

// The module is already loaded in the process and this takes no reference, so nothing is to be
// freed.
HMODULE Kernel32() { return ::GetModuleHandleA("kernel32.dll"); }

}  // namespace

Integer GetCaptionFontHeight() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = kNonClientMetricsSize;
  if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0)) return 0;
  return metrics.lfCaptionFont.lfHeight;
}

bool GetMinimizeAnimation() {
  ANIMATIONINFO info{};
  info.cbSize = sizeof(info);
  return ::SystemParametersInfoA(SPI_GETANIMATION, sizeof(info), &info, 0) && info.iMinAnimate != 0;
}

void SetMinimizeAnimation(bool on) {
  ANIMATIONINFO info{};
  info.cbSize = sizeof(info);
  info.iMinAnimate = on ? -1 : 0;
  ::SystemParametersInfoA(SPI_SETANIMATION, sizeof(info), &info, 0);
}

std::optional<bool> QueryDebuggerPresent() {
  using TIsDebuggerPresent = BOOL(WINAPI*)();
  // Looked up at run time, so the program still starts where kernel32 does not export the
  // function.
  const HMODULE kernel = Kernel32();
  const auto query = kernel ? reinterpret_cast<TIsDebuggerPresent>(
                                  reinterpret_cast<void*>(::GetProcAddress(kernel, "IsDebuggerPresent")))
                            : nullptr;
  if (!query) return std::nullopt;
  return query() != FALSE;
}

bool QueryWow64Process() {
  using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
  const HMODULE kernel = Kernel32();
  const auto query = kernel ? reinterpret_cast<TIsWow64Process>(
                                  reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                            : nullptr;
  BOOL wow64 = FALSE;
  // The order matters: wow64 means something only after the function was found and its call
  // succeeded.
  return query && query(::GetCurrentProcess(), &wow64) && wow64;
}

#else

namespace {

bool hostMinimizeAnimation = false;

}  // namespace

// The caption font height Wine's prefix answers (skin_engine_utilities_tests holds both to it).
Integer GetCaptionFontHeight() { return -12; }

bool GetMinimizeAnimation() { return hostMinimizeAnimation; }

void SetMinimizeAnimation(bool on) { hostMinimizeAnimation = on; }

std::optional<bool> QueryDebuggerPresent() {
  std::ifstream status("/proc/self/status");
  // The label is 10 characters long, so substr(10) leaves a tab and the number; stoi skips the
  // tab. "0" means no tracer, any other number is the tracer's process id.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0) return std::stoi(line.substr(10)) != 0;
  // Reached when the file or the line is missing.
  return false;
}

bool QueryWow64Process() { return false; }

#endif

}  // namespace tervane
