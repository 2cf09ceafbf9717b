#pragma once
// TFormatSettings: the separators, patterns and names that number and date-time text follow.
//
// Under Windows the process's settings come from the user's locale, read once. On host they are
// pinned to what Wine reports for the Korean locale (code page 949), so both builds format and
// parse alike: short date "yyyy. M. d." with the date separator ". ", long time "AMPM h:mm:ss"
// (the designator before the time), decimal ".", thousands ",".
//
// Patterns are in the runtime's format language (see FormatDateTime). The locale's own pictures
// are translated on reading: its designator "tt" (or "t") becomes "AMPM" and its 24-hour "H"
// becomes "h" (an hour without a designator is 24-hour). Names are 0-based: month 0 is January,
// day 0 is Sunday.

#include <array>
#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

struct TFormatSettings {
  AnsiString CurrencyString = "$";
  Byte CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  Byte NegCurrFormat = 0;    // the locale's 16 negative currency patterns
  Byte CurrencyDecimals = 2;
  AnsiChar ThousandSeparator = ',';
  AnsiChar DecimalSeparator = '.';
  AnsiString DateSeparator = "/";
  AnsiString TimeSeparator = ":";
  AnsiChar ListSeparator = ',';
  AnsiString ShortDateFormat = "M/d/yyyy";
  AnsiString LongDateFormat = "dddd, MMMM d, yyyy";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  AnsiString ShortTimeFormat = "h:mm AMPM";
  AnsiString LongTimeFormat = "h:mm:ss AMPM";
  std::array<AnsiString, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<AnsiString, 12> LongMonthNames = {"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
  std::array<AnsiString, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<AnsiString, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
  // Two-digit years land within this many years before the current year and the rest of the
  // century after it; 0 keeps them in the current century.
  Word TwoDigitYearCenturyWindow = 50;

  bool operator==(const TFormatSettings&) const = default;
};

// The pinned Korean settings (texts in code page 949).
TFormatSettings KoreanFormatSettings();
// The user's locale under Windows (its ANSI code page for the texts); the pinned Korean settings
// on host.
TFormatSettings GetLocaleFormatSettings();
// The process's settings: GetLocaleFormatSettings(), read once.
const TFormatSettings& FormatSettings();

// Translates a locale date or time picture into the runtime's format language ("tt h:mm:ss"
// becomes "AMPM h:mm:ss", "HH:mm" becomes "hh:mm"); quoted text is kept as it is.
AnsiString LocalePictureToFormat(std::string_view picture);

}  // namespace tervane
