#pragma once
// Format: the runtime's %-directive formatter.
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// index, width and precision may be "*" (taken from the next argument). Types, in either case:
//   d  decimal integer, at least `precision` digits     u  unsigned decimal
//   x  upper-case hexadecimal, at least `precision` digits
//   e  exponent form, `precision` significant digits (15)   f  fixed, `precision` decimals (2)
//   g  general, `precision` significant digits (15)          n  fixed with thousands (2)
//   m  money in the settings' currency format (their currency decimals)
//   p  pointer as hexadecimal                                s  text, at most `precision` characters
// A width pads with blanks on the left ("-": on the right). "%%" is a percent sign. Negative
// integers under u and x are the two's complement of the argument's own width.
//
// A directive that does not fit its argument raises EConvertError "Format '<format>' invalid or
// incompatible with argument"; a missing argument "No argument for format '<directive>'".

#include <concepts>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "platform/core/Types.h"
#include "platform/numbers/Currency.h"
#include "platform/text/FormatSettings.h"

namespace tervane {

// One argument of Format; it refers to the caller's text, which outlives the call.
class TVarRec {
 public:
  enum class Kind { Signed, Unsigned, Float, Money, Text, WideText, Char, Pointer };

  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, wchar_t>)
  TVarRec(T value) : bits_(static_cast<int>(sizeof(T) * 8)) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      signed_ = value;
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = value;
    }
  }
  TVarRec(bool) = delete;  // the runtime formats no booleans: say BoolToStr
  TVarRec(double value) : kind_(Kind::Float), float_(value) {}
  TVarRec(float value) : kind_(Kind::Float), float_(value) {}
  TVarRec(Currency value) : kind_(Kind::Money), money_(value) {}
  TVarRec(char value) : kind_(Kind::Char), char_(value) {}
  TVarRec(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
  TVarRec(std::string_view text) : kind_(Kind::Text), text_(text) {}
  TVarRec(const AnsiString& text) : kind_(Kind::Text), text_(text) {}
  TVarRec(std::u16string_view text) : kind_(Kind::WideText), wide_(text) {}
  TVarRec(const WideString& text) : kind_(Kind::WideText), wide_(text) {}
  TVarRec(const char16_t* text) : kind_(Kind::WideText), wide_(text ? text : u"") {}
  template <typename T>
    requires(!std::same_as<std::remove_cv_t<T>, char> && !std::same_as<std::remove_cv_t<T>, char16_t>)
  TVarRec(T* pointer) : kind_(Kind::Pointer), pointer_(reinterpret_cast<const void*>(pointer)) {}

  Kind GetKind() const { return kind_; }
  Int64 Signed() const { return signed_; }
  UInt64 Unsigned() const { return unsigned_; }
  int Bits() const { return bits_; }
  double Float() const { return float_; }
  Currency Money() const { return money_; }
  char Char() const { return char_; }
  std::string_view Text() const { return text_; }
  std::u16string_view WideText() const { return wide_; }
  const void* Pointer() const { return pointer_; }

 private:
  Kind kind_;
  int bits_ = 64;
  Int64 signed_ = 0;
  UInt64 unsigned_ = 0;
  double float_ = 0;
  Currency money_;
  char char_ = 0;
  std::string_view text_;
  std::u16string_view wide_;
  const void* pointer_ = nullptr;
};

AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args);
AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& settings);

}  // namespace tervane
