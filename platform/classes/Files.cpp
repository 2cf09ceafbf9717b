/*
 * Splits and joins path names, and wraps the system's file and directory calls so that both builds
 * behave alike. The name helpers work on text alone and rest on LastDelimiter, which steps over
 * double-byte characters. Below them come two sets of the same functions, one on Win32 calls and
 * one on POSIX calls, where names pass through NativeName and errno values are turned into Windows
 * error numbers. Names with a NUL inside are turned down before they reach most system calls.
 * ForceDirectories and RemoveDirectoryTree build on the smaller functions and judge success by
 * whether the directory exists at the end.
 */
#include "platform/classes/Files.h"

#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/core/OsError.h"
#include "platform/text/CodePage.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#undef DeleteFile
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace tervane {

// ---- Names (the same on both builds) -----------------------------------------------------------

namespace {

constexpr std::string_view kPathDelimiters = "\\/";
constexpr std::string_view kNameDelimiters = "\\/:";
// The dot sits among the other delimiters so that whichever comes last decides. In "a.b\file" that
// is the '\\', so the name has no extension.
constexpr std::string_view kExtDelimiters = ".\\/:";

// A byte's role depends on the ones before it, so the walk starts at the beginning of the text.
// With a lead byte at 0, index 1 is reached by the inner step and gives true; index 2 is reached
// by the loop and gives false.
bool IsTrailByteAt(const AnsiString& text, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i)
    if (IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(text[i]))) {
      if (++i == index) return true;
    }
  return false;
}

// The index of the last character of `text` that is one of `delimiters`; the trail byte of a
// double-byte character never counts.
std::size_t LastDelimiter(std::string_view delimiters, const AnsiString& text) {
  // The scan runs forward and keeps the latest match, because lead and trail bytes cannot be told
  // apart reliably from the end.
  std::size_t found = AnsiString::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(text[i]))) {
      ++i;
      continue;
    }
    if (delimiters.find(text[i]) != std::string_view::npos) found = i;
  }
  return found;
}

// The system calls take C strings, so "a\0b" would act on "a". Callers test for this first.
bool ContainsNul(const AnsiString& name) { return name.find('\0') != AnsiString::npos; }

}  // namespace

bool IsPathDelimiter(const AnsiString& text, std::size_t index) {
  // The bounds test must come first, and the walk from the start of the text is left until the
  // byte looks like a delimiter.
  return index < text.size() && kPathDelimiters.find(text[index]) != std::string_view::npos &&
         !IsTrailByteAt(text, index);
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
  std::size_t i = LastDelimiter(kNameDelimiters, fileName);
  return i == AnsiString::npos ? AnsiString() : fileName.substr(0, i + 1);
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  std::size_t i = LastDelimiter(kNameDelimiters, fileName);
  if (i == AnsiString::npos) return {};
  // Keep the delimiter of a root ("c:\", "/").
  if (i > 0 && IsPathDelimiter(fileName, i) && kNameDelimiters.find(fileName[i - 1]) == std::string_view::npos)
    return fileName.substr(0, i);
  return fileName.substr(0, i + 1);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  std::size_t i = LastDelimiter(kNameDelimiters, fileName);
  // A name that ends in a delimiter gives an empty result.
  return i == AnsiString::npos ? fileName : fileName.substr(i + 1);
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  std::size_t i = LastDelimiter(kExtDelimiters, fileName);
  return i != AnsiString::npos && fileName[i] == '.' ? fileName.substr(i) : AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  std::size_t i = LastDelimiter(kExtDelimiters, fileName);
  // Without an extension the cut falls at the end of the text, so "a" with ".bak" gives "a.bak",
  // as "a.txt" does.
  if (i == AnsiString::npos || fileName[i] != '.') i = fileName.size();
  return fileName.substr(0, i) + extension;
}

// An empty path comes back as the delimiter alone.
AnsiString IncludeTrailingPathDelimiter(const AnsiString& path) {
  if (!path.empty() && IsPathDelimiter(path, path.size() - 1)) return path;
  return path + PathDelim;
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path) {
  // One delimiter at most is removed, so "a//" becomes "a/".
  if (!path.empty() && IsPathDelimiter(path, path.size() - 1)) return path.substr(0, path.size() - 1);
  return path;
}

