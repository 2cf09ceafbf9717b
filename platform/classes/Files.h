#pragma once
// Files and paths. File names are 8-bit text in the ANSI code page (949): under Windows they go to
// the system's A calls as they are; on host they are converted to UTF-8 and otherwise passed on
// unchanged ('\\' is not translated).
//
// Path delimiters: PathDelim is '\\' under Windows and '/' on host. The name helpers (Extract*,
// ChangeFileExt, the trailing-delimiter pair) accept both '\\' and '/' as path delimiters and ':'
// as the drive delimiter on both builds, so settings that hold Windows paths split the same way
// everywhere. They scan double-byte text by character, never by byte.
//
// The handle calls (FileOpen ... FileClose) report failure with InvalidFileHandle or -1 and leave
// the reason in GetLastOSError(), as Windows error numbers on every build.

#include <utility>

#include "platform/core/Types.h"

// <windows.h> names DeleteFileA by this macro; where it came first, it would rename our function
// in this translation unit only.
#ifdef DeleteFile
#undef DeleteFile
#endif

namespace tervane {

#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif
constexpr char DriveDelim = ':';

// An operating-system file handle: a Windows HANDLE or a POSIX descriptor, widened to a pointer-
// sized integer. All bits set means none on both systems.
using THandle = NativeUInt;
constexpr THandle InvalidFileHandle = static_cast<THandle>(-1);

// File modes: one open mode or fmCreate, combined with one share mode.
constexpr Word fmCreate = 0xFF00;  // create, or truncate an existing file; opened for reading and writing
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;  // as exclusive
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// Seek origins, shared by the handle calls and the streams.
enum TSeekOrigin : Word { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Share modes are kept by the system under Windows; on host they are advisory whole-file locks
// (exclusive for compat and exclusive, shared for deny-write and deny-read, none for deny-none),
// which other processes of ours observe too.
THandle FileOpen(const AnsiString& fileName, Word mode);
// Creates or truncates; `mode` carries the share mode (fmCreate itself may be included).
THandle FileCreate(const AnsiString& fileName, Word mode = fmShareExclusive);
// Bytes read or written, or -1.
Integer FileRead(THandle handle, void* buffer, Integer count);
Integer FileWrite(THandle handle, const void* buffer, Integer count);
// The new position, or -1. Positions before the start fail.
Int64 FileSeek(THandle handle, Int64 offset, TSeekOrigin origin);
// Cuts or extends the file to `size` bytes; the position is left where it was.
bool FileSetSize(THandle handle, Int64 size);
void FileClose(THandle handle);

// Owns an open file handle and closes it once.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(THandle handle) : handle_(handle) {}
  TFileHandle(TFileHandle&& other) noexcept : handle_(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~TFileHandle() { Reset(); }

  THandle Get() const { return handle_; }
  bool Valid() const { return handle_ != InvalidFileHandle; }
  THandle Release() { return std::exchange(handle_, InvalidFileHandle); }
  void Reset(THandle handle = InvalidFileHandle) {
    if (Valid()) FileClose(handle_);
    handle_ = handle;
  }

 private:
  THandle handle_ = InvalidFileHandle;
};

bool FileExists(const AnsiString& fileName);  // a file, not a directory
bool DirectoryExists(const AnsiString& directory);
// Creates the directory and every missing parent; true when it exists afterwards. Empty: false.
// Levels split at both delimiters, so on host a '\\' in a name also starts a new level.
bool ForceDirectories(const AnsiString& directory);
bool DeleteFile(const AnsiString& fileName);
// Renames or moves a file, replacing an existing target (unlike the system's plain MoveFile), so
// a complete temporary file can take the place of the one it updates.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);

// The directory part with its trailing delimiter ("c:\\dir\\" of "c:\\dir\\a.txt").
AnsiString ExtractFilePath(const AnsiString& fileName);
// The directory part without the trailing delimiter, except at a root ("c:\\", "/").
AnsiString ExtractFileDir(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
// The extension with its dot (".txt"), or empty; a dot in a directory name does not count.
AnsiString ExtractFileExt(const AnsiString& fileName);
// Replaces the extension (`extension` with its dot), or appends it when there is none.
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
bool IsPathDelimiter(const AnsiString& text, std::size_t index);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path);

AnsiString GetCurrentDir();
// The system's directory for temporary files, with a trailing delimiter.
AnsiString GetTempDirectory();
// Creates a new, empty directory with a unique name under GetTempDirectory() and answers its path
// with a trailing delimiter. The caller removes it.
AnsiString CreateTempDirectory(const AnsiString& prefix = "tervane");
// Removes a directory and everything in it; true when it no longer exists.
bool RemoveDirectoryTree(const AnsiString& directory);

}  // namespace tervane
