// Sorting of the memory record store by its index field names, and the comparison of a key with
// a field value that sorting and the dataset's searches share. Every comparison answers -1, 0 or
// 1 for the key (or first record) against the field value of the (second) record.

#include <cmath>
#include <cstring>
#include <optional>

#include "data/memory/memstore/FilterExpression.h"
#include "data/memory/memstore/MemData.h"
#include "data/memory/memstore/SortKeys.h"
#include "data/memory/memstore/StableMerge.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/VariantObject.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "data/memory/utilities/PointerArithmetic.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Bcd.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";
// How far ahead of its work a pass over items asks for the memory it will read.
constexpr std::size_t kSortAhead = 16;

// Values that are neither less nor greater answer 0, so a NaN among doubles counts as equal to
// whatever it meets.
template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Reduces results of any size, such as memcmp's, to -1, 0 or 1, so that callers can negate them or
// return them directly.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

[[noreturn]] void InvalidIndexFieldNames() { throw Exception("Invalid IndexFieldNames format!"); }

// Keys and field values are reached through byte addresses that need not be aligned for T, so they
// are read through ReadUnaligned and not through a cast pointer.
template <class T>
T Read(const void* address) {
  return ReadUnaligned<T>(static_cast<const Byte*>(address));
}

// Decides whether CompareFields reads a field through ReadInteger or as a double. dtBoolean is not
// in the list: it has a comparison of its own there.
bool IsIntegerType(Word type) {
  switch (type) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt16: case dtUInt32: case dtUInt8:
      return true;
    default:
      return false;
  }
}

// Widens to Int64, which holds the whole range of the signed and unsigned types listed, so mixed
// types compare by value. The default reads eight bytes, so the address must have that many behind
// it for a type not listed.
Int64 ReadInteger(Word type, const void* address) {
  switch (type) {
    case dtInt8: return Read<ShortInt>(address);
    case dtInt16: return Read<SmallInt>(address);
    case dtInt32: return Read<Integer>(address);
    case dtUInt16: return Read<Word>(address);
    case dtUInt32: return Read<Cardinal>(address);
    case dtUInt8: return Read<Byte>(address);
    default: return Read<Int64>(address);
  }
}

