/*
 * Copies exceptions deeply and builds the texts of assertion and system errors. Cloning an inner
 * exception copies its own inner one in turn, so a whole chain is duplicated and never shared.
 */
#include "platform/core/Exceptions.h"

#include <string>

#include "platform/core/OsError.h"

namespace tervane {

Exception::Exception(const Exception& other)
    : TObject(other), std::exception(other), message_(other.message_),
      inner_(other.inner_ ? other.inner_->Clone() : nullptr) {}

Exception& Exception::operator=(const Exception& other) {
  if (this != &other) {
    message_ = other.message_;
    // The clone is finished before the old inner exception is released, so assigning from this
    // object's own inner exception works.
    inner_ = other.inner_ ? other.inner_->Clone() : nullptr;
  }
  return *this;
}

Exception::~Exception() = default;

EAssertionFailed::EAssertionFailed(const AnsiString& message, const char* module, int line)
    : Exception(message + " (" + module + ", line " + std::to_string(line) + ")"),
      module_(module), line_(line) {}

void Abort() { throw EAbort("Operation aborted"); }

void RaiseLastOSError() { RaiseLastOSError(GetLastOSError()); }

void RaiseLastOSError(LongWord errorCode) {
  if (errorCode == 0) throw EOSError("A call to an OS function failed", 0);
  // Code 5 gives "System Error.  Code: 5." and, on the next line, the system's text for 5.
  throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\r\n" + SysErrorMessage(errorCode),
                 errorCode);
}

}  // namespace tervane
