#include "data/postgresql/server/PgBinaryConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/Marshal.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/numbers/DecimalDigits.h"
#include "platform/text/CodePage.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTime.h"

namespace tervane {

namespace {

constexpr const char* kBinaryModule = "PgBinaryConverter";
constexpr const char* kInvalidBinaryValue = "Invalid binary value";
constexpr const char* kNumericOutOfRange = "NUMERIC value out of range";
constexpr const char* kNumericNaN = "NUMERIC NaN has no value of this type";
using BinTS = TCustomPgTimeStamp;

// The double the float's shortest text names: its sign, infinities and NaN kept.
double SingleAsDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char digits[32];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  double widened = 0;
  std::from_chars(digits, end, widened);
  return widened;
}

// The server's special numeric signs (NaN since long ago, the infinities since version 14).
constexpr Word kNumericNaNSign = 0xC000;
constexpr Word kNumericPlusInfSign = 0xD000;
constexpr Word kNumericMinusInfSign = 0xF000;

constexpr double kMicrosecondsPerSecond = 1'000'000.0;
constexpr double kSecondsPerDay = 86'400.0;

[[noreturn]] void RaiseInvalidBinary() { throw EConvertError(kInvalidBinaryValue); }

// The bytes of one value: inline up to the widest fixed form (the common case, one per field of
// every row fetched), on the heap beyond.
class TValueBytes {
 public:
  explicit TValueBytes(std::size_t size) : size_(size) {
    if (size > sizeof inline_) heap_ = std::make_unique_for_overwrite<Byte[]>(size);
  }

  Byte* data() { return heap_ ? heap_.get() : inline_; }
  const Byte* data() const { return heap_ ? heap_.get() : inline_; }
  std::size_t size() const { return size_; }
  Byte operator[](std::size_t index) const { return data()[index]; }

 private:
  Byte inline_[32];
  std::unique_ptr<Byte[]> heap_;
  std::size_t size_;
};

// The bytes of one value, taken whole from the buffer: whatever they hold, the stream stays in
// step. A length beyond the message's rest is the buffer's own error, raised before allocating.
TValueBytes TakeValueBytes(TPgSQLNet& net, Integer length) {
  if (length < 0) RaiseInvalidBinary();
  if (net.HasReadLimit() && length > net.ReadLimitRemaining()) net.SkipBytes(length);
  TValueBytes bytes(static_cast<std::size_t>(length));
  net.ReadBytes(bytes.data(), 0, length);
  return bytes;
}

// Big-endian reads over a value's bytes, each checked against what is left.
class TBinaryValueReader {
 public:
  explicit TBinaryValueReader(const TValueBytes& bytes) : data_(bytes.data()), left_(bytes.size()) {}

