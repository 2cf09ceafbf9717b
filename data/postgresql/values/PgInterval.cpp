/*
 * Turns interval text into separate months, days and seconds, and writes those three back as text.
 * The parser scans the text once from left to right and holds a number open until the next unit
 * word, colon, point or the end of the text decides what it counts. Unit words are looked up in a
 * table and added to integer totals. Clock digits gather in a floating-point sum whose sign is
 * kept apart, and the two meet when the scan is over. Formatting works from the same three parts
 * and does not convert one into another.
 */
#include "data/postgresql/values/PgInterval.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

[[noreturn]] void RaiseInvalidInterval() { throw EConvertError("Invalid interval string"); }

// Adds value * factor to total. The builtins store a wrapped result on overflow, so total is
// meaningless once this throws; the callers pass local totals that are dropped with the exception.
void Accumulate(Int64& total, Int64 value, Int64 factor) {
  Int64 product = 0;
  if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(total, product, &total))
    RaiseInvalidInterval();
}

// Pads to at least two digits but does not cut: 5 gives "05" and 123 gives "123", so hours may run
// past 99. Expects a value of zero or more.
std::string TwoDigits(Int64 value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(text.begin(), '0');
  return text;
}

// hh:mm:ss[.ffffff] of a magnitude in seconds; a fraction that rounds up to a whole second carries
// into the seconds.
std::string ClockText(double magnitude) {
  // Below 9e18 the whole seconds fit a signed 64-bit integer, so the cast is defined.
  if (magnitude < 9e18) {
    double wholePart = std::trunc(magnitude);
    auto whole = static_cast<Int64>(wholePart);
    // For 59.9999996 this rounds to 1,000,000 microseconds; the carry makes whole 60 and the text
    // "00:01:00" instead of a seconds field with a seven-digit fraction.
    Int64 micro = std::llround((magnitude - wholePart) * 1e6);
    if (micro >= 1'000'000) {
      ++whole;
      micro -= 1'000'000;
    }
    std::string text = TwoDigits(whole / 3600) + ":" + TwoDigits(whole % 3600 / 60) + ":" + TwoDigits(whole % 60);
    if (micro != 0) {
      // Adding 1,000,000 and dropping the leading 1 keeps the zeros after the point: 50,000
      // becomes "1050000", then "050000", and trimming leaves "05". As micro is not zero, a digit
      // always remains.
      std::string digits = std::to_string(micro + 1'000'000).substr(1);
      digits.erase(digits.find_last_not_of('0') + 1);
      text += "." + digits;
    }
    return text;
  }
  // Beyond any interval the server holds; whole seconds are all a double still carries here.
  double whole = std::floor(magnitude);
  // The largest double has 309 digits before the point, so the hours fit without an exponent.
  char hours[400];
  std::snprintf(hours, sizeof hours, "%.0f", std::floor(whole / 3600));
  Int64 rest = static_cast<Int64>(std::fmod(whole, 3600.0));
  return std::string(hours) + ":" + TwoDigits(rest / 60) + ":" + TwoDigits(rest % 60);
}

// The server's unit words (it reads the first ten letters of a word, in any case). "m" alone is a
// minute and "ms" a millisecond, as the server reads them.
enum class UnitKind { Months, Days, Microseconds, Ago };

// One unit word. The factor is in the base step of its kind: months, days or microseconds.
struct IntervalUnit {
  const char* word;
  UnitKind kind;
  Int64 factor;
};

constexpr Int64 kSecond = 1'000'000;

