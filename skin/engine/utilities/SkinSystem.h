#pragma once
// What the skinning code asks of the system: the caption font's height, the minimize animation, a
// debugger, 32-bit emulation; and the module's start and end, which decide once whether a 32-bit
// program runs on a 64-bit Windows without desktop composition (the caption painters and the glow
// permission read that).

#include <functional>

#include "platform/core/Types.h"

namespace tervane {

// `CaptionFontHeight`: lfHeight of the system's caption font, 0 when the system does not answer.
// (The font itself, `CreateCaptionFont`, is not made here: nothing in this system draws with it.)
Integer CaptionFontHeight();

// `GetWindowsMinAnimation`, `SetWindowsMinAnimation`: the system's minimize and restore animation.
bool GetWindowsMinAnimation();
void SetWindowsMinAnimation(bool on);
// Where that setting is read and written: the system's by default. Tests give a store of their
// own (Wine keeps no setting and always answers off); an empty store gives the system back.
struct TacMinAnimationStore {
  std::function<bool()> Get;
  std::function<void(bool on)> Set;
};
void SetWindowsMinAnimationStore(TacMinAnimationStore store);

// `DebuggerAttached`: the system's answer; true when it has no way to tell.
bool DebuggerAttached();
// `RunningUnderWow64`: a 32-bit process on a 64-bit Windows; false when the system cannot tell.
bool RunningUnderWow64();
// Where that answer comes from: the system by default. Tests give one of their own (the machines
// that run them run no 32-bit program, so the system always says no); an empty one gives the
// system back.
void SetWow64Query(std::function<bool()> query);

// Module start and end, counted: the first start sets `Wow64WithoutComposition` when the process
// runs under WOW64 and desktop composition is off (the caller asks the desktop window manager);
// the last end clears it.
void StartSkinUtilities(bool desktopCompositionEnabled);
void EndSkinUtilities();
bool Wow64WithoutComposition();
// Whether a start has not been ended yet.
bool SkinUtilitiesStarted();

}  // namespace tervane
