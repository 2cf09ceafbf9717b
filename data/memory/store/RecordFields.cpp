// Field value access of the record store: values in their exchange forms, as Variants and, for
// large objects, piece by piece.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/memory/store/Blob.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/RecordStore.h"
#include "data/memory/store/VariantObject.h"
#include "data/memory/utilities/Marshal.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "platform/values/Bcd.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";
constexpr WideChar CR = 13;
constexpr WideChar LF = 10;
// As a double it keeps date arithmetic in floating point: a day number times the milliseconds of a
// day would overflow a 32-bit Integer, and a time divided by it has to give a fraction of a day,
// not 0.
constexpr double kMSecsPerDay = MSecsPerDay;
// What a UTF-16 text value that arrives as a null pointer stands for.
constexpr WideChar kEmptyWide[1] = {0};

// Units of text at any address (record buffers are unaligned).
template <class Unit>
Unit UnitAt(const void* text, std::size_t index) {
  return ReadUnaligned<Unit>(static_cast<const Byte*>(text) + index * sizeof(Unit));
}
template <class Unit>
void SetUnitAt(void* text, std::size_t index, Unit unit) {
  WriteUnaligned(static_cast<Byte*>(text) + index * sizeof(Unit), unit);
}
// Units before the terminator, at most `limit`.
template <class Unit>
std::size_t UnitLength(const void* text, std::size_t limit) {
  // The limit is tested before the unit is read, so nothing at or past `limit` is touched. Text
  // that fills its place without a terminator answers `limit` itself.
  std::size_t length = 0;
  while (length < limit && UnitAt<Unit>(text, length) != 0) ++length;
  return length;
}

// 8-bit text has no alignment to respect: the library's search does it.
template <>
std::size_t UnitLength<char>(const void* text, std::size_t limit) {
  // Callers pass SIZE_MAX for text that is known to end in a zero, and such a limit goes to
  // strlen. A smaller limit is a real buffer bound: memchr stops there, and finding no zero
  // answers the whole limit.
  if (limit > PTRDIFF_MAX) return std::strlen(static_cast<const char*>(text));
  const void* end = std::memchr(text, 0, limit);
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - static_cast<const char*>(text)) : limit;
}

// Copies at most `limit` units and a terminator; answers the units copied.
template <class Unit>
std::size_t CopyText(const void* source, std::size_t sourceLimit, void* dest, std::size_t limit) {
  // The target needs room for `limit` + 1 units, because the terminator is written after the
  // copied ones. With a limit of 3, "ABCDE" leaves "ABC" and a zero, and the answer is 3. Units of
  // the target behind the terminator keep their old content.
  std::size_t length = UnitLength<Unit>(source, std::min(sourceLimit, limit));
  std::memcpy(dest, source, length * sizeof(Unit));
  SetUnitAt<Unit>(dest, length, 0);
  return length;
}

// Copies text into a target of `limit` units (and a terminator), turning lone LFs into CR LF. The
// pair that meets the limit may reach the terminator's place, which the terminator then takes.
template <class Unit>
std::size_t CopyTextWithCRLF(const void* source, std::size_t sourceLimit, void* dest, std::size_t limit) {
  std::size_t s = 0;
  std::size_t t = 0;
  // Each pass writes one or two units but tests `t` only once, so `t` can end at `limit` + 1. With
  // a limit of 3, "AB", LF, "C" writes A, B, CR and LF; `t` is 4, is cut to 3, and the zero
  // replaces the LF.
  while (s < sourceLimit && t < limit) {
    Unit unit = UnitAt<Unit>(source, s);
    if (unit == 0) break;
    // A pair that is already complete is copied as it stands; otherwise its LF would get a second
    // CR. The test of `s` + 1 comes first so that the look ahead stays inside the source. A CR
    // without an LF falls to the last branch and stays alone.
    if (unit == Unit(CR) && s + 1 < sourceLimit && UnitAt<Unit>(source, s + 1) == Unit(LF)) {
      SetUnitAt<Unit>(dest, t++, Unit(CR));
      SetUnitAt<Unit>(dest, t++, Unit(LF));
      s += 2;
    } else if (unit == Unit(LF)) {
      SetUnitAt<Unit>(dest, t++, Unit(CR));
      SetUnitAt<Unit>(dest, t++, Unit(LF));
      ++s;
    } else {
      SetUnitAt<Unit>(dest, t++, unit);
      ++s;
    }
  }
  t = std::min(t, limit);
  SetUnitAt<Unit>(dest, t, 0);
  return t;
}

// Copies a value of a field's size: the common sizes as one move each, not a library call.
void CopyFieldValue(void* dest, const void* source, Integer size) {
  switch (size) {
    case 4:
      std::memcpy(dest, source, 4);
      break;
    case 8:
      std::memcpy(dest, source, 8);
      break;
    case 2:
      std::memcpy(dest, source, 2);
      break;
    case 1:
      std::memcpy(dest, source, 1);
      break;
    default:
      std::memcpy(dest, source, static_cast<std::size_t>(size));
      break;
  }
}

// Overwrites trailing blanks and terminators of a zero-terminated text with zeros.
template <class Unit>
void TrimTrailing(void* text) {
  // The length comes from the terminator, so the text must already have one. A text of blanks
  // alone becomes empty.
  std::size_t length = UnitLength<Unit>(text, SIZE_MAX);
  while (length > 0 && (UnitAt<Unit>(text, length - 1) == Unit(' ') || UnitAt<Unit>(text, length - 1) == 0))
    SetUnitAt<Unit>(text, --length, 0);
}

