#include "skin/engine/manager/CBTHook.h"

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

namespace tervane {

namespace {

struct TUnhook {
  void operator()(HHOOK hook) const { ::UnhookWindowsHookEx(hook); }
};
using TOwnedHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, TUnhook>;

TOwnedHook installedHook;
TacCBTHandler cbtHandler;
TacCBTHookRemovedHandler removedHandler;

int handlerFailures = 0;

void HandlerFailed(const char* what) {
  if (handlerFailures++ > 0) return;
  std::string text = "Skinning: a window is left unskinned: ";
  text += what;
  text += "\n";
  ::OutputDebugStringA(text.c_str());
}

LRESULT CALLBACK CBTHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // The hooks installed before ours see the event first, as they would without us; our answer is
  // theirs, so skinning never stops a window from being made or activated. When one of them
  // refuses the event (the window is not made, or not activated) the skinning is not asked:
  // what it attached would belong to no window.
  const LRESULT result = ::CallNextHookEx(installedHook.get(), code, wParam, lParam);
  // The system called us: nothing may unwind into it. A handler that fails (a window that cannot
  // be subclassed, say) leaves that window as it is, and the window is still made.
  if (result == 0 && code >= 0 && cbtHandler) {
    try {
      cbtHandler(code, wParam, lParam);
    } catch (const std::exception& error) {
      HandlerFailed(error.what());
    } catch (...) {
      HandlerFailed("an unknown exception");
    }
  }
  return result;
}

}  // namespace

void SetCBTHookHandler(TacCBTHandler handler) { cbtHandler = std::move(handler); }

void SetCBTHookRemovedHandler(TacCBTHookRemovedHandler handler) { removedHandler = std::move(handler); }

void InstallThreadCBTHook() {
  if (installedHook) return;
  installedHook.reset(::SetWindowsHookExA(WH_CBT, CBTHookProc, nullptr, ::GetCurrentThreadId()));
}

void RemoveThreadCBTHook() {
  if (!installedHook) return;
  installedHook.reset();
  if (removedHandler) removedHandler();
}

HHOOK ThreadCBTHook() { return installedHook.get(); }

int CBTHookHandlerFailures() { return handlerFailures; }

}  // namespace tervane
