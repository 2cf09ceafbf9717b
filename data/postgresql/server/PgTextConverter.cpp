#include "data/postgresql/server/PgTextConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/Marshal.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "platform/core/Exceptions.h"
#include "platform/numbers/DecimalDigits.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "platform/values/Bcd.h"

namespace tervane {

namespace {

constexpr const char* kTextModule = "PgTextConverter";
using TS = TCustomPgTimeStamp;

// Numbers on the wire and in SQL always use '.', times ':' (the defaults, whatever the locale's).
const TFormatSettings& WireSettings() {
  static const TFormatSettings settings;
  return settings;
}

[[noreturn]] void RaiseInvalidBytea() { throw EConvertError("Invalid BYTEA string"); }

std::string ReadText(TPgSQLNet& net, Integer length) {
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  net.ReadBytes(text.data(), 0, length);
  return text;
}

void CheckFixedSlot(const void* slot, Integer slotSize, Integer needed) {
  if (!slot || slotSize < needed)
    throw EAssertionFailed("Value slot of " + std::to_string(slotSize) + " bytes, " + std::to_string(needed) +
                               " needed",
                           kTextModule, __LINE__);
}

template <class T>
void StoreFixed(void* slot, Integer slotSize, T value) {
  CheckFixedSlot(slot, slotSize, static_cast<Integer>(sizeof(T)));
  WriteUnaligned(slot, value);
}

// The server's words for the special float values; the platform's float text has none.
bool SpecialFloat(std::string_view text, double& value) {
  if (text == "NaN") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (text == "Infinity") {
    value = std::numeric_limits<double>::infinity();
  } else if (text == "-Infinity") {
    value = -std::numeric_limits<double>::infinity();
  } else {
    return false;
  }
  return true;
}

Integer ParseStrictDate(std::string_view text) {
  Integer days = 0, zone = TS::NoTimeZone;
  Int64 ticks = 0;
  TS::ParseDateTimeText(text, true, false, true, days, zone, ticks, WireSettings());
  return days;
}

Int64 ParseStrictTime(std::string_view text, Integer& zone) {
  Integer days = 0;
  Int64 ticks = 0;
  zone = TS::NoTimeZone;
  TS::ParseDateTimeText(text, true, true, false, days, zone, ticks, WireSettings());
  return ticks;
}

int HexDigit(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctal(Byte c) { return c >= '0' && c <= '7'; }

// A float or currency parameter's text. A double goes as the shortest text that reads back to
// the same double (a float4 as the shortest of its single), its special values and -0 quoted (an
// unquoted -0 is the integer 0); a currency as its exact decimal, whatever the parameter's type.
AnsiString NumberText(const Variant& value, Word dataType, Word subType, bool& quoted) {
  quoted = false;
  if (value.VType() == varCurrency || dataType == dtCurrency) return CurrToStr(value.AsCurrency(), WireSettings());
  const double number = value.AsDouble();
  if (std::isnan(number)) {
    quoted = true;
    return "NaN";
  }
  if (std::isinf(number)) {
    quoted = true;
    return number > 0 ? "Infinity" : "-Infinity";
  }
  char digits[40];
  char* end = subType == dtPgSingle ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(number)).ptr
                                    : std::to_chars(digits, digits + sizeof digits, number).ptr;
  quoted = std::signbit(number) && number == 0;
  return AnsiString(digits, static_cast<std::size_t>(end - digits));
}

// "#################.##": two decimals at most, no trailing zeros, no zero before the point,
// nothing at all for a value that rounds to zero.
AnsiString MoneyText(double value) {
  std::string text = FloatToStrF(value, TFloatFormat::ffFixed, 18, 2, WireSettings());
  if (text.find_first_of("123456789") == std::string::npos) return {};
  std::size_t point = text.find('.');
  if (point != std::string::npos) {
    std::size_t last = text.find_last_not_of('0');
    text.erase(last == point ? point : last + 1);
  }
  std::size_t digits = text[0] == '-' ? 1 : 0;
  if (text.compare(digits, 2, "0.") == 0) text.erase(digits, 1);
  return text;
}

// Whether a time stamp's text carries the local offset: a client date-time is local time, and its
// offset goes with it, so a timestamptz stores the instant the binary road stores (a plain
// timestamp ignores the offset of its input).
bool CarriesLocalOffset(Word dataType, Word subType) {
  const bool clientTime = (dataType == dtDateTime || dataType == dtSQLTimeStamp) && subType != dtPgTimeStamp;
  return subType == dtPgTimeStampTZ || clientTime;
}

// The wire text of a date, a time or a time stamp (dtDate ... dtPgTimeStampTZ) into `out`, which
// has room for TS::WireTextCapacity bytes; answers its length. A time stamp's local offset is by
// `zone` when given (a load's rules, read once), else by the local zone as it is now.
std::size_t DateTimeText(char* out, const Variant& value, Word dataType, Word subType,
                         const TPgTimeZoneRules* zone = nullptr) {
  switch (dataType) {
    case dtDate:
    case dtPgDate:
      return TS::FormatWireDateTime(out, TS::TWireForm::Date, TPgBufferConverter::VarToPgDays(value), 0, false, 0);
    case dtTime:
    case dtPgTime:
    case dtPgTimeTZ: {
      // A time's text carries its zone unless it is a plain time's: a time column ignores the
      // zone of its input, and a timetz column takes the instant as the binary form gives it (the
      // session's zone would stand in for a zone not written).
      auto time = TPgBufferConverter::VarToPgTime(value, true);
      return TS::FormatWireDateTime(out, TS::TWireForm::Time, 0, time->Ticks(), subType != dtPgTime,
                                    time->GetTimeZoneOffset());
    }
    default: {
      Integer days = 0;
      Int64 ticks = 0;
      TPgBufferConverter::VarToPgTimeStampParts(value, days, ticks);
      const bool withZone = CarriesLocalOffset(dataType, subType);
      Integer offset = 0;
      if (withZone && ticks != TS::InfinityTicks && ticks != TS::MinusInfinityTicks)
        offset = zone ? zone->LocalOffsetOfStamp(days, ticks)
                      : TS::GetLocalOffset(TS::PgTimeStampToDateTime(days, ticks));
      return TS::FormatWireDateTime(out, TS::TWireForm::DateTime, days, ticks, withZone, offset);
    }
  }
}

bool IsDateTimeType(Word dataType) {
  switch (dataType) {
    case dtDate:
    case dtPgDate:
    case dtTime:
    case dtPgTime:
    case dtPgTimeTZ:
    case dtDateTime:
    case dtPgTimeStamp:
    case dtPgTimeStampTZ:
    case dtSQLTimeStamp:
      return true;
    default:
      return false;
  }
}

// Whether a byte of a text goes into a literal or a COPY field as itself.
bool IsPlainByte(Byte b, bool quote, bool isBytea) {
  return b >= 0x20 && b != '\\' && !(isBytea && b > 0x7E) && !(quote && b == '\'');
}

// The end of the run of plain bytes of `text` that starts at `from`.
std::size_t PlainRunEnd(std::string_view text, std::size_t from, bool quote, bool isBytea) {
  if (!quote && !isBytea) {
    // A COPY field's text, eight bytes at a time while none of them is a control byte or a
    // backslash: a bulk load escapes every text it sends.
    constexpr UInt64 kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    auto plainWord = [&](std::size_t at) {
      UInt64 bytes = 0;
      std::memcpy(&bytes, text.data() + at, 8);
      const UInt64 controls = (bytes - kOnes * 0x20) & ~bytes & kHighs;
      const UInt64 backslashes = ((bytes ^ (kOnes * '\\')) - kOnes) & ~(bytes ^ (kOnes * '\\')) & kHighs;
      return (controls | backslashes) == 0;
    };
    while (from + 8 <= text.size() && plainWord(from)) from += 8;
    // The last few bytes as the word that ends the text, overlapping bytes already passed (or one
    // before `from`, which only sends them to the byte loop).
    if (from < text.size() && from + 8 > text.size() && text.size() >= 8 && plainWord(text.size() - 8))
      return text.size();
  }
  while (from < text.size() && IsPlainByte(static_cast<Byte>(text[from]), quote, isBytea)) ++from;
  return from;
}

// The escape of a byte that is not plain, into `out` (room for 8 bytes); answers its length.
// `doubled`: a bytea escape inside a literal or a COPY field, whose backslashes are read twice.
std::size_t EscapeByte(Byte b, bool doubled, char* out) {
  if (b == '\'') {
    out[0] = out[1] = '\'';
    return 2;
  }
  const std::size_t slashes = doubled ? 2 : 1;
  std::fill_n(out, slashes, '\\');
  if (b == '\\') {
    std::fill_n(out + slashes, slashes, '\\');
    return 2 * slashes;
  }
  out[slashes] = static_cast<char>('0' + ((b >> 6) & 3));
  out[slashes + 1] = static_cast<char>('0' + ((b >> 3) & 7));
  out[slashes + 2] = static_cast<char>('0' + (b & 7));
  return slashes + 3;
}

// `text` as a COPY field, in runs of plain bytes, straight into the buffer.
// `separator` (none for 0), then `text` escaped as a COPY field.
void WriteCopyEscaped(TPgSQLNet& net, std::string_view text, bool isBytea, char separator = 0) {
  const Integer lead = separator != 0 ? 1 : 0;
  if (!isBytea && text.size() < static_cast<std::size_t>(std::numeric_limits<Integer>::max()) &&
      PlainRunEnd(text, 0, false, false) == text.size()) {
    // Nothing to escape, as in most texts: one room, one copy.
    char* const field = reinterpret_cast<char*>(net.WriteRoom(lead + static_cast<Integer>(text.size())));
    if (lead != 0) field[0] = separator;
    if (!text.empty()) std::memcpy(field + lead, text.data(), text.size());
    return;
  }
  if (lead != 0) net.WriteChar(separator);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = PlainRunEnd(text, at, false, isBytea);
    net.WriteBytes(text.data(), static_cast<Integer>(at), static_cast<Integer>(end - at));
    if (end == text.size()) return;
    char escape[8];
    net.WriteBytes(escape, 0, static_cast<Integer>(EscapeByte(static_cast<Byte>(text[end]), isBytea, escape)));
    at = end + 1;
  }
}

AnsiString LargeValueText(const Variant& value, Word dataType, bool useUnicode) {
  bool wide = useUnicode && dataType != dtBlob;
  if (VarIsArray(value)) {
    if (value.VType() != (varArray | varByte)) throw Exception(SCannotConvertType);
    return value.AsBytes().ToString();
  }
  if (value.VType() == varByRef) {
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TBlob")) throw Exception(SCannotConvertType);
    auto& blob = static_cast<TBlob&>(*object);
    return wide ? WideToUtf8(blob.GetAsWideString()) : blob.GetAsString();
  }
  if (VarIsStr(value)) return wide ? WideToUtf8(VarToWideStr(value)) : VarToStr(value);
  throw Exception(SCannotConvertType);
}

}  // namespace

