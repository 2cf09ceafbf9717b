#pragma once
// The runtime's exception classes. Exceptions are thrown by value of their most derived class and
// caught by reference. Every class can clone itself and raise itself again as its own class, so an
// error can be kept (a pending error, an inner error) and re-raised later without slicing.
//
// A derived exception class writes TERVANE_EXCEPTION(Class, Parent) in its body and inherits or
// declares its constructors.

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

#define TERVANE_EXCEPTION(Class, Parent)                                          \
  TERVANE_CLASS(Class, Parent)                                                    \
  std::unique_ptr<::tervane::Exception> Clone() const override {                 \
    return std::make_unique<Class>(*this);                                        \
  }                                                                               \
  [[noreturn]] void Raise() const override { throw Class(*this); }

class Exception : public TObject, public std::exception {
  TERVANE_CLASS(Exception, TObject)

 public:
  explicit Exception(AnsiString message = {}) : message_(std::move(message)) {}
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  ~Exception() override;

  const AnsiString& Message() const { return message_; }
  void SetMessage(AnsiString message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

  // The exception this one was raised for, if any; owned and copied with it.
  const Exception* InnerException() const { return inner_.get(); }
  void SetInnerException(std::unique_ptr<Exception> inner) { inner_ = std::move(inner); }

  virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
  [[noreturn]] virtual void Raise() const { throw Exception(*this); }

 private:
  AnsiString message_;
  std::unique_ptr<Exception> inner_;
};

// The silent exception: unwinds without being shown to the user.
class EAbort : public Exception {
  TERVANE_EXCEPTION(EAbort, Exception)
 public:
  using Exception::Exception;
};

class EConvertError : public Exception {
  TERVANE_EXCEPTION(EConvertError, Exception)
 public:
  using Exception::Exception;
};

// A value quoted in an error text: its first MaxValueInMessage bytes, cut at a character boundary
// of the ANSI code page, and "..." when cut. A value can be of any size (a 100,000-digit number
// from a server); the text of its error must not. Defined in text/ConvertErrors.cpp.
inline constexpr std::size_t MaxValueInMessage = 64;
AnsiString ValueForMessage(std::string_view text);

// The text conversions' refusal: EConvertError "'<text>' is not a valid <kind>", the text cut by
// ValueForMessage.
[[noreturn]] void RaiseNotValid(std::string_view text, const char* kind);

// A value of the wrong kind for the conversion asked (the runtime's checked typecast).
inline constexpr const char* SInvalidCast = "Invalid class typecast";

class EInvalidCast : public Exception {
  TERVANE_EXCEPTION(EInvalidCast, Exception)
 public:
  explicit EInvalidCast(AnsiString message = SInvalidCast) : Exception(std::move(message)) {}
};

class EDatabaseError : public Exception {
  TERVANE_EXCEPTION(EDatabaseError, Exception)
 public:
  using Exception::Exception;
};

class EOutOfResources : public Exception {
  TERVANE_EXCEPTION(EOutOfResources, Exception)
 public:
  using Exception::Exception;
};

// A failed operating-system call, with the system's error code.
class EOSError : public Exception {
  TERVANE_EXCEPTION(EOSError, Exception)
 public:
  EOSError(AnsiString message, LongWord errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  LongWord ErrorCode() const { return errorCode_; }

 private:
  LongWord errorCode_;
};

// A broken internal invariant. Raised, never aborting: many checks are reachable from input.
class EAssertionFailed : public Exception {
  TERVANE_EXCEPTION(EAssertionFailed, Exception)
 public:
  // The message reads "<message> (<module>, line <line>)".
  EAssertionFailed(const AnsiString& message, const char* module, int line);
  const AnsiString& Module() const { return module_; }
  int Line() const { return line_; }

 private:
  AnsiString module_;
  int line_;
};

// Throws EAbort.
[[noreturn]] void Abort();

// Throws EOSError for the calling thread's last OS error (GetLastOSError).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(LongWord errorCode);

// Raises EAssertionFailed when `condition` is false.
inline void Assert(bool condition, const char* module, int line, const char* message = "Assertion failure") {
  if (!condition) throw EAssertionFailed(message, module, line);
}

}  // namespace tervane