// Removes spaces only; tabs and other blanks at the end stay. A text of nothing but spaces becomes
// empty.
AnsiString TrimmedRight(AnsiString text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

WideString TrimmedRight(WideString text) {
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

// An empty key is found at position 0 of any value, so it counts as contained even in an empty
// one.
template <class C>
bool Contains(std::basic_string_view<C> value, std::basic_string_view<C> key) {
  return value.find(key) != std::basic_string_view<C>::npos;
}

}  // namespace

// Carries only the sort type. The null, partial and contained flags are not set here, so a sort
// column puts nulls first when ascending, and last when descending because the callers negate the
// result.
Byte TSortColumn::Flags() const {
  switch (SortType) {
    case stCaseInsensitive: return cfCaseInsensitive;
    case stBinary: return cfBinary;
    default: return 0;
  }
}

// ---- Index field names ----

void TMemData::SetIndexFieldNames(const AnsiString& text) {
  // In a store that is neither active nor prepared the text is only kept, and sortColumns_ stays
  // as it was. Parsing looks names up with FindField, so it is done in those two states.
  indexFieldNames_ = text;
  if (Active()) {
    ParseIndexFieldNames();
    // Parsing comes first because Resort reads sortColumns_. An empty text leaves no columns,
    // Resort then returns at once, and the records stay in the order they already have.
    Resort();
  } else if (Prepared()) {
    ParseIndexFieldNames();
  }
}

// What a field name gets when no word follows it: "Name" means the same as "Name ASC CS".
void TMemData::InitSortColumn(TSortColumn& column) {
  column.DescendingOrder = false;
  column.SortType = stCaseSensitive;
}

// Reads a list of field names, each followed by optional words, into sortColumns_ in order of
// significance. "Name DESC CIS; Age" gives Name descending without regard to case, then Age
// ascending for records whose names are equal. A blank text clears the columns.
void TMemData::ParseIndexFieldNames() {
  sortColumns_.clear();
  if (Trim(indexFieldNames_).empty()) return;
  TBoolParser parser(indexFieldNames_);
  AnsiString lexem;
  // Whatever the parser throws on malformed text is turned into the one message about the format,
  // so callers see the same error for lexical and structural mistakes.
  auto next = [&]() {
    try {
      return parser.GetNext(lexem);
    } catch (const Exception&) {
      InvalidIndexFieldNames();
    }
  };
  auto isSeparator = [&](Integer code) { return code == lcSymbol && (lexem == ";" || lexem == ","); };
  // Each round begins at the lexeme where the last one stopped: a separator or the end. Separators
  // are skipped one at a time, so leading, trailing and doubled ones are accepted.
  for (Integer code = next(); code != lcEnd;) {
    if (isSeparator(code)) {
      code = next();
      continue;
    }
    AnsiString name;
    if (code == lcString || code == lcIdent) {
      name = lexem;
    } else if (code == fxLeftBracket) {
      // Inside brackets blanks are part of the name and keywords are plain text, so the name is
      // joined from its lexemes as written, as in [Order Date]. Both settings are put back before
      // the next lexeme is read, because the words after the name rely on them.
      parser.SetSkipBlanks(false);
      parser.SetKeywordsOff(true);
      for (code = next(); code != fxRightBracket && code != lcEnd; code = next()) name += lexem;
      parser.SetSkipBlanks(true);
      parser.SetKeywordsOff(false);
    } else {
      InvalidIndexFieldNames();
    }
    TFieldDesc* field = FindField(name);
    if (!field) throw Exception("Field " + name + " not found");
    auto column = std::make_unique<TSortColumn>();
    column->FieldDesc = field;
    InitSortColumn(*column);
    // The move hands over ownership but leaves the column at the same address, so this reference
    // stays good while the words after the name are applied.
    TSortColumn& added = *column;
    sortColumns_.push_back(std::move(column));

    // One direction and one comparison type may follow, in either order and in any letter case. A
    // second of the same sort is refused, even when it repeats the first: "A DESC DESC" throws.
    bool directionSet = false, typeSet = false;
    for (code = next(); code != lcEnd && !isSeparator(code); code = next()) {
      if (code != lcIdent) InvalidIndexFieldNames();
      const AnsiString word = UpperCase(lexem);
      if (word == "DESC" || word == "ASC") {
        if (directionSet) InvalidIndexFieldNames();
        directionSet = true;
        added.DescendingOrder = word == "DESC";
      } else if (word == "CIS" || word == "CS" || word == "BIN") {
        if (typeSet) InvalidIndexFieldNames();
        typeSet = true;
        added.SortType = word == "CIS" ? stCaseInsensitive : (word == "CS" ? stCaseSensitive : stBinary);
      } else {
        InvalidIndexFieldNames();
      }
    }
  }
}

// ---- Text comparisons ----

int TMemData::CompareStrBuf(const char* key, const char* value, Byte flags) {
  // Both texts must end in a null character, since their lengths are measured by it on conversion
  // to string_view.
  return CompareStr(key, value, flags);
}

// The binary flag is tested first and wins over the case-insensitive one. Without it both
// remaining forms are locale comparisons, whose order can differ from that of the character codes.
int TMemData::CompareStr(std::string_view key, std::string_view value, Byte flags) {
  // The namespace has to be named: the member function of the same name would otherwise hide the
  // free one.
  if (flags & cfBinary) return Sign(tervane::CompareStr(key, value));
  if (flags & cfCaseInsensitive) return Sign(static_cast<int>(CompareTextA(key, value)));
  return Sign(static_cast<int>(LocaleCompareStrA(key, value)));
}

// Compares the key with the beginning of the value. Key "ab" against "abc" becomes "ab" against
// "ab" and answers 0. A value shorter than the key is taken whole, so the caller rules that case
// out first.
int TMemData::CompareWideStrBuf(std::u16string_view key, std::u16string_view value, Byte flags) {
  return CompareWideStr(key, value.substr(0, key.size()), flags);
}

int TMemData::CompareWideStr(std::u16string_view key, std::u16string_view value, Byte flags) {
  if (flags & cfBinary) return Sign(key.compare(value));
  unsigned localeFlags = compare_flags::StringSort | ((flags & cfCaseInsensitive) ? compare_flags::IgnoreCase : 0);
  // Subtracting Equal centres the result on 0, giving the sign convention used by the other
  // comparisons.
  return CompareStringWide(localeFlags, key, value) - compare_result::Equal;
}

// Containment is tested before the partial key, so it wins when both flags are set. It answers
// only 0 or 1: it tells whether there is a match and gives no order.
int TMemData::CompareStrValues(std::string_view key, std::string_view value, Byte flags) {
  if (flags & cfContainedKey) {
    // Containment is an exact search for characters, so case is ignored by raising both texts to
    // upper case first.
    if (flags & cfCaseInsensitive)
      return Contains<char>(AnsiUpperCase(value), AnsiUpperCase(key)) ? 0 : 1;
    return Contains(value, key) ? 0 : 1;
  }
  if (flags & cfPartialKey) {
    // An empty partial key takes the length of the value, so it is compared with the whole text
    // and does not match as a beginning of everything.
    const std::size_t length = key.empty() ? value.size() : key.size();
    // A value shorter than the key cannot begin with it, so the answer is 1 without looking at the
    // characters: key "abcd" against "abz" gives 1.
    if (value.size() < length) return 1;
    return CompareStr(key, value.substr(0, length), flags);
  }
  return CompareStr(key, value, flags);
}

// On the Win9x platform both texts are converted and follow the Ansi rules above. Otherwise the
// flags take effect in the same order: contained, then partial, then whole.
int TMemData::CompareWideStrValues(std::u16string_view key, std::u16string_view value, Byte flags) {
  if (IsWin9xPlatform()) return CompareStrValues(WideToAnsi(key), WideToAnsi(value), flags);
  if (flags & cfContainedKey) {
    if (flags & cfCaseInsensitive)
      return Contains<char16_t>(WideUpperCase(value), WideUpperCase(key)) ? 0 : 1;
    return Contains(value, key) ? 0 : 1;
  }
  if (flags & cfPartialKey) {
    // This must precede CompareWideStrBuf, which would compare a short value as it is. An empty
    // key passes and is compared with an empty beginning, so it matches each value.
    if (value.size() < key.size()) return 1;
    return CompareWideStrBuf(key, value, flags);
  }
  return CompareWideStr(key, value, flags);
}

// Both lengths are in bytes. A pointer may be null when its length is 0, which is why each memcmp
// here is reached only with a length above 0.
int TMemData::CompareBinary(const Byte* key, Integer keyLength, Byte flags, Integer valueLength, const Byte* value) {
  if (flags & cfContainedKey) {
    if (keyLength > valueLength) return 1;
    // The last start still leaves room for the whole key: a 2-byte key in a 5-byte value is tried
    // at 0, 1, 2 and 3. An empty key matches at the first start, even in an empty value.
    for (Integer start = 0; start <= valueLength - keyLength; ++start)
      if (keyLength == 0 || std::memcmp(value + start, key, static_cast<std::size_t>(keyLength)) == 0) return 0;
    return 1;
  }
  if (flags & cfPartialKey) {
    if (keyLength > valueLength) return 1;
    return keyLength == 0 ? 0 : Sign(std::memcmp(key, value, static_cast<std::size_t>(keyLength)));
  }
  // The bytes both sides have decide first, and length only breaks a tie: {1,2} comes before
  // {1,2,0}, but {2} comes after {1,9}.
  const Integer common = std::min(keyLength, valueLength);
  if (common > 0) {
    if (int order = std::memcmp(key, value, static_cast<std::size_t>(common))) return Sign(order);
  }
  return Sign(keyLength, valueLength);
}

// ---- Field values ----

// A binary blob has no Variant form of its own: a text key is compared with its contents as 8-bit
// text, as a memo's are.
AnsiString TMemData::BinaryBlobText(void* recBuf, const TFieldDesc* field) {
  TBlob* blob = SlotBlob(recBuf, field);
  return blob ? blob->GetAsString() : AnsiString();
}

// The key arrives in the layout of keyType: bytes after a Word length, currency as a double, a
// Variant by address, text ending in a null character. The key type picks the comparison, and the
// field type then decides how the stored value is read. Null indicators are not tested here;
// CompareFieldValue settles nulls before it calls.
int TMemData::CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field) {
  const Word fieldType = field->DataType();
  const Byte* value = FieldAddress(recBuf, field);
  if (field->HasParent()) {
    // A sub-field's value lives in its object: compare in Variant form. The flags (partial,
    // case-insensitive, contained key) are not applied to it, so such a search errs towards
    // "not found" and never matches a record the flags would refuse.
    Variant fieldValue = GetFieldAsVariant(field->FieldNo(), recBuf);
    Variant keyValue;
    GetDataAsVariant(field, const_cast<void*>(key), keyValue, const_cast<void*>(key));
    switch (VarCompareValue(keyValue, fieldValue)) {
      case TVariantRelationship::vrLessThan: return -1;
      case TVariantRelationship::vrGreaterThan: return 1;
      default: return 0;
    }
  }

  switch (keyType) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt16: case dtUInt32: case dtUInt8: {
      // Both sides are widened before comparing, so signs survive: an Int32 key of -1 is less than
      // a UInt32 field of 4294967295, where a 32-bit unsigned comparison would call them equal.
      const Int64 keyValue = ReadInteger(keyType, key);
      if (keyType == dtUInt32 || fieldType == dtUInt32 || fieldType == dtInt64 || IsIntegerType(fieldType))
        return Sign(keyValue, ReadInteger(fieldType, value));
      return Sign(static_cast<double>(keyValue), Read<double>(value));
    }
    case dtFloat:
    case dtMoney:
      // An integer field is read in its own width and then converted. Reading it as a double
      // directly would take unrelated bits for a number.
      return Sign(Read<double>(key), IsIntegerType(fieldType) ? static_cast<double>(ReadInteger(fieldType, value))
                                                              : Read<double>(value));
    case dtDate:
    case dtTime:
    case dtDateTime:
      return Sign(Read<double>(key), Read<double>(value));
    case dtBoolean: {
      // Any nonzero Word is true, so 1 and 0xFFFF are equal. False comes before true.
      const bool keyTrue = Read<Word>(key) != 0;
      const bool fieldTrue = Read<Word>(value) != 0;
      if (keyTrue == fieldTrue) return 0;
      return fieldTrue ? -1 : 1;
    }
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes: {
      // The key carries its length in the first two bytes and its data after them, so it holds at
      // most 65535 bytes.
      const Word keyLength = Read<Word>(key);
      const Byte* keyBytes = static_cast<const Byte*>(key) + 2;
      // A dtBytes field has no length prefix in the record: its length is the declared one. The
      // two variable types do carry a prefix, dtVarBytes in the record itself and the heap type in
      // the chunk its reference points to.
      if (fieldType == dtBytes) return CompareBinary(keyBytes, keyLength, flags, field->Length(), value);
      const Byte* chunk = fieldType == dtVarBytes ? value : static_cast<const Byte*>(ReadRef(recBuf, field));
      // A heap value without a chunk counts as zero bytes long, so it equals an empty key and
      // comes before longer ones.
      if (!chunk) return CompareBinary(keyBytes, keyLength, flags, 0, nullptr);
      return CompareBinary(keyBytes, keyLength, flags, Read<Word>(chunk), chunk + 2);
    }
    case dtCurrency: {
      // The field holds ten-thousandths as an integer, so the key is brought to that scale: 12.34
      // becomes 123400. Rounding is needed because the product of a double can land just beside
      // the whole number, and truncation would then miss an equal value.
      const Int64 scaled = static_cast<Int64>(std::llround(Read<double>(key) * 10000.0));
      return Sign(scaled, Read<Int64>(value));
    }
    case dtBcd:
      return Sign(BcdCompare(Read<TBcd>(key), Read<TBcd>(value)));
    case dtSQLTimeStamp: {
      const auto a = Read<TSQLTimeStamp>(key);
      const auto b = Read<TSQLTimeStamp>(value);
      // From the largest unit to the smallest; the first one that differs decides.
      if (int order = Sign(a.Year, b.Year)) return order;
      if (int order = Sign(a.Month, b.Month)) return order;
      if (int order = Sign(a.Day, b.Day)) return order;
      if (int order = Sign(a.Hour, b.Hour)) return order;
      if (int order = Sign(a.Minute, b.Minute)) return order;
      if (int order = Sign(a.Second, b.Second)) return order;
      return Sign(a.Fractions, b.Fractions);
    }
    case dtVariant: {
      // The key is the address of a living Variant object, not of raw field data. A field without
      // an object reads as Null.
      const Variant& keyValue = *static_cast<const Variant*>(key);
      auto* object = static_cast<TVariantObject*>(ReadRef(recBuf, field));
      const Variant fieldValue = object ? object->Value() : Null();
      const bool keyBytes = VarIsArray(keyValue), fieldBytes = VarIsArray(fieldValue);
      if (keyBytes || fieldBytes) {
        // Nulls are settled before the arrays are opened, and come first: an array key against a
        // null field answers 1.
        if (VarIsNull(fieldValue)) return VarIsNull(keyValue) ? 0 : 1;
        if (VarIsNull(keyValue)) return -1;
        // An array and a plain value have no common order, so their type codes rank them, which
        // keeps the answer the same each time.
        if (!keyBytes || !fieldBytes) return Sign(VarType(keyValue), VarType(fieldValue));
        const TBytes a = keyValue.AsBytes(), b = fieldValue.AsBytes();
        // Length decides before content here, unlike in CompareBinary: {9} comes before {1,2}.
        if (int order = Sign(a.Length(), b.Length())) return order;
        return a.Length() == 0 ? 0 : Sign(std::memcmp(a.Data(), b.Data(), static_cast<std::size_t>(a.Length())));
      }
      // Values of one type, or two numbers of different types, are compared by value. What remains
      // is compared as text if either side is a string, so the number 10 comes before the text
      // "9", and otherwise by type code.
      if (VarType(keyValue) == VarType(fieldValue) || (VarIsNumeric(keyValue) && VarIsNumeric(fieldValue))) {
        switch (VarCompareValue(keyValue, fieldValue)) {
          case TVariantRelationship::vrLessThan: return -1;
          case TVariantRelationship::vrGreaterThan: return 1;
          default: return 0;
        }
      }
      if (VarIsStr(keyValue) || VarIsStr(fieldValue))
        return CompareStrValues(VarToStr(keyValue), VarToStr(fieldValue), flags);
      return Sign(VarType(keyValue), VarType(fieldValue));
    }
    case dtString:
    case dtGuid: {
      const char* keyText = static_cast<const char*>(key);
      // Whole-text searches and sorts can compare in place, without copying either side. Partial
      // and contained keys need the text forms built further down.
      const bool whole = !(flags & (cfPartialKey | cfContainedKey));
      if (whole && fieldType == dtString && !(field->Fixed() ? TrimFixedChar() : TrimVarChar()))
        return CompareStrBuf(keyText, reinterpret_cast<const char*>(value), flags);
      // Trim settings are not consulted on this path, so a heap text is trimmed only for partial
      // and contained keys. SortKeyPlan depends on this when it gives heap text a key without
      // trimming.
      if (whole && fieldType == dtHeapString) {
        const char* text = static_cast<const char*>(ReadRef(recBuf, field));
        return CompareStrBuf(keyText, text ? text : "", flags);
      }
      // A copy, because some field types below add case-insensitivity whatever the caller asked
      // for.
      Byte textFlags = flags;
      AnsiString keyString = keyText;
      AnsiString text;
      switch (fieldType) {
        case dtString:
        case dtHeapString:
        case dtWideString:
        case dtHeapWideString:
          text = VarToStr(GetFieldAsVariant(field->FieldNo(), recBuf));
          // Both sides lose their trailing spaces, so "ab  " and "ab" are equal. Trimming one side
          // alone would keep them apart.
          if (field->Fixed() ? TrimFixedChar() : TrimVarChar()) {
            text = TrimmedRight(text);
            keyString = TrimmedRight(keyString);
          }
          break;
        // The number is compared as decimal text, not by value, so "10" comes before "9".
        case dtUInt32:
          text = std::to_string(Read<Cardinal>(value));
          break;
        case dtCurrency:
        case dtBcd:
        case dtGuid:
          // Letter case is ignored for these types, so the hexadecimal digits of a GUID match in
          // either case.
          textFlags |= cfCaseInsensitive;
          text = VarToStr(GetFieldAsVariant(field->FieldNo(), recBuf));
          break;
        case dtBlob:
          text = BinaryBlobText(recBuf, field);
          break;
        default:
          if (fieldType == dtBytes || fieldType == dtVarBytes || fieldType == dtHeapVarBytes || fieldType == dtCursor)
            throw EConvertError("Cannot convert type");
          text = VarToStr(GetFieldAsVariant(field->FieldNo(), recBuf));
          break;
      }
      return CompareStrValues(keyString, text, textFlags);
    }
    // Follows the dtString branch with wide text, but refuses more field types: dtBcd and dtGuid
    // convert for a narrow key and throw for a wide one.
    case dtWideString: {
      const auto* keyText = static_cast<const char16_t*>(key);
      WideString keyString = keyText;
      WideString text;
      Byte textFlags = flags;
      switch (fieldType) {
        case dtBcd:
        case dtGuid:
        case dtBytes:
        case dtVarBytes:
        case dtHeapVarBytes:
        case dtCursor:
          throw EConvertError("Cannot convert type");
        case dtBlob:
          text = VarToWideStr(Variant(BinaryBlobText(recBuf, field)));
          break;
        case dtCurrency:
          textFlags |= cfCaseInsensitive;
          [[fallthrough]];
        default:
          text = VarToWideStr(GetFieldAsVariant(field->FieldNo(), recBuf));
          break;
      }
      // Trimming is limited to the four text types. For other fields the converted text and the
      // key keep their trailing spaces.
      if ((fieldType == dtString || fieldType == dtWideString || fieldType == dtHeapString ||
           fieldType == dtHeapWideString) &&
          (field->Fixed() ? TrimFixedChar() : TrimVarChar())) {
        text = TrimmedRight(text);
        keyString = TrimmedRight(keyString);
      }
      return CompareWideStrValues(keyString, text, textFlags);
    }
    default:
      Assert(false, kModule, __LINE__, ("Unknown ValueType = " + std::to_string(keyType)).c_str());
      return 0;
  }
}

