#pragma once
// TDateTimeFormatWriter: the runtime's date-time format language, walked once for every kind of
// date-time value. The walk handles what all of them share: quoted text, double-byte characters
// kept whole, runs of one element letter, the nested formats (c, t, tt, ddddd, dddddd, at most
// two levels deep), the separators "/" and ":", the AM/PM elements with the 12-hour clock they
// switch on, and "m" read as minutes right after an hour. A descendant supplies the values and
// the few elements whose form depends on its value's range.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Types.h"
#include "platform/text/FormatSettings.h"

namespace tervane {

class TDateTimeFormatWriter {
 public:
  TDateTimeFormatWriter(const TDateTimeFormatWriter&) = delete;
  TDateTimeFormatWriter& operator=(const TDateTimeFormatWriter&) = delete;

  // The value in `format`; an empty format is "c".
  std::string Run(std::string_view format);

  // A value left-padded with zeros to `width` digits.
  static std::string Padded(Int64 value, std::size_t width);

 protected:
  explicit TDateTimeFormatWriter(const TFormatSettings& settings);
  virtual ~TDateTimeFormatWriter() = default;

  const TFormatSettings& Settings() const { return settings_; }
  std::string& Out() { return out_; }

  // The value's parts. The date parts are asked for only when an element shows them.
  virtual Int64 Year() = 0;  // as shown: never negative
  virtual Integer Month() = 0;
  virtual Integer Day() = 0;
  virtual Integer DayOfWeek() = 0;  // 0 is Sunday
  virtual Integer Hour() = 0;
  virtual Integer Minute() = 0;
  virtual Integer Second() = 0;
  // "z" elements.
  virtual void WriteFraction(std::size_t run) = 0;
  // Whether "c" shows the time after the date.
  virtual bool TimeShownWithDate() { return true; }
  // An element letter the walk does not know (and an "a" run that is no AM/PM element): true when
  // the descendant wrote it, false to copy it as text.
  virtual bool WriteOtherElement(char letter, std::size_t run) {
    (void)letter;
    (void)run;
    return false;
  }
  // The short (run 3) or long day name.
  void WriteDayName(std::size_t run);

 private:
  static constexpr int MaxDepth = 2;

  static std::size_t AmPmLength(std::string_view f, std::size_t pos);
  bool AmPmFollows(std::string_view f, std::size_t pos) const;
  void Append(std::string_view f, int depth);
  void Nested(std::string_view format, int depth);

  const TFormatSettings& settings_;
  unsigned codePage_;
  std::string out_;
  char lastLetter_ = 0;
  bool amPmWritten_ = false;
};

}  // namespace tervane