void TPgTextConverter::ReadValue(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                                 Word subType, Word dataType, void* slot, Integer slotSize) {
  switch (dataType) {
    case dtString:
    case dtHeapString:
      ReadString(net, length, settings, trim, slot, slotSize);
      return;
    case dtWideString:
    case dtHeapWideString:
      ReadWideString(net, length, trim, slot, slotSize);
      return;
    case dtGuid:
      ReadGuid(net, length, slot, slotSize);
      return;
    case dtBlob:
      ReadMemo(net, length, SlotBlob(slot, slotSize), settings.ByteaHex ? &DecodeByteaHex : &DecodeByteaEscape);
      return;
    case dtMemo:
      ReadMemo(net, length, SlotBlob(slot, slotSize));
      return;
    case dtWideMemo:
      ReadWideMemo(net, length, SlotBlob(slot, slotSize));
      return;
    default:
      break;
  }

  std::string text = ReadText(net, length);
  try {
    StoreReadText(text, settings, subType, dataType, slot, slotSize);
  } catch (Exception& error) {
    // A value the client type cannot hold: the message names it (where it does not already), or a
    // user cannot tell which of a row's values failed. The exception's class stays the same, so
    // a handler of EConvertError still catches it.
    if (error.Message().rfind("value \"", 0) != 0 && error.Message().find("'" + text + "'") == std::string::npos)
      error.SetMessage(TPgBufferConverter::ValueInMessage(text) + error.Message());
    throw;
  }
}

