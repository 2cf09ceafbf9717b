#include "skin/engine/manager/SkinDirectories.h"

#include "platform/classes/Files.h"
#include "platform/text/Locale.h"

#ifdef _WIN32
#include "platform/core/ScopeExit.h"
#include "platform/core/Win32.h"
#else
#include <filesystem>
#include <system_error>

#include "platform/text/CodePage.h"
#endif

namespace tervane {

AnsiString ResolveSkinDirectory(const AnsiString& directory, const AnsiString& programFolder) {
  if (directory.starts_with("..")) {
    // Drop the program folder's own delimiter, then back to the previous one.
    AnsiString parent = programFolder.empty() ? AnsiString() : programFolder.substr(0, programFolder.size() - 1);
    while (!parent.empty() && parent.back() != '/' && parent.back() != '\\') parent.pop_back();
    return parent + (directory.size() > 3 ? directory.substr(3) : AnsiString());
  }
  if (directory.starts_with(".\\") || directory.starts_with("./")) return programFolder + directory.substr(2);
  if (PathDelim == '/' && directory.starts_with("/")) return directory;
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
  return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

AnsiString PackedSkinFileName(const AnsiString& directory, const AnsiString& name) {
  return IncludeTrailingPathDelimiter(directory) + name + kPackedSkinExtension;
}

std::vector<TacFolderEntry> ListFolder(const AnsiString& folder) {
  std::vector<TacFolderEntry> entries;
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((IncludeTrailingPathDelimiter(folder) + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  const TScopeExit closeSearch([search] { ::FindClose(search); });
  do {
    const AnsiString name = found.cFileName;
    if (name != "." && name != "..")
      entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileA(search, &found));
#else
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(AnsiToUtf8(folder), error))
    entries.push_back({Utf8ToAnsi(entry.path().filename().string()), entry.is_directory(error)});
#endif
  return entries;
}

}  // namespace tervane
