// Date and time texts of the PostgreSQL time-stamp values: the parser for the server's ISO texts
// and an application's texts, and the formatter of the runtime's format language, widened to BC
// years, years past 9999 and microseconds.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTimeFormatWriter.h"

namespace tervane {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a text; every Take... either consumes what it names and answers true, or moves nothing.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  std::size_t Position() const { return pos_; }
  void Restore(std::size_t pos) { pos_ = pos; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Answers whether any blank was skipped.
  bool SkipBlanks() {
    std::size_t start = pos_;
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    return pos_ != start;
  }

  bool TakeChar(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }

  // Digits as a number, saturated far above any field's range so that range checks still fail.
  bool TakeNumber(Int64& value, int& digits) {
    std::size_t start = pos_;
    value = 0;
    while (!AtEnd() && IsDigit(text_[pos_])) {
      value = std::min<Int64>(value * 10 + (text_[pos_] - '0'), Saturated);
      ++pos_;
    }
    digits = static_cast<int>(pos_ - start);
    return digits > 0;
  }

  bool TakeNumber(Int64& value) {
    int digits = 0;
    return TakeNumber(value, digits);
  }

  // ASCII letters in either case; double-byte characters of the ANSI code page exactly.
  bool TakeWord(std::string_view word) {
    if (word.empty() || text_.size() - std::min(pos_, text_.size()) < word.size()) return false;
    unsigned codePage = GetAnsiCodePage();
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (IsDBCSLeadByte(codePage, static_cast<Byte>(word[i])) && i + 1 < word.size()) {
        if (text_[pos_ + i] != word[i] || text_[pos_ + i + 1] != word[i + 1]) return false;
        ++i;
      } else if (Upper(text_[pos_ + i]) != Upper(word[i])) {
        return false;
      }
    }
    pos_ += word.size();
    return true;
  }

