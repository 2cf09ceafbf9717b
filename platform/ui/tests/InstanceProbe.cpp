// A small program for the single-instance test, doing what the launcher's entry does.
//   tervane_ui_probe hold TITLE   runs an application titled TITLE with a main form until that
//                                 form is closed (exit code 0)
//   tervane_ui_probe check TITLE  the start-up test: exit code 3 when a window titled TITLE exists
//                                 and is an application window, 4 when it is another window, 0 when
//                                 there is none

#include <cstring>
#include <string>

#include "platform/ui/windows/Application.h"

using namespace tervane;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::string title = argv[2];
  Application->Initialize();
  if (mode == "check") {
    HWND found = ::FindWindowA(nullptr, title.c_str());
    if (!found) return 0;
    char className[64] = {};
    ::GetClassNameA(found, className, sizeof className);
    return std::strcmp(className, "TApplication") == 0 ? 3 : 4;
  }
  if (mode != "hold") return 2;
  Application->SetTitle(title);
  TForm* form = nullptr;
  Application->CreateForm(&form);
  form->SetCaption("probe main form");
  form->SetBounds(0, 0, 200, 100);
  Application->Run();
  return 0;
}
