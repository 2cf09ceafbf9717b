#pragma once
// UTF-8 conversions for text that crosses to a UTF-8 server or buffer. They go through the system's
// code page 65001 conversions with no flags, so ill-formed input is substituted (U+FFFD), never an
// error; failure shows only as a result of 0.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

// Converts `sourceLength` UTF-16 units (-1: through the terminator) into a zero-terminated UTF-8
// buffer of `destSize` bytes and answers the bytes written, terminator included. A null source
// answers 0; a null destination the bytes the conversion needs (the terminator counted only for
// -1). When the text fills the buffer exactly, its last character is dropped for the terminator,
// so a cut sequence never stays in the buffer. A buffer too small for the text answers 0.
Integer UnicodeToUtf8Buf(char* dest, Integer destSize, const WideChar* source, Integer sourceLength);

// The same from UTF-8 into a UTF-16 buffer of `destSize` units; a null destination or a size of 0
// asks for the needed length. A surrogate pair at the exact end is dropped whole.
Integer Utf8ToUnicodeBuf(WideChar* dest, Integer destSize, const char* source, Integer sourceLength);

// Whole texts; empty for an empty input or a failed conversion.
AnsiString UnicodeToUtf8(std::u16string_view text);
WideString Utf8ToUnicode(std::string_view text);
// 8-bit text in the ANSI code page to UTF-8 and back, through UTF-16.
AnsiString AnsiToUtf8Text(std::string_view text);
AnsiString Utf8TextToAnsi(std::string_view text);

}  // namespace tervane