AnsiString AnsiAt(const void* text, std::size_t limit) {
  return AnsiString(static_cast<const char*>(text), UnitLength<char>(text, limit));
}
WideString WideAt(const void* text, std::size_t limit) {
  // The length is counted in UTF-16 units and the copy in bytes, hence the factor 2. The text goes
  // through memcpy because a record buffer need not be aligned for WideChar.
  WideString result(UnitLength<WideChar>(text, limit), u'\0');
  if (!result.empty()) std::memcpy(result.data(), text, result.size() * 2);
  return result;
}
template <class Text>
void TrimRightBlanks(Text& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// Rounds in decimal by way of text: the number is written with `scale` fixed decimals and parsed
// again, so 1.23456 with scale 2 becomes 1.23. A scale of zero or less means no rounding, and
// infinities and NaN pass unchanged because they have no fixed form. More than 18 decimals are
// treated as 18.
double RoundToScale(double value, Integer scale) {
  if (scale <= 0 || !std::isfinite(value)) return value;
  return StrToFloat(FloatToStrF(value, TFloatFormat::ffFixed, 18, std::min(scale, 18)));
}

Variant BytesVariant(const void* bytes, std::size_t count) { return Variant(TBytes(bytes, count)); }

// The type must match exactly: an array with another element type is not a byte array here, and
// neither is a string.
bool IsByteArray(const Variant& value) { return VarType(value) == (varArray | varByte); }

// Booleans, dates and text fall to the default. PutFieldAsVariant relies on this to refuse them
// for 16-bit integer fields.
bool IsIntegerKind(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsFloatKind(TVarType type) { return type == varSingle || type == varDouble || type == varCurrency; }
bool IsTextKind(TVarType type) { return type == varString || type == varOleStr; }

// Being marked noreturn lets a branch that calls it leave its variables unset, as the dtFloat case
// of PutFieldAsVariant does with `number`.
[[noreturn]] void CannotConvert() { throw EConvertError("Cannot convert type"); }

// The characters an inline UTF-16 field holds besides its terminator: its length, and never more
// than its size leaves room for.
std::size_t WideCapacity(const TFieldDesc* field) {
  // A Size of 22 bytes holds 11 units, of which one is the terminator, so at most 10 characters
  // fit even when Length says 20. The max keeps a Size below 2 from turning into a huge unsigned
  // count.
  return std::min<std::size_t>(field->Length(), static_cast<std::size_t>(std::max(field->Size() / 2 - 1, 0)));
}

// The exchange forms of the date types.
TDateForm ExchangeDateForm(Word type) { return type == dtDate ? dfDate : type == dtTime ? dfTime : dfMSecs; }

// Exchange dates are a day number for dtDate, milliseconds since midnight for dtTime, and
// milliseconds as a double for the rest. A dtTime value of 43200000 is half a day, so it becomes
// the TDateTime 0.5.
Variant ExchangeDateToVariant(Word type, const void* value) {
  switch (type) {
    case dtDate:
      return VarFromDateTime(static_cast<double>(ReadUnaligned<Integer>(value)) - DateDelta);
    case dtTime:
      return VarFromDateTime(ReadUnaligned<Integer>(value) / kMSecsPerDay);
    default:
      return VarFromDateTime(memutils::TimeStampToDateTime(MSecsToTimeStamp(ReadUnaligned<double>(value))));
  }
}

// The bytes a non-text exchange value takes.
Integer ExchangeSize(const TFieldDesc* field) {
  // These sizes differ from the record's own: a 32-bit unsigned value travels widened to 64 bits,
  // and a date or time travels as a 4-byte Integer although the record keeps it as a double.
  switch (field->DataType()) {
    case dtDate:
    case dtTime:
      return 4;
    case dtDateTime:
    case dtUInt32:
      return 8;
    default:
      return field->Size();
  }
}

// Frees what an object allocated for its caller.
class AttributeValue {
 public:
  AttributeValue() = default;
  // Runs on early returns and on exceptions too, so the accessors below need no freeing code of
  // their own. Memory marked as borrowed belongs to the object and is left alone.
  ~AttributeValue() {
    if (value && !borrowed) Marshal::FreeHGlobal(value);
  }
  // Two copies would free the same memory twice.
  AttributeValue(const AttributeValue&) = delete;
  AttributeValue& operator=(const AttributeValue&) = delete;

  // GetAttributeValue fills these three by reference. The starting values describe a null value
  // that needs no freeing, which is what remains if the call throws before it sets them.
  void* value = nullptr;
  bool borrowed = true;
  bool isNull = true;
};

}  // namespace

// Sub-fields -------------------------------------------------------------------------------------

AnsiString TData::SubFieldPath(const TFieldDesc* field, const TFieldDesc*& root) {
  // Walks up from the field and puts each ancestor's name in front, stopping below the root, whose
  // name is not part of the path. For CITY in ADDR in the root field CUST the path is "ADDR.CITY"
  // and the root is CUST. No dot follows an array, so an element named "[0]" under LINES gives
  // "LINES[0]".
  AnsiString path = field->Name();
  const TFieldDesc* current = field;
  while (current->ParentField() && current->ParentField()->ParentField()) {
    const TFieldDesc* parent = current->ParentField();
    path = parent->Name() + (parent->DataType() == dtArray ? "" : ".") + path;
    current = parent;
  }
  // A field without a parent is its own root, and its path is just its name.
  root = current->ParentField() ? current->ParentField() : current;
  return path;
}

// The record keeps one object in the root field's slot, and a sub-field at any depth is reached
// through it by path. The answer is the slot's own pointer, with no reference added, and may be
// null.
TDBObject* TData::SubFieldObject(const TFieldDesc* field, void* recBuf, AnsiString& path) {
  const TFieldDesc* root = nullptr;
  path = SubFieldPath(field, root);
  return static_cast<TDBObject*>(ReadRef(recBuf, root));
}

[[gnu::noinline]] void TData::CopySubFieldValue(const TFieldDesc* field, void* recBuf, void* dest) {
  AnsiString path;
  TDBObject* object = SubFieldObject(field, recBuf, path);
  // Without an object or a value the destination stays untouched. GetField has asked GetNull
  // before, which reports a missing object as null, so its caller learns that nothing was written.
  if (!object) return;
  AttributeValue attribute;
  object->GetAttributeValue(path, attribute.value, attribute.borrowed, attribute.isNull);
  if (attribute.isNull || !attribute.value) return;
  const void* value = attribute.value;
  const std::size_t length = field->Length();
  switch (field->DataType()) {
    case dtString:
    case dtHeapString:
      CopyText<char>(value, length, dest, length);
      break;
    case dtWideString:
    case dtHeapWideString:
      CopyText<WideChar>(value, length, dest, length);
      break;
    case dtHeapVarBytes: {
      // The value starts with a 16-bit count followed by the bytes. The count is cut to the
      // field's Length before it is stored, so the copied count and the copied bytes agree: 300
      // bytes for a field of 200 arrive as a count of 200 and 200 bytes.
      Word count = std::min<Word>(ReadUnaligned<Word>(value), field->Length());
      WriteUnaligned(dest, count);
      std::memcpy(static_cast<Byte*>(dest) + 2, static_cast<const Byte*>(value) + 2, count);
      break;
    }
    // The destination must be a live Variant, not raw memory, because this is an assignment and
    // works on the content already there.
    case dtVariant:
      *static_cast<Variant*>(dest) = *static_cast<const Variant*>(value);
      break;
    default:
      std::memcpy(dest, value, static_cast<std::size_t>(ExchangeSize(field)));
      break;
  }
}

Variant TData::SubFieldAsVariant(const TFieldDesc* field, void* recBuf) {
  AnsiString path;
  TDBObject* object = SubFieldObject(field, recBuf, path);
  if (!object) return Null();
  AttributeValue attribute;
  object->GetAttributeValue(path, attribute.value, attribute.borrowed, attribute.isNull);
  if (attribute.isNull || !attribute.value) return Null();
  void* value = attribute.value;
  switch (field->DataType()) {
    case dtDate:
    case dtTime:
    case dtDateTime:
      // The attribute is in exchange form, not the record's TDateTime form, so GetDataAsVariant,
      // which expects the latter, would misread it.
      return ExchangeDateToVariant(field->DataType(), value);
    case dtHeapString:
      // Here `value` is the text itself. In a record a heap string is a pointer to its chunk, and
      // the default branch would follow the first characters of the text as an address.
      return Variant(AnsiAt(value, SIZE_MAX));
    case dtHeapWideString:
      return Variant(WideAt(value, SIZE_MAX));
    case dtHeapVarBytes:
      return BytesVariant(static_cast<const Byte*>(value) + 2, ReadUnaligned<Word>(value));
    case dtVariant:
      return *static_cast<const Variant*>(value);
    case dtUInt32:
      // Undoes the widening of the exchange form; the Variant gets the same 32-bit kind that a
      // plain field gives.
      return Variant(static_cast<LongWord>(ReadUnaligned<UInt64>(value)));
    default: {
      Variant result;
      // For the remaining types the record's form and the attribute's form are read alike, so the
      // attribute's address can stand in for the field's. The record buffer is not used by that
      // method, and the const_cast only serves its signature.
      GetDataAsVariant(const_cast<TFieldDesc*>(field), recBuf, result, value);
      return result;
    }
  }
}

// Exchange forms ---------------------------------------------------------------------------------

void TData::GetField(Integer fieldNo, void* recBuf, bool& isNull, bool raw, void* dest) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  // The null state is determined before anything else because it is an answer of its own: a caller
  // may pass no destination just to ask for it.
  isNull = GetNull(fieldNo, recBuf);
  if (!dest) return;
  const Word type = field->DataType();
  if (field->HasParent()) {
    if (!isNull) CopySubFieldValue(field, recBuf, dest);
  } else {
    // Variant and blob references are handed out even for a null value.
    if (isNull && !(ComplexType(type) && type != dtHeapString && type != dtHeapVarBytes && type != dtHeapWideString))
      return;
    // For a blob field this copies the reference in the slot. If the slot holds a fetched text
    // instead of a blob, the lines below replace the copied pointer with the text's blob; the slot
    // itself is not changed.
    GetFieldData(field, FieldAddress(recBuf, field), raw, dest);
    // The reference handed out is a blob's, never a held text's.
    if (BlobType(type) && field->FieldDescKind() != fdkCalcInternal) {
      auto* object = static_cast<TSharedObject*>(ReadRef(recBuf, field));
      if (object && IsExactly<TFetchedText>(*object)) Marshal::WriteIntPtr(dest, BlobOf(object));
    }
  }
  // Trimming works on the caller's copy, so the record keeps its blanks. A null value must leave
  // before this point: its destination may never have been written, and TrimTrailing would search
  // it for a terminator.
  if (isNull || !TrimFor(field)) return;
  if (type == dtString || type == dtHeapString)
    TrimTrailing<char>(dest);
  else if (type == dtWideString || type == dtHeapWideString)
    TrimTrailing<WideChar>(dest);
}