void TPgTextConverter::StoreReadText(const std::string& text, const TPgConnectionSettings& settings, Word subType,
                                     Word dataType, void* slot, Integer slotSize) {
  switch (dataType) {
    case dtObject:
      // Attribute texts are set as 8-bit text of the code page.
      static_cast<TPgRow&>(SlotObject(slot, slotSize, "TPgRow"))
          .ParseRowText(settings.UseUnicode ? Utf8ToAnsi(text) : AnsiString(text));
      return;
    case dtCursor:
      StoreText(settings.UseUnicode ? Utf8ToAnsi(text) : AnsiString(text), subType, dataType, slot, slotSize);
      return;
    default:
      StoreText(text, subType, dataType, slot, slotSize);
      return;
  }
}

void TPgTextConverter::StoreText(const AnsiString& text, Word subType, Word dataType, void* slot, Integer slotSize) {
  switch (dataType) {
    case dtPgLargeObject: {
      // The object's identifier; an OID above 2^31 keeps its bits.
      auto& largeObject = static_cast<TPgSQLLargeObject&>(SlotObject(slot, slotSize, "TPgSQLLargeObject"));
      largeObject.SetOID(static_cast<Integer>(static_cast<Cardinal>(StrToInt64(text))));
      // As read: not a change to send back.
      TPgObjectsUtils::SaveLargeObjectOID(&largeObject);
      return;
    }
    case dtInt16:
      StoreFixed(slot, slotSize, static_cast<SmallInt>(StrToInt64(text)));
      return;
    case dtInt32:
      StoreFixed(slot, slotSize, static_cast<Integer>(StrToInt64(text)));
      return;
    case dtInt64:
      StoreFixed(slot, slotSize, StrToInt64(text));
      return;
    case dtFloat: {
      double value = 0;
      if (!SpecialFloat(text, value)) value = StrToFloat(text, WireSettings());
      // "-0" keeps its sign, as the binary form does.
      if (value == 0 && !text.empty() && text.front() == '-') value = -0.0;
      StoreFixed(slot, slotSize, value);
      return;
    }
    case dtCurrency:
      StoreFixed(slot, slotSize, ParseCurrency(text));
      return;
    case dtBcd:
      StoreFixed(slot, slotSize, StrToBcd(text, WireSettings()));
      return;
    case dtMoney:
      StoreFixed(slot, slotSize, ParseMoney(text));
      return;
    case dtBoolean:
      StoreFixed(slot, slotSize, static_cast<Word>(text == "t" ? 1 : 0));
      return;
    case dtDate: {
      // The days of infinity and -infinity lie beyond either end of the range.
      double value = static_cast<double>(ParseStrictDate(text)) + TS::DateTimeDelta;
      StoreFixed(slot, slotSize, std::clamp(value, MinDateTime, std::trunc(MaxDateTime)));
      return;
    }
    case dtTime: {
      Integer zone = 0;
      StoreFixed(slot, slotSize, TS::PgTimeToDateTime(ParseStrictTime(text, zone)));
      return;
    }
    case dtDateTime: {
      Integer days = 0;
      Int64 ticks = 0;
      TS::ParsePgTimeStamp(text, true, days, ticks, WireSettings());
      StoreFixed(slot, slotSize, TS::PgTimeStampToDateTime(days, ticks));
      return;
    }
    case dtPgDate:
      static_cast<TCustomPgTimeStamp&>(SlotObject(slot, slotSize, "TCustomPgTimeStamp"))
          .SetDays(ParseStrictDate(text));
      return;
    case dtPgTime:
    case dtPgTimeTZ: {
      auto& time = static_cast<TPgTime&>(SlotObject(slot, slotSize, "TPgTime"));
      Integer zone = 0;
      const Int64 ticks = ParseStrictTime(text, zone);
      // In local time, as the binary form is read: the same instant shows the same way.
      if (subType == dtPgTimeTZ || dataType == dtPgTimeTZ)
        time.SetZonedTicks(ticks, zone);
      else
        time.SetTicks(ticks);
      return;
    }
    case dtPgTimeStamp:
    case dtPgTimeStampTZ: {
      auto& stamp = static_cast<TCustomPgTimeStamp&>(SlotObject(slot, slotSize, "TCustomPgTimeStamp"));
      Integer days = 0;
      Int64 ticks = 0;
      TS::ParsePgTimeStamp(text, true, days, ticks, WireSettings());
      stamp.SetDays(days);
      stamp.SetTicks(ticks);
      if (subType == dtPgTimeStampTZ || dataType == dtPgTimeStampTZ) stamp.SetHasTimeZone(true);
      return;
    }
    case dtCursor: {
      // A cursor named inside a composite value (a column's cursor is named by the record set).
      auto& cursor = static_cast<TPgRefCursor&>(SlotObject(slot, slotSize, "TPgRefCursor"));
      cursor.AssignCursor(cursor.GetConnection(), AnsiString(text));
      return;
    }
    case dtPgInterval:
      static_cast<TPgInterval&>(SlotObject(slot, slotSize, "TPgInterval")).SetAsString(text);
      return;
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      static_cast<TPgGeometric&>(SlotObject(slot, slotSize, "TPgGeometric")).SetAsString(text);
      return;
    default:
      throw EAssertionFailed("No text reader for data type " + std::to_string(dataType), kTextModule, __LINE__);
  }
}

