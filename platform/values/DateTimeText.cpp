/*
 * Turns date-times into text and text into date-times according to format settings. Formatting
 * decodes the value once into Parts, which DateTimeFormatter feeds to the walk of
 * TDateTimeFormatWriter. Parsing moves a Scanner over the text; ScanDate and ScanTime advance it
 * on success and put it back on failure. The Try functions demand that the whole text is used up
 * and write their output only on success, and the StrTo functions build on them, calling
 * RaiseNotValid on failure. SQL time stamps pass through TDateTime both ways.
 */
#include "platform/values/DateTimeText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTimeFormatWriter.h"

namespace tervane {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// ASCII letters match in either case; double-byte characters of the ANSI code page match exactly.
bool StartsWithText(std::string_view text, std::size_t pos, std::string_view word) {
  // An empty word never matches; otherwise an empty AM text in the settings would fit any position
  // and turn every time into a morning one.
  if (word.empty() || pos > text.size() || text.size() - pos < word.size()) return false;
  unsigned codePage = GetAnsiCodePage();
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(word[i])) && i + 1 < word.size()) {
      // Both bytes are compared as they are, since folding the case of a second byte could make
      // two different characters equal. The length test above covers the second byte of the text
      // too.
      if (text[pos + i] != word[i] || text[pos + i + 1] != word[i + 1]) return false;
      ++i;
    } else if (Upper(text[pos + i]) != Upper(word[i])) {
      return false;
    }
  }
  return true;
}

// The date-time broken down once for a whole format.
struct Parts {
  Word year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 0;  // 0 is Sunday
  bool midnight = true;
};

// Holds references to the caller's Parts and settings, so it must not outlive either;
// FormatDateTime uses it as a temporary within one expression.
class DateTimeFormatter : public TDateTimeFormatWriter {
 public:
  DateTimeFormatter(const Parts& parts, const TFormatSettings& settings)
      : TDateTimeFormatWriter(settings), p_(parts) {}

 private:
  Int64 Year() override { return p_.year; }
  Integer Month() override { return p_.month; }
  Integer Day() override { return p_.day; }
  Integer DayOfWeek() override { return p_.dayOfWeek; }
  Integer Hour() override { return p_.hour; }
  Integer Minute() override { return p_.minute; }
  Integer Second() override { return p_.second; }
  // 5 ms is "5" for a single "z" and "005" for any longer run.
  void WriteFraction(std::size_t run) override { Out() += Padded(p_.msec, run == 1 ? 1 : 3); }
  // "c" leaves out a time of midnight.
  bool TimeShownWithDate() override { return !p_.midnight; }
  bool WriteOtherElement(char letter, std::size_t run) override {
    if (letter == 'E') {
      // The run sets only a minimum width: the year 812 is "812" for "ee" and "0812" for "eeee",
      // and 2024 is written in full even for "e".
      Out() += Padded(p_.year, std::min<std::size_t>(run, 4));
      return true;
    }
    // Returning true without writing swallows a "g" run; for other letters false makes the walk
    // copy them as text.
    return letter == 'G';  // no eras in the Gregorian calendar
  }

  const Parts& p_;
};

// ---- parsing

enum class DateOrder { MDY, DMY, YMD };