  // A separator of the settings: its non-blank part, blanks around it free; a separator of blanks
  // alone needs at least one blank, an empty one nothing.
  bool TakeSeparator(std::string_view separator) {
    std::size_t start = pos_;
    bool blanks = SkipBlanks();
    std::size_t first = separator.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
      if (separator.empty() || blanks) return true;
      pos_ = start;
      return false;
    }
    std::size_t last = separator.find_last_not_of(" \t");
    std::string_view core = separator.substr(first, last - first + 1);
    if (text_.substr(std::min(pos_, text_.size())).substr(0, core.size()) != core) {
      pos_ = start;
      return false;
    }
    pos_ += core.size();
    return true;
  }

  static constexpr Int64 Saturated = 999'999'999;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder ShortDateOrder(std::string_view shortDateFormat) {
  for (char c : shortDateFormat) {
    switch (Upper(c)) {
      case 'D':
        return DateOrder::DMY;
      case 'Y':
      case 'E':
        return DateOrder::YMD;
      case 'M':
        return DateOrder::MDY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

Integer CurrentYear() {
  Word year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  return year;
}

struct DateFields {
  Int64 year = 0, month = 0, day = 0;
};

struct TimeFields {
  Int64 hour = 0, minute = 0, second = 0, microsecond = 0;
  Integer zone = TCustomPgTimeStamp::NoTimeZone;
};

bool ParseDatePart(TextCursor& cursor, bool strict, const TFormatSettings& settings, DateFields& date) {
  cursor.SkipBlanks();
  Int64 numbers[3] = {};
  int firstDigits = 0;
  if (!cursor.TakeNumber(numbers[0], firstDigits)) return false;
  bool iso = strict || (firstDigits == 4 && cursor.Peek() == '-');
  std::string_view separator = iso ? std::string_view("-") : std::string_view(settings.DateSeparator);
  DateOrder order = iso ? DateOrder::YMD : ShortDateOrder(settings.ShortDateFormat);
  int yearDigits = firstDigits;
  for (int i = 1; i < 3; ++i) {
    int digits = 0;
    if (!cursor.TakeSeparator(separator)) return false;
    cursor.SkipBlanks();
    if (!cursor.TakeNumber(numbers[i], digits)) return false;
    if (i == 2 && order != DateOrder::YMD) yearDigits = digits;
  }
  switch (order) {
    case DateOrder::YMD:
      date = {numbers[0], numbers[1], numbers[2]};
      break;
    case DateOrder::DMY:
      date = {numbers[2], numbers[1], numbers[0]};
      break;
    case DateOrder::MDY:
      date = {numbers[2], numbers[0], numbers[1]};
      break;
  }
  if (yearDigits <= 2) {
    Integer current = CurrentYear();
    Integer window = settings.TwoDigitYearCenturyWindow;
    date.year += (current - window) / 100 * 100;
    if (window != 0 && date.year < current - window) date.year += 100;
  }
  std::size_t beforeSeparator = cursor.Position();
  if (!cursor.TakeSeparator(settings.DateSeparator)) cursor.Restore(beforeSeparator);
  return true;
}

enum class Indicator { None, AM, PM };

Indicator TakeIndicator(TextCursor& cursor, const TFormatSettings& settings) {
  cursor.SkipBlanks();
  if (cursor.TakeWord(settings.TimeAMString) || cursor.TakeWord("AM")) return Indicator::AM;
  if (cursor.TakeWord(settings.TimePMString) || cursor.TakeWord("PM")) return Indicator::PM;
  return Indicator::None;
}

// hour [sep minute [sep second]]: the optional parts only when their number follows.
bool TakeClock(TextCursor& cursor, std::string_view separator, Int64& hour, Int64& minute, Int64& second,
               bool& hasSecond) {
  cursor.SkipBlanks();
  hasSecond = false;
  if (!cursor.TakeNumber(hour)) return false;
  Int64* rest[2] = {&minute, &second};
  for (int i = 0; i < 2; ++i) {
    std::size_t before = cursor.Position();
    if (!cursor.TakeSeparator(separator)) return true;
    cursor.SkipBlanks();
    if (!cursor.TakeNumber(*rest[i])) {
      cursor.Restore(before);
      return true;
    }
    hasSecond = i == 1;
  }
  return true;
}

bool ParseTimePart(TextCursor& cursor, bool strict, const TFormatSettings& settings, TimeFields& time) {
  char decimal = strict ? '.' : settings.DecimalSeparator;
  std::string_view separator = strict ? std::string_view(":") : std::string_view(settings.TimeSeparator);
  Indicator indicator = Indicator::None;
  auto tryIndicator = [&] {
    if (strict || indicator != Indicator::None) return;
    std::size_t before = cursor.Position();
    indicator = TakeIndicator(cursor, settings);
    if (indicator == Indicator::None) cursor.Restore(before);
  };
  tryIndicator();

  bool hasSecond = false;
  if (!TakeClock(cursor, separator, time.hour, time.minute, time.second, hasSecond)) return false;
  if (hasSecond && (cursor.TakeChar(decimal) || cursor.TakeChar('.'))) {
    Int64 microsecond = 0;
    int digits = 0;
    while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
      if (digits < 6) microsecond = microsecond * 10 + (cursor.Peek() - '0');
      ++digits;
      cursor.TakeChar(cursor.Peek());
    }
    for (; digits < 6; ++digits) microsecond *= 10;
    time.microsecond = microsecond;
  }
  tryIndicator();

  std::size_t beforeZone = cursor.Position();
  cursor.SkipBlanks();
  bool negative = cursor.Peek() == '-';
  if (cursor.TakeChar('+') || cursor.TakeChar('-')) {
    Int64 hours = 0, minutes = 0, seconds = 0;
    bool zoneSeconds = false;
    if (!TakeClock(cursor, separator, hours, minutes, seconds, zoneSeconds)) return false;
    Int64 offset = hours * 3600 + minutes * 60 + seconds;
    // A zone of a day or more is no zone at all; refusing it keeps every shift within two days.
    if (offset >= SecsPerDay) return false;
    time.zone = static_cast<Integer>(negative ? -offset : offset);
  } else {
    cursor.Restore(beforeZone);
  }
  tryIndicator();

  if (indicator != Indicator::None) {
    if (time.hour < 1 || time.hour > 12) return false;
    if (time.hour == 12) time.hour = 0;
    if (indicator == Indicator::PM) time.hour += 12;
  }
  return true;
}

[[noreturn]] void RaiseInvalid(bool timeAllowed, bool dateAllowed) {
  if (timeAllowed && dateAllowed) throw EConvertError("Invalid TIMESTAMP string");
  throw EConvertError(dateAllowed ? "Invalid DATE string" : "Invalid TIME string");
}

// The runtime's format language over a PostgreSQL value; the date is worked out only when an
// element shows it.
class PgDateTimeFormatter : public TDateTimeFormatWriter {
 public:
  PgDateTimeFormatter(Integer days, Int64 ticks, const TFormatSettings& settings)
      : TDateTimeFormatWriter(settings), days_(days) {
    TCustomPgTimeStamp::TicksToTime(ticks, hour_, minute_, second_, microsecond_);
  }

  // True when an element showed the calendar date and its year is BC.
  bool ShowedBCDate() const { return dateShown_ && year_ < 0; }

 private:
  void NeedDate() {
    if (!dateShown_) TCustomPgTimeStamp::DaysToDate(days_, year_, month_, day_);
    dateShown_ = true;
  }

  Int64 Year() override {
    NeedDate();
    return year_ < 0 ? -Int64{year_} : year_;
  }
  Integer Month() override {
    NeedDate();
    return month_;
  }
  Integer Day() override {
    NeedDate();
    return day_;
  }
  Integer DayOfWeek() override {
    NeedDate();
    return TCustomPgTimeStamp::DayOfWeek(days_);
  }
  Integer Hour() override { return hour_; }
  Integer Minute() override { return minute_; }
  Integer Second() override { return second_; }
  // Milliseconds up to "zzz", microseconds beyond.
  void WriteFraction(std::size_t run) override {
    Out() += run <= 3 ? Padded(microsecond_ / 1000, run) : Padded(microsecond_, 6);
  }
  // "aaa" and "aaaa": the short and long day names.
  bool WriteOtherElement(char letter, std::size_t run) override {
    if (letter != 'A' || run < 3) return false;
    WriteDayName(run == 3 ? 3 : 4);
    return true;
  }

  Integer days_;
  Integer hour_ = 0, minute_ = 0, second_ = 0, microsecond_ = 0;
  Integer year_ = 0, month_ = 0, day_ = 0;
  bool dateShown_ = false;
};

}  // namespace

void TCustomPgTimeStamp::ParseDateTimeText(std::string_view text, bool strict, bool timeAllowed, bool dateAllowed,
                                           Integer& days, Integer& zone, Int64& ticks,
                                           const TFormatSettings& settings) {
  TextCursor cursor(text);
  if (dateAllowed) {
    cursor.SkipBlanks();
    bool negative = cursor.TakeChar('-');
    if (!negative) cursor.TakeChar('+');
    cursor.SkipBlanks();
    if (cursor.TakeWord("INFINITY")) {
      cursor.SkipBlanks();
      if (!cursor.AtEnd()) RaiseInvalid(timeAllowed, dateAllowed);
      // Also for a date alone: the server writes a date's infinity as this word, and a date read
      // from it must not fail. A time stamp keeps its infinity in the ticks, a date in the day
      // number.
      zone = NoTimeZone;
      if (timeAllowed) {
        days = 0;
        ticks = negative ? MinusInfinityTicks : InfinityTicks;
      } else {
        days = negative ? MinusInfinityDays : InfinityDays;
        ticks = 0;
      }
      return;
    }
    cursor.Restore(0);
  }

  DateFields date;
  bool dateParsed = false;
  if (dateAllowed) {
    dateParsed = ParseDatePart(cursor, strict, settings, date);
    if (!dateParsed) cursor.Restore(0);
  }
  TimeFields time;
  bool timeParsed = false;
  if (timeAllowed) {
    std::size_t before = cursor.Position();
    cursor.SkipBlanks();
    if (!cursor.AtEnd()) timeParsed = ParseTimePart(cursor, strict, settings, time);
    if (!timeParsed) {
      time = {};
      cursor.Restore(before);
    }
  }
  if (!dateParsed && !timeParsed) RaiseInvalid(timeAllowed, dateAllowed);
  cursor.SkipBlanks();
  if (!cursor.AtEnd()) {
    if (dateParsed) {
      if (cursor.TakeWord("BC"))
        date.year = -date.year;
      else
        cursor.TakeWord("AD");
    }
    cursor.SkipBlanks();
    if (!cursor.AtEnd()) RaiseInvalid(timeAllowed, dateAllowed);
  }
  Integer newDays = dateParsed ? DateToDays(static_cast<Integer>(date.year), static_cast<Integer>(date.month),
                                            static_cast<Integer>(date.day))
                               : 0;
  Int64 newTicks = timeParsed ? TimeToTicks(time.hour, time.minute, time.second, time.microsecond) : 0;
  days = newDays;
  ticks = newTicks;
  zone = time.zone;
}

void TCustomPgTimeStamp::ParseDateTimeText(std::string_view text, bool strict, bool timeAllowed, bool dateAllowed,
                                           Integer& days, Integer& zone, Int64& ticks) {
  ParseDateTimeText(text, strict, timeAllowed, dateAllowed, days, zone, ticks, FormatSettings());
}

void TCustomPgTimeStamp::ParsePgTimeStamp(std::string_view text, bool strict, Integer& days, Int64& ticks,
                                          const TFormatSettings& settings) {
  Integer zone = NoTimeZone;
  ParseDateTimeText(text, strict, true, true, days, zone, ticks, settings);
  // The instant the text names, seen on the local clock. The local offset is the one in force at
  // that instant (taken from UTC): the offset of the text's clock reading taken as local time would
  // be off by the daylight step for the hours between a transition on one clock and on the other.
  if (zone != NoTimeZone) ZoneToLocal(days, ticks, zone);
}

void TCustomPgTimeStamp::ParsePgTimeStamp(std::string_view text, bool strict, Integer& days, Int64& ticks) {
  ParsePgTimeStamp(text, strict, days, ticks, FormatSettings());
}

AnsiString TCustomPgTimeStamp::FormatPgDateTime(Integer days, bool withZone, std::string_view format,
                                                Integer zoneOffset, Int64 ticks, const TFormatSettings& settings) {
  if (ticks == InfinityTicks) return "infinity";
  if (ticks == MinusInfinityTicks) return "-infinity";
  PgDateTimeFormatter formatter(days, ticks, settings);
  std::string text = formatter.Run(format);
  if (withZone) {
    Int64 offset = zoneOffset;
    text += offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    Int64 minutes = offset % 3600 / 60, seconds = offset % 60;
    using Writer = TDateTimeFormatWriter;
    text += Writer::Padded(offset / 3600, 2);
    if (minutes != 0 || seconds != 0) text += settings.TimeSeparator + Writer::Padded(minutes, 2);
    if (seconds != 0) text += settings.TimeSeparator + Writer::Padded(seconds, 2);
  }
  if (formatter.ShowedBCDate()) text += " BC";
  return text;
}

AnsiString TCustomPgTimeStamp::FormatPgDateTime(Integer days, bool withZone, std::string_view format,
                                                Integer zoneOffset, Int64 ticks) {
  return FormatPgDateTime(days, withZone, format, zoneOffset, ticks, FormatSettings());
}

namespace {

// "00" to "99", for writing two digits with one copy.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* PutTwoDigits(char* out, Int64 value) {
  std::memcpy(out, kDigitPairs.data() + 2 * value, 2);
  return out + 2;
}

char* PutPaddedSlowly(char* out, Int64 value, std::size_t width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto length = static_cast<std::size_t>(end - digits); length < width; ++length) *out++ = '0';
  return std::copy(digits, end, out);
}