// Moves a value from the record's form to the exchange form; PutFieldData goes the other way. The
// unnamed flag, passed as `raw` by GetField, has no effect on reading.
void TData::GetFieldData(TFieldDesc* field, void* valueAddr, bool, void* dest) {
  const std::size_t length = field->Length();
  switch (field->DataType()) {
    case dtString:
      if (GetConvertEOL())
        CopyTextWithCRLF<char>(valueAddr, length, dest, length);
      else
        CopyText<char>(valueAddr, length, dest, length);
      break;
    case dtDate:
    case dtTime:
    case dtDateTime:
      GetDateFromBuf(valueAddr, field, ExchangeDateForm(field->DataType()), dest);
      break;
    case dtVariant: {
      // The slot holds a shared object that wraps the Variant, not the Variant itself. A slot
      // without one gives an empty Variant.
      auto* object = static_cast<TVariantObject*>(Marshal::ReadIntPtr(valueAddr));
      *static_cast<Variant*>(dest) = object ? object->Value() : Variant();
      break;
    }
    case dtHeapString:
    case dtHeapWideString: {
      const void* text = Marshal::ReadIntPtr(valueAddr);
      // GetField leaves before this point for a null heap string, so a value that is not null has
      // to own a chunk. GetDataAsVariant is more lenient and takes a missing chunk as empty text.
      Assert(text != nullptr, kModule, __LINE__, "No string heap chunk for a text value");
      // At most `length` characters: the target is sized from the field's length.
      const bool wide = field->DataType() == dtHeapWideString;
      if (GetConvertEOL())
        wide ? CopyTextWithCRLF<WideChar>(text, SIZE_MAX, dest, length) : CopyTextWithCRLF<char>(text, SIZE_MAX, dest, length);
      else
        wide ? CopyText<WideChar>(text, SIZE_MAX, dest, length) : CopyText<char>(text, SIZE_MAX, dest, length);
      break;
    }
    case dtHeapVarBytes: {
      const void* chunk = Marshal::ReadIntPtr(valueAddr);
      // A missing chunk counts as zero bytes, and the count is still written so that the
      // destination is a complete value.
      Word count = chunk ? std::min<Word>(ReadUnaligned<Word>(chunk), field->Length()) : 0;
      WriteUnaligned(dest, count);
      if (count) std::memcpy(static_cast<Byte*>(dest) + 2, static_cast<const Byte*>(chunk) + 2, count);
      break;
    }
    case dtUInt32:
      // Writes 8 bytes where the record holds 4, so the destination must be sized for the exchange
      // form and not from the field's Size.
      WriteUnaligned(dest, static_cast<UInt64>(ReadUnaligned<LongWord>(valueAddr)));
      break;
    case dtWideString:
      if (GetConvertEOL())
        CopyTextWithCRLF<WideChar>(valueAddr, length, dest, length);
      else
        CopyText<WideChar>(valueAddr, length, dest, length);
      break;
    case dtBcd:
      std::memcpy(dest, valueAddr, sizeof(TBcd));
      break;
    default:
      CopyFieldValue(dest, valueAddr, field->Size());
      break;
  }
}

const void* TData::GetMappedFieldBuf(TFieldDesc* field, const void* value) {
  // A UTF-16 value arrives with one more level of indirection: `value` is the address of a pointer
  // to the text. The two nulls differ: a null `value` stays null and makes the field null, while a
  // null pointer behind it means empty text.
  Word type = field->DataType();
  if (!value || (type != dtWideString && type != dtHeapWideString)) return value;
  const void* text = Marshal::ReadIntPtr(value);
  return text ? text : kEmptyWide;
}

void TData::PutField(Integer fieldNo, void* recBuf, bool raw, bool extra, const void* value) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  // This has to come before the null test and before both ways of storing, since they expect the
  // address of the text itself.
  value = GetMappedFieldBuf(field, value);
  if (!value) {
    SetNull(fieldNo, recBuf, true);
    return;
  }
  // A sub-field has no place and no indicator in the record, so the object takes over the value
  // together with its null state.
  if (field->HasParent()) {
    PutSubFieldValue(field, recBuf, value);
    return;
  }
  Byte* fieldAddr = FieldAddress(recBuf, field);
  PutFieldData(field, fieldAddr, raw, extra, value);
  bool empty = false;
  // Looks at what was stored, not at what came in, so the test sees the value after any cutting to
  // the field's size. It compares just the first unit, which is the terminator when the text is
  // empty.
  if (emptyStrToNull_) {
    switch (field->DataType()) {
      case dtString:
        empty = fieldAddr[0] == 0;
        break;
      case dtWideString:
        empty = UnitAt<WideChar>(fieldAddr, 0) == 0;
        break;
      case dtHeapString:
      case dtHeapWideString: {
        const void* text = Marshal::ReadIntPtr(fieldAddr);
        empty = !text || (field->DataType() == dtHeapString ? UnitAt<char>(text, 0) == 0 : UnitAt<WideChar>(text, 0) == 0);
        break;
      }
      default:
        break;
    }
  }
  // The indicator is set last, after the value is in place. If storing throws, the field keeps the
  // null state it had.
  SetNull(fieldNo, recBuf, empty);
}

