/*
 * Provides date encoding, byte moves, UTF-16 helpers, locale comparisons and Variant equality as
 * free functions that keep no state between calls. The date functions check each part first, then
 * count days from the platform's day zero and add the time as a fraction. The comparisons pass
 * their texts to the system with sort flags and turn its answer into a sign through
 * FromCompareResult. VarEqual settles strings, nulls and byte arrays itself before it falls back
 * on the Variant operator.
 */
#include "data/memory/utilities/MemoryUtilities.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/values/Variant.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemUtils";

// Counts from 1: for 1 March 2024 it adds 31 and 29 to the day and gives 61.
int DayOfYear(int year, int month, int day) {
  int days = day;
  for (int m = 1; m < month; ++m) days += DaysInAMonth(year, m);
  return days;
}

}  // namespace

namespace memutils {

void ValidateTimeStamp(const TTimeStamp& stamp) {
  if (stamp.Time < 0 || stamp.Date <= 0)
    throw EConvertError("'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) +
                        "' is not a valid timestamp");
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  memutils::ValidateTimeStamp(stamp);
  double days = static_cast<double>(Int64{stamp.Date} - DateDelta);
  double time = static_cast<double>(stamp.Time) / MSecsPerDay;
  // Before day zero the fraction counts away from zero, so the time is subtracted: day -2 at 06:00
  // is -2.25, not -1.75.
  return days < 0 ? days - time : days + time;
}

bool EncodeDateChecked(int year, int month, int day, TDateTime& value) {
  // The month is tested before DaysInAMonth is called, so that function sees only months 1 to 12.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  int y = year - 1;
  // Whole years before this one, with their leap days, plus the day of the year. For 1 January
  // 1900, y is 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
  value = static_cast<TDateTime>(y * 365 + y / 4 - y / 100 + y / 400 + DayOfYear(year, month, day) - DateDelta);
  return true;
}

bool EncodeTimeChecked(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  // At most 86399999 milliseconds, so the sum fits an int and the result stays below 1; 06:00
  // gives 0.25.
  value = static_cast<TDateTime>(hour * 3600000 + minute * 60000 + second * 1000 + msec) / MSecsPerDay;
  return true;
}

bool EncodeDateTimeChecked(int year, int month, int day, int hour, int minute, int second, int msec,
                           TDateTime& value) {
  // Encoded into locals, so that value is left untouched when either half is refused.
  TDateTime date = 0, time = 0;
  if (!EncodeDateChecked(year, month, day, date) || !EncodeTimeChecked(hour, minute, second, msec, time))
    return false;
  value = date < 0 ? date - time : date + time;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime value = 0;
  if (!EncodeDateTimeChecked(year, month, day, hour, minute, second, msec, value))
    throw EConvertError("Invalid argument to date encode");
  return value;
}

}  // namespace memutils

void CRMove(const void* source, void* target, std::size_t count) {
  // The test lets a null pointer come with a count of 0, which memmove itself does not allow.
  if (count > 0) std::memmove(target, source, count);
}

void MoveFromString(const AnsiString& text, void* target, std::size_t count) { CRMove(text.data(), target, count); }

// The count is in bytes, not characters: three UTF-16 units need a count of 6. It is not checked
// against the text.
void MoveFromWideString(const WideString& text, void* target, std::size_t count) {
  CRMove(text.data(), target, count);
}

void CRFillChar(void* target, std::size_t count, Byte value) {
  if (count > 0) std::memset(target, value, count);
}

Integer StrLenW(const WideChar* text) {
  Integer length = 0;
  while (text[length]) ++length;
  return length;
}

WideChar* StrLCopyW(WideChar* target, const WideChar* source, Integer maxLength) {
  Integer i = 0;
  for (; i < maxLength && source[i]; ++i) target[i] = source[i];
  // The terminator comes on top of maxLength, so target needs room for maxLength + 1 units.
  target[i] = 0;
  return target;
}

