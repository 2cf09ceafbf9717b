/*
 * Builds the provider's error objects and classifies the severity words that decide whether an
 * error is fatal. Old-style texts are split by ParseErrorText, which uses GetSeverity for the word
 * before the colon.
 */
#include "data/postgresql/protocol/PgErrors.h"

#include <array>

#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// "23505" gives 23505, while "42P01" gives 0 because of its letter; leading zeros are lost, so
// exact comparisons belong on sqlState_.
Integer SqlStateNumber(const AnsiString& code) {
  Integer value = 0;
  if (code.empty()) return 0;
  for (char c : code)
    if (c < '0' || c > '9') return 0;
  return TryStrToInt(code, value) ? value : 0;
}

}  // namespace

EPgError::EPgError(PgErrorSeverity severity, AnsiString message)
    : EDAError(0, std::move(message)), severity_(severity) {}

// The base is initialized before the members, so the number is read from errorCode before
// sqlState_ takes the string over.
EPgError::EPgError(PgErrorSeverity severity, Integer line, Integer position, AnsiString routine, AnsiString file,
                   AnsiString where, AnsiString hint, AnsiString detail, AnsiString message, AnsiString errorCode)
    : EDAError(SqlStateNumber(errorCode), std::move(message)),
      severity_(severity),
      sqlState_(std::move(errorCode)),
      detail_(std::move(detail)),
      hint_(std::move(hint)),
      where_(std::move(where)),
      file_(std::move(file)),
      routine_(std::move(routine)),
      position_(position),
      line_(line) {}

bool EPgError::IsFatal() const { return severity_ == PgErrorSeverity::Fatal || severity_ == PgErrorSeverity::Panic; }

bool EPgError::IsKeyViolation() const { return sqlState_ == "23505"; }

PgErrorSeverity GetSeverity(std::string_view word) {
  // The order must match PgErrorSeverity, because the index is cast to it: "PANIC" at index 2
  // becomes Panic.
  static constexpr std::array<std::string_view, 8> words = {"ERROR",  "FATAL", "PANIC", "WARNING",
                                                             "NOTICE", "DEBUG", "INFO",  "LOG"};
  for (std::size_t i = 0; i < words.size(); ++i)
    if (word == words[i]) return static_cast<PgErrorSeverity>(i);
  return PgErrorSeverity::Error;
}

AnsiString ParseErrorText(std::string_view text, PgErrorSeverity& severity) {
  // Splitting at the first colon keeps later ones in the message: "FATAL:  a: b" gives Fatal and
  // "a: b".
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    severity = PgErrorSeverity::Error;
    return Trim(text);
  }
  severity = GetSeverity(TrimmedView(text.substr(0, colon)));
  return Trim(text.substr(colon + 1));
}

void RaiseFatal(AnsiString message) { throw EPgError(PgErrorSeverity::Fatal, std::move(message)); }

}  // namespace tervane