// Works from the innermost level outwards until a directory exists, then creates the levels on the
// way back. With "c:\a" present, "c:\a\b\c" first calls itself for "c:\a\b", creates that, and
// then creates "c".
bool ForceDirectories(const AnsiString& directory) {
  AnsiString dir = ExcludeTrailingPathDelimiter(directory);
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  AnsiString parent = ExtractFileDir(dir);
  // ExtractFileDir answers "c:" for "c:" itself, and without the comparison with `dir` the
  // recursion would not end there. An empty parent means a name relative to the current directory.
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
#ifdef _WIN32
  if (ContainsNul(dir)) return false;
  ::CreateDirectoryA(dir.c_str(), nullptr);
#else
  if (ContainsNul(dir)) return false;
  ::mkdir(AnsiToUtf8(dir).c_str(), 0777);
#endif
  return DirectoryExists(dir);  // also true when another process made it meanwhile
}

// ---- Windows -----------------------------------------------------------------------------------

#ifdef _WIN32

namespace {

HANDLE ToHandle(THandle handle) { return reinterpret_cast<HANDLE>(handle); }
// INVALID_HANDLE_VALUE has all bits set, so a failed CreateFileA turns into InvalidFileHandle
// without a separate test.
THandle FromHandle(HANDLE handle) { return reinterpret_cast<THandle>(handle); }

// Windows wants to know what others may still do, while our modes say what they may not;
// deny-write therefore becomes FILE_SHARE_READ. The mask leaves out the open mode and the high
// byte of fmCreate, so fmCreate alone selects compat, which shares nothing. An unlisted value such
// as 0x0050 gives false.
bool ShareModeFor(Word mode, DWORD& share) {
  switch (mode & 0x00F0) {
    case fmShareCompat:
    case fmShareExclusive: share = 0; return true;
    case fmShareDenyWrite: share = FILE_SHARE_READ; return true;
    case fmShareDenyRead: share = FILE_SHARE_WRITE; return true;
    case fmShareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; return true;
    default: return false;
  }
}

}  // namespace