// The first day, month or year letter outside quotes settles the order and the rest is not read:
// "dd/mm/yyyy" is DMY, and a format that begins with the year counts as YMD whatever follows.
DateOrder OrderOf(std::string_view shortDateFormat) {
  unsigned codePage = GetAnsiCodePage();
  for (std::size_t i = 0; i < shortDateFormat.size(); ++i) {
    char c = shortDateFormat[i];
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(c))) {
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t close = shortDateFormat.find(c, i + 1);
      // An unclosed quote hides the rest of the format, which leaves the default order, MDY.
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    switch (Upper(c)) {
      case 'D': return DateOrder::DMY;
      case 'Y':
      case 'E': return DateOrder::YMD;
      case 'M': return DateOrder::MDY;
      default: break;
    }
  }
  return DateOrder::MDY;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  std::size_t Pos() const { return pos_; }
  void SetPos(std::size_t pos) { pos_ = pos; }

  // Blanks and control characters; the number skipped.
  std::size_t SkipBlanks() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    return pos_ - start;
  }

  // Up to nine digits after optional blanks.
  bool Number(int& value, int& digits) {
    std::size_t start = pos_;
    SkipBlanks();
    value = 0;
    digits = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Nine digits keep the value below 1000000000, within an int. A tenth fails the whole number
      // instead of splitting it in two.
      if (digits == 9) {
        pos_ = start;
        return false;
      }
      value = value * 10 + (text_[pos_++] - '0');
      ++digits;
    }
    if (digits == 0) pos_ = start;
    return digits > 0;
  }

  // The separator with blanks around it free; a separator of blanks alone needs one blank.
  bool Separator(std::string_view separator) {
    std::size_t start = pos_;
    std::size_t blanks = SkipBlanks();
    // Blanks in the setting itself are optional in the text: with the separator ". ", both "5.3"
    // and "5 . 3" match, and Number skips any blanks that follow.
    std::string_view core = separator;
    while (!core.empty() && core.front() == ' ') core.remove_prefix(1);
    while (!core.empty() && core.back() == ' ') core.remove_suffix(1);
    if (core.empty()) {
      // Blanks at the very end of the text are not a separator, since no number can follow them.
      if (blanks > 0 && !AtEnd()) return true;
    } else if (text_.substr(pos_, core.size()) == core) {
      pos_ += core.size();
      return true;
    }
    pos_ = start;
    return false;
  }

  // A designator at the current position (after blanks): 1 for AM, 2 for PM, 0 for none.
  int Designator(const TFormatSettings& s) {
    std::size_t start = pos_;
    SkipBlanks();
    // The settings' own texts first: they may be longer than "AM" and begin alike.
    const std::string_view candidates[4] = {s.TimeAMString, s.TimePMString, "AM", "PM"};
    for (int k = 0; k < 4; ++k) {
      if (StartsWithText(text_, pos_, candidates[k])) {
        pos_ += candidates[k].size();
        // Even indexes hold the AM texts and odd ones the PM texts, so the order of the candidates
        // matters here.
        return k % 2 == 0 ? 1 : 2;
      }
    }
    pos_ = start;
    return 0;
  }

  bool Char(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int CurrentYear() {
  Word year = 0, month = 0, day = 0;
  DecodeDate(Now(), year, month, day);
  return year;
}

// Places a year of one or two digits in the hundred years that start `window` years ago. With the
// current year 2024 and a window of 50, the base is 1974 / 100 * 100 = 1900: 80 becomes 1980,
// while 30 gives 1930, lies before 1974 and moves to 2030. A window of 0 keeps the current
// century.
int ExpandYear(int year, const TFormatSettings& s) {
  int current = CurrentYear();
  int window = s.TwoDigitYearCenturyWindow;
  year += (current - window) / 100 * 100;
  if (window > 0 && year < current - window) year += 100;
  return year;
}

// Reads two or three numbers divided by the date separator and assigns them by the order of the
// short date format. On failure the scanner is back where it began and `date` is unchanged.
bool ScanDate(Scanner& in, const TFormatSettings& s, TDateTime& date) {
  std::size_t start = in.Pos();
  int n[3] = {};
  int digits[3] = {};
  int count = 0;
  if (!in.Number(n[0], digits[0])) return false;
  count = 1;
  while (count < 3) {
    std::size_t beforeSeparator = in.Pos();
    if (!in.Separator(s.DateSeparator)) break;
    if (!in.Number(n[count], digits[count])) {
      // A trailing separator ("2024. 3. 5.") belongs to the date only after the last number.
      if (count < 2) in.SetPos(beforeSeparator);
      break;
    }
    ++count;
  }
  if (count == 3) {
    std::size_t beforeTrailer = in.Pos();
    if (!in.Separator(s.DateSeparator)) in.SetPos(beforeTrailer);
  }
  // One number alone is no date. This is how "10:30" fails here and goes on to be read as a time
  // by TryStrToDateTime.
  if (count < 2) {
    in.SetPos(start);
    return false;
  }
  int year = 0, month = 0, day = 0, yearDigits = 4;
  DateOrder order = OrderOf(s.ShortDateFormat);
  // Without a year the current one is used, and both MDY and YMD then read the month first.
  if (count == 2) {
    year = CurrentYear();
    if (order == DateOrder::DMY) {
      day = n[0];
      month = n[1];
    } else {
      month = n[0];
      day = n[1];
    }
  } else {
    switch (order) {
      case DateOrder::MDY: month = n[0]; day = n[1]; year = n[2]; yearDigits = digits[2]; break;
      case DateOrder::DMY: day = n[0]; month = n[1]; year = n[2]; yearDigits = digits[2]; break;
      case DateOrder::YMD: year = n[0]; month = n[1]; day = n[2]; yearDigits = digits[0]; break;
    }
    // Goes by the digits written, not the value: "05" is expanded, while "0005" stays the year 5.
    if (yearDigits <= 2) year = ExpandYear(year, s);
  }
  // The calendar check comes last because February 29th, for one, depends on the expanded year.
  if (!TryEncodeDate(year, month, day, date)) {
    in.SetPos(start);
    return false;
  }
  return true;
}

// Accepts an hour with optional minutes, seconds and fraction, and a designator either before or
// after them. Each failure goes through `fail`, which restores the position.
bool ScanTime(Scanner& in, const TFormatSettings& s, TDateTime& time) {
  std::size_t start = in.Pos();
  auto fail = [&] {
    in.SetPos(start);
    return false;
  };
  int designator = in.Designator(s);
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  if (!in.Number(hour, digits)) return fail();
  bool hasMinute = false;
  if (in.Separator(s.TimeSeparator)) {
    if (!in.Number(minute, digits)) return fail();
    hasMinute = true;
    if (in.Separator(s.TimeSeparator)) {
      if (!in.Number(second, digits)) return fail();
      if (in.Char(s.DecimalSeparator)) {
        // The fraction of the second, cut to milliseconds.
        int fraction = 0, fractionDigits = 0;
        if (!in.Number(fraction, fractionDigits)) return fail();
        std::string text = std::to_string(fraction);
        // Puts back the leading zeros that the int lost, then pads or cuts to three digits: "5"
        // becomes "500", or 500 ms, and "0456" becomes "045", or 45 ms.
        text.insert(0, static_cast<std::size_t>(fractionDigits) - text.size(), '0');
        text.resize(3, '0');
        msec = std::stoi(text);
      }
    }
  }
  if (designator == 0) designator = in.Designator(s);
  // A bare number such as "10" is too vague for a time; it needs minutes or a designator, as in
  // "10 pm".
  if (!hasMinute && designator == 0) return fail();
  if (designator != 0) {
    // With a designator 12 is the hour zero of its half day: 12 AM becomes 0, 12 PM becomes 12 and
    // 1 PM becomes 13. "13:00 PM" is refused.
    if (hour > 12) return fail();
    if (hour == 12) hour = 0;
    if (designator == 2) hour += 12;
  }
  if (!TryEncodeTime(hour, minute, second, msec, time)) return fail();
  return true;
}

bool AtEndAfterBlanks(Scanner& in) {
  in.SkipBlanks();
  return in.AtEnd();
}

}  // namespace