// Orders two records by one field in ascending terms. The value of recA is put into key form and
// CompareFields compares it with the field in recB, so a sort and a search share the same rules.
int TMemData::CompareFieldValue(void* recA, void* recB, Byte flags, TFieldDesc* field) {
  const bool nullA = GetNull(field->FieldNo(), recA);
  const bool nullB = GetNull(field->FieldNo(), recB);
  if (nullA || nullB) {
    if (nullA && nullB) return 0;
    // With a null in recA only, the answer is -1, or 1 under cfNullsLast; a null in recB only
    // gives the opposite. Two nulls are equal.
    const int nullFirst = nullA ? -1 : 1;
    return (flags & cfNullsLast) ? -nullFirst : nullFirst;
  }
  if (field->HasParent()) {
    // In Variant form, as CompareFields does: the sort flags do not reach a sub-field's value.
    switch (VarCompareValue(GetFieldAsVariant(field->FieldNo(), recA), GetFieldAsVariant(field->FieldNo(), recB))) {
      case TVariantRelationship::vrLessThan: return -1;
      case TVariantRelationship::vrGreaterThan: return 1;
      default: return 0;
    }
  }
  // The key form of a's value: most types as they are stored; the others converted.
  const Byte* value = FieldAddress(recA, field);
  Word keyType = field->DataType();
  switch (keyType) {
    case dtHeapString: {
      // A heap text without storage is compared as an empty one, matching what CompareFields does
      // on the field's side.
      const char* text = static_cast<const char*>(ReadRef(recA, field));
      return CompareFields(text ? text : "", dtString, flags, recB, field);
    }
    case dtHeapWideString: {
      const auto* text = static_cast<const char16_t*>(ReadRef(recA, field));
      return CompareFields(text ? text : u"", dtWideString, flags, recB, field);
    }
    case dtBytes: {
      // The record holds these bytes without a length, while the key form needs one in front, so a
      // field of 4 bytes becomes a 6-byte buffer of a Word holding 4 and then the data.
      std::vector<Byte> keyBytes(2 + field->Length());
      WriteUnaligned<Word>(keyBytes.data(), field->Length());
      std::memcpy(keyBytes.data() + 2, value, field->Length());
      return CompareFields(keyBytes.data(), keyType, flags, recB, field);
    }
    case dtHeapVarBytes: {
      const Byte* chunk = static_cast<const Byte*>(ReadRef(recA, field));
      // Stands for a missing chunk: a Word length of 0 with no data after it.
      const Byte empty[2] = {0, 0};
      return CompareFields(chunk ? chunk : empty, keyType, flags, recB, field);
    }
    case dtCurrency: {
      // CompareFields expects currency as a double and scales it again: a stored 123400 is passed
      // as 12.34 and rounded back to 123400.
      const double scaled = static_cast<double>(Read<Int64>(value)) / 10000.0;
      return CompareFields(&scaled, keyType, flags, recB, field);
    }
    case dtVariant: {
      auto* object = static_cast<TVariantObject*>(ReadRef(recA, field));
      // Held in a local because CompareFields receives its address, which must stay valid during
      // the call.
      const Variant keyValue = object ? object->Value() : Null();
      return CompareFields(&keyValue, keyType, flags, recB, field);
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
      // Blob types have no case of their own among the key types of CompareFields, so both texts
      // are fetched here and compared directly.
      const AnsiString keyText = GetBlob(field->FieldNo(), recA)->GetAsString();
      const AnsiString other = GetBlob(field->FieldNo(), recB)->GetAsString();
      return CompareStrValues(keyText, other, flags);
    }
    default:
      // For the remaining types the stored bytes already have the key's layout, so the address
      // inside the record is passed as it is.
      return CompareFields(value, keyType, flags, recB, field);
  }
}

