#pragma once
// The thread CBT hook through which the default skin manager reaches windows that have no form
// skinner of their own (dialogs, message boxes). At most one is installed in the process: the
// default manager installs it when it applies its skin and removes it when the skin goes, and a
// manager that becomes the default takes it over (the old default's hook goes first).
//
// The hook procedure hands each event to the handler the dialog skinning registers and then to the
// next hook; with no handler it only passes the event on.

#include <functional>

#include "platform/core/Win32.h"

namespace tervane {

// Sees every CBT event of the thread (code, wParam, lParam) before the next hook does.
using TacCBTHandler = std::function<void(int code, WPARAM wParam, LPARAM lParam)>;
// Null: the hook passes every event on.
void SetCBTHookHandler(TacCBTHandler handler);
// Runs once the installed hook has been removed (the dialog skinning frees what the hook made).
using TacCBTHookRemovedHandler = std::function<void()>;
void SetCBTHookRemovedHandler(TacCBTHookRemovedHandler handler);

// `InstallCBTHook`'s system part: hooks the current thread (nothing when a hook is installed).
void InstallThreadCBTHook();
// `RemoveCBTHook`'s system part: unhooks (nothing when none is installed).
void RemoveThreadCBTHook();
// `CBTHookHandle`: the installed hook, null when none.
HHOOK ThreadCBTHook();
// How many times the handler raised since the program started. Each is swallowed by the hook (an
// exception must not cross into the system), its window left unskinned; the first is written to
// the debugger's output.
int CBTHookHandlerFailures();

}  // namespace tervane
