#pragma once
// Where the skin manager looks for a skin: its skin directory resolved against the program's
// folder, and the names a packed skin is searched by. Plain text rules over Windows paths, so the
// same table holds on every build.

#include "platform/core/Types.h"

namespace tervane {

// `GetFullSkinDirectory`: `directory` resolved against `programFolder` (which ends with its
// delimiter):
//   "..\x"         the program folder's parent (with its delimiter) followed by "x";
//   ".\x", "./x"   the program folder followed by "x";
//   no ':' and no "\\" (a drive or a share)  the program folder in front;
//   anything else  unchanged.
// No trailing delimiter is added. On a system whose delimiter is '/', a path starting with '/' is
// absolute as well (the host build's temporary folders).
AnsiString ResolveSkinDirectory(const AnsiString& directory, const AnsiString& programFolder);

// A skin name given with the packed extension (".asz" in any letter case, after at least one
// character) loses it; any other name is kept.
AnsiString StripPackedExtension(const AnsiString& name);

// The folder with its trailing delimiter (kept when present, the platform's added otherwise);
// empty stays empty.
AnsiString SkinFolderWithDelimiter(const AnsiString& folder);

// The packed skin file of a name in a directory: the directory (delimiter added), the name, ".asz".
AnsiString PackedSkinFileName(const AnsiString& directory, const AnsiString& name);

inline constexpr const char* kPackedSkinExtension = ".asz";
inline constexpr const char* kSkinOptionsFileName = "Options.dat";

}  // namespace tervane

#include <vector>

namespace tervane {

// One entry of a folder.
struct TacFolderEntry {
  AnsiString Name;
  bool IsDirectory = false;
};

// The entries of a folder (names in the ANSI code page, "." and ".." left out), in the system's
// order; empty when the folder cannot be read.
std::vector<TacFolderEntry> ListFolder(const AnsiString& folder);

}  // namespace tervane
