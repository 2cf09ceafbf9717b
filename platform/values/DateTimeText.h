#pragma once
// Dates and times as text, the runtime's way, under format settings.
//
// FormatDateTime elements (letters in any case; a run of one letter is one element):
//   c            short date, then a blank and the long time unless the time is midnight
//   d dd         day of month;  ddd dddd  short and long day name;  ddddd dddddd  short and long date
//   m mm         month (minutes when the last letter met was an hour);  mmm mmmm  month names
//   yy           two-digit year;  yyyy (three or more)  four-digit year
//   h hh         hour, 12-hour when an AM/PM element was written before or follows the hour
//   n nn  s ss   minute, second;  z  milliseconds;  zzz  three-digit milliseconds
//   t tt         short and long time
//   am/pm a/p    the letters of the format by the hour (keeping their case);  ampm  the settings'
//                designators
//   /  :         the date and time separators;  "..." '...'  literal text
// Anything else is copied, double-byte characters of the ANSI code page whole. Nested patterns
// (c, ddddd, dddddd, t, tt) are followed two levels deep.
//
// Parsing follows the short date's order of day, month and year (its first d, m or y), separated by
// the date separator (blanks around it are free, a trailing one is allowed: "2024. 3. 5."); two
// numbers are month and day of the current year; a one- or two-digit year lands in the century
// window. A time is hour[:minute[:second[<decimal separator>fraction]]] with the settings'
// designators or AM/PM before or after it ("PM 3:04:05"); a lone hour needs a designator.
// Failures raise EConvertError "'<text>' is not a valid date" (time, date and time).

#include <string_view>

#include "platform/core/Types.h"
#include "platform/text/FormatSettings.h"
#include "platform/values/DateTime.h"

namespace tervane {

AnsiString FormatDateTime(std::string_view format, TDateTime value);
AnsiString FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
AnsiString DateToStr(TDateTime value);
AnsiString DateToStr(TDateTime value, const TFormatSettings& settings);
AnsiString TimeToStr(TDateTime value);
AnsiString TimeToStr(TDateTime value, const TFormatSettings& settings);
AnsiString DateTimeToStr(TDateTime value);
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& settings);

TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);

// The SQL time stamp's text: with an empty format the short date, a blank and the long time.
AnsiString SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& stamp);
AnsiString SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& stamp, const TFormatSettings& settings);
// A date-time text as a time stamp; EConvertError "'<text>' is not a valid SQL time stamp".
TSQLTimeStamp StrToSQLTimeStamp(std::string_view text);
TSQLTimeStamp StrToSQLTimeStamp(std::string_view text, const TFormatSettings& settings);
bool TryStrToSQLTimeStamp(std::string_view text, TSQLTimeStamp& stamp, const TFormatSettings& settings);

}  // namespace tervane
