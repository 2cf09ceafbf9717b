#pragma once
// The running process as the system knows it: its id, the program's name on its command line and
// the file of its executable.
//
// The names match the Windows calls on purpose; inside namespace tervane they are ours.

#include "platform/Types.h"

namespace tervane {

// The operating system's id of this process.
LongWord GetCurrentProcessId();

// The first element of the program's command line (the program as it was started), without the
// quotes around it; empty when the system gives none.
WideString CommandLineProgram();

// The full path of the running executable (GetModuleFileName of the program; /proc/self/exe on
// Linux); empty when the system cannot tell.
WideString GetModuleFileNameText();

}  // namespace tervane
