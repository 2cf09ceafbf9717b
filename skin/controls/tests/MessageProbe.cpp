// A second process for the message origin tests: sends or posts one message to a window of the
// test and ends.
//   tervane_message_probe send|post|ask WINDOW MSG WPARAM LPARAM     (numbers in hexadecimal)
// Exit code 0 once the message was handed over (a send waits at most five seconds for its answer);
// for ask, a send, 0 when the answer was 0, 1 for any other answer, 2 without one.

#include <cstdlib>
#include <string>

#include "platform/core/Win32.h"

namespace {
unsigned long long Hex(const char* text) { return std::strtoull(text, nullptr, 16); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 250;
  const std::string mode = argv[1];
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Hex(argv[2])));
  const auto msg = static_cast<UINT>(Hex(argv[3]));
  const auto wParam = static_cast<WPARAM>(Hex(argv[4]));
  const auto lParam = static_cast<LPARAM>(Hex(argv[5]));
  if (mode == "post") return ::PostMessageA(window, msg, wParam, lParam) ? 0 : 1;
  if (mode != "send" && mode != "ask") return 251;
  DWORD_PTR answer = 0;
  if (!::SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL, 5000, &answer)) return 2;
  return mode == "ask" && answer != 0 ? 1 : 0;
}
