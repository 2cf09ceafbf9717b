/*
 * Converts intervals between text and a triple of months, days and seconds, and compares or copies
 * such triples. The three parts stay separate: neither direction turns days into months or seconds
 * into days. FormatInterval writes text such as "1 years 2 mons -3 days +04:05:06", for 14 months,
 * -3 days and 14706 seconds, and ParseInterval reads that form back, along with weeks and
 * single-letter units. A total out of range or a misplaced sign raises EConvertError.
 */
#include "data/postgresql/PgInterval.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace tervane {

namespace {

[[noreturn]] void RaiseInvalidInterval() { throw EConvertError("Invalid interval string"); }

// Adds value * factor to total and raises when either the product or the sum leaves the Int64
// range, so a long digit string cannot wrap round into a plausible interval.
void Accumulate(Int64& total, Int64 value, Int64 factor) {
  Int64 product = 0;
  if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(total, product, &total))
    RaiseInvalidInterval();
}

std::string TwoDigits(Int64 value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(text.begin(), '0');
  return text;
}

// hh:mm:ss[.ffffff] of a magnitude in seconds; a fraction that rounds up to a whole second carries
// into the seconds.
std::string ClockText(double magnitude) {
  // The bound lies below the Int64 maximum of about 9.22e18, so the cast and the carry of one
  // second both fit.
  if (magnitude < 9e18) {
    double wholePart = std::trunc(magnitude);
    auto whole = static_cast<Int64>(wholePart);
    Int64 micro = std::llround((magnitude - wholePart) * 1e6);
    if (micro >= 1'000'000) {
      ++whole;
      micro -= 1'000'000;
    }
    std::string text = TwoDigits(whole / 3600) + ":" + TwoDigits(whole % 3600 / 60) + ":" + TwoDigits(whole % 60);
    if (micro != 0) {
      // Adding 1,000,000 and dropping the leading 1 keeps the zeros in front: 50,000 microseconds
      // become 1050000, then 050000, and .05 once the trailing zeros are gone.
      std::string digits = std::to_string(micro + 1'000'000).substr(1);
      digits.erase(digits.find_last_not_of('0') + 1);
      text += "." + digits;
    }
    return text;
  }
  // Beyond any interval the server holds; whole seconds are all a double still carries here.
  double whole = std::floor(magnitude);
  char hours[400];
  std::snprintf(hours, sizeof hours, "%.0f", std::floor(whole / 3600));
  Int64 rest = static_cast<Int64>(std::fmod(whole, 3600.0));
  return std::string(hours) + ":" + TwoDigits(rest / 60) + ":" + TwoDigits(rest % 60);
}

}  // namespace

void TPgInterval::Assign(const TPgInterval& source) {
  months_ = source.months_;
  days_ = source.days_;
  seconds_ = source.seconds_;
}

// Ordered by months, then days, then seconds, without converting between them: one month ranks
// above 40 days.
Integer TPgInterval::Compare(const TPgInterval& other) const {
  if (months_ != other.months_) return months_ > other.months_ ? 1 : -1;
  if (days_ != other.days_) return days_ > other.days_ ? 1 : -1;
  if (seconds_ != other.seconds_) return seconds_ > other.seconds_ ? 1 : -1;
  return 0;
}

AnsiString TPgInterval::FormatInterval(Integer months, Integer days, double seconds) {
  if (!std::isfinite(seconds)) throw EConvertError("Invalid interval value");
  // Both operators truncate towards zero, so the parts share the sign: -14 months give -1 years
  // and -2 mons.
  Integer years = months / 12, mons = months % 12;
  std::string text;
  if (years != 0) text += std::to_string(years) + " years ";
  if (mons != 0) text += std::to_string(mons) + " mons ";
  if (days != 0) {
    if (months < 0 && days > 0) text += '+';
    text += std::to_string(days) + " days ";
  }
  // A time part that rounds to no microsecond is none, as on the server.
  if (std::fabs(seconds) * 1e6 >= 0.5) {
    if (seconds < 0)
      text += '-';
    else if (days < 0 || (days == 0 && months < 0))
      text += '+';
    text += ClockText(std::fabs(seconds));
  }
  // The empty text of a zero interval is no interval to the server.
  if (text.empty()) text = "00:00:00";
  return text;
}