void TData::DisposeHeapRef(void* fieldAddr) {
  void* chunk = Marshal::ReadIntPtr(fieldAddr);
  // An empty heap has taken its blocks back: a chunk still named here is gone already.
  if (chunk && !stringHeap_->Empty()) stringHeap_->DisposeBuf(chunk);
  // Clearing the slot keeps a later call from releasing the same chunk again, and leaves no stale
  // address behind if the allocation that follows fails.
  Marshal::WriteIntPtr(fieldAddr, nullptr);
}

void TData::PutHeapText(void* fieldAddr, const AnsiString& text) {
  // The old chunk goes before the new one is allocated, so `text` must be a copy of its own and
  // not a view into that chunk. PutFieldData ensures this by building the string with AnsiAt
  // first.
  DisposeHeapRef(fieldAddr);
  Marshal::WriteIntPtr(fieldAddr, stringHeap_->AllocStr(text.c_str(), false, static_cast<Integer>(text.size())));
}

void TData::PutHeapWideText(void* fieldAddr, const WideString& text) {
  DisposeHeapRef(fieldAddr);
  Marshal::WriteIntPtr(fieldAddr, stringHeap_->AllocWideStr(text.c_str(), false, static_cast<Integer>(text.size())));
}

void TData::PutHeapBytes(void* fieldAddr, const void* bytes, Integer count) {
  // `bytes` must not point into the chunk this slot holds, because that chunk is released first.
  DisposeHeapRef(fieldAddr);
  // Two extra bytes hold the count in front of the data. The count must fit 16 bits, as 65536
  // would be stored as 0; PutFieldAsVariant cuts longer values to 0xFFFF for this reason.
  void* chunk = stringHeap_->NewBuf(count + 2);
  WriteUnaligned(chunk, static_cast<Word>(count));
  if (count > 0) std::memcpy(static_cast<Byte*>(chunk) + 2, bytes, static_cast<std::size_t>(count));
  Marshal::WriteIntPtr(fieldAddr, chunk);
}

void TData::PutFieldData(TFieldDesc* field, void* fieldAddr, bool raw, bool, const void* value) {
  switch (field->DataType()) {
    case dtString:
      // One byte of the field's Size is kept for the terminator: a Size of 21 stores at most 20
      // characters, and longer text is cut.
      CopyText<char>(value, SIZE_MAX, fieldAddr, static_cast<std::size_t>(std::max(field->Size() - 1, 0)));
      break;
    case dtFloat: {
      double number = ReadUnaligned<double>(value);
      // A raw write keeps the number exactly as given; any other write rounds it to the field's
      // scale.
      WriteUnaligned(fieldAddr, raw ? number : RoundToScale(number, field->Scale()));
      break;
    }
    case dtDate:
    case dtTime:
    case dtDateTime:
      PutDateToBuf(fieldAddr, field, ExchangeDateForm(field->DataType()), value);
      break;
    case dtVariant: {
      auto* object = static_cast<TVariantObject*>(Marshal::ReadIntPtr(fieldAddr));
      // The wrapping object must already be in the slot. The new value goes into that object and
      // the slot's pointer stays as it is, so whoever shares the object sees the change.
      Assert(object != nullptr, kModule, __LINE__, ("Shared object for " + field->Name() + "=nil").c_str());
      object->SetValue(*static_cast<const Variant*>(value));
      break;
    }
    case dtHeapString:
      PutHeapText(fieldAddr, AnsiAt(value, SIZE_MAX));
      break;
    case dtHeapVarBytes:
      // The source has the same layout as the chunk, a 16-bit count and then the bytes, but the
      // two are passed apart because PutHeapBytes writes the count itself.
      PutHeapBytes(fieldAddr, static_cast<const Byte*>(value) + 2, ReadUnaligned<Word>(value));
      break;
    case dtWideString:
      CopyText<WideChar>(value, SIZE_MAX, fieldAddr, WideCapacity(field));
      break;
    case dtHeapWideString:
      PutHeapWideText(fieldAddr, WideAt(value, SIZE_MAX));
      break;
    default:
      CopyFieldValue(fieldAddr, value, field->Size());
      break;
  }
}

// Null state -------------------------------------------------------------------------------------

// The sub-field paths stay out of line: their texts would give every call of the accessors a frame.
[[gnu::noinline]] void TData::PutSubFieldValue(const TFieldDesc* field, void* recBuf, const void* value) {
  AnsiString path;
  // A null `value` tells the object to store a null; SetNull uses it that way. When the root's
  // slot holds no object, nothing is stored.
  if (TDBObject* object = SubFieldObject(field, recBuf, path)) object->SetAttributeValue(path, value);
}

[[gnu::noinline]] bool TData::SubFieldIsNull(const TFieldDesc* field, void* recBuf) {
  AnsiString path;
  TDBObject* object = SubFieldObject(field, recBuf, path);
  // A sub-field of a missing object is null, as is one the object itself reports as null.
  return !object || object->GetAttributeIsNull(path);
}

// An object attribute hands out the address of its slot, which holds the object.
[[gnu::noinline]] TSharedObject* TData::SubFieldSlotObject(const TFieldDesc* field, void* recBuf) {
  AnsiString path;
  TDBObject* object = SubFieldObject(field, recBuf, path);
  if (!object) return nullptr;
  AttributeValue attribute;
  object->GetAttributeValue(path, attribute.value, attribute.borrowed, attribute.isNull);
  // The slot is read before `attribute` goes out of scope, since its destructor may free the
  // memory holding it. The object is returned even if the attribute is marked null, and no
  // reference is added for the caller.
  return attribute.value ? ReadUnaligned<TSharedObject*>(attribute.value) : nullptr;
}

// Storing an object attribute's own slot back copies nothing and clears its null; an empty slot
// lets an object without a value buffer make one, with a fresh blob in it.
[[gnu::noinline]] void TData::SetSubFieldBlobPresent(const TFieldDesc* field, void* recBuf) {
  AnsiString path;
  TDBObject* object = SubFieldObject(field, recBuf, path);
  if (!object) return;
  AttributeValue attribute;
  object->GetAttributeValue(path, attribute.value, attribute.borrowed, attribute.isNull);
  // What is passed below is the address of this empty slot, not a null pointer. A null pointer
  // would make SetAttributeValue store a null, the opposite of what is wanted.
  const TSharedObject* none = nullptr;
  object->SetAttributeValue(path, attribute.value ? attribute.value : &none);
}