  std::size_t Remaining() const { return left_; }
  Byte ReadByte() { return static_cast<Byte>(Read(1)); }
  Word ReadWord() { return static_cast<Word>(Read(2)); }
  SmallInt ReadInt16() { return static_cast<SmallInt>(ReadWord()); }
  Integer ReadInt32() { return static_cast<Integer>(static_cast<LongWord>(Read(4))); }
  Int64 ReadInt64() { return static_cast<Int64>(Read(8)); }
  double ReadDouble() {
    UInt64 bits = Read(8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float ReadSingle() {
    auto bits = static_cast<LongWord>(Read(4));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A value must be read to its last byte: a fixed-width form of another length is refused.
  void End() const {
    if (left_ != 0) RaiseInvalidBinary();
  }

 private:
  UInt64 Read(std::size_t size) {
    if (left_ < size) RaiseInvalidBinary();
    UInt64 value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | data_[i];
    data_ += size;
    left_ -= size;
    return value;
  }

  const Byte* data_;
  std::size_t left_;
};

template <class T>
void StoreBinaryFixed(void* slot, Integer slotSize, T value) {
  if (!slot || slotSize < static_cast<Integer>(sizeof(T)))
    throw EAssertionFailed("Value slot of " + std::to_string(slotSize) + " bytes, " + std::to_string(sizeof(T)) +
                               " needed",
                           kBinaryModule, __LINE__);
  WriteUnaligned(slot, value);
}

// A numeric as the server sent it.
struct TWireNumeric {
  Integer Weight = 0;
  Word Sign = 0;
  std::vector<Word> Digits;

  bool IsNaN() const { return Sign == kNumericNaNSign; }
  bool IsInfinity() const { return Sign == kNumericPlusInfSign || Sign == kNumericMinusInfSign; }
  bool IsNegative() const { return Sign != 0 && Sign != kNumericPlusInfSign; }
};

// Takes the value whole, then checks the digit count against the length and each digit's range.
TWireNumeric ReadWireNumeric(TPgSQLNet& net, Integer length) {
  TValueBytes bytes = TakeValueBytes(net, length);
  TBinaryValueReader reader(bytes);
  TWireNumeric numeric;
  SmallInt count = reader.ReadInt16();
  numeric.Weight = reader.ReadInt16();
  numeric.Sign = reader.ReadWord();
  reader.ReadInt16();  // display scale
  if (count < 0 || reader.Remaining() != static_cast<std::size_t>(count) * 2) RaiseInvalidBinary();
  numeric.Digits.resize(static_cast<std::size_t>(count));
  for (Word& digit : numeric.Digits) {
    digit = reader.ReadWord();
    if (digit > 9999) RaiseInvalidBinary();
  }
  if ((numeric.IsNaN() || numeric.IsInfinity()) && count != 0) RaiseInvalidBinary();
  return numeric;
}

// The exact decimal value of a finite numeric.
TDecimalDigits WireNumericDigits(const TWireNumeric& numeric) {
  TDecimalDigits digits;
  digits.Negative = numeric.IsNegative();
  digits.Digits.reserve(numeric.Digits.size() * 4);
  for (Word digit : numeric.Digits) {
    char group[4] = {static_cast<char>('0' + digit / 1000), static_cast<char>('0' + digit / 100 % 10),
                     static_cast<char>('0' + digit / 10 % 10), static_cast<char>('0' + digit % 10)};
    digits.Digits.append(group, 4);
  }
  digits.Exponent = (numeric.Weight + 1) * 4;
  digits.Normalize();
  return digits;
}

// The server's text of a numeric, for a message.
AnsiString WireNumericText(const TWireNumeric& numeric) {
  if (numeric.IsNaN()) return "NaN";
  if (numeric.IsInfinity()) return numeric.IsNegative() ? "-Infinity" : "Infinity";
  const TDecimalDigits digits = WireNumericDigits(numeric);
  return digits.IsZero() ? AnsiString("0") : AnsiString(digits.ToPlainText('.'));
}

// A numeric the client type cannot hold, named in the message.
[[noreturn]] void RaiseNumeric(const TWireNumeric& numeric, const char* message) {
  throw EConvertError(TPgBufferConverter::ValueInMessage(WireNumericText(numeric)) + message);
}

// NaN and the infinities have no value in an integer, a currency or a decimal.
void CheckFiniteNumeric(const TWireNumeric& numeric) {
  if (numeric.IsNaN()) RaiseNumeric(numeric, kNumericNaN);
  if (numeric.IsInfinity()) RaiseNumeric(numeric, kNumericOutOfRange);
}

// Groups decimal digits into base-10000 digits aligned at the decimal point. decimalWeight is the
// power of ten of the first digit.
void GroupDecimalDigits(std::string_view decimal, Integer decimalWeight, NumericValue& numeric) {
  Integer weight = decimalWeight >= 0 ? decimalWeight / 4 : -((-decimalWeight + 3) / 4);
  Integer offset = (weight + 1) * 4 - (decimalWeight + 1);
  auto count = static_cast<Integer>((static_cast<Integer>(decimal.size()) + offset + 3) / 4);
  if (count > NumericValue::MaxDigits) throw EConvertError(kNumericOutOfRange);
  numeric.DigitCount = count;
  numeric.Weight = weight;
  numeric.FirstDigit = 0;
  for (Integer i = 0; i < count; ++i) {
    Integer value = 0;
    for (Integer k = 0; k < 4; ++k) {
      Integer at = i * 4 - offset + k;
      bool inside = at >= 0 && at < static_cast<Integer>(decimal.size());
      Integer digit = inside ? decimal[static_cast<std::size_t>(at)] - '0' : 0;
      value = value * 10 + digit;
    }
    numeric.Digits[i] = static_cast<Word>(value);
  }
}

bool IsNumericBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A GUID's 16 bytes in the server's order from its text, with or without braces.
bool ParseGuidBytes(std::string_view text, Byte (&bytes)[16]) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  if (text.size() != 36) return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      continue;
    }
    char c = text[i];
    int nibble = c >= '0' && c <= '9'   ? c - '0'
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                        : -1;
    if (nibble < 0) return false;
    bytes[at / 2] = static_cast<Byte>(at % 2 == 0 ? nibble << 4 : bytes[at / 2] | nibble);
    ++at;
  }
  return true;
}

// The server's text of a uuid, as the text form stores it.
std::string GuidText(const TValueBytes& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// A time of day: int64 microseconds or float8 seconds. Seconds beyond the 64-bit microseconds
// become the smallest int64, as the server's own reader does.
Int64 ReadTimeTicks(TBinaryValueReader& reader, bool integerDateTimes) {
  if (integerDateTimes) return reader.ReadInt64();
  double micro = std::round(reader.ReadDouble() * kMicrosecondsPerSecond);
  if (!(micro >= -9.2233720368547758e18 && micro < 9.2233720368547758e18)) return BinTS::MinusInfinityTicks;
  return static_cast<Int64>(micro);
}

// A timestamp's days and ticks; an infinity is kept in ticks and leaves days alone.
void ReadTimeStampParts(TBinaryValueReader& reader, bool integerDateTimes, Integer& days, Int64& ticks) {
  if (integerDateTimes) {
    Int64 value = reader.ReadInt64();
    if (value == BinTS::InfinityTicks || value == BinTS::MinusInfinityTicks) {
      ticks = value;
      return;
    }
    // Floor division, without value - ticks (which overflows near the smallest int64).
    Int64 whole = value / BinTS::TicksPerDay;
    ticks = value % BinTS::TicksPerDay;
    if (ticks < 0) {
      ticks += BinTS::TicksPerDay;
      --whole;
    }
    days = static_cast<Integer>(whole);
    return;
  }
  double seconds = reader.ReadDouble();
  if (std::isinf(seconds)) {
    ticks = seconds > 0 ? BinTS::InfinityTicks : BinTS::MinusInfinityTicks;
    return;
  }
  double whole = std::floor(seconds / kSecondsPerDay);
  if (!(whole >= std::numeric_limits<Integer>::min() && whole <= std::numeric_limits<Integer>::max()))
    RaiseInvalidBinary();
  Integer readDays = static_cast<Integer>(whole);
  Int64 readTicks = 0;
  // Rounding may give a whole day: carried into the days.
  BinTS::NormalizeTicks(readDays, readTicks,
                        std::llround((seconds - whole * kSecondsPerDay) * kMicrosecondsPerSecond));
  days = readDays;
  ticks = readTicks;
}

bool IsInfinityTicks(Int64 ticks) { return ticks == BinTS::InfinityTicks || ticks == BinTS::MinusInfinityTicks; }

void ReadPoint(TBinaryValueReader& reader, TPgPoint& point) {
  point.SetX(reader.ReadDouble());
  point.SetY(reader.ReadDouble());
}

void WritePoint(TPgSQLNet& net, const TPgPoint& point) {
  net.WriteDouble(point.X());
  net.WriteDouble(point.Y());
}

constexpr std::size_t kPointBytes = 16;

void ReadGeometric(TBinaryValueReader& reader, Word dataType, TPgGeometric& object) {
  switch (dataType) {
    case dtPgPoint:
      ReadPoint(reader, static_cast<TPgPoint&>(object));
      break;
    case dtPgLSeg:
    case dtPgBox: {
      auto& points = static_cast<TPgPointsArray&>(object);
      if (points.GetCount() != 2) points.SetCount(2);
      ReadPoint(reader, *points.GetPoint(0));
      ReadPoint(reader, *points.GetPoint(1));
      break;
    }
    case dtPgPath:
    case dtPgPolygon: {
      auto& points = static_cast<TPgPointsArray&>(object);
      bool closed = true;
      if (dataType == dtPgPath) closed = reader.ReadByte() != 0;
      Integer count = reader.ReadInt32();
      // The count must be the one the length gives, before the points are allocated.
      if (count < 0 || reader.Remaining() != static_cast<std::size_t>(count) * kPointBytes) RaiseInvalidBinary();
      points.SetCount(count);
      if (dataType == dtPgPath) points.SetIsClosed(closed);
      for (Integer i = 0; i < count; ++i) ReadPoint(reader, *points.GetPoint(i));
      break;
    }
    case dtPgCircle: {
      auto& circle = static_cast<TPgCircle&>(object);
      ReadPoint(reader, *circle.Center());
      circle.SetRadius(reader.ReadDouble());
      break;
    }
    default:
      throw EAssertionFailed("Geometric data type " + std::to_string(dataType), kBinaryModule, __LINE__);
  }
}

const char* GeometricClassName(Word dataType) {
  switch (dataType) {
    case dtPgPoint: return "TPgPoint";
    case dtPgLSeg: return "TPgLSeg";
    case dtPgBox: return "TPgBox";
    case dtPgPath: return "TPgPath";
    case dtPgPolygon: return "TPgPolygon";
    default: return "TPgCircle";
  }
}

void WriteGeometric(TPgSQLNet& net, Word dataType, const TPgGeometric& object) {
  switch (dataType) {
    case dtPgPoint:
      if (!object.IsClassByName("TPgPoint")) throw Exception(SCannotConvertType);
      WritePoint(net, static_cast<const TPgPoint&>(object));
      return;
    case dtPgCircle: {
      if (!object.IsClassByName("TPgCircle")) throw Exception(SCannotConvertType);
      const auto& circle = static_cast<const TPgCircle&>(object);
      WritePoint(net, *circle.Center());
      net.WriteDouble(circle.Radius());
      return;
    }
    default:
      break;
  }
  if (!object.IsClassByName("TPgPointsArray")) throw Exception(SCannotConvertType);
  const auto& points = static_cast<const TPgPointsArray&>(object);
  if (dataType == dtPgLSeg || dataType == dtPgBox) {
    if (points.GetCount() != 2) throw Exception(SCannotConvertType);
  } else {
    if (dataType == dtPgPath) net.WriteByte(points.GetIsClosed() ? 1 : 0);
    net.WriteInt32(points.GetCount());
  }
  for (Integer i = 0; i < points.GetCount(); ++i) WritePoint(net, *points.GetPoint(i));
}

// Bytes for an 8-bit kind (1, 13, 14, 20): a byte array, a blob's bytes, or text.
AnsiString BinaryBytesOf(const Variant& value, Word dataType, bool useUnicode) {
  if (VarIsArray(value)) {
    if (value.VType() != (varArray | varByte) || VarArrayDimCount(value) != 1) throw Exception(SCannotConvertType);
    return value.AsBytes().ToString();
  }
  if (value.VType() == varByRef) {
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TBlob")) throw Exception(SCannotConvertType);
    auto& blob = static_cast<TBlob&>(*object);
    return blob.IsUnicode() ? blob.GetAsString() : blob.GetAsBytes().ToString();
  }
  // A bytea takes a string's bytes as they are, as its text form does.
  if (useUnicode && dataType != dtBlob) return WideToUtf8(VarToWideStr(value));
  return VarToStr(value);
}

// Bytes for a wide kind (25, 26, 30): UTF-8 of the text.
AnsiString BinaryWideBytesOf(const Variant& value, bool useUnicode) {
  if (value.VType() == varByRef) {
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TBlob")) throw Exception(SCannotConvertType);
    // Whole, not piece by piece: a piece may end inside a surrogate pair.
    return WideToUtf8(static_cast<TBlob&>(*object).GetAsWideString());
  }
  return BinaryBytesOf(value, dtWideString, useUnicode);
}

void WriteAnsiBytes(TPgSQLNet& net, const AnsiString& bytes) {
  net.WriteBytes(bytes.data(), 0, static_cast<Integer>(bytes.size()));
}

// Patches a value's length however its writing ends. It keeps its own start rather than the
// buffer's message stack: a bulk load frames every value.
class TValueFrame {
 public:
  explicit TValueFrame(TPgSQLNet& net) : net_(net), start_(net.GetWritePosition()) { net_.WriteInt32(0); }
  TValueFrame(const TValueFrame&) = delete;
  TValueFrame& operator=(const TValueFrame&) = delete;
  ~TValueFrame() { net_.WriteInt32At(net_.GetWritePosition() - start_ - 4, start_); }

 private:
  TPgSQLNet& net_;
  Integer start_;
};

void WriteBinaryBody(const Variant& value, TPgSQLNet& net, const TPgConnectionSettings& settings, Word subType,
                     Word dataType) {
  switch (dataType) {
    case dtInt16:
      net.WriteInt16(static_cast<SmallInt>(VarAsType(value, varSmallint).AsInteger()));
      return;
    case dtInt32:
      net.WriteInt32(subType == dtOID ? TPgBufferConverter::VarToOID(value) : value.AsInteger());
      return;
    case dtInt64:
      net.WriteInt64(value.AsInt64());
      return;
    case dtFloat:
    case dtCurrency:
    case dtBcd:
      if (subType == dtPgNumeric)
        TPgBinaryConverter::WriteNumeric(value, net);
      else if (subType == dtPgSingle)
        net.WriteSingle(static_cast<float>(value.AsDouble()));
      else
        net.WriteDouble(value.AsDouble());
      return;
    case dtBoolean:
      net.WriteByte(TPgBufferConverter::VarToPgBoolean(value) ? 1 : 0);
      return;
    case dtMoney: {
      // Hundredths, rounded halves to even from the currency's four decimals.
      Int64 raw = value.AsCurrency().Raw();
      Int64 cents = raw / 100, rest = raw % 100;
      if (rest > 50 || (rest == 50 && (cents & 1) != 0)) ++cents;
      if (rest < -50 || (rest == -50 && (cents & 1) != 0)) --cents;
      if (settings.VersionIsEqualOrHigher(8, 3)) {
        net.WriteInt64(cents);
      } else {
        // Before 8.3 money is 32 bits: an amount beyond it is refused rather than cut to its low
        // bits, which would store another amount.
        if (cents < std::numeric_limits<Integer>::min() || cents > std::numeric_limits<Integer>::max())
          throw EConvertError(SCannotConvertType);
        net.WriteInt32(static_cast<Integer>(cents));
      }
      return;
    }
    case dtString:
    case dtHeapString:
    case dtBlob:
    case dtMemo:
      // Text already in the connection's encoding goes out without a copy (bulk loads).
      if (const AnsiString* text = value.AnsiText(); text && !settings.UseUnicode) {
        WriteAnsiBytes(net, *text);
        return;
      }
      WriteAnsiBytes(net, BinaryBytesOf(value, dataType, settings.UseUnicode));
      return;
    case dtWideString:
    case dtHeapWideString:
    case dtWideMemo:
      WriteAnsiBytes(net, BinaryWideBytesOf(value, settings.UseUnicode));
      return;
    case dtGuid: {
      // A uuid's binary form is its 16 bytes, not its text.
      Byte bytes[16] = {};
      if (!ParseGuidBytes(VarToStr(value), bytes)) throw EConvertError("Invalid GUID string");
      net.WriteBytes(bytes, 0, 16);
      return;
    }
    case dtPgLargeObject:
      net.WriteInt32(TPgBufferConverter::VarToOID(value));
      return;
    case dtDate:
    case dtPgDate:
      net.WriteInt32(TPgBufferConverter::VarToPgDays(value));
      return;
    case dtTime:
    case dtPgTime: {
      bool withZone = subType == dtPgTimeTZ;
      auto time = TPgBufferConverter::VarToPgTime(value, withZone);
      if (settings.IntegerDateTimes)
        net.WriteInt64(time->Ticks());
      else
        net.WriteDouble(static_cast<double>(time->Ticks()) / kMicrosecondsPerSecond);
      if (withZone) net.WriteInt32(-time->GetTimeZoneOffset());
      return;
    }
    case dtDateTime:
    case dtPgTimeStamp: {
      Integer days = 0;
      Int64 ticks = 0;
      TPgBufferConverter::VarToPgTimeStampParts(value, days, ticks);
      if (subType == dtPgTimeStampTZ && !IsInfinityTicks(ticks)) BinTS::LocalToUtc(days, ticks);
      if (settings.IntegerDateTimes) {
        net.WriteInt64(IsInfinityTicks(ticks) ? ticks : TPgBinaryConverter::TimeStampMicroseconds(days, ticks));
      } else if (IsInfinityTicks(ticks)) {
        net.WriteDouble(ticks > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
      } else {
        net.WriteDouble(static_cast<double>(days) * kSecondsPerDay +
                        static_cast<double>(ticks) / kMicrosecondsPerSecond);
      }
      return;
    }
    case dtPgInterval: {
      auto interval = TPgBufferConverter::VarToPgInterval(value);
      if (settings.IntegerDateTimes) {
        double micro = std::round(interval->Seconds() * kMicrosecondsPerSecond);
        if (!(micro >= -9.2233720368547758e18 && micro < 9.2233720368547758e18))
          throw EConvertError("Invalid interval value");
        net.WriteInt64(static_cast<Int64>(micro));
      } else {
        net.WriteDouble(interval->Seconds());
      }
      net.WriteInt32(interval->Days());
      net.WriteInt32(interval->Months());
      return;
    }
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      WriteGeometric(net, dataType, *TPgBufferConverter::VarToPgGeometric(value, dataType).Get());
      return;
    case dtObject:
      // Written by WriteValue, which has the row type.
      throw EAssertionFailed("Composite value without its row type", kBinaryModule, __LINE__);
    default:
      return;  // a value of length 0
  }
}

// The row a composite parameter's value gives: the row itself (of the wanted type when one is
// given), or a row of the type parsed from its composite text.
TSharedRef<TPgRow> VarToPgRow(const Variant& value, TPgRowType* rowType) {
  if (value.VType() == varByRef) {
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TPgRow")) throw EConvertError(SCannotConvertType);
    auto* row = static_cast<TPgRow*>(object);
    // A row of another type would go out with its own attributes under the wanted type's name.
    if (rowType && !PgSameRowType(row->GetRowType(), rowType)) throw EConvertError(SCannotConvertType);
    return TSharedRef<TPgRow>::Share(row);
  }
  if (!rowType || !VarIsStr(value)) throw EConvertError(SCannotConvertType);
  TSharedRef<TPgRow> row = TSharedRef<TPgRow>::Adopt(new TPgRow(rowType));
  row->ParseRowText(VarToStr(value));
  return row;
}

}  // namespace

// A record: the attribute count, then per attribute its type OID, its length (-1 NULL) and its
// value. Exactly `length` bytes are consumed whatever the record holds.
void TPgBinaryConverter::ReadRow(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                                 TPgRow& row) {
  if (length < 0) RaiseInvalidBinary();
  Integer remaining = length;
  auto take = [&](Integer count) {
    if (count < 0 || count > remaining) {
      net.SkipBytes(remaining);
      RaiseInvalidBinary();
    }
    remaining -= count;
  };
  take(4);
  const Integer count = net.ReadInt32();
  TPgRowType* rowType = row.GetRowType();
  if (!rowType || count != rowType->AttributeCount()) {
    net.SkipBytes(remaining);
    RaiseInvalidBinary();
  }
  Byte* buffer = row.GetBuffer();
  Byte* nullBytes = buffer + rowType->Size();
  for (Integer i = 0; i < count; ++i) {
    take(8);
    net.ReadInt32();  // the attribute's type OID: the row type knows it
    const Integer valueLength = net.ReadInt32();
    if (valueLength == -1) {
      nullBytes[i] = 255;
      continue;
    }
    take(valueLength);
    TAttribute* attribute = rowType->Attributes(i);
    const Integer attributeType = attribute->DataType();
    // Blobs are read by appending.
    if (attributeType == dtBlob || attributeType == dtMemo || attributeType == dtWideMemo)
      TPgRow::SlotBlob(buffer + attribute->Offset())->Clear();
    try {
      ReadValue(net, valueLength, settings, trim, static_cast<Word>(attribute->SubDataType()),
                static_cast<Word>(attribute->DataType()), buffer + attribute->Offset(), attribute->Size());
    } catch (...) {
      net.SkipBytes(remaining);
      throw;
    }
    nullBytes[i] = 0;
  }
  if (remaining != 0) {
    net.SkipBytes(remaining);
    RaiseInvalidBinary();
  }
}

void TPgBinaryConverter::ReadValue(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                                   Word subType, Word dataType, void* slot, Integer slotSize) {
  switch (dataType) {
    case dtObject:
      ReadRow(net, length, settings, trim, static_cast<TPgRow&>(SlotObject(slot, slotSize, "TPgRow")));
      return;
    case dtString:
    case dtHeapString:
      ReadString(net, length, settings, trim, slot, slotSize);
      return;
    case dtWideString:
    case dtHeapWideString:
      ReadWideString(net, length, trim, slot, slotSize);
      return;
    case dtBlob:
    case dtMemo:
      ReadMemo(net, length, SlotBlob(slot, slotSize));
      return;
    case dtWideMemo:
      ReadWideMemo(net, length, SlotBlob(slot, slotSize));
      return;
    case dtInt16:
    case dtInt32:
    case dtInt64:
      if (subType == dtPgNumeric) {
        Integer size = dataType == dtInt16 ? 16 : dataType == dtInt32 ? 32 : 64;
        Int64 value = NumericToInteger(net, length, size);
        if (dataType == dtInt16)
          StoreBinaryFixed(slot, slotSize, static_cast<SmallInt>(value));
        else if (dataType == dtInt32)
          StoreBinaryFixed(slot, slotSize, static_cast<Integer>(value));
        else
          StoreBinaryFixed(slot, slotSize, value);
        return;
      }
      break;
    case dtFloat:
      if (subType == dtPgNumeric) {
        StoreBinaryFixed(slot, slotSize, NumericToDouble(net, length));
        return;
      }
      break;
    case dtCurrency:
      StoreBinaryFixed(slot, slotSize, NumericToCurrency(net, length));
      return;
    case dtBcd:
      StoreBinaryFixed(slot, slotSize, NumericToBcd(net, length));
      return;
    default:
      break;
  }

  TValueBytes bytes = TakeValueBytes(net, length);
  TBinaryValueReader reader(bytes);
  switch (dataType) {
    case dtGuid: {
      if (bytes.size() != 16) RaiseInvalidBinary();
      std::string text = GuidText(bytes);
      if (!slot || slotSize < 1)
        throw EAssertionFailed("Value slot of " + std::to_string(slotSize) + " bytes", kBinaryModule, __LINE__);
      std::size_t kept = std::min(text.size(), static_cast<std::size_t>(slotSize) - 1);
      std::memcpy(slot, text.data(), kept);
      static_cast<char*>(slot)[kept] = '\0';
      return;
    }
    case dtInt16: {
      SmallInt value = reader.ReadInt16();
      reader.End();
      StoreBinaryFixed(slot, slotSize, value);
      return;
    }
    case dtInt32: {
      Integer value = reader.ReadInt32();
      reader.End();
      StoreBinaryFixed(slot, slotSize, value);
      return;
    }
    case dtCursor: {
      // A cursor named inside a composite value: its binary form is its name.
      auto& cursor = static_cast<TPgRefCursor&>(SlotObject(slot, slotSize, "TPgRefCursor"));
      AnsiString name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      cursor.AssignCursor(cursor.GetConnection(), settings.UseUnicode ? Utf8ToAnsi(name) : name);
      return;
    }
    case dtPgLargeObject: {
      Integer oid = reader.ReadInt32();
      reader.End();
      auto& largeObject = static_cast<TPgSQLLargeObject&>(SlotObject(slot, slotSize, "TPgSQLLargeObject"));
      largeObject.SetOID(oid);
      // As read: not a change to send back.
      TPgObjectsUtils::SaveLargeObjectOID(&largeObject);
      return;
    }
    case dtInt64: {
      Int64 value = reader.ReadInt64();
      reader.End();
      StoreBinaryFixed(slot, slotSize, value);
      return;
    }
    case dtFloat: {
      // A float4 is read as the double its shortest text names (0.1, not 0.100000001490116), as the
      // text form gives it.
      double value = subType == dtPgSingle ? SingleAsDouble(reader.ReadSingle()) : reader.ReadDouble();
      reader.End();
      StoreBinaryFixed(slot, slotSize, value);
      return;
    }
    case dtMoney: {
      Int64 cents = settings.VersionIsEqualOrHigher(8, 3) ? reader.ReadInt64() : Int64{reader.ReadInt32()};
      reader.End();
      // The double nearest to the exact hundredths (cents beyond 2^53 are not exact as a double).
      double value = 0;
      TDecimalDigits::FromScaled(cents, 2).ToDouble(value);
      StoreBinaryFixed(slot, slotSize, value);
      return;
    }
    case dtBoolean: {
      Byte value = reader.ReadByte();
      reader.End();
      StoreBinaryFixed(slot, slotSize, static_cast<Word>(value));
      return;
    }
    case dtDate: {
      Integer days = reader.ReadInt32();
      reader.End();
      // The days of infinity and -infinity lie beyond either end of the range.
      double value = static_cast<double>(days) + BinTS::DateTimeDelta;
      StoreBinaryFixed(slot, slotSize, std::clamp(value, MinDateTime, std::trunc(MaxDateTime)));
      return;
    }
    case dtTime: {
      Int64 ticks = ReadTimeTicks(reader, settings.IntegerDateTimes);
      if (subType == dtPgTimeTZ) reader.ReadInt32();  // the zone: a plain time has none
      reader.End();
      StoreBinaryFixed(slot, slotSize, BinTS::PgTimeToDateTime(ticks));
      return;
    }
    case dtDateTime: {
      Integer days = 0;
      Int64 ticks = 0;
      ReadTimeStampParts(reader, settings.IntegerDateTimes, days, ticks);
      reader.End();
      if (subType == dtPgTimeStampTZ) BinTS::UtcToLocal(days, ticks);
      StoreBinaryFixed(slot, slotSize, BinTS::PgTimeStampToDateTime(days, ticks));
      return;
    }
    case dtPgDate: {
      Integer days = reader.ReadInt32();
      reader.End();
      static_cast<TCustomPgTimeStamp&>(SlotObject(slot, slotSize, "TCustomPgTimeStamp")).SetDays(days);
      return;
    }
    case dtPgTime:
    case dtPgTimeTZ: {
      auto& time = static_cast<TPgTime&>(SlotObject(slot, slotSize, "TPgTime"));
      Int64 ticks = ReadTimeTicks(reader, settings.IntegerDateTimes);
      bool withZone = subType == dtPgTimeTZ || dataType == dtPgTimeTZ;
      Integer zone = 0;
      if (withZone) {
        Integer west = reader.ReadInt32();
        if (west == std::numeric_limits<Integer>::min()) RaiseInvalidBinary();
        zone = -west;
      }
      reader.End();
      if (withZone)
        time.SetZonedTicks(ticks, zone);
      else
        time.SetTicks(ticks);
      return;
    }
    case dtPgTimeStamp:
    case dtPgTimeStampTZ: {
      auto& stamp = static_cast<TCustomPgTimeStamp&>(SlotObject(slot, slotSize, "TCustomPgTimeStamp"));
      Integer days = stamp.Days();
      Int64 ticks = 0;
      ReadTimeStampParts(reader, settings.IntegerDateTimes, days, ticks);
      reader.End();
      bool withZone = subType == dtPgTimeStampTZ || dataType == dtPgTimeStampTZ;
      if (withZone) BinTS::UtcToLocal(days, ticks);
      stamp.SetDays(days);
      stamp.SetTicks(ticks);
      if (withZone) stamp.SetHasTimeZone(true);
      return;
    }
    case dtPgInterval: {
      auto& interval = static_cast<TPgInterval&>(SlotObject(slot, slotSize, "TPgInterval"));
      double seconds = settings.IntegerDateTimes ? static_cast<double>(reader.ReadInt64()) / kMicrosecondsPerSecond
                                                 : reader.ReadDouble();
      Integer days = reader.ReadInt32();
      Integer months = reader.ReadInt32();
      reader.End();
      interval.SetSeconds(seconds);
      interval.SetDays(days);
      interval.SetMonths(months);
      return;
    }
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      ReadGeometric(reader, dataType,
                    static_cast<TPgGeometric&>(SlotObject(slot, slotSize, GeometricClassName(dataType))));
      reader.End();
      return;
    default:
      throw EAssertionFailed("No binary reader for data type " + std::to_string(dataType), kBinaryModule, __LINE__);
  }
}

namespace {

// Values encoded ahead of the message they go into (a bulk load's value kept apart from its row),
// appended to bytes as the message buffer gives room for them.
class TEncodedValue {
 public:
  explicit TEncodedValue(std::string& bytes) : bytes_(bytes) {}
  Byte* WriteRoom(Integer count) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + static_cast<std::size_t>(count));
    return reinterpret_cast<Byte*>(bytes_.data() + at);
  }

 private:
  std::string& bytes_;
};

}  // namespace