// The answer is always in ascending terms. CompareRecords and TSortKeys::CompareKeys turn it round
// for a descending column, so negating here as well would cancel that out.
int TMemData::CompareBySortColumn(void* recA, void* recB, TSortColumn& column) {
  return CompareFieldValue(recA, recB, column.Flags(), column.FieldDesc);
}

// Chooses what TSortKeys may keep for a column in place of reading the record at each comparison.
// A kind must order values exactly as CompareFieldValue does, so a change to the comparison of a
// type has to be matched here and in ReadKey. Types not listed keep the plan's default kind.
TSortKeyPlan TMemData::SortKeyPlan(const TSortColumn& column) {
  TSortKeyPlan plan;
  plan.Flags = column.Flags();
  const TFieldDesc* field = column.FieldDesc;
  // A sub-field's value lives in its object: CompareFieldValue compares it in Variant form.
  if (field->HasParent()) return plan;
  switch (field->DataType()) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt16: case dtUInt32: case dtUInt8:
    // Booleans can share the integer kind because their key is reduced to 0 or 1 before sorting.
    case dtBoolean:
      plan.Kind = TSortKeyKind::Integer;
      break;
    case dtFloat: case dtMoney: case dtDate: case dtTime: case dtDateTime:
      plan.Kind = TSortKeyKind::Float;
      break;
    // Binary order can work on the stored characters. Locale order works on a UTF-16 form, which
    // is made once per record when the key is read and not at every comparison.
    case dtString:
    case dtHeapString:
      // A trimmed text is compared in the forms CompareFields trims.
      if (field->DataType() == dtString && (field->Fixed() ? TrimFixedChar() : TrimVarChar()))
        plan.Kind = TSortKeyKind::TextPair;
      else
        plan.Kind = (plan.Flags & cfBinary) ? TSortKeyKind::Text : TSortKeyKind::LocaleText;
      break;
    case dtWideString: case dtHeapWideString:
      plan.Kind = TSortKeyKind::WideText;
      break;
    default:
      break;
  }
  return plan;
}

