/*
 * Supplies the last-error value and the error texts in one of two ways, chosen at compile time.
 * Under Windows the calls go to the system; elsewhere a per-thread variable holds the code and a
 * fixed table holds the texts. OsErrorFromErrno belongs to both builds and only translates: its
 * caller passes the result to SetLastOSError if the thread's error is to change.
 */
#include "platform/core/OsError.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

#ifdef _WIN32

LongWord GetLastOSError() { return ::GetLastError(); }
void SetLastOSError(LongWord code) { ::SetLastError(code); }

AnsiString SysErrorMessage(LongWord code) {
  char* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // buffer, hence the cast of &buffer. The block must go back through LocalFree. If the call finds
  // no text, buffer stays null and the result is empty.
  DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
          FORMAT_MESSAGE_ARGUMENT_ARRAY,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  AnsiString text;
  if (buffer) {
    text.assign(buffer, length);
    ::LocalFree(buffer);
  }
  // System texts end in a full stop and a line break: "Access is denied.\r\n" becomes "Access is
  // denied", the form the host table uses.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

#else

namespace {
thread_local LongWord lastError = 0;
}

LongWord GetLastOSError() { return lastError; }
void SetLastOSError(LongWord code) { lastError = code; }

AnsiString SysErrorMessage(LongWord code) {
  switch (code) {
    case os_error::Success: return "The operation completed successfully";
    case os_error::FileNotFound: return "The system cannot find the file specified";
    case os_error::PathNotFound: return "The system cannot find the path specified";
    case os_error::AccessDenied: return "Access is denied";
    case os_error::InvalidHandle: return "The handle is invalid";
    case os_error::NotEnoughMemory: return "Not enough memory resources are available to process this command";
    case os_error::InvalidData: return "The data is invalid";
    case os_error::WriteFault: return "The system cannot write to the specified device";
    case os_error::ReadFault: return "The system cannot read from the specified device";
    case os_error::SharingViolation:
      return "The process cannot access the file because it is being used by another process";
    case os_error::FileExists: return "The file exists";
    case os_error::InvalidParameter: return "The parameter is incorrect";
    case os_error::DiskFull: return "There is not enough space on the disk";
    case os_error::InsufficientBuffer: return "The data area passed to a system call is too small";
    case os_error::ModNotFound: return "The specified module could not be found";
    case os_error::ProcNotFound: return "The specified procedure could not be found";
    case os_error::AlreadyExists: return "Cannot create a file when that file already exists";
    case os_error::NoUnicodeTranslation:
      return "No mapping for the Unicode character exists in the target multi-byte code page";
    case os_error::Timeout: return "This operation returned because the timeout period expired";
    // Code 5000 gives "Unknown error 5000"; the Windows build returns an empty text when the
    // system has none.
    default: return "Unknown error " + std::to_string(code);
  }
}

#endif

LongWord OsErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return os_error::Success;
    case ENOENT: return os_error::FileNotFound;
    case ENOTDIR: return os_error::PathNotFound;
    // Several errno values share one result, so the mapping cannot be reversed: EROFS and EACCES
    // both give 5.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return os_error::AccessDenied;
    case EBADF: return os_error::InvalidHandle;
    case ENOMEM: return os_error::NotEnoughMemory;
    case EEXIST: return os_error::FileExists;
    case ENOSPC: return os_error::DiskFull;
    case EINVAL: return os_error::InvalidParameter;
    case ETIMEDOUT: return os_error::Timeout;
    case EIO: return os_error::ReadFault;
    // An unlisted errno must not look like success, so it gives the same 87 as EINVAL.
    default: return os_error::InvalidParameter;
  }
}

}  // namespace tervane