namespace {

template <class Char>
Integer RightTrimBuf(Char* text, Integer length) {
  if (length == -1) {
    length = 0;
    while (text[length]) ++length;
  }
  // For "AB" and two blanks with length 4, last goes from 3 to 1, both blanks become zeros and the
  // answer is 1. A length of 0 answers -1 and touches nothing.
  Integer last = length - 1;
  while (last >= 0 && (text[last] == Char(' ') || text[last] == Char(0))) text[last--] = Char(0);
  return last;
}

// The system's answer (1, 2 or 3) as -1, 0 or 1.
Integer FromCompareResult(int result) {
  // A failed comparison answers 0, below LessThan. The error is raised from the system's last
  // error, so no other system call should come between the comparison and this test.
  if (result < compare_result::LessThan || result > compare_result::GreaterThan) RaiseLastOSError();
  return result - compare_result::Equal;
}

constexpr unsigned kSortFlags = compare_flags::StringSort;
constexpr unsigned kSortFlagsNoCase = compare_flags::StringSort | compare_flags::IgnoreCase;

void CheckUnicodePlatform() {
  if (IsWin9xPlatform()) throw EAssertionFailed("Unicode support on Win9x", kModule, __LINE__);
}

// Tests the bound before reading a unit, so a text of count units needs no terminator. The view
// points into the caller's text and owns nothing.
std::u16string_view Prefix(const WideChar* text, Integer count) {
  Integer length = 0;
  while (length < count && text[length]) ++length;
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace

Integer RightTrimBufA(char* text, Integer length) { return RightTrimBuf(text, length); }
Integer RightTrimBufW(WideChar* text, Integer length) { return RightTrimBuf(text, length); }

bool IsWin9xPlatform() { return false; }

Integer LocaleCompareStrZ(const char* a, const char* b) {
  return FromCompareResult(CompareStringAnsi(kSortFlags, a, b));
}
Integer LocaleCompareTextZ(const char* a, const char* b) {
  return FromCompareResult(CompareStringAnsi(kSortFlagsNoCase, a, b));
}
Integer LocaleCompareStrA(std::string_view a, std::string_view b) {
  return FromCompareResult(CompareStringAnsi(kSortFlags, a, b));
}
Integer CompareTextA(std::string_view a, std::string_view b) {
  return FromCompareResult(CompareStringAnsi(kSortFlagsNoCase, a, b));
}

Integer LocaleCompareStrW(const WideChar* a, const WideChar* b) {
  CheckUnicodePlatform();
  return FromCompareResult(CompareStringWide(kSortFlags, a, b));
}
Integer CompareTextW(const WideChar* a, const WideChar* b) {
  CheckUnicodePlatform();
  return FromCompareResult(CompareStringWide(kSortFlagsNoCase, a, b));
}
Integer LocaleCompareStrWN(const WideChar* a, const WideChar* b, Integer count) {
  CheckUnicodePlatform();
  // With a count of 3, "abcX" and "abcY" both shrink to "abc" and compare equal.
  return FromCompareResult(CompareStringWide(kSortFlags, Prefix(a, count), Prefix(b, count)));
}
Integer LocaleCompareTextWN(const WideChar* a, const WideChar* b, Integer count) {
  CheckUnicodePlatform();
  return FromCompareResult(CompareStringWide(kSortFlagsNoCase, Prefix(a, count), Prefix(b, count)));
}

namespace {

bool IsEmptyString(const Variant& value) { return VarIsStr(value) && VarToWideStr(value).empty(); }
bool IsByteArray(const Variant& value) { return value.VType() == (varArray | varByte); }

}  // namespace

bool VarEqual(const Variant& a, const Variant& b) {
  // Comes first so that mixed string widths meet in one UTF-16 form; two 8-bit strings do not
  // enter here and reach the later tests.
  if ((VarType(a) == varOleStr && VarIsStr(b)) || (VarType(b) == varOleStr && VarIsStr(a)))
    return VarToWideStr(a) == VarToWideStr(b);
  if (VarIsNull(a) || VarIsNull(b)) return VarIsNull(a) && VarIsNull(b);
  // Settled before the Variant operator is reached, so an empty string beside the number 0 is
  // unequal whatever conversion that operator applies.
  if (IsEmptyString(a)) return IsEmptyString(b);
  if (IsEmptyString(b)) return false;
  if (!IsByteArray(a) && !IsByteArray(b)) return a == b;
  // One at least is a byte array: equal only to a byte array of the same bytes.
  if (!IsByteArray(a) || !IsByteArray(b)) return false;
  return a.AsBytes().SameContent(b.AsBytes());
}

}  // namespace tervane