// The first column that tells the records apart decides, and later columns are not looked at. An
// answer of 0 means equal in all columns, and a stable sort then keeps such records in their
// present order.
int TMemData::CompareRecords(void* recA, void* recB) {
  std::vector<Byte> calcA, calcB;
  for (const auto& column : sortColumns_) {
    void* a = recA;
    void* b = recB;
    if (column->FieldDesc->FieldDescKind() == fdkCalcInternal) {
      // An empty buffer means the calculated values have not been produced yet. They are made once
      // per call, at the first calculated column, and reused by later ones, so a comparison
      // settled earlier never runs the hook.
      if (calcA.empty()) {
        const std::size_t size = static_cast<std::size_t>(RecordSize() + CalcRecordSize());
        // The buffers hold the stored record followed by the calculated part. That part starts as
        // zeros, which is also what is compared when no hook is set.
        calcA.assign(size, 0);
        calcB.assign(size, 0);
        std::memcpy(calcA.data(), recA, static_cast<std::size_t>(RecordSize()));
        std::memcpy(calcB.data(), recB, static_cast<std::size_t>(RecordSize()));
        if (OnCalcFields) {
          OnCalcFields(calcA.data(), recA);
          OnCalcFields(calcB.data(), recB);
        }
      }
      a = calcA.data();
      b = calcB.data();
    }
    const int order = CompareBySortColumn(a, b, *column);
    // Negation turns the nulls round too, so they come last in a descending column.
    if (order != 0) return column->DescendingOrder ? -order : order;
  }
  return 0;
}

