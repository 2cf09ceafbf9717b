#pragma once
// Trimming and quoting of text.
//
// Trim removes blanks and control characters (every unit up to ' '). Quoting scans 8-bit text by
// characters of the ANSI code page, so a quote byte inside a double-byte character is not a quote.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

// The text without leading and trailing blanks and control characters, as a view into it.
std::string_view TrimmedView(std::string_view text);

AnsiString Trim(std::string_view text);
AnsiString TrimLeft(std::string_view text);
AnsiString TrimRight(std::string_view text);
WideString Trim(std::u16string_view text);
WideString TrimLeft(std::u16string_view text);
WideString TrimRight(std::u16string_view text);

// The text in `quote` characters with inner ones doubled: AnsiQuotedStr("it's", '\'') is 'it''s'.
AnsiString AnsiQuotedStr(std::string_view text, char quote);
AnsiString QuotedStr(std::string_view text);

// Reads a quoted text starting at `pos` (which must hold the quote): undoubles inner quotes and
// leaves `pos` after the closing quote (at the end when there is none). Empty, with `pos`
// unchanged, when the text at `pos` does not start with the quote.
AnsiString AnsiExtractQuotedStr(std::string_view text, std::size_t& pos, char quote);
// The text without its enclosing quotes, inner quotes undoubled; text after the closing quote is
// dropped. Text that does not start with the quote, or has no closing quote, comes back unchanged.
AnsiString AnsiDequotedStr(std::string_view text, char quote);

}  // namespace tervane