bool TData::GetNull(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (field->HasParent()) return SubFieldIsNull(field, recBuf);
  Byte* indicator = static_cast<Byte*>(recBuf) + IndicatorOffset(fieldNo);
  bool isNull = *indicator == kNullIndicator;
  // Fields of the calculation area hold no blobs of the store (and a stored record ends before it).
  if (isNull && BlobType(field->DataType()) && field->FieldDescKind() != fdkCalcInternal) {
    // A blob can be filled through its own object without the indicator hearing of it, so a null
    // mark is checked against the content. If there is content, the mark is corrected in the
    // record: asking for the null state may therefore write to `recBuf`.
    auto* object = static_cast<TSharedObject*>(ReadRef(recBuf, field));
    TFetchedText* text = HeldTextOf(object);
    // A held text is measured directly, without asking for its blob. An empty value leaves the
    // field null.
    if (text ? text->GetSize() > 0 : object && MadeBlobOf(object)->GetSize() > 0) {
      *indicator = 0;
      isNull = false;
    }
  }
  return isNull;
}

void TData::SetNull(Integer fieldNo, void* recBuf, bool isNull) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (field->HasParent()) {
    // Only a null is stored: "not null" has no value to give the object, but a blob's own.
    if (isNull)
      PutSubFieldValue(field, recBuf, nullptr);
    else if (IsBlobFieldType(field->DataType()))
      SetSubFieldBlobPresent(field, recBuf);
    return;
  }
  // The indicator alone decides for most types, and the old value stays in the buffer behind it.
  // Blobs need the extra step below.
  static_cast<Byte*>(recBuf)[IndicatorOffset(fieldNo)] = isNull ? kNullIndicator : 0;
  if (isNull && BlobType(field->DataType()) && field->FieldDescKind() != fdkCalcInternal) {
    // An empty held text is cleared already (a blob without a piece ignores Clear).
    const TFetchedText* text = HeldTextOf(static_cast<TSharedObject*>(ReadRef(recBuf, field)));
    if (text && text->GetSize() == 0) return;
    // Without the Clear the null would not last: GetNull would find the old content, say 5 bytes,
    // take the field as filled and reset the indicator.
    if (TBlob* blob = SlotBlob(recBuf, field)) blob->Clear();
  }
}

// Variants ---------------------------------------------------------------------------------------

void TData::GetDataAsVariant(TFieldDesc* field, void*, Variant& value, void* valueAddr) {
  // Expects `valueAddr` in the record's form and does not look at the indicator; GetFieldAsVariant
  // tests for null before it calls.
  const Word type = field->DataType();
  const std::size_t length = field->Length();
  switch (type) {
    case dtInt8:
      value = Variant(ReadUnaligned<ShortInt>(valueAddr));
      return;
    case dtInt16:
      value = Variant(ReadUnaligned<SmallInt>(valueAddr));
      return;
    case dtInt32:
      value = Variant(ReadUnaligned<Integer>(valueAddr));
      return;
    case dtUInt16:
      value = Variant(ReadUnaligned<Word>(valueAddr));
      return;
    case dtUInt32:
      value = Variant(ReadUnaligned<LongWord>(valueAddr));
      return;
    case dtUInt8:
      value = Variant(ReadUnaligned<Byte>(valueAddr));
      return;
    case dtFloat:
    case dtMoney:
      value = Variant(ReadUnaligned<double>(valueAddr));
      return;
    case dtDate:
    case dtTime:
    case dtDateTime: {
      // Eight bytes fit the largest of the date forms, the milliseconds as a double; a date or a
      // time uses the first four. Going through the exchange form gives plain fields and
      // sub-fields the same conversion.
      Byte exchange[8];
      GetDateFromBuf(valueAddr, field, ExchangeDateForm(type), exchange);
      value = ExchangeDateToVariant(type, exchange);
      return;
    }
    case dtBoolean:
      // Takes two bytes, and any value other than zero is true. Writing stores 1 or 0.
      value = Variant(ReadUnaligned<Word>(valueAddr) != 0);
      return;
    case dtInt64:
      value = Variant(ReadUnaligned<Int64>(valueAddr));
      return;
    case dtMemo:
    case dtWideMemo: {
      auto* object = static_cast<TSharedObject*>(Marshal::ReadIntPtr(valueAddr));
      // A held text answers in either form by itself, so reading a memo as a Variant does not need
      // a blob in its place.
      if (const TFetchedText* text = HeldTextOf(object)) {
        value = type == dtMemo ? Variant(text->GetAsString()) : Variant(text->GetAsWideString());
        return;
      }
      TBlob* blob = MadeBlobOf(object);
      if (!blob)
        value = Null();
      else if (type == dtMemo)
        value = Variant(blob->GetAsString());
      else
        value = Variant(blob->GetAsWideString());
      return;
    }
    case dtVariant: {
      auto* object = static_cast<TVariantObject*>(Marshal::ReadIntPtr(valueAddr));
      value = object ? object->Value() : Variant();
      return;
    }
    case dtString:
    case dtHeapString: {
      const void* text = type == dtString ? valueAddr : Marshal::ReadIntPtr(valueAddr);
      // Inline text is bounded by the field's length in case it has no terminator there. Heap text
      // always ends in a zero and is read to its end; a missing chunk gives an empty text.
      AnsiString result = text ? AnsiAt(text, type == dtString ? length : SIZE_MAX) : AnsiString();
      if (TrimFor(field)) TrimRightBlanks(result);
      value = Variant(std::move(result));
      return;
    }
    case dtWideString:
    case dtHeapWideString: {
      const void* text = type == dtWideString ? valueAddr : Marshal::ReadIntPtr(valueAddr);
      WideString result = text ? WideAt(text, type == dtWideString ? length : SIZE_MAX) : WideString();
      if (TrimFor(field)) TrimRightBlanks(result);
      value = Variant(std::move(result));
      return;
    }
    case dtBytes:
      // Fixed-length bytes carry no count, so the full length is returned, zero bytes included.
      value = BytesVariant(valueAddr, length);
      return;
    case dtVarBytes:
      // The stored count is cut to the field's length, so a bad count in the buffer cannot lead
      // the read past the field.
      value = BytesVariant(static_cast<Byte*>(valueAddr) + 2, std::min<std::size_t>(ReadUnaligned<Word>(valueAddr), length));
      return;
    case dtHeapVarBytes: {
      const void* chunk = Marshal::ReadIntPtr(valueAddr);
      // A missing chunk gives an empty byte array, not Null: the null state was settled by the
      // caller.
      value = chunk ? BytesVariant(static_cast<const Byte*>(chunk) + 2, ReadUnaligned<Word>(chunk)) : BytesVariant(nullptr, 0);
      return;
    }
    case dtCurrency:
      // The eight bytes are the Currency's raw integer. They must be read with FromRaw because
      // PutFieldAsVariant stores them with Raw.
      value = Variant(Currency::FromRaw(ReadUnaligned<Int64>(valueAddr)));
      return;
    case dtBcd:
      value = VarFMTBcdCreate(ReadUnaligned<TBcd>(valueAddr));
      return;
    case dtGuid:
      value = Variant(AnsiAt(valueAddr, static_cast<std::size_t>(std::max(field->Size() - 1, 0))));
      return;
    case dtSQLTimeStamp:
      value = VarSQLTimeStampCreate(ReadUnaligned<TSQLTimeStamp>(valueAddr));
      return;
    default:
      throw EConvertError("Cannot convert type " + std::to_string(type));
  }
}