// ---- Moving and sorting ----

void TMemData::ExchangeItems(TItemHeader* a, TItemHeader* b) {
  // Swaps the places of two items by changing links only. Records and order numbers are not
  // touched, so record pointers taken earlier stay good.
  if (a == b) return;
  if (b->Next == a) std::swap(a, b);  // so that a comes first when they are adjacent
  // All four neighbours are saved first, since the assignments below overwrite the links they are
  // read from.
  TItemHeader* aPrev = a->Prev;
  TItemHeader* aNext = a->Next;
  TItemHeader* bPrev = b->Prev;
  TItemHeader* bNext = b->Next;
  // For adjacent items the general case would set a->Prev to a itself, because b's predecessor is
  // a. They therefore need links to each other: P, a, b, N becomes P, b, a, N.
  if (aNext == b) {
    a->Prev = b;
    a->Next = bNext;
    b->Prev = aPrev;
    b->Next = a;
    if (bNext) bNext->Prev = a;
    if (aPrev) aPrev->Next = b;
  } else {
    a->Prev = bPrev;
    a->Next = bNext;
    b->Prev = aPrev;
    b->Next = aNext;
    if (aPrev) aPrev->Next = b;
    if (aNext) aNext->Prev = b;
    if (bPrev) bPrev->Next = a;
    if (bNext) bNext->Prev = a;
  }
  // The else matters here and below: after firstItem_ has changed from a to b, a second
  // independent test would change it straight back.
  if (firstItem_ == a) firstItem_ = b;
  else if (firstItem_ == b) firstItem_ = a;
  if (lastItem_ == a) lastItem_ = b;
  else if (lastItem_ == b) lastItem_ = a;
}

