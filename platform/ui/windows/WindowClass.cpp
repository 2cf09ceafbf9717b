/*
 * Registers window classes once per name and makes the atoms under which windows carry their
 * object pointers. RegisterWindowClass records in Registry the procedure for messages passed on,
 * so later calls with that name get it without registering again. RegistryMutex is held for the
 * whole of that work.
 */
#include "platform/ui/windows/WindowClass.h"

#include <map>
#include <mutex>

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

struct TRegisteredClass {
  WNDPROC DefaultProcedure;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<AnsiString, TRegisteredClass>& Registry() {
  static std::map<AnsiString, TRegisteredClass> registry;
  return registry;
}

const char* PropertyAtom(const char* name) {
  // An atom makes GetPropA a lookup by number; the atom lives as long as the process.
  ATOM atom = ::GlobalAddAtomA(name);
  if (!atom) RaiseLastOSError();
  // Not a string: the atom's number is packed into the pointer, which is meant for the property
  // functions and must not be read through.
  return MAKEINTATOM(atom);
}

}  // namespace

// The module of the executable, even when this code is linked into a DLL.
HINSTANCE ModuleInstance() { return ::GetModuleHandleA(nullptr); }

WNDPROC RegisterWindowClass(const TWindowClassParams& params) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto found = Registry().find(params.Name);
  // Only the name counts here: the other parameters of a repeated call are not looked at.
  if (found != Registry().end()) return found->second.DefaultProcedure;

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  WNDPROC defaultProcedure = ::DefWindowProcA;
  if (params.SystemClass) {
    // Fills in the system class's description, including the count of extra window bytes its
    // procedure relies on. Style, Background and Icon of the parameters apply only in the other
    // branch.
    if (!::GetClassInfoExA(nullptr, params.SystemClass, &windowClass))
      throw EOSError(AnsiString("Window class ") + params.SystemClass + " does not exist", ::GetLastError());
    defaultProcedure = windowClass.lpfnWndProc;
    // A class of this module, not a global or per-process DC class of the system's.
    windowClass.style &= ~static_cast<UINT>(CS_GLOBALCLASS | CS_OWNDC | CS_CLASSDC | CS_PARENTDC);
    windowClass.style |= CS_DBLCLKS;
  } else {
    windowClass.style = params.Style;
    windowClass.hbrBackground = params.Background;
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hIcon = params.Icon;
  }
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = params.Procedure;
  windowClass.hInstance = ModuleInstance();
  windowClass.lpszClassName = params.Name.c_str();
  windowClass.lpszMenuName = nullptr;
  if (!::RegisterClassExA(&windowClass)) {
    const DWORD error = ::GetLastError();
    // A class that already exists counts as registered and is recorded below. After another error
    // nothing is recorded, so a later call tries again.
    if (error != ERROR_CLASS_ALREADY_EXISTS) RaiseLastOSError(error);
  }
  Registry().emplace(params.Name, TRegisteredClass{defaultProcedure});
  return defaultProcedure;
}

const char* ControlProperty() {
  static const char* atom = PropertyAtom("TervaneControl");
  return atom;
}

const char* UtilWindowProperty() {
  static const char* atom = PropertyAtom("TervaneUtilWindow");
  return atom;
}

}  // namespace tervane
