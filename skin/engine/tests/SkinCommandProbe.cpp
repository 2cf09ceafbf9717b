// A second process for the skin command tests.
//   tervane_skin_probe register            exit code: the number the system gave "SM_ALPHACMD"
//   tervane_skin_probe handled WINDOW      exit code: the window's answer to scQueryHandled
//   tervane_skin_probe query WINDOW        sends scQueryBackground with a record of this process;
//                                          exit code: the answer kind the record holds afterwards
// WINDOW is the handle in hexadecimal.

#include <cstdlib>
#include <string>

#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/messaging/SkinMessaging.h"

using namespace tervane;

int main(int argc, char** argv) {
  if (argc < 2) return 250;
  const std::string mode = argv[1];
  if (mode == "register") return static_cast<int>(InitSkinMessaging());
  if (argc < 3) return 251;
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(argv[2], nullptr, 16)));
  if (mode == "handled") return static_cast<int>(SendSkinCommand(window, scQueryHandled));
  if (mode == "query") {
    TsBackgroundQuery query;
    SendSkinCommand(window, scQueryBackground, reinterpret_cast<NativeInt>(&query));
    return query.Kind;
  }
  return 252;
}