// A number stays open until a later character claims it as a unit or clock field; the rest of the
// unit word is then passed over. The results are assigned only after the last check, so on an
// error the caller's variables keep their values.
void TPgInterval::ParseInterval(std::string_view text, Integer& months, Integer& days, double& seconds) {
  Int64 monthTotal = 0, dayTotal = 0, unitSeconds = 0, unitMicroseconds = 0;
  double clock = 0;
  int colons = 0;
  bool clockNegative = false;
  bool open = false;
  std::size_t start = 0, end = std::string_view::npos;
  char lastSign = '\0';

  auto numberText = [&] { return text.substr(start, (end == std::string_view::npos ? text.size() : end) - start); };
  auto negative = [&] { return text[start] == '-'; };
  auto value = [&] { return StrToInt64(numberText()); };

  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      if (!open) {
        open = true;
        start = i;
        end = std::string_view::npos;
      } else if (c == '+' || c == '-') {
        RaiseInvalidInterval();
      }
      continue;
    }
    // Fixed at the first character past the digits, so that in "5 days" the space is skipped and
    // the d still finds the number 5.
    if (open && end == std::string_view::npos) end = i;
    if (c == ' ' || c == '\t') continue;
    lastSign = c;
    if (!open) continue;
    switch (c) {
      case '.':
        if (negative()) RaiseInvalidInterval();
        clock += static_cast<double>(value());
        break;
      case ':':
        if (colons == 0) {
          clock = std::fabs(static_cast<double>(value())) * 3600;
          // The sign is read from the text, since the value of "-00" has lost it; "-00:00:05" thus
          // gives -5 seconds.
          clockNegative = negative();
        } else if (colons == 1) {
          if (negative()) RaiseInvalidInterval();
          clock += static_cast<double>(value()) * 60;
        } else {
          RaiseInvalidInterval();
        }
        ++colons;
        break;
      case 'D':
      case 'd':
        Accumulate(dayTotal, value(), 1);
        break;
      case 'W':
      case 'w':
        Accumulate(dayTotal, value(), 7);
        break;
      case 'Y':
      case 'y':
        Accumulate(monthTotal, value(), 12);
        break;
      case 'H':
      case 'h':
        Accumulate(unitSeconds, value(), 3600);
        break;
      case 'S':
      case 's':
        Accumulate(unitSeconds, value(), 1);
        break;
      case 'M':
      case 'm': {
        // Two characters of lookahead tell the units apart: "5 mons" adds 5 months, "5 mil" 5000
        // microseconds, "5 mic" 5 microseconds and "5 min" 300 seconds.
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        char after = i + 2 < text.size() ? text[i + 2] : '\0';
        if (next != 'i')
          Accumulate(monthTotal, value(), 1);
        else if (after == 'l')
          Accumulate(unitMicroseconds, value(), 1000);
        else if (after == 'c')
          Accumulate(unitMicroseconds, value(), 1);
        else
          Accumulate(unitSeconds, value(), 60);
        break;
      }
      default:
        continue;  // the number stays open
    }
    open = false;
  }

  // A number left without a unit takes its meaning from what came before: "90" is 90 seconds,
  // "1:30" is one hour and 30 minutes, and after a point the digits are a fraction, so
  // "01:02:03.5" gives 3723.5.
  if (open) {
    if (lastSign == '.') {
      if (negative()) RaiseInvalidInterval();
      TFormatSettings settings;
      settings.DecimalSeparator = '.';
      clock += StrToFloat("0." + AnsiString(numberText()), settings);
    } else if (colons == 0) {
      clock += std::fabs(static_cast<double>(value()));
      clockNegative = negative();
    } else {
      if (negative()) RaiseInvalidInterval();
      clock += static_cast<double>(value()) * (colons == 1 ? 60 : 1);
    }
  }
  if (clockNegative) clock = -clock;
  constexpr Int64 low = std::numeric_limits<Integer>::min(), high = std::numeric_limits<Integer>::max();
  if (monthTotal < low || monthTotal > high || dayTotal < low || dayTotal > high) RaiseInvalidInterval();
  months = static_cast<Integer>(monthTotal);
  days = static_cast<Integer>(dayTotal);
  seconds = static_cast<double>(unitSeconds) + clock + static_cast<double>(unitMicroseconds) / 1e6;
}

}  // namespace tervane