// A malformed text raises rather than being copied as it stands (see the header).
Integer TPgTextConverter::DecodeByteaHex(Byte* data, Integer length) {
  if (length < 2 || data[0] != '\\' || data[1] != 'x' || length % 2 != 0) RaiseInvalidBytea();
  Integer count = (length - 2) / 2;
  for (Integer i = 0; i < count; ++i) {
    int high = HexDigit(data[2 + 2 * i]), low = HexDigit(data[3 + 2 * i]);
    if (high < 0 || low < 0) RaiseInvalidBytea();
    data[i] = static_cast<Byte>(high * 16 + low);
  }
  return count;
}

Integer TPgTextConverter::DecodeByteaEscape(Byte* data, Integer length) {
  Integer out = 0;
  for (Integer at = 0; at < length;) {
    Byte c = data[at];
    if (c != '\\') {
      data[out++] = c;
      ++at;
    } else if (at + 1 < length && data[at + 1] == '\\') {
      data[out++] = '\\';
      at += 2;
    } else if (at + 3 < length && IsOctal(data[at + 1]) && IsOctal(data[at + 2]) && IsOctal(data[at + 3])) {
      data[out++] = static_cast<Byte>((data[at + 1] - '0') * 64 + (data[at + 2] - '0') * 8 + (data[at + 3] - '0'));
      at += 4;
    } else {
      RaiseInvalidBytea();
    }
  }
  return out;
}