Variant TData::GetFieldAsVariant(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (GetNull(fieldNo, recBuf)) return Null();
  // The branch comes before FieldAddress is used, because the value of a sub-field lies in the
  // root's object and not at an address of its own in the record.
  if (field->HasParent()) return SubFieldAsVariant(field, recBuf);
  Variant value;
  GetDataAsVariant(field, recBuf, value, FieldAddress(recBuf, field));
  return value;
}

Variant TData::GetFieldValueOrObject(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  const Word type = field->DataType();
  const bool structured = type == dtObject || type == dtArray || type == dtTable;
  // Sub-fields take the ordinary way because GetObject answers an object only for those that are
  // blobs.
  if (!structured || field->HasParent() || !IsComplexFieldType(type)) return GetFieldAsVariant(fieldNo, recBuf);
  if (GetNull(fieldNo, recBuf)) return Null();
  return VarFromObject(GetObject(fieldNo, recBuf));
}

void TData::PutFieldAsVariant(Integer fieldNo, void* recBuf, const Variant& value, bool raw) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  // Null and an unassigned Variant both store a null. This comes before the sub-field check, so a
  // sub-field can be set to null here even though it accepts no other value.
  if (VarIsNull(value) || VarIsEmpty(value)) {
    SetNull(fieldNo, recBuf, true);
    return;
  }
  Assert(!field->HasParent(), kModule, __LINE__, "PutFieldAsVariant on a sub-field");
  Byte* fieldAddr = FieldAddress(recBuf, field);
  const TVarType kind = VarType(value);
  const Integer size = field->Size();
  switch (field->DataType()) {
    case dtString:
    case dtGuid: {
      AnsiString text = value.AsString();
      CopyText<char>(text.c_str(), text.size(), fieldAddr, static_cast<std::size_t>(std::max(size - 1, 0)));
      break;
    }
    case dtInt8:
    case dtUInt8: {
      // Signed and unsigned fields share this code because only the low bits are kept: -1 is
      // stored as 0xFF in a one-byte field and as 0xFFFF in a two-byte one.
      Integer number = value.AsInteger();
      if (size == 1)
        WriteUnaligned(fieldAddr, static_cast<Byte>(number));
      else if (size == 2)
        WriteUnaligned(fieldAddr, static_cast<Word>(number));
      else
        throw EAssertionFailed("Invalid size of an 8-bit integer field", kModule, __LINE__);
      break;
    }
    case dtInt16:
    case dtUInt16:
      if (!IsIntegerKind(kind)) CannotConvert();
      // Stores the low 16 bits for both signed and unsigned fields: -1 becomes 0xFFFF, and 70000
      // becomes 4464.
      WriteUnaligned(fieldAddr, static_cast<Word>(value.AsInt64()));
      break;
    case dtInt32:
      if (!IsIntegerKind(kind) && !IsFloatKind(kind) && !IsTextKind(kind)) CannotConvert();
      // Text is parsed as a number, and StrToInt throws if it is not one. Nothing has been written
      // to the record by then.
      WriteUnaligned(fieldAddr, IsTextKind(kind) ? StrToInt(value.AsString()) : value.AsInteger());
      break;
    case dtFloat:
    case dtMoney: {
      double number;
      if (IsIntegerKind(kind))
        number = value.AsDouble();
      else if (IsFloatKind(kind))
        number = raw ? value.AsDouble() : RoundToScale(value.AsDouble(), field->Scale());
      else if (IsTextKind(kind))
        number = raw ? StrToFloat(value.AsString()) : RoundToScale(StrToFloat(value.AsString()), field->Scale());
      else
        CannotConvert();
      WriteUnaligned(fieldAddr, number);
      break;
    }
    case dtDate:
    case dtTime:
    case dtDateTime: {
      TDateTime date = value.AsDateTime();
      // A Variant's date is already in the form the record keeps, so dfDateTime stores it
      // unchanged for all three date types.
      PutDateToBuf(fieldAddr, field, dfDateTime, &date);
      break;
    }
    case dtBoolean:
      // This case and the next two accept one kind each, without conversion: an Int64 field
      // refuses a Variant that holds a plain Integer.
      if (kind != varBoolean) CannotConvert();
      WriteUnaligned(fieldAddr, static_cast<Word>(value.AsBoolean() ? 1 : 0));
      break;
    case dtInt64:
      if (kind != varInt64) CannotConvert();
      WriteUnaligned(fieldAddr, value.AsInt64());
      break;
    case dtUInt32:
      if (kind != varLongWord) CannotConvert();
      WriteUnaligned(fieldAddr, static_cast<LongWord>(value.AsInt64()));
      break;
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
      // GetBlob throws if the slot is empty, so the pointer can be used at once. The content goes
      // into the blob already there, and the slot's reference does not change.
      TBlob* blob = GetBlob(fieldNo, recBuf);
      if (IsByteArray(value))
        blob->SetAsBytes(value.AsBytes());
      else if (field->DataType() == dtWideMemo)
        blob->SetAsWideString(value.AsWideString());
      else
        blob->SetAsString(value.AsString());
      break;
    }
    case dtVariant: {
      auto* object = static_cast<TVariantObject*>(ReadRef(recBuf, field));
      Assert(object != nullptr, kModule, __LINE__, ("Shared object for " + field->Name() + "=nil").c_str());
      object->SetValue(value);
      break;
    }
    case dtHeapString:
      PutHeapText(fieldAddr, value.AsString());
      break;
    case dtHeapWideString:
      PutHeapWideText(fieldAddr, value.AsWideString());
      break;
    case dtWideString: {
      // At most `length` characters and the terminator, as PutFieldData stores them.
      WideString text = value.AsWideString();
      CopyText<WideChar>(text.c_str(), text.size(), fieldAddr, WideCapacity(field));
      break;
    }
    case dtBytes: {
      Assert(IsByteArray(value), kModule, __LINE__, "Invalid VType");
      TBytes bytes = value.AsBytes();
      // A fixed-length field has nowhere to note a shorter length, so the size must match exactly.
      // Variable-length fields cut the value instead.
      Assert(bytes.Length() == field->Length(), kModule, __LINE__, "Invalid data size");
      if (!bytes.IsEmpty()) std::memcpy(fieldAddr, bytes.Data(), bytes.Length());
      break;
    }
    case dtVarBytes: {
      Assert(IsByteArray(value), kModule, __LINE__, "Invalid VType");
      TBytes bytes = value.AsBytes();
      // For a field of length 10, a value of 12 bytes is stored as the count 10 and the first 10
      // bytes.
      Word count = static_cast<Word>(std::min<std::size_t>(bytes.Length(), field->Length()));
      WriteUnaligned(fieldAddr, count);
      if (count) std::memcpy(fieldAddr + 2, bytes.Data(), count);
      break;
    }
    case dtHeapVarBytes: {
      Assert(IsByteArray(value), kModule, __LINE__, "Invalid VType");
      TBytes bytes = value.AsBytes();
      // The count is 16 bits: that is all a value can hold.
      Integer count = static_cast<Integer>(std::min<std::size_t>(bytes.Length(), 0xFFFF));
      PutHeapBytes(fieldAddr, bytes.Data(), count);
      break;
    }
    case dtCurrency:
      WriteUnaligned(fieldAddr, value.AsCurrency().Raw());
      break;
    case dtBcd: {
      TBcd bcd = value.AsBcd();
      WriteUnaligned(fieldAddr, bcd);
      break;
    }
    case dtSQLTimeStamp:
      WriteUnaligned(fieldAddr, value.AsSQLTimeStamp());
      break;
    default:
      CannotConvert();
  }
  // Reached only when a value was stored: a refused or failed conversion throws before this line
  // and leaves the null state as it was.
  SetNull(fieldNo, recBuf, false);
}

