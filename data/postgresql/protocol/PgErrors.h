#pragma once
// EPgError: every error the PostgreSQL provider reports about the server or the wire, and the
// notices the server sends (NoticeResponse), which travel in a TPgErrors list to the notice hook.
//
// The severity decides whether the connection survives: FATAL and PANIC end it. It is read from
// the server's untranslated severity field where the server sends one: the translated word of a
// server running with localized messages would otherwise turn FATAL into ERROR.

#include <memory>
#include <vector>

#include "data/access/common/DataAccessError.h"
#include "platform/core/Types.h"

namespace tervane {

// The server's severity words, in this order.
enum class PgErrorSeverity : Byte { Error = 0, Fatal, Panic, Warning, Notice, Debug, Info, Log };

class EPgError : public EDAError {
  TERVANE_EXCEPTION(EPgError, EDAError)

 public:
  // An error without server fields: transport failures, protocol violations, old-style texts.
  EPgError(PgErrorSeverity severity, AnsiString message);
  // An error read from an ErrorResponse or NoticeResponse. The integer error code is the SQLSTATE
  // read as a decimal number, 0 when it is not one.
  EPgError(PgErrorSeverity severity, Integer line, Integer position, AnsiString routine, AnsiString file,
           AnsiString where, AnsiString hint, AnsiString detail, AnsiString message, AnsiString errorCode);

  PgErrorSeverity Severity() const { return severity_; }
  // The five-character SQLSTATE; empty for errors without server fields.
  const AnsiString& SqlState() const { return sqlState_; }
  const AnsiString& Detail() const { return detail_; }
  const AnsiString& Hint() const { return hint_; }
  const AnsiString& Where() const { return where_; }
  const AnsiString& File() const { return file_; }
  const AnsiString& Routine() const { return routine_; }
  Integer Position() const { return position_; }
  Integer Line() const { return line_; }

  // FATAL and PANIC.
  bool IsFatal() const override;
  // SQLSTATE 23505 (unique violation).
  bool IsKeyViolation() const override;

 private:
  PgErrorSeverity severity_;
  AnsiString sqlState_;
  AnsiString detail_;
  AnsiString hint_;
  AnsiString where_;
  AnsiString file_;
  AnsiString routine_;
  Integer position_ = 0;
  Integer line_ = 0;
};

// The notices of one message loop; owns them.
class TPgErrors {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  EPgError& Items(Integer index) const { return *items_.at(static_cast<std::size_t>(index)); }
  void Add(std::unique_ptr<EPgError> error) { items_.push_back(std::move(error)); }

 private:
  std::vector<std::unique_ptr<EPgError>> items_;
};

// Raises a fatal EPgError with the text: the stream can no longer be trusted.
[[noreturn]] void RaiseFatal(AnsiString message);

// The severity of one of the eight words, compared exactly; any other word gives Error.
PgErrorSeverity GetSeverity(std::string_view word);
// Splits an old-style error or notice text ("FATAL:  message\n") into severity and message.
// Without a colon the whole text, trimmed, is the message and the severity is Error.
AnsiString ParseErrorText(std::string_view text, PgErrorSeverity& severity);

}  // namespace tervane
