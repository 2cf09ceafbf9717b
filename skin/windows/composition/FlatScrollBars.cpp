/*
 * Looks up the flat scroll bar switch in the common controls already loaded and calls it; a
 * missing window, library or entry means no effect.
 */
#include "skin/windows/composition/FlatScrollBars.h"

namespace tervane {

void SwitchFlatScrollBars(HWND window, bool on) {
  using TCall = BOOL(WINAPI*)(HWND);
  const HMODULE library = ::GetModuleHandleA("comctl32.dll");
  if (!window || !library) return;
  const char* name = on ? "InitializeFlatSB" : "UninitializeFlatSB";
  if (auto call = reinterpret_cast<TCall>(reinterpret_cast<void*>(::GetProcAddress(library, name)))) call(window);
}

}  // namespace tervane
