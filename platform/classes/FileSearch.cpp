/*
 * Walks a folder and hands back one matching entry at a time, through the system's pattern search
 * under Windows and through readdir with fnmatch on host. FindFirst drops any search still held by
 * the record, opens a new one and stores it in `State` only once a wanted entry was found.
 * FindNext continues from that state, and FindClose or the record's destructor ends it, closing
 * the system handle through the state's destructor.
 */
#include "platform/classes/FileSearch.h"

#include "platform/classes/Files.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/text/CodePage.h"
#endif

namespace tervane {

namespace {
#ifndef _WIN32
constexpr Integer kSearchFileNotFound = 2;
constexpr Integer kSearchPathNotFound = 3;
#endif
constexpr Integer kSearchNoMoreFiles = 18;
}  // namespace

#ifdef _WIN32

class TFileSearchState {
 public:
  explicit TFileSearchState(HANDLE handle, Integer attributes) : handle_(handle), attributes_(attributes) {}
  ~TFileSearchState() { ::FindClose(handle_); }
  TFileSearchState(const TFileSearchState&) = delete;
  TFileSearchState& operator=(const TFileSearchState&) = delete;

  // The current entry when it is wanted, else the next wanted one; false at the end.
  bool Wanted(WIN32_FIND_DATAA& data) {
    // The entry passed in is tested before another is fetched, so the one FindFirstFileA or
    // FindNextFileA has just delivered is not lost.
    for (;;) {
      const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!directory || (attributes_ & faDirectory)) return true;
      if (!::FindNextFileA(handle_, &data)) return false;
    }
  }
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
  Integer attributes_;
};

namespace {
void FillSearchRec(TSearchRec& found, const WIN32_FIND_DATAA& data) {
  found.Name = data.cFileName;
  found.Attr = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? faDirectory : 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  found.Size = (static_cast<Int64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
}  // namespace

Integer FindFirst(const AnsiString& pattern, Integer attributes, TSearchRec& found) {
  FindClose(found);
  WIN32_FIND_DATAA data{};
  // c_str() ends at the first NUL for the system, so a pattern with one inside would search for a
  // shorter name.
  if (pattern.find('\0') != AnsiString::npos) return ERROR_FILE_NOT_FOUND;
  const HANDLE handle = ::FindFirstFileA(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<Integer>(::GetLastError());
  auto state = std::make_unique<TFileSearchState>(handle, attributes);
  // On this return `state` goes out of scope and closes the handle, and `found` stays without a
  // search.
  if (!state->Wanted(data)) return ERROR_FILE_NOT_FOUND;
  FillSearchRec(found, data);
  found.State = std::move(state);
  return 0;
}

Integer FindNext(TSearchRec& found) {
  if (!found.State) return kSearchNoMoreFiles;
  WIN32_FIND_DATAA data{};
  if (!::FindNextFileA(found.State->Handle(), &data) || !found.State->Wanted(data)) return kSearchNoMoreFiles;
  FillSearchRec(found, data);
  return 0;
}

#else

class TFileSearchState {
 public:
  TFileSearchState(DIR* dir, AnsiString folder, AnsiString mask, Integer attributes)
      : dir_(dir), folder_(std::move(folder)), mask_(std::move(mask)), attributes_(attributes) {}
  ~TFileSearchState() { ::closedir(dir_); }
  TFileSearchState(const TFileSearchState&) = delete;
  TFileSearchState& operator=(const TFileSearchState&) = delete;

  // The next wanted entry into `found`; false at the end.
  bool Next(TSearchRec& found) {
    // The mask is tested first, so stat runs only for names that match.
    while (const dirent* entry = ::readdir(dir_)) {
      if (::fnmatch(mask_.c_str(), entry->d_name, FNM_CASEFOLD) != 0) continue;
      struct stat info {};
      // Entries that cannot be examined, such as a link whose target is gone, are passed over and
      // do not end the search. As stat follows links, a link to a directory counts as a directory.
      if (::stat((folder_ + entry->d_name).c_str(), &info) != 0) continue;
      const bool directory = S_ISDIR(info.st_mode);
      if (directory && !(attributes_ & faDirectory)) continue;
      found.Name = Utf8ToAnsi(entry->d_name);
      found.Attr = directory ? faDirectory : 0;
      found.Size = directory ? 0 : static_cast<Int64>(info.st_size);
      return true;
    }
    return false;
  }

 private:
  DIR* dir_;
  AnsiString folder_;  // UTF-8, with its trailing delimiter (empty: the current folder)
  AnsiString mask_;    // UTF-8
  Integer attributes_;
};

Integer FindFirst(const AnsiString& pattern, Integer attributes, TSearchRec& found) {
  FindClose(found);
  if (pattern.find('\0') != AnsiString::npos) return kSearchFileNotFound;
  const AnsiString folder = AnsiToUtf8(ExtractFilePath(pattern));
  // Only the opendir call needs "."; the state keeps the empty folder, so that Next builds plain
  // relative names.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return kSearchPathNotFound;
  auto state = std::make_unique<TFileSearchState>(dir, folder, AnsiToUtf8(ExtractFileName(pattern)), attributes);
  if (!state->Next(found)) return kSearchFileNotFound;
  found.State = std::move(state);
  return 0;
}

Integer FindNext(TSearchRec& found) {
  if (!found.State || !found.State->Next(found)) return kSearchNoMoreFiles;
  return 0;
}

#endif

void FindClose(TSearchRec& found) { found.State.reset(); }

// These are defaulted here because destroying the unique_ptr needs the complete TFileSearchState,
// which the header only declares.
TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;
TSearchRec::TSearchRec(TSearchRec&&) noexcept = default;
TSearchRec& TSearchRec::operator=(TSearchRec&&) noexcept = default;

}  // namespace tervane