Int64 TPgTextConverter::ParseCurrency(std::string_view text) {
  TDecimalDigits digits;
  if (!TDecimalDigits::Parse(text, '.', true, digits)) {
    if (text == "NaN") throw EConvertError("NUMERIC NaN has no value of this type");
    if (text == "Infinity" || text == "-Infinity") throw EConvertError("NUMERIC value out of range");
    throw EConvertError("Invalid NUMERIC string");
  }
  // Half away from zero, as the binary form is read and as the server rounds a numeric.
  digits.Round(-1, 4, TRoundMode::HalfAwayFromZero);
  Int64 raw = 0;
  if (!digits.ToScaledInt64(4, raw)) throw EConvertError("NUMERIC value out of range");
  return raw;
}

double TPgTextConverter::ParseMoney(std::string_view text) {
  // The cents gather in 64 bits, as the server's money holds them: in 32 they would wrap past
  // 21,474,836.47.
  bool negative = false;
  UInt64 cents = 0;
  for (char c : text) {
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      auto digit = static_cast<UInt64>(c - '0');
      if (cents > (std::numeric_limits<UInt64>::max() - digit) / 10) throw EConvertError("Invalid MONEY string");
      cents = cents * 10 + digit;
    }
  }
  // Through the decimal text, so the value is the double nearest to the cents / 100 exactly.
  std::string digits = std::to_string(cents);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  double value = StrToFloat(digits, WireSettings());
  return negative ? -value : value;
}