TPgBinaryConverter::TCommonEncoding TPgBinaryConverter::CommonEncoding(const TPgConnectionSettings& settings,
                                                                       Word subType, Word dataType) {
  switch (dataType) {
    case dtInt32:
      return subType == dtOID ? TCommonEncoding::None : TCommonEncoding::Int32;
    case dtInt64:
      return TCommonEncoding::Int64;
    case dtString:
    case dtHeapString:
    case dtMemo:
      return settings.UseUnicode ? TCommonEncoding::None : TCommonEncoding::Text;
    case dtDateTime:
    case dtPgTimeStamp:
      return subType == dtPgTimeStampTZ || !settings.IntegerDateTimes ? TCommonEncoding::None
                                                                       : TCommonEncoding::TimeStamp;
    default:
      return TCommonEncoding::None;
  }
}

void TPgBinaryConverter::WriteValue(const Variant& value, TPgSQLNet& net, const TPgConnectionSettings& settings,
                                    TPgRowType* rowType, Word subType, Word dataType) {
  if (WriteCommon(CommonEncoding(settings, subType, dataType), value, net)) return;
  if (dataType == dtPgNumeric) {
    dataType = dtFloat;
    subType = dtPgNumeric;
  } else if (dataType == dtPgTimeStampTZ) {
    dataType = dtDateTime;
    subType = dtPgTimeStampTZ;
  } else if (dataType == dtPgTimeTZ) {
    dataType = dtTime;
    subType = dtPgTimeTZ;
  }
  if (VarIsNull(value) || VarIsEmpty(value) || dataType == dtCursor) {
    net.WriteInt32(-1);
    return;
  }
  TValueFrame frame(net);
  if (dataType == dtObject) {
    TSharedRef<TPgRow> row = VarToPgRow(value, rowType);
    TPgRowType* type = row->GetRowType();
    if (!type) throw Exception(SRowTypeNotSet);
    net.WriteInt32(type->AttributeCount());
    for (Integer i = 0; i < type->AttributeCount(); ++i) {
      auto* attribute = static_cast<TPgAttribute*>(type->Attributes(i));
      net.WriteInt32(attribute->TypeOID);
      if (attribute->DataType() == dtCursor) {
        // A cursor inside a row is its name (a cursor parameter is sent as NULL).
        WriteValue(row->GetAttributeAsVariant(attribute->Name()), net, settings, nullptr, 0, dtString);
        continue;
      }
      WriteValue(row->GetAttributeAsVariant(attribute->Name(), true), net, settings,
                 static_cast<TPgRowType*>(attribute->ObjectType()), static_cast<Word>(attribute->SubDataType()),
                 static_cast<Word>(attribute->DataType()));
    }
    return;
  }
  WriteBinaryBody(value, net, settings, subType, dataType);
}

