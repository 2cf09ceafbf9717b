#pragma once
// The running process as the system knows it: its id, the program's name on its command line and
// the file of its executable.
//
// The names match the Windows calls on purpose; inside namespace tervane they are ours.

#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace tervane {

// The operating system's id of this process.
LongWord GetCurrentProcessId();

// The first element of the program's command line (the program as it was started), without the
// quotes around it; empty when the system gives none.
WideString CommandLineProgram();

// The full path of the running executable (GetModuleFileName of the program; /proc/self/exe on
// Linux); empty when the system cannot tell.
WideString GetModuleFileNameText();

// The program's parameters in the ANSI code page. ParamStr(0) is the full path of the executable;
// ParamStr(1) to ParamStr(ParamCount()) are the parameters after the program on its command line;
// any other index answers an empty string.
Integer ParamCount();
AnsiString ParamStr(Integer index);

// How the runtime splits a command line into the program and its parameters (Windows hands a
// program one line): elements are separated by runs of blanks and control characters; a double
// quote starts or ends a quoted run, in which blanks belong to the element, and is itself dropped;
// there are no escapes. An element that is only a pair of quotes is skipped.
std::vector<AnsiString> SplitCommandLine(std::string_view commandLine);

}  // namespace tervane
