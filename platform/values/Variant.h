#pragma once
// Variant: a value of one of the runtime's kinds, tagged with the runtime's kind codes.
//
// Kinds: empty, null, the integers (8/16/32/64-bit, signed and unsigned), single, double,
// currency, date, boolean, 8-bit and UTF-16 text, BCD, SQL time stamp, one-dimensional arrays of
// bytes or of variants, and an object held by reference. Copies are deep (arrays too).
//
// Conversions follow the runtime: empty converts to 0, "" or false; null converts to nothing (an
// EVariantTypeCastError) except through VarToStr, which gives ""; floats round to integers halves to
// even; text parses with the process's format settings; booleans are -1 and 0 as numbers and
// "True"/"False" as text. A value beyond the target's range raises EVariantOverflowError. Error
// messages name the kinds and the value.
//
// Comparison (VarCompareValue): numbers numerically and exactly across kinds, texts by the
// locale, dates chronologically (SQL time stamps among them), booleans false before true; null is
// equal only to null and neither below nor above anything; empty equals the zero of the other
// side's kind. Mixed kinds: text against a number, date or boolean is read as that kind (an
// EVariantTypeCastError when it does not read); booleans against numbers count as -1 and 0.
// Arrays and objects are equal only to the same content or object, and otherwise unordered.

#include <initializer_list>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/numbers/Currency.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;
// The runtime registers these two at start-up from its first custom code; fixed here.
constexpr TVarType varFMTBcd = 0x010F;
constexpr TVarType varSQLTimeStamp = 0x0110;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class EVariantError : public Exception {
  TERVANE_EXCEPTION(EVariantError, Exception)
 public:
  using Exception::Exception;
};

class EVariantTypeCastError : public EVariantError {
  TERVANE_EXCEPTION(EVariantTypeCastError, EVariantError)
 public:
  using EVariantError::EVariantError;
};

class EVariantOverflowError : public EVariantError {
  TERVANE_EXCEPTION(EVariantOverflowError, EVariantError)
 public:
  using EVariantError::EVariantError;
};

class EVariantInvalidOpError : public EVariantError {
  TERVANE_EXCEPTION(EVariantInvalidOpError, EVariantError)
 public:
  using EVariantError::EVariantError;
};

class EVariantBadIndexError : public EVariantError {
  TERVANE_EXCEPTION(EVariantBadIndexError, EVariantError)
 public:
  using EVariantError::EVariantError;
};

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& other);
  // A moved-from variant is empty. Moving and destroying are inline: a variant made for one call
  // (a bulk load puts every value so) costs no call of its own, and destroying a number nothing.
  Variant(Variant&& other) noexcept : vtype_(other.vtype_), value_(std::move(other.value_)) {
    other.vtype_ = varEmpty;
    other.value_ = std::monostate();
  }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() = default;

  // An integer takes the kind of its width and signedness (int is varInteger, unsigned char
  // varByte, std::int64_t varInt64...).
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, wchar_t>)
  Variant(T value) {
    if constexpr (std::is_signed_v<T>) {
      vtype_ = sizeof(T) == 1 ? varShortInt : sizeof(T) == 2 ? varSmallint : sizeof(T) == 4 ? varInteger : varInt64;
      value_ = static_cast<Int64>(value);
    } else if constexpr (sizeof(T) == 8) {
      vtype_ = varUInt64;
      value_ = static_cast<UInt64>(value);
    } else {
      vtype_ = sizeof(T) == 1 ? varByte : sizeof(T) == 2 ? varWord : varLongWord;
      value_ = static_cast<Int64>(value);
    }
  }
  Variant(bool value) : vtype_(varBoolean), value_(Int64{value ? 1 : 0}) {}
  Variant(float value) : vtype_(varSingle), value_(static_cast<double>(value)) {}
  Variant(double value) : vtype_(varDouble), value_(value) {}
  Variant(Currency value) : vtype_(varCurrency), value_(value) {}
  Variant(const char* text) : vtype_(varString), value_(AnsiString(text ? text : "")) {}
  Variant(std::string_view text) : vtype_(varString), value_(AnsiString(text)) {}
  Variant(AnsiString text) : vtype_(varString), value_(std::move(text)) {}
  Variant(const char16_t* text) : vtype_(varOleStr), value_(WideString(text ? text : u"")) {}
  Variant(std::u16string_view text) : vtype_(varOleStr), value_(WideString(text)) {}
  Variant(WideString text) : vtype_(varOleStr), value_(std::move(text)) {}
  Variant(const TBcd& value) : vtype_(varFMTBcd), value_(value) {}
  Variant(const TSQLTimeStamp& value) : vtype_(varSQLTimeStamp), value_(value) {}
  // A byte array with low bound 0 (an empty TBytes gives an array of no elements).
  Variant(const TBytes& bytes);

  TVarType VType() const { return vtype_; }
  // The stored text of a varString, without a copy; null for any other kind.
  const AnsiString* AnsiText() const { return vtype_ == varString ? std::get_if<AnsiString>(&value_) : nullptr; }
  // The stored number of a kind held as a 64-bit integer (the signed kinds, varByte, varWord,
  // varLongWord, varBoolean) or as a double (varSingle, varDouble, varDate), without the
  // conversion's checks; null for any other kind. For loops that have checked the kind already.
  const Int64* HeldInteger() const { return std::get_if<Int64>(&value_); }
  const double* HeldDouble() const { return std::get_if<double>(&value_); }

  // Conversions by the rules above; the target's name appears in the messages.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  UInt64 AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  AnsiString AsString() const;
  WideString AsWideString() const;
  TBcd AsBcd() const;
  TSQLTimeStamp AsSQLTimeStamp() const;
  // The bytes of a byte array; EVariantTypeCastError for any other kind.
  TBytes AsBytes() const;

  // Array elements, indexed from the low bound; EVariantBadIndexError outside the bounds.
  Variant GetElement(int index) const;
  void PutElement(int index, const Variant& value);

  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b);
  friend bool operator<=(const Variant& a, const Variant& b);
  friend bool operator>=(const Variant& a, const Variant& b);

 private:
  friend class VariantAccess;
  friend Variant VarFromDateTime(TDateTime value);

  struct DateTag {};
  Variant(DateTag, TDateTime value) : vtype_(varDate), value_(value) {}

  struct ArrayData {
    TVarType elementType = varByte;
    int lowBound = 0;
    std::vector<Byte> bytes;       // varByte arrays
    std::vector<Variant> items;    // varVariant arrays
  };

  using Storage = std::variant<std::monostate, Int64, UInt64, double, Currency, AnsiString, WideString, TBcd,
                               TSQLTimeStamp, std::shared_ptr<ArrayData>, TObject*>;

  TVarType vtype_ = varEmpty;
  Storage value_;
};

