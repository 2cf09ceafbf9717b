#pragma once
// The COM error: a failure result code of a COM call raised as EOleSysError, with the system's
// text for the code.

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

// A COM result code: negative values are failures.
using HResult = Integer;

inline bool Succeeded(HResult result) { return result >= 0; }
inline bool Failed(HResult result) { return result < 0; }

class EOleError : public Exception {
  TERVANE_EXCEPTION(EOleError, Exception)
 public:
  using Exception::Exception;
};

class EOleSysError : public EOleError {
  TERVANE_EXCEPTION(EOleSysError, EOleError)
 public:
  // An empty message takes the system's text for the code.
  EOleSysError(const AnsiString& message, HResult errorCode);
  HResult ErrorCode() const { return errorCode_; }

 private:
  HResult errorCode_;
};

// Raises EOleSysError for a failure code; success codes pass.
void OleCheck(HResult result);

}  // namespace tervane
