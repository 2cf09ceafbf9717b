#pragma once
// Conversions between 8-bit text in a code page and UTF-16, with the semantics of the Windows
// calls on every build: under Windows they are those calls; on host code page 949 converts through
// iconv and UTF-8 through our own codec, and the ANSI code page is pinned to 949.
//
// MultiByteToWide / WideToMultiByte answer the number of units written (or needed, when the
// destination length is 0) and 0 on failure, with the reason in GetLastOSError():
// InsufficientBuffer for a too-small destination, NoUnicodeTranslation for invalid input under
// mb_flags::ErrInvalidChars, InvalidParameter for a zero or negative source length below -1.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

namespace code_page {
constexpr unsigned Acp = 0;       // the system's ANSI code page
constexpr unsigned Korean = 949;  // Unified Hangul Code
constexpr unsigned Latin1 = 1252;
constexpr unsigned Utf8 = 65001;
}  // namespace code_page

namespace mb_flags {
constexpr unsigned ErrInvalidChars = 0x08;  // fail on invalid input instead of substituting
}

// The code page that code_page::Acp stands for.
unsigned GetAnsiCodePage();
// True when the ANSI code page is a double-byte one (a far-east system).
bool IsFarEastCodePage();
// True when `byte` starts a two-byte character in `codePage`.
bool IsDBCSLeadByte(unsigned codePage, Byte byte);

// A source length of -1 means "up to and including the terminating NUL".
int MultiByteToWide(unsigned codePage, unsigned flags, const char* source, int sourceLength,
                    WideChar* dest, int destLength);
// `defaultChar` replaces characters the code page cannot show ('?' when null); it must be null for
// UTF-8. `usedDefault`, when given, is set when a replacement happened.
int WideToMultiByte(unsigned codePage, unsigned flags, const WideChar* source, int sourceLength,
                    char* dest, int destLength, const char* defaultChar = nullptr,
                    bool* usedDefault = nullptr);

// Whole-string conversions; invalid input is substituted, never an error.
WideString AnsiToWide(std::string_view text, unsigned codePage = code_page::Acp);
AnsiString WideToAnsi(std::u16string_view text, unsigned codePage = code_page::Acp);
WideString Utf8ToWide(std::string_view text);
AnsiString WideToUtf8(std::u16string_view text);
AnsiString AnsiToUtf8(std::string_view text);
AnsiString Utf8ToAnsi(std::string_view text);

}  // namespace tervane