// Constructors and kind tests.
Variant Null();
Variant Unassigned();
inline Variant VarFromDateTime(TDateTime value) { return Variant(Variant::DateTag(), value); }
Variant VarFMTBcdCreate(const TBcd& value);
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value);
// An object held by reference (kind varByRef); the variant does not own it.
Variant VarFromObject(TObject* object);
// The object of a varByRef variant; EVariantTypeCastError for any other kind.
TObject* VarToObject(const Variant& value);

TVarType VarType(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
// Empty, null or an object reference that is nil.
bool VarIsClear(const Variant& value);
bool VarIsStr(const Variant& value);
bool VarIsOrdinal(const Variant& value);
bool VarIsFloat(const Variant& value);
// Integers, floats, currency and BCD.
bool VarIsNumeric(const Variant& value);
bool VarIsArray(const Variant& value);
bool VarIsFMTBcd(const Variant& value);
bool VarIsSQLTimeStamp(const Variant& value);
// The kind's name: "Integer", "String", "OleStr", "FMTBcd", "Array Byte"...
AnsiString VarTypeAsText(TVarType type);
void VarClear(Variant& value);

// Text: VarToStr gives "" for null.
AnsiString VarToStr(const Variant& value);
AnsiString VarToStrDef(const Variant& value, const AnsiString& defaultValue);
WideString VarToWideStr(const Variant& value);
TDateTime VarToDateTime(const Variant& value);
TBcd VarToBcd(const Variant& value);
TSQLTimeStamp VarToSQLTimeStamp(const Variant& value);
// The value converted to another kind (varEmpty and varNull give those).
Variant VarAsType(const Variant& value, TVarType type);

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b);

// Arrays (one dimension). VarArrayCreate makes high - low + 1 elements of varByte (zeros) or
// varVariant (empty); VarArrayOf a variant array with low bound 0.
Variant VarArrayCreate(int lowBound, int highBound, TVarType elementType);
Variant VarArrayOf(std::initializer_list<Variant> values);
int VarArrayDimCount(const Variant& value);
int VarArrayLowBound(const Variant& value, int dimension);
int VarArrayHighBound(const Variant& value, int dimension);
// The bytes of a byte array (null for no elements); EVariantTypeCastError for other kinds.
Byte* VarArrayLock(Variant& value);
void VarArrayUnlock(Variant& value);

}  // namespace tervane
