#pragma once
// The zlib layer of the skin engine: its exceptions with the inflate message table, the memory
// hooks and the inflate initialiser shared by every inflater of the engine.

#include <zlib.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

// A failure of the zlib library, with zlib's result code.
class EZLibError : public Exception {
  TERVANE_EXCEPTION(EZLibError, Exception)
 public:
  // The message is the inflate message table's text for `code`.
  explicit EZLibError(Integer code);
  EZLibError(AnsiString message, Integer code) : Exception(std::move(message)), errorCode_(code) {}

  Integer ErrorCode() const { return errorCode_; }

 private:
  Integer errorCode_;
};

// Everything the decompression side raises.
class EZDecompressionError : public EZLibError {
  TERVANE_EXCEPTION(EZDecompressionError, EZLibError)
 public:
  using EZLibError::EZLibError;
};

// The table's text for a zlib result code ("need dictionary" for 2 down to "" for -7); codes
// outside the table give the empty text.
const char* InflateMessage(Integer code);

// Sets the record's memory hooks and starts inflating with the linked library's own version and
// record size (the record's size differs between 32- and 64-bit builds). Answers zlib's result.
Integer ZInflateInit(z_stream& stream);

// The code itself when it is 0 or above; a negative code raises EZDecompressionError.
Integer CheckInflateResult(Integer code);

}  // namespace tervane