THandle FileOpen(const AnsiString& fileName, Word mode) {
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  DWORD share = 0;
  // The two low bits can also hold 3, which has no entry in kAccess and must be refused before the
  // table is read.
  if ((mode & 3) > fmOpenReadWrite || !ShareModeFor(mode, share) || ContainsNul(fileName)) {
    SetLastOSError(os_error::InvalidParameter);
    return InvalidFileHandle;
  }
  return FromHandle(::CreateFileA(fileName.c_str(), kAccess[mode & 3], share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

THandle FileCreate(const AnsiString& fileName, Word mode) {
  DWORD share = 0;
  if (!ShareModeFor(mode, share) || ContainsNul(fileName)) {
    SetLastOSError(os_error::InvalidParameter);
    return InvalidFileHandle;
  }
  // CREATE_ALWAYS empties an existing file, where OPEN_EXISTING in FileOpen fails if there is
  // none.
  return FromHandle(::CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

Integer FileRead(THandle handle, void* buffer, Integer count) {
  DWORD done = 0;
  // The sign is tested before the cast, which would turn -1 into a request for 4294967295 bytes.
  // At the end of the file the call succeeds with 0 bytes.
  if (count < 0 || !::ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<Integer>(done);
}

Integer FileWrite(THandle handle, const void* buffer, Integer count) {
  DWORD done = 0;
  if (count < 0 || !::WriteFile(ToHandle(handle), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<Integer>(done);
}

Int64 FileSeek(THandle handle, Int64 offset, TSeekOrigin origin) {
  if (origin > soEnd) {
    SetLastOSError(os_error::InvalidParameter);
    return -1;
  }
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  // The origin is passed on as it is, because 0, 1 and 2 are also the values of FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (!::SetFilePointerEx(ToHandle(handle), distance, &position, origin)) return -1;
  return position.QuadPart;
}

bool FileSetSize(THandle handle, Int64 size) {
  // SetEndOfFile cuts at the current position, so the position is moved to `size` and put back
  // afterwards. After a cut to 10 bytes a position of 50 is restored as 50, beyond the new end.
  Int64 position = FileSeek(handle, 0, soCurrent);
  if (position < 0 || FileSeek(handle, size, soBeginning) < 0) return false;
  bool done = ::SetEndOfFile(ToHandle(handle)) != 0;
  // Saved because the seek that restores the position may replace the error of SetEndOfFile.
  DWORD error = ::GetLastError();
  FileSeek(handle, position, soBeginning);
  ::SetLastError(error);
  return done;
}

void FileClose(THandle handle) { ::CloseHandle(ToHandle(handle)); }

bool FileExists(const AnsiString& fileName) {
  if (ContainsNul(fileName)) return false;
  DWORD attributes = ::GetFileAttributesA(fileName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const AnsiString& directory) {
  if (ContainsNul(directory)) return false;
  DWORD attributes = ::GetFileAttributesA(directory.c_str());
  // The failure value has all bits set, the directory bit included, so it must be ruled out or a
  // missing name would pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DeleteFile(const AnsiString& fileName) {
  return !ContainsNul(fileName) && ::DeleteFileA(fileName.c_str()) != 0;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  // The flags let the move replace an existing target and reach another volume by copying and
  // deleting.
  return !ContainsNul(oldName) && !ContainsNul(newName) &&
         ::MoveFileExA(oldName.c_str(), newName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

AnsiString GetCurrentDir() {
  // Asked with no buffer, the call answers the size with the closing NUL; the second call answers
  // the length without it. For "c:\a" these are 5 and 4, and the resize drops the spare character.
  DWORD length = ::GetCurrentDirectoryA(0, nullptr);
  AnsiString dir(length, '\0');
  length = ::GetCurrentDirectoryA(length, dir.data());
  dir.resize(length);
  return dir;
}

AnsiString GetTempDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD length = ::GetTempPathA(sizeof buffer, buffer);
  // A length above the buffer means that nothing usable was written, so the current directory
  // serves instead.
  if (length == 0 || length > MAX_PATH) return IncludeTrailingPathDelimiter(GetCurrentDir());
  return IncludeTrailingPathDelimiter(AnsiString(buffer, length));
}

AnsiString CreateTempDirectory(const AnsiString& prefix) {
  AnsiString base = GetTempDirectory() + prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-";
  // CreateDirectoryA itself claims the name, so two callers cannot both get the same directory. A
  // taken name moves on to the next number, 999999 being followed by 0; any other error ends the
  // loop at once and is raised below.
  for (unsigned attempt = 0; attempt < 10000; ++attempt) {
    AnsiString dir = base + std::to_string((::GetTickCount64() + attempt) % 1000000);
    if (::CreateDirectoryA(dir.c_str(), nullptr)) return dir + PathDelim;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  RaiseLastOSError();
}

bool RemoveDirectoryTree(const AnsiString& directory) {
  AnsiString dir = ExcludeTrailingPathDelimiter(directory);
  // An empty name would turn the search mask below into "\*", the root of the current drive.
  if (dir.empty() || ContainsNul(dir)) return false;
  WIN32_FIND_DATAA entry;
  HANDLE find = ::FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    // RemoveDirectoryA takes only empty directories, so the contents go first. Read-only marks are
    // cleared because DeleteFileA refuses such files. The search handle is closed before the
    // directory itself is removed, as an open one would keep it in place.
    do {
      AnsiString name = entry.cFileName;
      if (name == "." || name == "..") continue;
      AnsiString path = dir + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesA(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      // A junction is removed itself, never followed.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveDirectoryTree(path);
      else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ::RemoveDirectoryA(path.c_str());
      else
        ::DeleteFileA(path.c_str());
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryA(dir.c_str());
  // Failures on single entries are not reported on their own; they show here, because a directory
  // that still holds something stays. One that was missing from the start gives true.
  return !DirectoryExists(dir);
}

// ---- Host --------------------------------------------------------------------------------------

#else

namespace {

// Passing through the signed type keeps -1 intact both ways, so descriptor -1 and
// InvalidFileHandle stand for each other.
int ToFd(THandle handle) { return static_cast<int>(static_cast<NativeInt>(handle)); }
THandle FromFd(int fd) { return static_cast<THandle>(static_cast<NativeInt>(fd)); }

std::string NativeName(const AnsiString& name) { return AnsiToUtf8(name); }

// The Windows error for a failed open: a missing directory on the way is "path not found".
LongWord OpenError(int error, const AnsiString& fileName) {
  // ENOENT covers both a missing file and a missing directory, which Windows tells apart. For
  // "/x/a.txt" without "/x" the answer is PathNotFound. `error` came in by value, so the stat
  // inside DirectoryExists cannot disturb it.
  if (error == ENOENT) {
    AnsiString dir = ExtractFileDir(fileName);
    if (!dir.empty() && dir != fileName && !DirectoryExists(dir)) return os_error::PathNotFound;
  }
  return OsErrorFromErrno(error);
}

bool LockForShareMode(int fd, Word mode) {
  int operation;
  // Shared locks can be held side by side, but an exclusive one tolerates no other. OpenFile has
  // already refused values above fmShareDenyNone, so the default case is deny-none, which takes no
  // lock.
  switch (mode & 0x00F0) {
    case fmShareCompat:
    case fmShareExclusive: operation = LOCK_EX; break;
    case fmShareDenyWrite:
    case fmShareDenyRead: operation = LOCK_SH; break;
    default: return true;
  }
  // LOCK_NB makes a conflict fail at once instead of waiting. An interrupted call is tried again.
  while (::flock(fd, operation | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Common path of FileOpen and FileCreate: opens, examines, locks and, if asked, empties the file.
// Once the descriptor is open, a failure in any later step closes it again.
THandle OpenFile(const AnsiString& fileName, int flags, Word mode, bool truncate) {
  if ((mode & 0x00F0) > fmShareDenyNone || ContainsNul(fileName)) {
    SetLastOSError(os_error::InvalidParameter);
    return InvalidFileHandle;
  }
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started through exec. The
    // 0666 is reduced by the process's umask and matters only when the file is created.
    fd = ::open(NativeName(fileName).c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetLastOSError(OpenError(errno, fileName));
    return InvalidFileHandle;
  }
  // The type must be checked after opening, since POSIX lets a directory be opened for reading.
  struct stat info;
  LongWord error = os_error::Success;
  if (::fstat(fd, &info) != 0)
    error = OsErrorFromErrno(errno);
  else if (S_ISDIR(info.st_mode))
    error = os_error::AccessDenied;  // as the system answers for a directory
  else if (!LockForShareMode(fd, mode))
    error = os_error::SharingViolation;
  else if (truncate && ::ftruncate(fd, 0) != 0)  // only once the lock is ours
    error = OsErrorFromErrno(errno);
  // errno was converted into `error` before this point, because close may change it.
  if (error != os_error::Success) {
    ::close(fd);
    SetLastOSError(error);
    return InvalidFileHandle;
  }
  return FromFd(fd);
}

}  // namespace

THandle FileOpen(const AnsiString& fileName, Word mode) {
  static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if ((mode & 3) > fmOpenReadWrite) {
    SetLastOSError(os_error::InvalidParameter);
    return InvalidFileHandle;
  }
  return OpenFile(fileName, kAccess[mode & 3], mode, false);
}

THandle FileCreate(const AnsiString& fileName, Word mode) {
  // O_TRUNC is left out on purpose: it would empty the file before the lock is held, even when
  // another process has it locked.
  return OpenFile(fileName, O_RDWR | O_CREAT, mode, true);
}

Integer FileRead(THandle handle, void* buffer, Integer count) {
  if (count < 0) {
    SetLastOSError(os_error::InvalidParameter);
    return -1;
  }
  ssize_t done;
  do {
    done = ::read(ToFd(handle), buffer, static_cast<std::size_t>(count));
  } while (done < 0 && errno == EINTR);
  if (done < 0) SetLastOSError(OsErrorFromErrno(errno));
  // May be fewer bytes than asked for, and 0 at the end of the file.
  return static_cast<Integer>(done);
}

Integer FileWrite(THandle handle, const void* buffer, Integer count) {
  if (count < 0) {
    SetLastOSError(os_error::InvalidParameter);
    return -1;
  }
  const char* bytes = static_cast<const char*>(buffer);
  Integer written = 0;
  // write may accept only part of the data, so the rest is offered again. If 60 of 100 bytes go
  // through and the next call fails, the answer is 60 with the error set; -1 means that nothing
  // was written. A count of 0 makes no system call.
  while (written < count) {
    ssize_t done = ::write(ToFd(handle), bytes + written, static_cast<std::size_t>(count - written));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      SetLastOSError(done < 0 ? OsErrorFromErrno(errno) : os_error::WriteFault);
      return written > 0 ? written : -1;
    }
    written += static_cast<Integer>(done);
  }
  return written;
}

Int64 FileSeek(THandle handle, Int64 offset, TSeekOrigin origin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The test also guards the table, which has just three entries.
  if (origin > soEnd) {
    SetLastOSError(os_error::InvalidParameter);
    return -1;
  }
  off_t position = ::lseek(ToFd(handle), static_cast<off_t>(offset), kWhence[origin]);
  if (position < 0) {
    SetLastOSError(OsErrorFromErrno(errno));
    return -1;
  }
  return static_cast<Int64>(position);
}

bool FileSetSize(THandle handle, Int64 size) {
  if (size < 0) {
    SetLastOSError(os_error::InvalidParameter);
    return false;
  }
  int result;
  do {
    // ftruncate does not move the file position, so nothing has to be saved and restored here.
    // Added bytes read as zeros.
    result = ::ftruncate(ToFd(handle), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) SetLastOSError(OsErrorFromErrno(errno));
  return result == 0;
}

// Closing also gives up the lock taken by LockForShareMode, unless a duplicate of the descriptor
// is still open.
void FileClose(THandle handle) { ::close(ToFd(handle)); }

bool FileExists(const AnsiString& fileName) {
  struct stat info;
  // stat follows links, so a link counts as what it points to, and one without a target does not
  // exist.
  return !ContainsNul(fileName) && ::stat(NativeName(fileName).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const AnsiString& directory) {
  struct stat info;
  return !ContainsNul(directory) && ::stat(NativeName(directory).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFile(const AnsiString& fileName) {
  // As DirectoryExists follows links, a link to a directory is refused here as well.
  return !ContainsNul(fileName) && !DirectoryExists(fileName) && ::unlink(NativeName(fileName).c_str()) == 0;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  // rename puts the new file in place of an existing target in one step, so other programs see
  // either the old file or the new one.
  return !ContainsNul(oldName) && !ContainsNul(newName) &&
         ::rename(NativeName(oldName).c_str(), NativeName(newName).c_str()) == 0;
}

AnsiString GetCurrentDir() {
  std::string buffer(256, '\0');
  // ERANGE means that the buffer is too small, and it doubles from 256 to 512 and so on. Any other
  // error gives an empty result.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return Utf8ToAnsi(buffer);
}

AnsiString GetTempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty is treated as unset.
  return IncludeTrailingPathDelimiter(Utf8ToAnsi(dir && *dir ? dir : "/tmp"));
}

AnsiString CreateTempDirectory(const AnsiString& prefix) {
  std::string pattern = NativeName(GetTempDirectory() + prefix) + "-XXXXXX";
  // mkdtemp writes the unique letters over the six X's in `pattern` itself and creates the
  // directory, so the name is read back from there afterwards.
  if (!::mkdtemp(pattern.data())) RaiseLastOSError(OsErrorFromErrno(errno));
  return Utf8ToAnsi(pattern) + PathDelim;
}

namespace {

// Works on native names, so entries that code page 949 cannot spell are removed too.
void RemoveNativeTree(const std::string& native) {
  // Clears the contents before the final rmdir, which takes only an empty directory. If the
  // directory cannot be opened, rmdir is still tried. A stream stays open for each level while its
  // subdirectories are handled.
  if (DIR* stream = ::opendir(native.c_str())) {
    while (dirent* entry = ::readdir(stream)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = native + "/" + name;
      struct stat info;
      // Symbolic links are removed themselves, never followed.
      if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        RemoveNativeTree(path);
      else
        ::unlink(path.c_str());
    }
    ::closedir(stream);
  }
  ::rmdir(native.c_str());
}

}  // namespace

bool RemoveDirectoryTree(const AnsiString& directory) {
  AnsiString dir = ExcludeTrailingPathDelimiter(directory);
  // The name of the root, "/", is empty once its delimiter is gone, and so is refused here too.
  if (dir.empty() || ContainsNul(dir)) return false;
  RemoveNativeTree(NativeName(dir));
  // RemoveNativeTree returns no result, so whatever it could not delete shows only in the
  // directory still being there.
  return !DirectoryExists(dir);
}

#endif

}  // namespace tervane