AnsiString TPgTextConverter::ValueToText(const Variant& value, Word dataType, bool eString, bool copyMode, bool quote,
                                         bool useUnicode, Word subType, const TPgRowType* rowType) {
  AnsiString text;
  bool quoted = true;
  switch (dataType) {
    case dtUnknown:
    case dtString:
    case dtHeapString:
    case dtWideString:
    case dtHeapWideString:
      text = useUnicode ? WideToUtf8(VarToWideStr(value)) : VarToStr(value);
      break;
    case dtInt16:
    case dtInt32:
    case dtInt64:
      text = IntToStr(value.AsInt64());
      quoted = false;
      break;
    case dtFloat:
    case dtCurrency:
      text = NumberText(value, dataType, subType, quoted);
      break;
    case dtBcd:
      text = BcdToStr(VarToBcdValue(value), WireSettings());
      quoted = false;
      break;
    case dtPgLargeObject:
      text = IntToStr(VarToOID(value));
      quoted = false;
      break;
    case dtMoney:
      // A currency parameter (SetAsCurrency) is its exact decimal, which a numeric and a money
      // column both take; a double keeps the money form.
      text = value.VType() == varCurrency ? CurrToStr(value.AsCurrency(), WireSettings()) : MoneyText(value.AsDouble());
      break;
    case dtBoolean:
      text = AnsiString(1, TPgBufferConverter::VarToPgBoolean(value) ? 't' : 'f');
      break;
    case dtBytes:
    case dtVarBytes:
      // A byte array goes as a bytea literal, as a blob does.
      text = LargeValueText(value, dtBlob, useUnicode);
      return EscapeText(text, quote, eString, copyMode, true);
    case dtDate:
    case dtPgDate:
    case dtTime:
    case dtPgTime:
    case dtPgTimeTZ:
    case dtDateTime:
    case dtPgTimeStamp:
    case dtPgTimeStampTZ:
    case dtSQLTimeStamp: {
      char buffer[TS::WireTextCapacity];
      text.assign(buffer, DateTimeText(buffer, value, dataType, subType));
      break;
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
      text = LargeValueText(value, dataType, useUnicode);
      break;
    case dtGuid:
      text = VarToStr(value);
      break;
    case dtObject: {
      AnsiString row;
      if (value.VType() == varByRef) {
        TObject* object = VarToObject(value);
        if (!object || !object->IsClassByName("TPgRow")) throw Exception(SCannotConvertType);
        auto* held = static_cast<TPgRow*>(object);
        if (rowType && !PgSameRowType(held->GetRowType(), rowType)) throw EConvertError(SCannotConvertType);
        row = held->RowToText();
      } else if (VarIsStr(value)) {
        // A composite text the program wrote goes as it stands: the server reads it, and no row
        // type is needed to pass it on.
        row = VarToStr(value);
      } else {
        throw Exception(SCannotConvertType);
      }
      text = useUnicode ? AnsiToUtf8(row) : row;
      break;
    }
    case dtCursor: {
      AnsiString name = VarToCursorName(value);
      text = useUnicode ? AnsiToUtf8(name) : name;
      break;
    }
    case dtPgInterval: {
      auto interval = VarToPgInterval(value);
      text = TPgInterval::FormatInterval(interval->Months(), interval->Days(), interval->Seconds());
      break;
    }
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      text = VarToPgGeometric(value, dataType)->GetAsString();
      break;
    default:
      throw EAssertionFailed("No text form for data type " + std::to_string(dataType), kTextModule, __LINE__);
  }
  return EscapeText(text, quote && quoted, eString, copyMode, dataType == dtBlob);
}

AnsiString TPgTextConverter::EscapeText(std::string_view text, bool quote, bool eString, bool copyMode,
                                        bool isBytea) {
  if (!quote && !isBytea && !copyMode) return AnsiString(text);
  const bool doubled = isBytea && (quote || copyMode);
  AnsiString result;
  result.reserve(text.size() + 3);
  if (quote) result += '\'';
  bool replaced = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = PlainRunEnd(text, at, quote, isBytea);
    result.append(text, at, end - at);
    if (end == text.size()) break;
    replaced = true;
    char escape[8];
    result.append(escape, EscapeByte(static_cast<Byte>(text[end]), doubled, escape));
    at = end + 1;
  }
  if (quote) {
    result += '\'';
    if (eString && replaced) result.insert(result.begin(), 'E');
  }
  return result;
}