// TDateTimeFormatWriter::Padded into `out`: the value's decimal text with zeros in front up to
// `width` characters. The wire's fields within their widths go as digit pairs, inline: a bulk
// load writes every value here.
inline char* PutPadded(char* out, Int64 value, std::size_t width) {
  if (value >= 0) {
    if (width == 2 && value < 100) return PutTwoDigits(out, value);
    if (width == 4 && value < 10'000) return PutTwoDigits(PutTwoDigits(out, value / 100), value % 100);
    if (width == 6 && value < 1'000'000)
      return PutTwoDigits(PutTwoDigits(PutTwoDigits(out, value / 10'000), value / 100 % 100), value % 100);
  }
  return PutPaddedSlowly(out, value, width);
}

char* PutText(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// "+HH", then ":MM" and ":SS" where they are not zero.
char* PutZone(char* at, Integer zoneOffset) {
  Int64 offset = zoneOffset;
  *at++ = offset < 0 ? '-' : '+';
  offset = offset < 0 ? -offset : offset;
  const Int64 minutes = offset % 3600 / 60, seconds = offset % 60;
  at = PutPadded(at, offset / 3600, 2);
  if (minutes != 0 || seconds != 0) {
    *at++ = ':';
    at = PutPadded(at, minutes, 2);
  }
  if (seconds != 0) {
    *at++ = ':';
    at = PutPadded(at, seconds, 2);
  }
  return at;
}

// "YYYY-MM-DD " of a four-digit year AD.
void PutWireDate(char* at, Integer year, Integer month, Integer day) {
  PutTwoDigits(at, year / 100);
  PutTwoDigits(at + 2, year % 100);
  at[4] = '-';
  PutTwoDigits(at + 5, month);
  at[7] = '-';
  PutTwoDigits(at + 8, day);
  at[10] = ' ';
}

// "HH:MM:SS.ffffff" of ticks within a day; the seconds of the day are taken out first, as what
// is left fits 32 bits.
char* PutWireTime(char* at, Int64 ticks) {
  const auto seconds = static_cast<LongWord>(ticks / 1'000'000);
  const auto microsecond = static_cast<LongWord>(ticks - Int64{seconds} * 1'000'000);
  PutTwoDigits(at, seconds / 3600);
  at[2] = ':';
  PutTwoDigits(at + 3, seconds / 60 % 60);
  at[5] = ':';
  PutTwoDigits(at + 6, seconds % 60);
  at[8] = '.';
  PutTwoDigits(at + 9, microsecond / 10'000);
  PutTwoDigits(at + 11, microsecond / 100 % 100);
  PutTwoDigits(at + 13, microsecond % 100);
  return at + 15;
}

}  // namespace

std::size_t TPgWireStampWriter::Write(char* out, Integer days, Int64 ticks, bool withZone, Integer zoneOffset) {
  using TS = TCustomPgTimeStamp;
  if (ticks < 0 || ticks >= TS::TicksPerDay)
    return TS::FormatWireDateTime(out, TS::TWireForm::DateTime, days, ticks, withZone, zoneOffset);
  if (!dateKept_ || days != keptDays_) {
    Integer year = 0, month = 0, day = 0;
    TS::DaysToDate(days, year, month, day);
    // Other years have a width of their own, or " BC" after the time.
    if (year < 1 || year > 9999)
      return TS::FormatWireDateTime(out, TS::TWireForm::DateTime, days, ticks, withZone, zoneOffset);
    PutWireDate(keptDate_, year, month, day);
    keptDays_ = days;
    dateKept_ = true;
  }
  std::memcpy(out, keptDate_, sizeof keptDate_);
  char* at = PutWireTime(out + sizeof keptDate_, ticks);
  if (!withZone) return static_cast<std::size_t>(at - out);
  if (!zoneKept_ || zoneOffset != keptOffset_) {
    // At most 13 bytes: a 32-bit offset is below 596 524 hours.
    keptZoneLength_ = static_cast<std::size_t>(PutZone(keptZone_, zoneOffset) - keptZone_);
    keptOffset_ = zoneOffset;
    zoneKept_ = true;
  }
  // Copied whole, a fixed size: the room holds it after the date and the time.
  static_assert(sizeof keptDate_ + 15 + sizeof keptZone_ <= TS::WireTextCapacity);
  std::memcpy(at, keptZone_, sizeof keptZone_);
  return static_cast<std::size_t>(at + keptZoneLength_ - out);
}

std::size_t TCustomPgTimeStamp::FormatWireDateTime(char* out, TWireForm form, Integer days, Int64 ticks,
                                                   bool withZone, Integer zoneOffset) {
  if (ticks == InfinityTicks) return static_cast<std::size_t>(PutText(out, "infinity") - out);
  if (ticks == MinusInfinityTicks) return static_cast<std::size_t>(PutText(out, "-infinity") - out);
  if (form == TWireForm::Date) {
    if (const std::string_view infinity = DateInfinityText(days); !infinity.empty())
      return static_cast<std::size_t>(PutText(out, infinity) - out);
  }
  char* at = out;
  if (form == TWireForm::DateTime && ticks >= 0 && ticks < TicksPerDay) {
    // The common case, a date of four-digit years AD within a day: its fields at their places.
    Integer year = 0, month = 0, day = 0;
    DaysToDate(days, year, month, day);
    if (year >= 1 && year <= 9999) {
      PutWireDate(at, year, month, day);
      at = PutWireTime(at + 11, ticks);
      if (withZone) at = PutZone(at, zoneOffset);
      return static_cast<std::size_t>(at - out);
    }
  }
  bool bc = false;
  if (form != TWireForm::Time) {
    Integer year = 0, month = 0, day = 0;
    DaysToDate(days, year, month, day);
    bc = year < 0;
    at = PutPadded(at, bc ? -Int64{year} : Int64{year}, 4);
    *at++ = '-';
    at = PutPadded(at, month, 2);
    *at++ = '-';
    at = PutPadded(at, day, 2);
    if (form == TWireForm::DateTime) *at++ = ' ';
  }
  if (form != TWireForm::Date) {
    Integer hour = 0, minute = 0, second = 0, microsecond = 0;
    TicksToTime(ticks, hour, minute, second, microsecond);
    at = PutPadded(at, hour, 2);
    *at++ = ':';
    at = PutPadded(at, minute, 2);
    *at++ = ':';
    at = PutPadded(at, second, 2);
    *at++ = '.';
    at = PutPadded(at, microsecond, 6);
  }
  if (withZone) at = PutZone(at, zoneOffset);
  if (bc) at = PutText(at, " BC");
  return static_cast<std::size_t>(at - out);
}

}  // namespace tervane