void TPgBinaryConverter::RaiseTimeStampOutOfRange() {
  throw EConvertError("Value is either too large or too small for PgTimeStamp");
}

bool TPgBinaryConverter::EncodeCommonValue(TCommonEncoding encoding, const Variant& value, std::string& bytes) {
  TEncodedValue out(bytes);
  try {
    return WriteCommon(encoding, value, out);
  } catch (const EConvertError&) {
    return false;
  }
}

void TPgBinaryConverter::ParseNumericText(std::string_view text, NumericValue& numeric) {
  auto fail = [&]() -> void {
    std::string message = SInvalidNumericString;
    message.replace(message.find("%s"), 2, ValueForMessage(text));
    throw EConvertError(message);
  };
  const char separator = FormatSettings().DecimalSeparator;
  std::size_t at = 0;
  while (at < text.size() && IsNumericBlank(text[at])) ++at;
  numeric = NumericValue();
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') numeric.Sign = NumericValue::NegativeSign;
    ++at;
  }
  auto isPoint = [&](char c) { return c == '.' || c == separator; };
  // The significant digits, from the first nonzero one to the last: zeros before them only move
  // the point, and zeros after them only the scale, so neither takes room in the record's digits.
  std::string decimal;
  Integer integerDigits = 0, fractionDigits = 0;
  Integer leadingZeros = 0;       // digit positions before the first significant digit
  std::size_t pendingZeros = 0;   // zeros after the last one, kept once a digit follows them
  bool inFraction = false;
  if (at < text.size() && isPoint(text[at])) {
    inFraction = true;
    ++at;
  }
  if (at >= text.size() || text[at] < '0' || text[at] > '9') fail();
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c >= '0' && c <= '9') {
      (inFraction ? fractionDigits : integerDigits) += 1;
      if (c == '0') {
        if (decimal.empty())
          ++leadingZeros;
        else
          ++pendingZeros;
        continue;
      }
      // The digit buffer holds what the record's digits hold; more significant digits are refused.
      if (decimal.size() + pendingZeros >= static_cast<std::size_t>(NumericValue::MaxDigits) * 4 - 4) fail();
      decimal.append(pendingZeros, '0');
      pendingZeros = 0;
      decimal += c;
    } else if (isPoint(c)) {
      if (inFraction) fail();
      inFraction = true;
    } else {
      break;
    }
  }
  Integer exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9') fail();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      exponent = exponent * 10 + (text[at] - '0');
      // Far beyond what the wire's 16-bit weight and scale carry.
      if (exponent > 1'000'000) fail();
    }
    if (negative) exponent = -exponent;
  }
  while (at < text.size() && IsNumericBlank(text[at])) ++at;
  if (at != text.size()) fail();

  // The weight of the first significant digit (none for a zero).
  Integer decimalWeight = decimal.empty() ? 0 : integerDigits - 1 - leadingZeros + exponent;
  numeric.DisplayScale = std::max(0, fractionDigits - exponent);
  GroupDecimalDigits(decimal, decimalWeight, numeric);
  // The wire's weight and display scale are 16-bit; the server takes scales up to 0x3FFF.
  NumericValue stripped = numeric;
  StripNumeric(stripped);
  if (stripped.Weight < std::numeric_limits<SmallInt>::min() ||
      stripped.Weight > std::numeric_limits<SmallInt>::max() || numeric.DisplayScale > 0x3FFF)
    fail();
}