void TPgTextConverter::WriteCopyField(TPgSQLNet& net, const Variant& value, Word dataType, bool useUnicode,
                                      Word subType, const TPgTimeZoneRules* zone) {
  switch (dataType) {
    case dtUnknown:
    case dtString:
    case dtHeapString:
    case dtWideString:
    case dtHeapWideString:
      // Text already in the connection's encoding is escaped from where it lies.
      if (const AnsiString* text = value.AnsiText(); text && !useUnicode) {
        WriteCopyEscaped(net, *text, false);
        return;
      }
      break;
    case dtInt16:
    case dtInt32:
    case dtInt64: {
      char digits[24];
      const char* end = std::to_chars(digits, digits + sizeof digits, value.AsInt64()).ptr;
      net.WriteBytes(digits, 0, static_cast<Integer>(end - digits));
      return;
    }
    default:
      if (IsDateTimeType(dataType)) {
        // Date-time texts have no byte to escape.
        char text[TS::WireTextCapacity];
        net.WriteBytes(text, 0, static_cast<Integer>(DateTimeText(text, value, dataType, subType, zone)));
        return;
      }
      break;
  }
  const AnsiString text = ValueToText(value, dataType, false, true, false, useUnicode, subType);
  net.WriteBytes(text.data(), 0, static_cast<Integer>(text.size()));
}

TPgTextConverter::TCopyFieldEncoding TPgTextConverter::CopyFieldEncoding(bool useUnicode, Word subType,
                                                                         Word dataType) {
  switch (dataType) {
    case dtInt16:
    case dtInt32:
    case dtInt64:
      return TCopyFieldEncoding::Integer;
    case dtUnknown:
    case dtString:
    case dtHeapString:
    case dtWideString:
    case dtHeapWideString:
      return useUnicode ? TCopyFieldEncoding::None : TCopyFieldEncoding::Text;
    case dtDateTime:
    case dtPgTimeStamp:
      return CarriesLocalOffset(dataType, subType) ? TCopyFieldEncoding::ZonedTimeStamp
                                                   : TCopyFieldEncoding::TimeStamp;
    default:
      return TCopyFieldEncoding::None;
  }
}

bool TPgTextConverter::WriteCommonCopyField(TCopyFieldEncoding encoding, const Variant& value, char separator,
                                            TCopyFieldContext& context, TPgSQLNet& net) {
  const TVarType type = value.VType();
  // A field of known greatest length is written in place with its separator, in one room whose
  // unfilled end is given back; everything that may fail is done before.
  const Integer lead = separator != 0 ? 1 : 0;
  switch (encoding) {
    case TCopyFieldEncoding::Integer: {
      const Int64* held = IsIntegerKind(type) ? value.HeldInteger() : nullptr;
      if (!held) return false;
      constexpr Integer kLongest = 20;  // -9223372036854775808
      char* const field = reinterpret_cast<char*>(net.WriteRoom(lead + kLongest));
      if (lead != 0) field[0] = separator;
      const char* end = std::to_chars(field + lead, field + lead + kLongest, *held).ptr;
      net.TakeBack(static_cast<Integer>(field + lead + kLongest - end));
      return true;
    }
    case TCopyFieldEncoding::Text: {
      const AnsiString* held = value.AnsiText();
      if (!held) return false;
      WriteCopyEscaped(net, *held, false, separator);
      return true;
    }
    case TCopyFieldEncoding::TimeStamp:
    case TCopyFieldEncoding::ZonedTimeStamp: {
      const double* held = type == varDate || type == varDouble ? value.HeldDouble() : nullptr;
      if (!held) return false;
      Integer days = 0;
      Int64 ticks = 0;
      try {
        TS::DateTimeToPgTimeStamp(*held, days, ticks);
      } catch (const EConvertError&) {
        return false;
      }
      // A converted date-time is never infinity, and lies within a day.
      const bool withZone = encoding == TCopyFieldEncoding::ZonedTimeStamp;
      const Integer offset = withZone ? context.Zone.LocalOffsetOfStamp(days, ticks) : 0;
      constexpr auto kLongest = static_cast<Integer>(TS::WireTextCapacity);
      char* const field = reinterpret_cast<char*>(net.WriteRoom(lead + kLongest));
      if (lead != 0) field[0] = separator;
      const std::size_t length = context.Stamps.Write(field + lead, days, ticks, withZone, offset);
      net.TakeBack(kLongest - static_cast<Integer>(length));
      return true;
    }
    case TCopyFieldEncoding::None:
      return false;
  }
  return false;
}

}  // namespace tervane