AnsiString FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  Parts parts;
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  DecodeDateTime(value, parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, parts.msec);
  // Day 1 of the stamp is a Monday, so the remainder 0 is Sunday, the index the day names start
  // from.
  parts.dayOfWeek = stamp.Date % 7;
  // Taken from the rounded stamp to agree with the decoded parts: a time that rounds to 0 ms
  // counts as midnight, and "c" then leaves it out.
  parts.midnight = stamp.Time == 0;
  return DateTimeFormatter(parts, settings).Run(format);
}

AnsiString FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

AnsiString DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}
AnsiString DateToStr(TDateTime value) { return DateToStr(value, FormatSettings()); }

AnsiString TimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("tt", value, settings); }
AnsiString TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings()); }

// Shows the date alone for a time of midnight, whereas TimeToStr writes midnight out.
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
AnsiString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  Scanner in(text);
  TDateTime date = 0;
  if (!ScanDate(in, settings, date) || !AtEndAfterBlanks(in)) return false;
  value = date;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  Scanner in(text);
  TDateTime time = 0;
  if (!ScanTime(in, settings, time) || !AtEndAfterBlanks(in)) return false;
  value = time;
  return true;
}

// Text that begins with a valid date must end there or go on with a time; a time alone is tried
// only when no date could be read.
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  Scanner in(text);
  TDateTime date = 0, time = 0;
  if (ScanDate(in, settings, date)) {
    if (AtEndAfterBlanks(in)) {
      value = date;
      return true;
    }
    if (!ScanTime(in, settings, time) || !AtEndAfterBlanks(in)) return false;
    // A day before 1899-12-30 is negative and takes its time by subtraction, as in EncodeDateTime.
    value = date < 0 ? date - time : date + time;
    return true;
  }
  return TryStrToTime(text, value, settings);
}

