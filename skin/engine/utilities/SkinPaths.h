#pragma once
// Folder names as the skin manager builds them: Windows separators, whatever system runs it.

#include "platform/core/Types.h"

namespace tervane {

// `AddTrailingBackslash`: empty stays empty; a path ending in "\" is kept; a final "/" becomes
// "\"; a one-character path is a drive letter and gets ":\"; any other path gets "\".
AnsiString AddTrailingBackslash(const AnsiString& path);

// `ApplicationFolder`: the folder of the program file (ParamStr(0)) with its trailing delimiter
// ("\" under Windows).
AnsiString ApplicationFolder();

}  // namespace tervane
