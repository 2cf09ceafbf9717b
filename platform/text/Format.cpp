/*
 * Expands a format string in one left-to-right pass: plain text is copied, and at a "%" the
 * directive is read, its argument converted and the padded result appended to a single output
 * string. Counts given as "*" and the values themselves draw on a shared argument counter, so the
 * order of reading decides which argument goes where. Numbers go to the number-text routines
 * together with the caller's settings, and wide text is converted to 8-bit text. A mismatch throws
 * EConvertError, and the text built so far is lost.
 */
#include "platform/text/Format.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

// Good for a single Run, since next_ and out_ are not reset. It holds a view of the format and a
// reference to the settings, so both must outlive it.
class Formatter {
 public:
  Formatter(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& settings)
      : format_(format), args_(args.begin(), args.end()), settings_(settings) {}

  std::string Run() {
    std::size_t i = 0;
    while (i < format_.size()) {
      std::size_t percent = format_.find('%', i);
      if (percent == std::string_view::npos) {
        out_.append(format_, i, std::string_view::npos);
        break;
      }
      out_.append(format_, i, percent - i);
      i = Directive(percent + 1);
    }
    return out_;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(format_) + "' invalid or incompatible with argument");
  }

  // The error quotes the format from the "%" through `pos`, so "%5d" without an argument is shown
  // whole, while a missing "*" value is reported up to that "*".
  const TVarRec& NextArg(std::size_t directiveStart, std::size_t pos) {
    if (next_ >= args_.size())
      throw EConvertError("No argument for format '" + std::string(format_.substr(directiveStart, pos - directiveStart + 1)) + "'");
    return args_[next_++];
  }

  // A number or "*" at `pos`; -1 when neither is there.
  int Count(std::size_t& pos, std::size_t directiveStart) {
    if (pos < format_.size() && format_[pos] == '*') {
      const TVarRec& arg = NextArg(directiveStart, pos);
      ++pos;
      if (arg.GetKind() != TVarRec::Kind::Signed && arg.GetKind() != TVarRec::Kind::Unsigned) Invalid();
      Int64 value = arg.GetKind() == TVarRec::Kind::Signed ? arg.Signed() : static_cast<Int64>(arg.Unsigned());
      // A "*" value is clamped rather than refused: -5 becomes 0, so it can't be mistaken for the
      // -1 that means no count.
      return static_cast<int>(std::clamp<Int64>(value, 0, 100000));
    }
    if (pos >= format_.size() || format_[pos] < '0' || format_[pos] > '9') return -1;
    long value = 0;
    while (pos < format_.size() && format_[pos] >= '0' && format_[pos] <= '9') {
      value = value * 10 + (format_[pos++] - '0');
      // Checked after each digit, so `value` stays far below overflow however long the digits run:
      // 100000 passes, 100001 throws.
      if (value > 100000) Invalid();
    }
    return static_cast<int>(value);
  }

  // Formats one directive starting after its "%"; answers the position after it.
  std::size_t Directive(std::size_t pos) {
    std::size_t start = pos - 1;
    if (pos < format_.size() && format_[pos] == '%') {
      out_ += '%';
      return pos + 1;
    }
    // The first count may be an index or a width, and a following ":" tells which. In "%1:5d" it
    // is 1, becomes the index and is reset to -1 so that 5 is read as the width; in "%5d" it stays
    // as the width.
    int first = Count(pos, start);
    if (first >= 0 && pos < format_.size() && format_[pos] == ':') {
      // The index moves the shared counter, so "%1:s %s" takes arguments 1 and 2, counted from 0.
      // The range check is left to NextArg.
      next_ = static_cast<std::size_t>(first);
      ++pos;
      first = -1;
    }
    bool leftAlign = false;
    if (first < 0 && pos < format_.size() && format_[pos] == '-') {
      leftAlign = true;
      ++pos;
    }
    int width = first >= 0 ? first : Count(pos, start);
    int precision = -1;
    if (pos < format_.size() && format_[pos] == '.') {
      ++pos;
      precision = Count(pos, start);
      if (precision < 0) Invalid();
    }
    if (pos >= format_.size()) Invalid();
    char type = format_[pos];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);
    // Taken after the "*" counts, so "%*.*f" uses up width, precision and value in that order.
    const TVarRec& arg = NextArg(start, pos);
    std::string text = Convert(type, arg, precision);
    if (width > static_cast<int>(text.size())) {
      std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
      text = leftAlign ? text + pad : pad + text;
    }
    out_ += text;
    return pos + 1;
  }

  // The sign is set aside so that zeros go between it and the digits and it isn't counted: "-7" at
  // precision 3 becomes "-007". An absent precision is -1 and adds nothing.
  static std::string MinDigits(std::string digits, int precision) {
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (precision > static_cast<int>(digits.size()))
      digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  // The integer as an unsigned pattern of its own width.
  static UInt64 Pattern(const TVarRec& arg) {
    if (arg.GetKind() == TVarRec::Kind::Unsigned) return arg.Unsigned();
    UInt64 value = static_cast<UInt64>(arg.Signed());
    // Sign extension is masked off above the argument's width, so an 8-bit -1 gives 255. At 64
    // bits the mask is skipped, because shifting by the full width is undefined.
    if (arg.Bits() < 64) value &= (UInt64{1} << arg.Bits()) - 1;
    return value;
  }

  std::string Convert(char type, const TVarRec& arg, int precision) {
    using Kind = TVarRec::Kind;
    Kind kind = arg.GetKind();
    bool integer = kind == Kind::Signed || kind == Kind::Unsigned;
    bool number = kind == Kind::Float || kind == Kind::Money;
    // The two routines take their numbers in a different order, and money has no use for
    // floatPrecision.
    auto floatText = [&](TFloatFormat format, int digits, int floatPrecision) {
      if (kind == Kind::Money) return CurrToStrF(arg.Money(), format, digits, settings_);
      return FloatToStrF(arg.Float(), format, floatPrecision, digits, settings_);
    };
    switch (type) {
      case 'd':
        if (!integer) Invalid();
        return MinDigits(kind == Kind::Signed ? IntToStr(arg.Signed()) : UIntToStr(arg.Unsigned()), precision);
      case 'u':
        if (!integer) Invalid();
        return MinDigits(UIntToStr(Pattern(arg)), precision);
      case 'x':
        if (!integer) Invalid();
        return IntToHex(Pattern(arg), precision);
      case 'e':
        if (!number) Invalid();
        return kind == Kind::Money ? CurrToStrF(arg.Money(), TFloatFormat::ffExponent, 3, settings_)
                                   : FloatToStrF(arg.Float(), TFloatFormat::ffExponent,
                                                 precision < 0 ? 15 : precision, 3, settings_);
      case 'f':
        if (!number) Invalid();
        // Precision counts decimals here, so a fixed 18 goes in as FloatToStrF's own precision.
        return floatText(TFloatFormat::ffFixed, precision < 0 ? 2 : precision, 18);
      case 'g':
        if (!number) Invalid();
        return kind == Kind::Money ? CurrToStrF(arg.Money(), TFloatFormat::ffGeneral, 0, settings_)
                                   : FloatToStrF(arg.Float(), TFloatFormat::ffGeneral,
                                                 precision < 0 ? 15 : precision, 0, settings_);
      case 'n':
        if (!number) Invalid();
        return floatText(TFloatFormat::ffNumber, precision < 0 ? 2 : precision, 18);
      case 'm':
        if (!number) Invalid();
        return floatText(TFloatFormat::ffCurrency, precision < 0 ? settings_.CurrencyDecimals : precision, 18);
      case 'p':
        if (kind != Kind::Pointer) Invalid();
        return IntToHex(reinterpret_cast<NativeUInt>(arg.Pointer()), static_cast<int>(sizeof(void*) * 2));
      case 's': {
        std::string text;
        if (kind == Kind::Text)
          text = std::string(arg.Text());
        else if (kind == Kind::WideText)
          text = WideToAnsi(arg.WideText());
        else if (kind == Kind::Char)
          text = std::string(1, arg.Char());
        else
          Invalid();
        // Applied after wide text has been converted, and it can only shorten: "abcdef" at
        // precision 3 gives "abc".
        if (precision >= 0 && precision < static_cast<int>(text.size())) text.resize(static_cast<std::size_t>(precision));
        return text;
      }
      default:
        Invalid();
    }
  }

  std::string_view format_;
  std::vector<TVarRec> args_;
  const TFormatSettings& settings_;
  std::size_t next_ = 0;
  std::string out_;
};

}  // namespace

AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
  return Formatter(format, args, settings).Run();
}

AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, args, FormatSettings());
}

}  // namespace tervane