bool TryStrToDate(std::string_view text, TDateTime& value) { return TryStrToDate(text, value, FormatSettings()); }
bool TryStrToTime(std::string_view text, TDateTime& value) { return TryStrToTime(text, value, FormatSettings()); }
bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  return TryStrToDateTime(text, value, FormatSettings());
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value, settings)) RaiseNotValid(text, "date");
  return value;
}
TDateTime StrToDate(std::string_view text) { return StrToDate(text, FormatSettings()); }

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value, settings)) RaiseNotValid(text, "time");
  return value;
}
TDateTime StrToTime(std::string_view text) { return StrToTime(text, FormatSettings()); }

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, settings)) RaiseNotValid(text, "date and time");
  return value;
}
TDateTime StrToDateTime(std::string_view text) { return StrToDateTime(text, FormatSettings()); }

AnsiString SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& stamp, const TFormatSettings& settings) {
  TDateTime value = SQLTimeStampToDateTime(stamp);
  if (format.empty()) {
    // Passing the empty format on would mean "c", which drops a time of midnight; the joined
    // format shows it. A stamp without a date appears as 1899-12-30.
    std::string full = settings.ShortDateFormat + " " + settings.LongTimeFormat;
    return FormatDateTime(full, value, settings);
  }
  return FormatDateTime(format, value, settings);
}

AnsiString SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& stamp) {
  return SQLTimeStampToStr(format, stamp, FormatSettings());
}

bool TryStrToSQLTimeStamp(std::string_view text, TSQLTimeStamp& stamp, const TFormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, settings)) return false;
  // A text with a time alone gets the date 1899-12-30 in the stamp, not zero date fields.
  stamp = DateTimeToSQLTimeStamp(value);
  return true;
}

TSQLTimeStamp StrToSQLTimeStamp(std::string_view text, const TFormatSettings& settings) {
  TSQLTimeStamp stamp;
  if (!TryStrToSQLTimeStamp(text, stamp, settings)) RaiseNotValid(text, "SQL time stamp");
  return stamp;
}

TSQLTimeStamp StrToSQLTimeStamp(std::string_view text) { return StrToSQLTimeStamp(text, FormatSettings()); }

}  // namespace tervane
