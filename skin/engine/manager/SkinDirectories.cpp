/*
 * Builds skin paths by text rules alone and lists folders. Only ListFolder reads the disk; the
 * other functions do not check that a path exists.
 */
#include "skin/engine/manager/SkinDirectories.h"

#include "platform/classes/Files.h"
#include "platform/text/Locale.h"
#include "skin/engine/utilities/SkinPaths.h"

namespace tervane {

AnsiString ResolveSkinDirectory(const AnsiString& directory, const AnsiString& programFolder) {
  // With the program folder "C:\App\Bin\", "..\Skins" cuts the parent back to "C:\App\" and gives
  // "C:\App\Skins".
  if (directory.starts_with("..")) {
    // Drop the program folder's own delimiter, then back to the previous one.
    AnsiString parent = programFolder.empty() ? AnsiString() : programFolder.substr(0, programFolder.size() - 1);
    while (!parent.empty() && parent.back() != '/' && parent.back() != '\\') parent.pop_back();
    // Skips the two dots and their delimiter; a bare ".." has nothing after them and gives the
    // parent alone.
    return parent + (directory.size() > 3 ? directory.substr(3) : AnsiString());
  }
  if (directory.starts_with(".\\") || directory.starts_with("./")) return programFolder + directory.substr(2);
  if (PathDelim == '/' && directory.starts_with("/")) return directory;
  // "Skins\Blue" gets the program folder in front, while "D:\Skins" falls through unchanged.
  if (directory.find(':') == AnsiString::npos && directory.find("\\\\") == AnsiString::npos)
    return programFolder + directory;
  return directory;
}

AnsiString StripPackedExtension(const AnsiString& name) {
  const std::size_t length = std::char_traits<char>::length(kPackedSkinExtension);
  if (name.size() > length && AnsiSameText(name.substr(name.size() - length), kPackedSkinExtension))
    return name.substr(0, name.size() - length);
  return name;
}

AnsiString SkinFolderWithDelimiter(const AnsiString& folder) {
  // An empty folder gets no delimiter, since a lone one would point at the root.
  return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

AnsiString PackedSkinFileName(const AnsiString& directory, const AnsiString& name) {
  return IncludeTrailingPathDelimiter(directory) + name + kPackedSkinExtension;
}

std::vector<TacFolderEntry> ListFolder(const AnsiString& folder) {
  std::vector<TacFolderEntry> entries;
  TSearchRec found;
  // The search returns plain files as well as folders, so each entry's own attribute decides
  // IsDirectory.
  for (Integer result = SearchFirst(IncludeTrailingPathDelimiter(folder) + "*", faDirectory, found); result == 0;
       result = SearchNext(found))
    if (found.Name != "." && found.Name != "..") entries.push_back({found.Name, (found.Attr & faDirectory) != 0});
  SearchClose(found);
  return entries;
}

}  // namespace tervane
