#include "skin/engine/manager/CBTHook.h"

#include <memory>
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

LRESULT CALLBACK CBTHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && cbtHandler) cbtHandler(code, wParam, lParam);
  return ::CallNextHookEx(installedHook.get(), code, wParam, lParam);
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

}  // namespace tervane
