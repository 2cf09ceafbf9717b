#pragma once
// Low-level routines shared by the record store, the dataset and the blobs: date and time-stamp
// encoding with validation, byte moves and fills, UTF-16 length, copy and right trim, locale
// comparisons of 8-bit and UTF-16 text, and a Variant equality test.

#include <string_view>

#include "platform/core/Types.h"
#include "platform/values/DateTime.h"

namespace tervane {

class TObject;
class Variant;

// The record store's date rules. They differ from the platform's functions of the same names
// (a time stamp may hold any non-negative time; EncodeDateTime's message names no arguments), hence
// their own namespace.
namespace memutils {

// EConvertError "'<day>.<time>' is not a valid timestamp" for a negative time or a day below 1.
void ValidateTimeStamp(const TTimeStamp& stamp);
// Validates, then day - 693594 plus the time as a fraction of the day (minus it before 1899-12-30).
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// Year 1-9999, month 1-12, a day of that month.
bool EncodeDateChecked(int year, int month, int day, TDateTime& value);
// Hour 0-23, minute and second 0-59, milliseconds 0-999.
bool EncodeTimeChecked(int hour, int minute, int second, int msec, TDateTime& value);
bool EncodeDateTimeChecked(int year, int month, int day, int hour, int minute, int second, int msec,
                           TDateTime& value);
// EConvertError "Invalid argument to date encode" when the arguments name no date and time.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

}  // namespace memutils

// Byte moves (overlap allowed) and fills.
void CRMove(const void* source, void* target, std::size_t count);
void MoveFromString(const AnsiString& text, void* target, std::size_t count);
void MoveFromWideString(const WideString& text, void* target, std::size_t count);
void CRFillChar(void* target, std::size_t count, Byte value);

// Length of a zero-terminated UTF-16 text.
Integer StrLenW(const WideChar* text);
// Copies up to `maxLength` units, stopping at a terminator, then writes a terminator.
WideChar* StrLCopyW(WideChar* target, const WideChar* source, Integer maxLength);
// Overwrites trailing blanks and zeros with zeros, from the last character backwards, and answers
// the index of the last character kept (-1 when none is). A length of -1 means up to the terminator.
Integer RightTrimBufA(char* text, Integer length);
Integer RightTrimBufW(WideChar* text, Integer length);

// Object handles are the objects themselves here.
inline void* CreateGCHandle(void* object) { return object; }
inline void FreeGCHandle(void*) {}
inline TObject* PtrToObject(void* pointer) { return static_cast<TObject*>(pointer); }

// Locale comparisons with the user's default locale and the string-sort rule, answering -1, 0 or
// 1. "Text" forms ignore case. 8-bit text is in the ANSI code page.
Integer LocaleCompareStrZ(const char* a, const char* b);
Integer LocaleCompareTextZ(const char* a, const char* b);
Integer LocaleCompareStrA(std::string_view a, std::string_view b);
Integer CompareTextA(std::string_view a, std::string_view b);
// UTF-16 texts up to their terminators.
Integer LocaleCompareStrW(const WideChar* a, const WideChar* b);
Integer CompareTextW(const WideChar* a, const WideChar* b);
// At most the first `count` units of each, and not past a terminator within them.
Integer LocaleCompareStrWN(const WideChar* a, const WideChar* b, Integer count);
Integer LocaleCompareTextWN(const WideChar* a, const WideChar* b, Integer count);

// True on a system of the Windows 9x family, which has no UTF-16 comparisons. Never, on the
// systems this runs on.
bool IsWin9xPlatform();

// Equality of field values: a UTF-16 string equals an 8-bit or UTF-16 string with the same UTF-16
// form; null equals only null; an empty string equals only an empty string; byte arrays compare
// by length and bytes; everything else by the platform's Variant equality.
bool VarEqual(const Variant& a, const Variant& b);

}  // namespace tervane