void TPgBinaryConverter::Int64ToNumeric(Int64 value, NumericValue& numeric) {
  numeric = NumericValue();
  UInt64 magnitude = static_cast<UInt64>(value);
  if (value < 0) {
    numeric.Sign = NumericValue::NegativeSign;
    magnitude = 0 - magnitude;
  }
  Word reversed[5] = {};
  Integer count = 0;
  do {
    reversed[count++] = static_cast<Word>(magnitude % 10000);
    magnitude /= 10000;
  } while (magnitude != 0);
  for (Integer i = 0; i < count; ++i) numeric.Digits[i] = reversed[count - 1 - i];
  numeric.DigitCount = count;
  numeric.Weight = count - 1;
}

void TPgBinaryConverter::DoubleToNumeric(double value, NumericValue& numeric) {
  numeric = NumericValue();
  if (std::isnan(value)) {
    numeric.Sign = kNumericNaNSign;
    return;
  }
  if (std::isinf(value)) {
    numeric.Sign = value > 0 ? kNumericPlusInfSign : kNumericMinusInfSign;
    return;
  }
  // The shortest decimal that reads back as this double, as its text goes on the simple-query
  // road: a numeric column stores one value whichever road the parameter takes.
  char text[40];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  ParseNumericText(std::string_view(text, static_cast<std::size_t>(end - text)), numeric);
}

