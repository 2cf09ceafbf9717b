#pragma once
// Settings of the user's desktop that skinned frames follow, and what the process can learn of how
// it runs. Under Windows they are the system's (SystemParametersInfoA, kernel32 functions looked up
// by name); elsewhere the caption font is that of the Wine prefix the Windows tests run in, the
// minimize animation a setting of the process, and there is no 32-bit emulation.

#include <optional>

#include "platform/core/Types.h"

namespace tervane {

// The height (lfHeight, negative for a character height) of the caption font of the non-client
// metrics; 0 when the system does not answer.
Integer GetCaptionFontHeight();

// Whether windows animate when minimized and restored (ANIMATIONINFO.iMinAnimate); false when the
// system does not answer. Setting it sends no change notification.
bool GetMinimizeAnimation();
void SetMinimizeAnimation(bool on);

// IsDebuggerPresent's answer; empty when the system lacks that function. On other systems, whether
// a tracer is attached to the process.
std::optional<bool> QueryDebuggerPresent();
// True when the process is a 32-bit one on a 64-bit Windows (IsWow64Process); false when the
// function is missing or fails, and on other systems.
bool QueryWow64Process();

}  // namespace tervane