// Words must be lower case and cut to ten letters, because the lookup key is: "milliseconds" is
// found as "millisecon". The search is linear and exact, so the order of entries does not matter.
constexpr IntervalUnit kIntervalUnits[] = {
    {"c", UnitKind::Months, 1200},         {"cent", UnitKind::Months, 1200},
    {"centuries", UnitKind::Months, 1200}, {"century", UnitKind::Months, 1200},
    {"d", UnitKind::Days, 1},              {"day", UnitKind::Days, 1},
    {"days", UnitKind::Days, 1},           {"dec", UnitKind::Months, 120},
    {"decade", UnitKind::Months, 120},     {"decades", UnitKind::Months, 120},
    {"decs", UnitKind::Months, 120},       {"h", UnitKind::Microseconds, 3600 * kSecond},
    {"hour", UnitKind::Microseconds, 3600 * kSecond}, {"hours", UnitKind::Microseconds, 3600 * kSecond},
    {"hr", UnitKind::Microseconds, 3600 * kSecond},   {"hrs", UnitKind::Microseconds, 3600 * kSecond},
    {"m", UnitKind::Microseconds, 60 * kSecond},      {"microsecon", UnitKind::Microseconds, 1},
    {"mil", UnitKind::Months, 12000},      {"millennia", UnitKind::Months, 12000},
    {"millennium", UnitKind::Months, 12000}, {"millisecon", UnitKind::Microseconds, 1000},
    {"mils", UnitKind::Months, 12000},     {"min", UnitKind::Microseconds, 60 * kSecond},
    {"mins", UnitKind::Microseconds, 60 * kSecond},   {"minute", UnitKind::Microseconds, 60 * kSecond},
    {"minutes", UnitKind::Microseconds, 60 * kSecond}, {"mon", UnitKind::Months, 1},
    {"mons", UnitKind::Months, 1},         {"month", UnitKind::Months, 1},
    {"months", UnitKind::Months, 1},       {"ms", UnitKind::Microseconds, 1000},
    {"msec", UnitKind::Microseconds, 1000}, {"msecond", UnitKind::Microseconds, 1000},
    {"mseconds", UnitKind::Microseconds, 1000}, {"msecs", UnitKind::Microseconds, 1000},
    {"s", UnitKind::Microseconds, kSecond}, {"sec", UnitKind::Microseconds, kSecond},
    {"second", UnitKind::Microseconds, kSecond}, {"seconds", UnitKind::Microseconds, kSecond},
    {"secs", UnitKind::Microseconds, kSecond}, {"us", UnitKind::Microseconds, 1},
    {"usec", UnitKind::Microseconds, 1},   {"usecond", UnitKind::Microseconds, 1},
    {"useconds", UnitKind::Microseconds, 1}, {"usecs", UnitKind::Microseconds, 1},
    {"w", UnitKind::Days, 7},              {"week", UnitKind::Days, 7},
    {"weeks", UnitKind::Days, 7},          {"y", UnitKind::Months, 12},
    {"year", UnitKind::Months, 12},        {"years", UnitKind::Months, 12},
    {"yr", UnitKind::Months, 12},          {"yrs", UnitKind::Months, 12},
    {"ago", UnitKind::Ago, 0},
};

bool IsUnitLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Answers null for an unknown word, otherwise a pointer into the static table. The cast to
// unsigned char is needed because tolower is undefined for negative char values.
const IntervalUnit* FindIntervalUnit(std::string_view word) {
  std::string key(word.substr(0, 10));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const IntervalUnit& unit : kIntervalUnits)
    if (key == unit.word) return &unit;
  return nullptr;
}

// Adds a whole count of a unit to the total of its kind.
void AccumulateUnit(const IntervalUnit& unit, Int64 value, Int64& months, Int64& days, Int64& unitSeconds,
                    Int64& microseconds) {
  switch (unit.kind) {
    case UnitKind::Months:
      Accumulate(months, value, unit.factor);
      break;
    case UnitKind::Days:
      Accumulate(days, value, unit.factor);
      break;
    case UnitKind::Microseconds:
      // Units made of whole seconds are summed in seconds, which leaves far more room before
      // overflow than microseconds would. "2 hours" adds 7200 to unitSeconds, while "500 ms" adds
      // 500,000 to microseconds.
      if (unit.factor % kSecond == 0)
        Accumulate(unitSeconds, value, unit.factor / kSecond);
      else
        Accumulate(microseconds, value, unit.factor);
      break;
    case UnitKind::Ago:
      break;
  }
}

// Drops the fraction toward zero, so -1.7 gives -1. The negated test also refuses NaN, for which a
// plain >= comparison would be false.
Int64 WholeOf(double value) {
  if (!(std::fabs(value) < 9e18)) RaiseInvalidInterval();
  return static_cast<Int64>(value);
}

