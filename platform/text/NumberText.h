#pragma once
// Numbers as text, the runtime's way.
//
// Formatting rounds the exact binary value of a double once, halves away from zero (the runtime's
// float text). FloatToStr is the general form with 15 significant digits and no trailing zeros; it
// turns to the exponent form ("1E-6", "1.5E20") when a non-zero value lies below 0.00001 in
// magnitude or needs more than 15 digits before the point. Negative zero prints as "0"; NaN and
// the infinities as "NAN", "INF" and "-INF".
//
// Parsing accepts leading blanks (and, for floats, trailing ones), and raises EConvertError naming
// the text for anything else: "'<text>' is not a valid integer value", "... floating point
// value", "... boolean value".

#include <concepts>
#include <string_view>

#include "platform/core/Types.h"
#include "platform/numbers/Currency.h"
#include "platform/text/FormatSettings.h"

namespace tervane {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Integers.
AnsiString IntToStr(Int64 value);
AnsiString UIntToStr(UInt64 value);
// Upper-case hexadecimal, zero-padded to at least `digits`; negative values as their two's
// complement of the argument's width (call with the width you mean).
AnsiString IntToHex(UInt64 value, int digits);

// Decimal or hexadecimal ("$1F", "0x1F"); hexadecimal may fill the whole width ("$FFFFFFFF" is -1).
Integer StrToInt(std::string_view text);
Int64 StrToInt64(std::string_view text);
UInt64 StrToUInt64(std::string_view text);
bool TryStrToInt(std::string_view text, Integer& value);
bool TryStrToInt64(std::string_view text, Int64& value);
bool TryStrToUInt64(std::string_view text, UInt64& value);
Integer StrToIntDef(std::string_view text, Integer defaultValue);
Int64 StrToInt64Def(std::string_view text, Int64 defaultValue);

// Floats: [blanks] [sign] digits [separator digits] [E [sign] digits] [blanks], with the settings'
// decimal separator; a value beyond the double range is not valid, one below it reads as 0.
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);

AnsiString FloatToStr(double value);
AnsiString FloatToStr(double value, const TFormatSettings& settings);
// precision: significant digits (1..18). digits: ffGeneral and ffExponent: least exponent digits
// (0..4); ffFixed, ffNumber, ffCurrency: digits after the point (0..18). ffFixed, ffNumber and
// ffCurrency give the exponent form of ffGeneral when the value has more than `precision` digits
// before the point.
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings);

// Currencies, from their exact decimal value (precision up to 19).
AnsiString CurrToStr(Currency value);
AnsiString CurrToStr(Currency value, const TFormatSettings& settings);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings);
// Float syntax, rounded to four decimals halves to even; EConvertError beyond the range too.
Currency StrToCurr(std::string_view text);
Currency StrToCurr(std::string_view text, const TFormatSettings& settings);
bool TryStrToCurr(std::string_view text, Currency& value);
bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& settings);

// Booleans: "True"/"False" with useBoolStrs, else "-1"/"0".
AnsiString BoolToStr(bool value, bool useBoolStrs = false);
// A number (0 is false, any other true) or the words True or False in any case.
bool StrToBool(std::string_view text);
bool TryStrToBool(std::string_view text, bool& value);
bool StrToBoolDef(std::string_view text, bool defaultValue);

}  // namespace tervane