// Dates ------------------------------------------------------------------------------------------

void TData::GetDateFromBuf(const void* valueAddr, TFieldDesc*, TDateForm form, void* dest) {
  // The record keeps dates, times and date-times alike as a TDateTime double; only the form asked
  // for decides what is written to `dest`, 4 bytes for dfDate and dfTime and 8 for the others.
  TDateTime value = ReadUnaligned<double>(valueAddr);
  switch (form) {
    case dfMSecs: {
      TTimeStamp stamp = DateTimeToTimeStamp(value);
      // The constant is a double, so the product is computed without 32-bit overflow before the
      // time of day is added.
      WriteUnaligned(dest, stamp.Date * kMSecsPerDay + stamp.Time);
      break;
    }
    case dfDateTime:
      WriteUnaligned(dest, value);
      break;
    case dfTime:
      WriteUnaligned(dest, DateTimeToTimeStamp(value).Time);
      break;
    case dfDate: {
      // A whole day in range converts directly; the rest (times, rounding, errors) the long way.
      constexpr double kFirstDay = MinDateDay - DateDelta;
      constexpr double kLastDay = MaxDateDay - DateDelta;
      // The range is tested before the cast because converting a double outside the Integer range
      // is undefined in C++. NaN fails the comparisons and gives 0. Zero also serves as the mark
      // for "not converted", so a true day 0 simply takes the long way.
      const Integer day = value >= kFirstDay && value <= kLastDay ? static_cast<Integer>(value) : 0;
      // Comparing the day with the value finds fractions: 45000.0 is converted by one addition,
      // while 45000.25 has a time part and goes through DateTimeToTimeStamp.
      if (day != 0 && static_cast<double>(day) == value)
        WriteUnaligned(dest, day + DateDelta);
      else
        WriteUnaligned(dest, DateTimeToTimeStamp(value).Date);
      break;
    }
    default:
      break;
  }
}

void TData::PutDateToBuf(void* fieldAddr, TFieldDesc*, TDateForm form, const void* value) {
  // A form not handled below stores this zero.
  TDateTime result = 0.0;
  switch (form) {
    case dfMSecs:
      result = memutils::TimeStampToDateTime(MSecsToTimeStamp(ReadUnaligned<double>(value)));
      break;
    case dfDateTime:
      result = ReadUnaligned<double>(value);
      break;
    case dfTime:
      // DateDelta as the date stands for day 0 of TDateTime, so the result is the fraction of a
      // day alone: 43200000 milliseconds give 0.5.
      result = memutils::TimeStampToDateTime(TTimeStamp{ReadUnaligned<Integer>(value), DateDelta});
      break;
    case dfDate: {
      const Integer day = ReadUnaligned<Integer>(value);
      // The reverse of the dfDate form in GetDateFromBuf, which adds DateDelta. Numbers that are
      // not above zero are no ordinary day and are left to the library conversion.
      result = day > 0 ? static_cast<double>(Int64{day} - DateDelta) : memutils::TimeStampToDateTime(TTimeStamp{0, day});
      break;
    }
    default:
      break;
  }
  WriteUnaligned(fieldAddr, result);
}

// Objects and blobs ------------------------------------------------------------------------------

TSharedObject* TData::GetObject(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  // Of the sub-fields only a blob has its own object: the others are values of their object.
  if (field->HasParent()) return BlobType(field->DataType()) ? SlotBlob(recBuf, field) : nullptr;
  // A blob slot may hold a fetched text, so it goes through SlotBlob, which answers a blob. Other
  // slots, and those of the calculation area, are handed out as they are.
  if (BlobType(field->DataType()) && field->FieldDescKind() != fdkCalcInternal) return SlotBlob(recBuf, field);
  return static_cast<TSharedObject*>(ReadRef(recBuf, field));
}

TBlob* TData::GetBlob(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (!IsBlobFieldType(field->DataType())) throw Exception("Field is not BLOB");
  TBlob* blob = SlotBlob(recBuf, field);
  // Callers may use the result without a null test, because a missing object ends here with an
  // exception that names the field.
  if (!blob)
    throw EAssertionFailed("Object for field " + field->Name() + "(" + std::to_string(fieldNo) + ") = nil", kModule,
                           __LINE__);
  return blob;
}

// The slot keeps the held text: a record buffer of a dataset may hold its references without
// counting them, so a slot's object is never exchanged here.
TBlob* TData::SlotBlob(void* recBuf, const TFieldDesc* field) {
  if (field->HasParent()) return BlobOf(SubFieldSlotObject(field, recBuf));
  return BlobOf(static_cast<TSharedObject*>(ReadRef(recBuf, field)));
}

TBlob* TData::WritableBlob(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  // An object that has no value buffer yet has no slot to find, and GetBlob would throw. This step
  // makes it create one first.
  if (field->HasParent() && IsBlobFieldType(field->DataType())) SetSubFieldBlobPresent(field, recBuf);
  TBlob* blob = GetBlob(fieldNo, recBuf);
  // Has to happen before the caller changes the blob, so that reads with `fromRollback` can still
  // find the earlier content.
  blob->EnableRollback();
  return blob;
}

void TData::SetObject(Integer fieldNo, void* recBuf, TSharedObject* object) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (!IsBlobFieldType(field->DataType())) throw Exception("Field is not BLOB");
  WriteRef(recBuf, field, object);
}

Cardinal TData::ToBlobForm(TBlob& blob, bool asUnicode, Cardinal position) {
  // `asUnicode` is the form the caller counts in. The start of the value is the same place in both
  // forms and needs no translation.
  if (asUnicode == blob.IsUnicode() || position == 0) return position;
  if (blob.IsUnicode())
    return position >= blob.GetSizeAnsi() ? blob.GetSize() : blob.TranslatePositionToUnicode(position);
  // A place at or past the end becomes the blob's own end. The branch above does the same the
  // other way: in a UTF-16 blob of "abcd", 8 bytes long, the ANSI position 6 lies past the 4 ANSI
  // bytes and becomes 8.
  return position >= blob.GetSizeUnicode() ? blob.GetSize() : blob.TranslatePositionToAnsi(position);
}