// A value with a fraction, spread as the server spreads it: a fraction of a year into whole
// months, of a month into 30-day days, of a day into microseconds.
void AccumulateFraction(const IntervalUnit& unit, double value, Int64& months, Int64& days, Int64& microseconds) {
  double rest = 0;
  switch (unit.kind) {
    case UnitKind::Months: {
      double scaled = value * static_cast<double>(unit.factor);
      // Units of a year or more stop at whole months: 1.3 years is 15.6 months, stored as 16, with
      // nothing passed on to days.
      if (unit.factor >= 12) {
        Accumulate(months, WholeOf(std::nearbyint(scaled)), 1);
        return;
      }
      // 1.25 months gives 1 month, then 0.25 * 30 = 7.5 days, so 7 days, and the last half day
      // becomes 43,200,000,000 microseconds.
      Int64 whole = WholeOf(scaled);
      Accumulate(months, whole, 1);
      double inDays = (scaled - static_cast<double>(whole)) * 30;
      Int64 wholeDays = WholeOf(inDays);
      Accumulate(days, wholeDays, 1);
      rest = (inDays - static_cast<double>(wholeDays)) * 86400.0 * kSecond;
      break;
    }
    case UnitKind::Days: {
      double scaled = value * static_cast<double>(unit.factor);
      // 1.5 weeks is 10.5 days: 10 whole days here and 12 hours left for the microseconds.
      Int64 whole = WholeOf(scaled);
      Accumulate(days, whole, 1);
      rest = (scaled - static_cast<double>(whole)) * 86400.0 * kSecond;
      break;
    }
    case UnitKind::Microseconds:
      rest = value * static_cast<double>(unit.factor);
      break;
    case UnitKind::Ago:
      return;
  }
  Accumulate(microseconds, WholeOf(std::nearbyint(rest)), 1);
}

}  // namespace

void TPgInterval::Assign(const TPgInterval& source) {
  months_ = source.months_;
  days_ = source.days_;
  seconds_ = source.seconds_;
}

// The first field that differs decides and nothing is converted, so 1 month is larger than 40
// days.
Integer TPgInterval::Compare(const TPgInterval& other) const {
  if (months_ != other.months_) return months_ > other.months_ ? 1 : -1;
  if (days_ != other.days_) return days_ > other.days_ ? 1 : -1;
  if (seconds_ != other.seconds_) return seconds_ > other.seconds_ ? 1 : -1;
  return 0;
}

