/*
 * Turns fixture text into variants of a requested kind, so that value tests can state their inputs
 * as plain data. The text is parsed first and then cast to the exact C++ type whose constructor
 * picks the variant's kind; texts, dates and BCD go through helpers of their own.
 */
#include "platform/tests/ValueTestSupport.h"

#include <cstdlib>
#include <sstream>

#include "platform/values/Bcd.h"

namespace tervane::testing {

// Each byte becomes one code unit without a code page step, which is right for ASCII alone.
WideString Widen(const std::string& text) { return WideString(text.begin(), text.end()); }

Variant MakeVariant(TVarType kind, const char* text) {
  std::string s = text;
  switch (kind) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varShortInt: return Variant(static_cast<std::int8_t>(std::stoll(s)));
    // The cast selects the kind and does not check the range: "300" would become 44 here. Text
    // that is not a number makes the parser throw.
    case varByte: return Variant(static_cast<std::uint8_t>(std::stoll(s)));
    case varSmallint: return Variant(static_cast<std::int16_t>(std::stoll(s)));
    case varWord: return Variant(static_cast<std::uint16_t>(std::stoll(s)));
    case varInteger: return Variant(static_cast<std::int32_t>(std::stoll(s)));
    case varLongWord: return Variant(static_cast<std::uint32_t>(std::stoll(s)));
    case varInt64: return Variant(static_cast<std::int64_t>(std::stoll(s)));
    // Values above the signed 64-bit maximum need the unsigned parser, since std::stoll would
    // throw.
    case varUInt64: return Variant(static_cast<std::uint64_t>(std::stoull(s)));
    case varSingle: return Variant(static_cast<float>(std::strtod(text, nullptr)));
    case varDouble: return Variant(std::strtod(text, nullptr));
    case varDate: return VarFromDateTime(std::strtod(text, nullptr));
    case varCurrency: return Variant(Currency::FromRaw(std::stoll(s)));
    case varBoolean: return Variant(s == "1");
    case varString: return Variant(s);
    case varOleStr: return Variant(Widen(s));
    case varFMTBcd: return Variant(StrToBcd(s, TFormatSettings()));
    case varSQLTimeStamp: {
      std::istringstream in(s);
      // Numbers missing at the end of the text leave their fields at 0.
      int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0, ms = 0;
      in >> y >> m >> d >> h >> n >> sec >> ms;
      TSQLTimeStamp stamp;
      stamp.Year = static_cast<SmallInt>(y);
      stamp.Month = static_cast<Word>(m);
      stamp.Day = static_cast<Word>(d);
      stamp.Hour = static_cast<Word>(h);
      stamp.Minute = static_cast<Word>(n);
      stamp.Second = static_cast<Word>(sec);
      stamp.Fractions = static_cast<LongWord>(ms);
      return Variant(stamp);
    }
    // A kind without a case quietly becomes an empty variant, so a fixture that uses a new kind
    // needs a case here first.
    default: return Variant();
  }
}

}  // namespace tervane::testing