void TPgBinaryConverter::BcdToNumeric(const TBcd& bcd, NumericValue& numeric) {
  CheckBcd(bcd);
  numeric = NumericValue();
  int precision = bcd.Precision, places = BcdScale(bcd);
  std::string decimal;
  for (int i = 0; i < precision; ++i) decimal += static_cast<char>('0' + BcdDigit(bcd, i));
  if (IsBcdNegative(bcd) && !IsBcdZero(bcd)) numeric.Sign = NumericValue::NegativeSign;
  numeric.DisplayScale = places;
  GroupDecimalDigits(decimal, precision - places - 1, numeric);
}

void TPgBinaryConverter::StripNumeric(NumericValue& numeric) {
  if (numeric.Sign == kNumericNaNSign || numeric.Sign == kNumericPlusInfSign || numeric.Sign == kNumericMinusInfSign) {
    numeric.DigitCount = 0;
    numeric.Weight = 0;
    return;
  }
  while (numeric.DigitCount > 0 && numeric.Digits[numeric.FirstDigit] == 0) {
    ++numeric.FirstDigit;
    --numeric.DigitCount;
    --numeric.Weight;
  }
  while (numeric.DigitCount > 0 && numeric.Digits[numeric.FirstDigit + numeric.DigitCount - 1] == 0)
    --numeric.DigitCount;
  if (numeric.DigitCount == 0) {
    numeric.Sign = 0;
    numeric.Weight = 0;
  }
}