// Moves the current item one neighbour at a time to its sorted place, towards the start for a
// negative direction and towards the end for a positive one. The rest of the list must already be
// in order. In 10, 20, 30, an item changed from 30 to 5 passes 20 and then 10.
void TMemData::MoveSortedItem(int direction) {
  TItemHeader* item = currentItem_;
  if (!item || direction == 0) return;
  Byte* record = TBlockManager::GetRecordPtr(item);
  if (direction < 0) {
    // The strict comparison stops beside an equal record, so the item never passes its equals and
    // the loop ends.
    while (item->Prev && CompareRecords(record, TBlockManager::GetRecordPtr(item->Prev)) < 0)
      ExchangeItems(item->Prev, item);
  } else {
    while (item->Next && CompareRecords(record, TBlockManager::GetRecordPtr(item->Next)) > 0)
      ExchangeItems(item, item->Next);
  }
}

void TMemData::Resort() {
  if (sortColumns_.empty() || !firstItem_) return;
  // SortItems answers true only after numbering the whole list itself. On false, as with a single
  // item, the numbers are still to be renewed.
  if (!SortItems(firstItem_, lastItem_)) UpdateItemNumbers(nullptr, ncWholeList);
}

// The whole list in its order without walking along it (each step of a walk waits for the item
// before it; over a list sorted apart from its memory each one misses the cache): the used slots of
// the blocks, placed by their order numbers, are the list when those numbers place them apart and
// each one's Next is the one placed after it, which is checked reading addresses known ahead. Any
// doubt (omitted items numbered 0, rollback copies, numbers not yet renewed) answers false.
bool TMemData::ListByOrderNumbers(std::vector<TItemHeader*>& items, TSortKeys* keys) {
  std::vector<TItemHeader*> used;
  std::size_t counted = 0;
  // The blocks' own counts give both the size to reserve and a check: the number of used slots
  // found below must agree with them.
  for (TBlockHeader* block = blockManager_.FirstBlock(); block; block = block->Next) counted += block->UsedItems;
  used.reserve(counted);
  Integer lowest = 0, highest = 0;
  for (TBlockHeader* block = blockManager_.FirstBlock(); block; block = block->Next) {
    for (Integer i = 0; i < block->ItemCount; ++i) {
      TItemHeader* item = blockManager_.Slot(block, i);
      if (item->Flag != kItemUsed) continue;
      // The test for an empty vector makes the first item set both bounds, so no starting value
      // can stand in for a real number.
      if (used.empty() || item->Order < lowest) lowest = item->Order;
      if (used.empty() || item->Order > highest) highest = item->Order;
      used.push_back(item);
    }
  }
  const std::size_t count = used.size();
  // Distinct numbers without gaps span exactly as many values as there are items: 3 to 7 must
  // belong to 5 items. The spread is computed in Int64 so that the subtraction cannot overflow.
  if (count == 0 || count != counted || Int64{highest} - lowest + 1 != static_cast<Int64>(count)) return false;
  items.assign(count, nullptr);
  if (keys) keys->Reserve(count);
  // The keys are read here too, in the blocks' order: memory read forwards.
  for (TItemHeader* item : used) {
    const auto position = static_cast<std::size_t>(Int64{item->Order} - lowest);
    // A place already taken means two items share a number. As count and spread agree, the absence
    // of duplicates proves that every place is filled.
    if (items[position]) return false;
    items[position] = item;
    if (keys) keys->Add(item, position);
  }
  // The ends are checked as well as the links: a chain that is consistent in itself must also be
  // the one the list starts and finishes with.
  if (items.front() != firstItem_ || items.back() != lastItem_) return false;
  for (std::size_t k = 0; k + 1 < count; ++k) {
    if (k + kSortAhead < count) PrefetchForRead(items[k + kSortAhead]);
    if (items[k]->Next != items[k + 1]) return false;
  }
  return true;
}