Cardinal TData::ReadBlob(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback, Cardinal position,
                         Cardinal count, void* dest) {
  if (const TFetchedText* text = HeldTextOf(BlobSlotObject(fieldNo, recBuf)))
    return ReadHeldText(*text, asUnicode, position, count, dest);
  TBlob* blob = GetBlob(fieldNo, recBuf);
  // While this view exists the blob may stand for its rollback content, so it must be set up
  // before the form, the size or any data is asked for.
  TRollbackView view(*blob, fromRollback);
  if (asUnicode == blob->IsUnicode()) {
    // Cut at the value's end: a larger count would take a compressed value out of its stored form.
    const Cardinal size = blob->GetSize();
    if (position >= size) return 0;
    return blob->Read(position, count == 0 ? 0 : std::min(count, size - position), dest);
  }
  // The whole text that fits converts once, straight into the destination.
  Cardinal written = 0;
  if (!asUnicode && position == 0 && count > 0 && blob->TryReadAsString(dest, count, written)) return written;
  // The value in the requested form, cut at the requested place: a read may start or end inside a
  // character of the other form, as reads of a stream in fixed blocks do.
  AnsiString bytes;
  if (asUnicode) {
    WideString text = blob->GetAsWideString();
    // The UTF-16 text is kept as plain bytes so that one piece of code below can cut either form.
    // The length is given explicitly because such text contains zero bytes.
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  } else {
    bytes = blob->GetAsString();
  }
  // Position and count are in bytes of the requested form. With 10 bytes, position 8 and count 5
  // answer 2 bytes, and a position at or past the end answers 0.
  if (position >= bytes.size()) return 0;
  std::size_t available = bytes.size() - position;
  // A count of 0 asks for everything from the position on, so the destination must then have room
  // for the whole rest.
  std::size_t n = count == 0 ? available : std::min<std::size_t>(count, available);
  std::memcpy(dest, bytes.data() + position, n);
  return static_cast<Cardinal>(n);
}

void TData::WriteBlob(Integer fieldNo, void* recBuf, bool asUnicode, const void* data, Cardinal count,
                      Cardinal position) {
  TBlob* blob = WritableBlob(fieldNo, recBuf);
  if (asUnicode == blob->IsUnicode()) {
    blob->Write(position, count, data);
  } else if (blob->IsUnicode()) {
    WideString text = AnsiToWide(std::string_view(static_cast<const char*>(data), count));
    // Both numbers change with the form: the position is translated, and the length is that of the
    // converted text. Three ANSI letters are written as 6 bytes.
    blob->Write(ToBlobForm(*blob, asUnicode, position), static_cast<Cardinal>(text.size() * 2), text.data());
  } else {
    // Works in whole UTF-16 units, so the last byte of an odd count is left out: 7 bytes give 3
    // units. The copy through memcpy also spares `data` any alignment.
    WideString wide(count / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
    AnsiString text = WideToAnsi(wide);
    blob->Write(ToBlobForm(*blob, asUnicode, position), static_cast<Cardinal>(text.size()), text.data());
  }
  SetNull(fieldNo, recBuf, false);
}

void TData::TruncateBlob(Integer fieldNo, void* recBuf, bool asUnicode, Cardinal length) {
  TBlob* blob = WritableBlob(fieldNo, recBuf);
  blob->Truncate(ToBlobForm(*blob, asUnicode, length));
  // An emptied blob is a null field, while any other length leaves the null state alone.
  if (length == 0) SetNull(fieldNo, recBuf, true);
}

AnsiString TData::ReadBlobAsString(Integer fieldNo, void* recBuf, bool fromRollback) {
  // The held text is answered whatever `fromRollback` says, since it has no earlier content to
  // show.
  if (const TFetchedText* text = HeldTextOf(BlobSlotObject(fieldNo, recBuf))) return text->GetAsString();
  TBlob* blob = GetBlob(fieldNo, recBuf);
  TRollbackView view(*blob, fromRollback);
  return blob->GetAsString();
}

Cardinal TData::GetBlobSize(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback) {
  // A null field has size 0 and its slot is not looked at, so a missing object causes no exception
  // here.
  if (GetNull(fieldNo, recBuf)) return 0;
  if (const TFetchedText* text = HeldTextOf(BlobSlotObject(fieldNo, recBuf))) {
    if (asUnicode == text->IsUnicode()) return text->GetSize();
    return text->IsUnicode() ? text->GetSizeAnsi() : text->GetSizeUnicode();
  }
  TBlob* blob = GetBlob(fieldNo, recBuf);
  TRollbackView view(*blob, fromRollback);
  if (asUnicode == blob->IsUnicode()) return blob->GetSize();
  // The size is the one the value would have in the requested form, matching what ReadBlob can
  // deliver in that form.
  return blob->IsUnicode() ? blob->GetSizeAnsi() : blob->GetSizeUnicode();
}

void TData::SetBlobSize(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback, Cardinal length) {
  // Comes before GetBlob because, for a sub-field, clearing the null is what makes the object
  // provide a slot with a blob in it.
  SetNull(fieldNo, recBuf, false);
  TBlob* blob = GetBlob(fieldNo, recBuf);
  TRollbackView view(*blob, fromRollback);
  Cardinal size = length;
  if (asUnicode != blob->IsUnicode()) {
    // Growing past the end counts in the blob's own units.
    Cardinal otherSize = blob->IsUnicode() ? blob->GetSizeAnsi() : blob->GetSizeUnicode();
    if (length <= otherSize)
      size = ToBlobForm(*blob, asUnicode, length);
    else
      size = blob->GetSize() + (blob->IsUnicode() ? 2 * (length - otherSize) : (length - otherSize) / 2);
  }
  blob->SetSize(size);
}

// A held text has no rollback copy: the rollback view reads the value itself, as a blob without one.
Cardinal TData::ReadHeldText(const TFetchedText& text, bool asUnicode, Cardinal position, Cardinal count, void* dest) {
  // Follows the same steps as ReadBlob and must give the same answers, because a caller cannot
  // tell whether the slot holds a text or a blob. A change in one belongs in the other.
  if (asUnicode == text.IsUnicode()) {
    const Cardinal size = text.GetSize();
    if (position >= size) return 0;
    return text.Read(position, count == 0 ? 0 : std::min(count, size - position), dest);
  }
  Cardinal written = 0;
  if (!asUnicode && position == 0 && count > 0 && text.TryReadAsString(dest, count, written)) return written;
  AnsiString bytes;
  if (asUnicode) {
    WideString wide = text.GetAsWideString();
    bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  } else {
    bytes = text.GetAsString();
  }
  if (position >= bytes.size()) return 0;
  std::size_t available = bytes.size() - position;
  // As in ReadBlob, a count of 0 takes the whole rest, and a larger count is cut to what is left.
  std::size_t n = count == 0 ? available : std::min<std::size_t>(count, available);
  std::memcpy(dest, bytes.data() + position, n);
  return static_cast<Cardinal>(n);
}

TSharedObject* TData::BlobSlotObject(Integer fieldNo, void* recBuf) {
  TFieldDesc* field = FieldByNumber(fieldNo);
  if (!IsBlobFieldType(field->DataType())) throw Exception("Field is not BLOB");
  // Answers the slot's object as it is, unlike SlotBlob, which turns it into a blob. The reading
  // methods need the object itself to recognise a held text and serve it directly.
  if (field->HasParent()) return SubFieldSlotObject(field, recBuf);
  return static_cast<TSharedObject*>(ReadRef(recBuf, field));
}

Byte* TData::PieceData(PieceHeader* piece) { return BlobPiece::Data(piece); }

}  // namespace tervane