void TPgBinaryConverter::WriteNumeric(const Variant& value, TPgSQLNet& net) {
  NumericValue numeric;
  switch (value.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      Int64ToNumeric(value.AsInt64(), numeric);
      break;
    case varUInt64:
      ParseNumericText(UIntToStr(value.AsUInt64()), numeric);
      break;
    case varSingle:
    case varDouble:
      DoubleToNumeric(value.AsDouble(), numeric);
      break;
    case varCurrency:
      ParseNumericText(CurrToStr(value.AsCurrency(), TFormatSettings()), numeric);
      break;
    case varString:
    case varOleStr:
      ParseNumericText(VarToStr(value), numeric);
      break;
    case varFMTBcd:
      BcdToNumeric(value.AsBcd(), numeric);
      break;
    default:
      throw Exception(SCannotConvertType);
  }
  StripNumeric(numeric);
  net.WriteInt16(static_cast<SmallInt>(numeric.DigitCount));
  net.WriteInt16(static_cast<SmallInt>(numeric.Weight));
  net.WriteWord(static_cast<Word>(numeric.Sign));
  net.WriteInt16(static_cast<SmallInt>(numeric.DisplayScale));
  for (Integer i = 0; i < numeric.DigitCount; ++i) net.WriteWord(numeric.Digit(i));
}