AnsiString TPgInterval::FormatInterval(Integer months, Integer days, double seconds) {
  if (!std::isfinite(seconds)) throw EConvertError("Invalid interval value");
  // Division truncates toward zero, so both parts share the sign: -14 months gives -1 years and -2
  // mons.
  Integer years = months / 12, mons = months % 12;
  std::string text;
  if (years != 0) text += std::to_string(years) + " years ";
  if (mons != 0) text += std::to_string(mons) + " mons ";
  if (days != 0) {
    // A positive part after a negative one shows its sign: months -1 and days 3 give "-1 mons +3
    // days ".
    if (months < 0 && days > 0) text += '+';
    text += std::to_string(days) + " days ";
  }
  // A time part that rounds to no microsecond is none, as on the server.
  if (std::fabs(seconds) * 1e6 >= 0.5) {
    // One sign covers the whole clock, since ClockText takes a magnitude: -5400 seconds gives
    // "-01:30:00". The plus looks at the nearest part written before it, which is days if there
    // are any, else months.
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

// An empty text gives a zero interval. Totals are 64-bit locals, so partial sums may pass the
// 32-bit range before the final check.
void TPgInterval::ParseInterval(std::string_view text, Integer& months, Integer& days, double& seconds) {
  Int64 monthTotal = 0, dayTotal = 0, unitSeconds = 0, unitMicroseconds = 0;
  double clock = 0;
  // Colons passed so far, which tell whether the next clock number is hours, minutes or seconds.
  int colons = 0;
  bool clockNegative = false;
  bool open = false;
  bool ago = false;
  std::size_t start = 0, end = std::string_view::npos;
  // The last character that was not a digit, sign or blank; at the end it shows whether the final
  // number came straight after a point.
  char lastSign = '\0';
  // A number followed by '.': its whole part went to the clock, unless a unit word follows its
  // fraction ("1.5 days"). A negative one is refused unless a unit word follows.
  bool pointPending = false, pointNegative = false;
  Int64 pointWhole = 0;
  // Index just past the point. A number is taken as the fraction only if it starts exactly here.
  std::size_t fractionStart = std::string_view::npos;

  auto numberText = [&] { return text.substr(start, (end == std::string_view::npos ? text.size() : end) - start); };
  auto negative = [&] { return text[start] == '-'; };
  auto value = [&] { return StrToInt64(numberText()); };
  auto settlePoint = [&] {
    if (pointPending && pointNegative) RaiseInvalidInterval();
    pointPending = false;
  };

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
    // Fixes the end of the number at the first character after it, so blanks before a unit word
    // stay out of the conversion.
    if (open && end == std::string_view::npos) end = i;
    if (c == ' ' || c == '\t') continue;
    if (IsUnitLetter(c)) {
      std::size_t wordEnd = i;
      while (wordEnd < text.size() && IsUnitLetter(text[wordEnd])) ++wordEnd;
      const IntervalUnit* unit = FindIntervalUnit(text.substr(i, wordEnd - i));
      lastSign = text[wordEnd - 1];
      // Stops on the word's last letter, because the loop's own increment steps past it.
      i = wordEnd - 1;
      // A word the server does not know is refused, with or without a number before it.
      if (!unit) RaiseInvalidInterval();
      // Only noted here; it turns the sign of the whole interval once all parts are summed.
      if (unit->kind == UnitKind::Ago) {
        ago = true;
        continue;
      }
      // A unit word with no number of its own adds nothing, as on the server ("1 day hour").
      if (!open) continue;
      if (pointPending && start == fractionStart) {
        if (text[start] == '-' || text[start] == '+') RaiseInvalidInterval();
        // The whole part and the fraction before the unit, as one value of that unit.
        if (!pointNegative) clock -= static_cast<double>(pointWhole);
        // The separator is set explicitly so that the result does not depend on the process's
        // format settings.
        TFormatSettings settings;
        settings.DecimalSeparator = '.';
        double fraction = StrToFloat("0." + AnsiString(numberText()), settings);
        double whole = static_cast<double>(pointWhole);
        // The sign comes from the text, not from the number, since the whole part of "-0.5 days"
        // is 0 and would lose it.
        double amount = pointNegative ? whole - fraction : whole + fraction;
        AccumulateFraction(*unit, amount, monthTotal, dayTotal, unitMicroseconds);
        pointPending = false;
      } else {
        settlePoint();
        AccumulateUnit(*unit, value(), monthTotal, dayTotal, unitSeconds, unitMicroseconds);
      }
      open = false;
      continue;
    }
    lastSign = c;
    // Punctuation with no number waiting is passed over, such as the comma in "1 day, 2:30".
    if (!open) continue;
    switch (c) {
      case '.':
        settlePoint();
        pointWhole = value();
        pointNegative = negative();
        pointPending = true;
        fractionStart = i + 1;
        // In "04:05:06.5" the 6 is added here and the .5 after the loop.
        if (!pointNegative) clock += static_cast<double>(pointWhole);
        break;
      case ':':
        settlePoint();
        if (colons == 0) {
          // The sign is kept apart so that minutes and seconds add to a magnitude: "-1:30" sums to
          // 5400 and is negated at the end. Reading it from the text also keeps the minus of
          // "-0:30".
          clock = std::fabs(static_cast<double>(value())) * 3600;
          clockNegative = negative();
        } else if (colons == 1) {
          if (negative()) RaiseInvalidInterval();
          clock += static_cast<double>(value()) * 60;
        } else {
          RaiseInvalidInterval();
        }
        ++colons;
        break;
      default:
        continue;  // the number stays open
    }
    open = false;
  }

  // A number that reaches the end without a unit belongs to the clock.
  if (open) {
    if (lastSign == '.' && pointPending && start == fractionStart) {
      if (pointNegative || negative()) RaiseInvalidInterval();
      pointPending = false;
      TFormatSettings settings;
      settings.DecimalSeparator = '.';
      clock += StrToFloat("0." + AnsiString(numberText()), settings);
    } else {
      settlePoint();
      // With no colon it is plain seconds: "90" gives 90.
      if (colons == 0) {
        clock += std::fabs(static_cast<double>(value()));
        clockNegative = negative();
      } else {
        if (negative()) RaiseInvalidInterval();
        // After one colon the last number is minutes, after two it is seconds: "2:30" gives 9000
        // and "2:30:15" gives 9015.
        clock += static_cast<double>(value()) * (colons == 1 ? 60 : 1);
      }
    }
  }
  settlePoint();
  // The clock's sign must be applied before the unit totals join it: "1 day -2:30" keeps its day
  // positive and gives -9000 seconds.
  if (clockNegative) clock = -clock;
  double total = static_cast<double>(unitSeconds) + clock + static_cast<double>(unitMicroseconds) / 1e6;
  if (ago) {
    monthTotal = -monthTotal;
    dayTotal = -dayTotal;
    total = -total;
  }
  constexpr Int64 low = std::numeric_limits<Integer>::min(), high = std::numeric_limits<Integer>::max();
  // Tested after the sign change, so 2147483648 days with "ago" still fits as -2147483648.
  if (monthTotal < low || monthTotal > high || dayTotal < low || dayTotal > high) RaiseInvalidInterval();
  // The outputs are written last, when nothing can throw any more; SetAsString passes its own
  // fields here and relies on that.
  months = static_cast<Integer>(monthTotal);
  days = static_cast<Integer>(dayTotal);
  seconds = total;
}

}  // namespace tervane
