#pragma once
// Fixed-width scalar names and the two string kinds of the runtime.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tervane {

using Byte = std::uint8_t;
using ShortInt = std::int8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using LongWord = std::uint32_t;
using Cardinal = std::uint32_t;
using Integer = std::int32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;

using AnsiChar = char;
using WideChar = char16_t;

// 8-bit text: bytes in the ANSI code page (949 on the target systems), or UTF-8 where a name says so.
using AnsiString = std::string;
// UTF-16 text. Never wchar_t: it is 4 bytes on Linux.
using WideString = std::u16string;

}  // namespace tervane