// Sorts the list by relinking its items in the order of a stable merge sort (StableMerge.h): by the
// sort columns' keys, read once per record while walking the list, or, when a column needs the
// calculated-fields hook, by comparing the records themselves. A sort of the whole list numbers the
// items while relinking them (as UpdateItemNumbers does for the whole list) and answers true.
bool TMemData::SortItems(TItemHeader* first, TItemHeader* last) {
  // Without sort columns every record compares equal: a stable sort leaves the list as it is.
  if (!first || first == last || sortColumns_.empty()) return false;
  std::vector<TItemHeader*> items;
  // The neighbours outside the range are saved so that a part of the list can be sorted and linked
  // back in place. Both are null when the range is the whole list.
  TItemHeader* before = first->Prev;
  TItemHeader* after = last->Next;
  std::optional<TSortKeys> keys;
  if (TSortKeys::Applies(*this)) keys.emplace(*this);
  // Order numbers are tried only for the whole list, since that check covers every used item. A
  // part of the list, or a failed check, is collected by following the links, so last must be
  // reachable from first.
  if (before || after || !ListByOrderNumbers(items, keys ? &*keys : nullptr)) {
    items.clear();
    for (TItemHeader* item = first;; item = item->Next) {
      items.push_back(item);
      if (item == last) break;
    }
    // The keys are built afresh, because a failed attempt may already have stored some of them
    // under other positions.
    if (keys) {
      // The records lie where their items are: ask for the ones ahead while reading keys.
      keys.emplace(*this);
      keys->Reserve(items.size());
      const TFieldDesc* leading = sortColumns_.front()->FieldDesc;
      const Integer valueOffset = leading->Offset();
      const Integer indicatorOffset = IndicatorOffset(leading->FieldNo());
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (k + kSortAhead < items.size()) {
          const Byte* record = TBlockManager::GetRecordPtr(items[k + kSortAhead]);
          PrefetchForRead(record + valueOffset);
          PrefetchForRead(record + indicatorOffset);
        }
        // The position given to a key is the item's place in the vector, which Sort later uses to
        // find the item again.
        keys->Add(items[k], k);
      }
    }
  }
  if (keys) {
    keys->Sort(items);
  } else {
    // A merge asks for the records it reads next: the line with the first sort column's value and
    // the one with its null indicator. (A calculated column's value lies past the stored record:
    // that hint reads nothing useful, and a hint never faults.)
    const TFieldDesc* leading = sortColumns_.front()->FieldDesc;
    const Integer valueOffset = leading->Offset();
    const Integer indicatorOffset = IndicatorOffset(leading->FieldNo());
    StableMergeSort(
        items,
        [&](TItemHeader* a, TItemHeader* b) {
          return CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b));
        },
        [&](TItemHeader* item) {
          const Byte* record = TBlockManager::GetRecordPtr(item);
          PrefetchForRead(record + valueOffset);
          PrefetchForRead(record + indicatorOffset);
        });
  }
  // Each item takes its neighbours from the sorted vector, so the old links are never read. The
  // two ends connect to the saved outer neighbours.
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k + kSortAhead < items.size()) PrefetchForRead(items[k + kSortAhead]);
    items[k]->Prev = k == 0 ? before : items[k - 1];
    items[k]->Next = k + 1 == items.size() ? after : items[k + 1];
  }
  if (before) before->Next = items.front();
  else firstItem_ = items.front();
  if (after) after->Prev = items.back();
  else lastItem_ = items.back();
  // Sorting a part leaves the order numbers alone, and false tells the caller so.
  if (before || after) return false;
  // The numbering walks the vector, not the list: it can ask for the items ahead.
  Integer number = 1;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k + kSortAhead < items.size()) PrefetchForRead(items[k + kSortAhead]);
    // An omitted item gets 0 and uses up no number: three items with the middle one omitted become
    // 1, 0, 2.
    items[k]->Order = OmitRecord(items[k]) ? 0 : number++;
  }
  // Record numbers remembered from the old order no longer hold. The count covers only numbered
  // items, hence one less than the next free number.
  recordNoCache_.clear();
  recordNoOffset_ = 0;
  recordCount_ = number - 1;
  return true;
}

}  // namespace tervane
