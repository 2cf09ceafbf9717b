#pragma once
// The calling thread's last operating-system error, with Windows error numbers on every build
// (the messages of the frameworks show them).

#include "platform/core/Types.h"

namespace tervane {

namespace os_error {
constexpr LongWord Success = 0;
constexpr LongWord FileNotFound = 2;
constexpr LongWord PathNotFound = 3;
constexpr LongWord AccessDenied = 5;
constexpr LongWord InvalidHandle = 6;
constexpr LongWord NotEnoughMemory = 8;
constexpr LongWord InvalidData = 13;
constexpr LongWord WriteFault = 29;
constexpr LongWord ReadFault = 30;
constexpr LongWord SharingViolation = 32;
constexpr LongWord FileExists = 80;
constexpr LongWord InvalidParameter = 87;
constexpr LongWord DiskFull = 112;
constexpr LongWord InsufficientBuffer = 122;
constexpr LongWord ModNotFound = 126;
constexpr LongWord ProcNotFound = 127;
constexpr LongWord AlreadyExists = 183;
constexpr LongWord Timeout = 1460;
constexpr LongWord NoUnicodeTranslation = 1113;
}  // namespace os_error

LongWord GetLastOSError();
void SetLastOSError(LongWord code);

// The system's text for an error code (FormatMessage under Windows, a fixed table on host).
AnsiString SysErrorMessage(LongWord code);

// The Windows error number for a C library errno value (host seam; identity-free mapping).
LongWord OsErrorFromErrno(int errnoValue);

}  // namespace tervane