Int64 TPgBinaryConverter::NumericToInteger(TPgSQLNet& net, Integer length, Integer size) {
  TWireNumeric numeric = ReadWireNumeric(net, length);
  if (size != 16 && size != 32 && size != 64) throw EInvalidCast();
  CheckFiniteNumeric(numeric);
  auto count = static_cast<Integer>(numeric.Digits.size());
  if (count == 0) return 0;
  // Digits below the units: a fraction has no integer value.
  if (count > numeric.Weight + 1) throw EInvalidCast();
  // A value beyond the integer's range raises "NUMERIC value out of range": wrapped, or read
  // without its high digits, it would be another number, given as if it were the server's.
  const UInt64 limit = (UInt64{1} << (size - 1)) - (numeric.IsNegative() ? 0 : 1);
  UInt64 magnitude = 0;
  for (Integer k = 0; k <= numeric.Weight; ++k) {
    UInt64 digit = k < count ? numeric.Digits[static_cast<std::size_t>(k)] : 0;
    if (magnitude > (limit - digit) / 10000) RaiseNumeric(numeric, kNumericOutOfRange);
    magnitude = magnitude * 10000 + digit;
  }
  return numeric.IsNegative() ? static_cast<Int64>(0 - magnitude) : static_cast<Int64>(magnitude);
}

double TPgBinaryConverter::NumericToDouble(TPgSQLNet& net, Integer length) {
  TWireNumeric numeric = ReadWireNumeric(net, length);
  if (numeric.IsNaN()) return std::numeric_limits<double>::quiet_NaN();
  if (numeric.IsInfinity())
    return numeric.IsNegative() ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // From the exact decimal digits: the nearest double, as the text form reads it.
  TDecimalDigits digits = WireNumericDigits(numeric);
  double value = 0;
  if (!digits.ToDouble(value)) RaiseNumeric(numeric, kNumericOutOfRange);
  return value;
}

Int64 TPgBinaryConverter::NumericToCurrency(TPgSQLNet& net, Integer length) {
  TWireNumeric numeric = ReadWireNumeric(net, length);
  CheckFiniteNumeric(numeric);
  TDecimalDigits digits = WireNumericDigits(numeric);
  // Rounded as the text form is read (and as the server rounds a numeric), half away from zero.
  digits.Round(-1, 4, TRoundMode::HalfAwayFromZero);
  Int64 raw = 0;
  if (!digits.ToScaledInt64(4, raw)) RaiseNumeric(numeric, kNumericOutOfRange);
  return raw;
}

TBcd TPgBinaryConverter::NumericToBcd(TPgSQLNet& net, Integer length) {
  TWireNumeric numeric = ReadWireNumeric(net, length);
  CheckFiniteNumeric(numeric);
  TBcd bcd;
  TDecimalDigits digits = WireNumericDigits(numeric);
  if (digits.IsZero()) {
    bcd.Precision = 1;
    return bcd;
  }
  int integerDigits = digits.IntegerDigits();
  // More integer digits than the record holds raise: dropping the high ones would give another
  // number. Only fraction digits may be dropped (below).
  if (integerDigits > MaxBcdDigits) RaiseNumeric(numeric, kNumericOutOfRange);
  // Fraction digits beyond the 64 the record holds are dropped.
  digits.Round(-1, MaxBcdDigits - integerDigits, TRoundMode::Truncate);
  digits.Normalize();
  if (digits.IsZero()) {
    bcd.Precision = 1;
    return bcd;
  }
  int places = digits.FractionDigits();
  int precision = std::max(digits.IntegerDigits(), 0) + places;
  bcd.Precision = static_cast<Byte>(precision);
  bcd.SignSpecialPlaces = static_cast<Byte>(places | (numeric.IsNegative() ? BcdSignBit : 0));
  for (int i = 0; i < precision; ++i) SetBcdDigit(bcd, i, digits.DigitAt(digits.IntegerDigits() - 1 - i));
  return bcd;
}

}  // namespace tervane
