#pragma once
// Folder names as the skin manager builds them: Windows separators, whatever system runs it; and the
// platform's search of a folder, passed through.

#include "platform/classes/FileSearch.h"
#include "platform/core/Types.h"

namespace tervane {

// `AddTrailingBackslash`: empty stays empty; a path ending in "\" is kept; a final "/" becomes
// "\"; a one-character path is a drive letter and gets ":\"; any other path gets "\".
AnsiString AddTrailingBackslash(const AnsiString& path);

// `ApplicationFolder`: the folder of the program file (ParamStr(0)) with its trailing delimiter
// ("\" under Windows).
AnsiString ApplicationFolder();

// `SearchFirst`, `SearchNext`, `SearchClose`: the platform's FindFirst, FindNext and FindClose.
inline Integer SearchFirst(const AnsiString& pattern, Integer attributes, TSearchRec& found) {
  return FindFirst(pattern, attributes, found);
}
inline Integer SearchNext(TSearchRec& found) { return FindNext(found); }
inline void SearchClose(TSearchRec& found) { FindClose(found); }

}  // namespace tervane
