/*
 * Walks a date-time format from left to right and gathers the text in out_. Run hands the format
 * to Append, which copies literal text, measures runs of one letter and asks the descendant's
 * virtual methods for the values to show. Formats taken from the settings re-enter Append through
 * Nested, one level deeper. The last letter and the AM/PM flag are members, so they carry over
 * between levels. Run resets none of this state, so an object serves for one Run.
 */
#include "platform/values/DateTimeFormatWriter.h"

#include <algorithm>

#include "platform/text/CodePage.h"

namespace tervane {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithAscii(std::string_view text, std::size_t pos, std::string_view word) {
  // The position is tested first because the unsigned subtraction would wrap for a position past
  // the end.
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperAscii(text[pos + i]) != word[i]) return false;
  return true;
}

}  // namespace

// The settings are kept by reference and must outlive the writer.
TDateTimeFormatWriter::TDateTimeFormatWriter(const TFormatSettings& settings)
    : settings_(settings), codePage_(GetAnsiCodePage()) {}

std::string TDateTimeFormatWriter::Padded(Int64 value, std::size_t width) {
  std::string text = std::to_string(value);
  // Pads but never cuts: 5 in width 2 is "05", and 123 in width 2 stays "123".
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string TDateTimeFormatWriter::Run(std::string_view format) {
  Append(format.empty() ? std::string_view("C") : format, 0);
  return out_;
}

// The length also tells Append which form it met: 4 takes the texts of the settings, while 5 and 3
// copy letters from the format itself.
std::size_t TDateTimeFormatWriter::AmPmLength(std::string_view f, std::size_t pos) {
  if (StartsWithAscii(f, pos, "AM/PM")) return 5;
  if (StartsWithAscii(f, pos, "A/P")) return 3;
  if (StartsWithAscii(f, pos, "AMPM")) return 4;
  return 0;
}

// True when the first A after an hour element (outside quotes, before another H) starts an AM/PM
// element.
bool TDateTimeFormatWriter::AmPmFollows(std::string_view f, std::size_t pos) const {
  while (pos < f.size()) {
    char c = f[pos];
    if (IsDBCSLeadByte(codePage_, static_cast<Byte>(c)) && pos + 1 < f.size()) {
      pos += 2;
    } else if (c == '"' || c == '\'') {
      std::size_t close = f.find(c, pos + 1);
      pos = close == std::string_view::npos ? f.size() : close + 1;
    } else if (UpperAscii(c) == 'H') {
      // An AM/PM element belongs to the nearest hour before it: in "hh hh am/pm" the first hour
      // stays on the 24-hour clock.
      return false;
    } else if (UpperAscii(c) == 'A') {
      return AmPmLength(f, pos) != 0;
    } else {
      ++pos;
    }
  }
  return false;
}

void TDateTimeFormatWriter::WriteDayName(std::size_t run) {
  const auto& names = run == 3 ? settings_.ShortDayNames : settings_.LongDayNames;
  out_ += names[static_cast<std::size_t>(DayOfWeek())];
}

void TDateTimeFormatWriter::Append(std::string_view f, int depth) {
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (IsDBCSLeadByte(codePage_, static_cast<Byte>(c)) && i + 1 < f.size()) {
      // The second byte can have the value of an ASCII letter and would be taken for an element if
      // it were read alone.
      out_.append(f, i, 2);
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t close = f.find(c, i + 1);
      // A quote that is never closed makes the rest of the format literal.
      std::size_t end = close == std::string_view::npos ? f.size() : close;
      out_.append(f, i + 1, end - i - 1);
      i = close == std::string_view::npos ? f.size() : close + 1;
      continue;
    }
    char u = UpperAscii(c);
    std::size_t run = 1;
    // Only letters form runs, so "//" writes the date separator twice.
    if (u >= 'A' && u <= 'Z')
      while (i + run < f.size() && UpperAscii(f[i + run]) == u) ++run;
    switch (u) {
      case 'C':
        Nested(settings_.ShortDateFormat, depth);
        if (TimeShownWithDate()) {
          out_ += ' ';
          Nested(settings_.LongTimeFormat, depth);
        }
        break;
      case 'D':
        if (run <= 2)
          out_ += Padded(Day(), run);
        else if (run <= 4)
          WriteDayName(run);
        else
          Nested(run == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat, depth);
        break;
      case 'M':
        // Separators and quoted text leave lastLetter_ alone, so in "hh:mm" the H still counts as
        // the letter before. Three or more letters give a month name even there.
        if (lastLetter_ == 'H' && run <= 2) {
          out_ += Padded(Minute(), run);
        } else if (run <= 2) {
          out_ += Padded(Month(), run);
        } else {
          const auto& names = run == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames;
          out_ += names[static_cast<std::size_t>(Month() - 1)];
        }
        break;
      case 'Y':
        // 2005 is "05" for one or two letters and "2005" for three or more.
        out_ += run <= 2 ? Padded(Year() % 100, 2) : Padded(Year(), 4);
        break;
      case 'H': {
        Integer hour = Hour();
        // Once an AM/PM element has been written, later hours use the 12-hour clock as well. Hour
        // 0 and hour 12 both show as 12, and 13 shows as 1.
        if (amPmWritten_ || AmPmFollows(f, i + run)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out_ += Padded(hour, std::min<std::size_t>(run, 2));
        break;
      }
      case 'N':
        out_ += Padded(Minute(), std::min<std::size_t>(run, 2));
        break;
      case 'S':
        out_ += Padded(Second(), std::min<std::size_t>(run, 2));
        break;
      case 'Z':
        WriteFraction(run);
        break;
      case 'T':
        Nested(run == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, depth);
        break;
      case 'A': {
        std::size_t length = AmPmLength(f, i);
        if (length == 0) {
          if (!WriteOtherElement(u, run)) out_.append(f, i, run);
          break;
        }
        // The 5 and 3 letter forms keep the case of the format: "am/pm" writes "am" from its start
        // or "pm" from offset 3.
        bool am = Hour() < 12;
        if (length == 4)
          out_ += am ? settings_.TimeAMString : settings_.TimePMString;
        else if (length == 5)
          out_.append(f, am ? i : i + 3, 2);
        else
          out_ += f[am ? i : i + 2];
        amPmWritten_ = true;
        // Steps over the whole element; with the run of one "a", the slash in "am/pm" would come
        // out as a date separator.
        run = length;
        break;
      }
      case '/':
        out_ += settings_.DateSeparator;
        break;
      case ':':
        out_ += settings_.TimeSeparator;
        break;
      default:
        if (!(u >= 'A' && u <= 'Z' && WriteOtherElement(u, run))) out_.append(f, i, run);
        break;
    }
    if (u >= 'A' && u <= 'Z') lastLetter_ = u;
    i += run;
  }
}

void TDateTimeFormatWriter::Nested(std::string_view format, int depth) {
  // A setting can name itself, as a short date format holding "ddddd" does. At the depth limit the
  // nested element writes nothing, which ends the recursion.
  if (depth < MaxDepth) Append(format, depth + 1);
}

}  // namespace tervane
