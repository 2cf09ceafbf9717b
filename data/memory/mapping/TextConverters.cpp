// Conversions in which one side is text, bytes, a GUID or a large object. Each routine reads its
// source into a text, a byte image or a value and hands that to the destination's writer.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/utilities/BcdDigits.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "data/memory/utilities/StringFunctions.h"
#include "data/memory/utilities/StringHeap.h"
#include "platform/core/Unaligned.h"
#include "platform/text/CodePage.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/DateTimeText.h"
#include "platform/values/Guid.h"

namespace tervane {

namespace {

// Picks and runs the converter for a pair of field types when text, raw bytes, a GUID or a large
// object takes part. FindText searches a table of type codes and returns a plain function pointer
// with both types baked in; that function enters Convert, which chooses a reader for the source
// and a writer for the destination. Readers mostly return views into the source buffer, so the
// source must stay alive until the writer is done. With ignoreErrors set, input that is too long
// or cannot be parsed is cut or replaced by a zero value; otherwise EDataMappingError is thrown.
// Heap destinations own their block, and the writer replaces it.
constexpr bool IsAnsiText(Word t) { return t == dtString || t == dtHeapString || t == dtGuid; }
constexpr bool IsWideText(Word t) { return t == dtWideString || t == dtHeapWideString; }
constexpr bool IsTextDest(Word t) { return t == dtString || t == dtHeapString || IsWideText(t); }
constexpr bool IsText(Word t) { return IsAnsiText(t) || IsWideText(t); }
constexpr bool IsBytes(Word t) { return t == dtBytes || t == dtVarBytes || t == dtHeapVarBytes; }
constexpr bool IsLob(Word t) { return t == dtBlob || t == dtMemo || t == dtWideMemo; }
constexpr bool IsNumeric(Word t) {
  return t == dtBoolean || t == dtInt8 || t == dtUInt8 || t == dtInt16 || t == dtUInt16 || t == dtInt32 ||
         t == dtUInt32 || t == dtInt64 || t == dtFloat || t == dtMoney || t == dtCurrency || t == dtBcd;
}
constexpr bool IsDateTime(Word t) { return t == dtDate || t == dtTime || t == dtDateTime || t == dtSQLTimeStamp; }
constexpr bool IsValue(Word t) { return IsNumeric(t) || IsDateTime(t); }

[[noreturn]] void Raise(const AnsiString& message) { throw EDataMappingError(message); }

// The size of a value's form in bytes.
constexpr size_t ValueSize(Word t) {
  switch (t) {
    case dtInt8:
    case dtUInt8: return 1;
    case dtInt16:
    case dtUInt16:
    case dtBoolean: return 2;
    case dtInt32:
    case dtUInt32:
    case dtDate:
    case dtTime: return 4;
    case dtBcd: return sizeof(TBcd);
    case dtSQLTimeStamp: return sizeof(TSQLTimeStamp);
    // The 64-bit forms end here: dtInt64, dtFloat, dtMoney, dtCurrency and dtDateTime. A new value
    // type of another width needs its own case, because PutBinary and GetFixedBinary copy exactly
    // this many bytes.
    default: return 8;
  }
}

// ---- Text -------------------------------------------------------------------------------------

// A text in one of the two widths; views refer to the source or to the owned copy.
struct Text {
  // Tells which view holds the text as it was read; the other view is not to be used directly,
  // only through Narrow or Widen. Once SetAnsi or SetWide has run, the view points into this
  // object's own store, so a Text is passed by reference and not copied.
  bool wide = false;
  std::string_view ansi;
  std::u16string_view utf16;
  AnsiString ansiStore;
  WideString wideStore;

  // The view is taken after the move, because it must refer to the store's final buffer. A Text is
  // filled once: the setters do not clear a copy that Narrow or Widen has cached in the other
  // width.
  void SetAnsi(AnsiString s) {
    wide = false;
    ansiStore = std::move(s);
    ansi = ansiStore;
  }
  void SetWide(WideString s) {
    wide = true;
    wideStore = std::move(s);
    utf16 = wideStore;
  }
  // Converts on first use and keeps the result in the store of the unused width, so the returned
  // view lives as long as this object. Text that is already narrow is returned without a copy.
  std::string_view Narrow() {
    if (!wide) return ansi;
    if (ansiStore.empty() && !utf16.empty()) ansiStore = WideToAnsi(utf16);
    return ansiStore;
  }
  std::u16string_view Widen() {
    if (wide) return utf16;
    if (wideStore.empty() && !ansi.empty()) wideStore = AnsiToWide(ansi);
    return wideStore;
  }
};

// A null pointer reads as empty text. The units are read directly, without ReadUnaligned, so this
// is for heap strings; in-place wide text takes the copying route in ReadTextSource.
std::u16string_view WideView(const WideChar* p) {
  if (!p) return {};
  size_t n = 0;
  while (p[n] != 0) ++n;
  return {p, n};
}

// Narrow and heap texts are only viewed, up to their terminating zero, while in-place wide text is
// copied. A GUID is read like dtString because its field holds characters, not the binary value.
// The default case is dtHeapWideString.
void ReadTextSource(Word type, const void* source, Text& text) {
  switch (type) {
    case dtString:
    case dtGuid: text.ansi = static_cast<const char*>(source); break;
    case dtHeapString: {
      const char* p = ReadUnaligned<const char*>(source);
      text.ansi = p ? std::string_view(p) : std::string_view();
      break;
    }
    case dtWideString: {
      // In-place wide text may lie at any address: copy it unit by unit.
      WideString s;
      const Byte* p = static_cast<const Byte*>(source);
      for (WideChar c; (c = ReadUnaligned<WideChar>(p)) != 0; p += 2) s.push_back(c);
      text.SetWide(std::move(s));
      break;
    }
    default: {
      text.wide = true;
      text.utf16 = WideView(ReadUnaligned<const WideChar*>(source));
      break;
    }
  }
}

// Counts are in the destination's units, chars or wide units, and leave out the terminator. With
// destLength 10 and a text of 12, the call either throws or cuts count to 10; a negative
// destLength leaves no room at all.
void CheckLength(size_t& count, Integer destLength, bool ignoreErrors) {
  const size_t room = static_cast<size_t>(std::max<Integer>(destLength, 0));
  if (count > room) {
    if (!ignoreErrors) Raise("String value is too long");
    count = room;
  }
}

// An in-place destination needs destLength + 1 chars, as the terminator goes after the last
// allowed character. For a heap string the slot's old pointer is read and disposed of, so the slot
// must be initialised before the call.
void PutAnsi(TStringHeap* heap, Word destType, std::string_view text, void* dest, Integer destLength,
             bool ignoreErrors) {
  size_t n = text.size();
  CheckLength(n, destLength, ignoreErrors);
  if (destType == dtString) {
    // An empty view may carry a null data pointer, which memcpy must not be given even for a
    // length of zero.
    if (n) std::memcpy(dest, text.data(), n);
    static_cast<char*>(dest)[n] = 0;
    return;
  }
  Assert(heap != nullptr, "CRDataTypeMap", __LINE__, "A heap string needs the string heap");
  // The new copy is made before the old one is released: the source may share it.
  char* copy = heap->AllocStr(text.empty() ? "" : text.data(), false, static_cast<Integer>(n));
  heap->DisposeBuf(ReadUnaligned<char*>(dest));
  WriteUnaligned(dest, copy);
}

void PutWide(TStringHeap* heap, Word destType, std::u16string_view text, void* dest, Integer destLength,
             bool ignoreErrors) {
  size_t n = text.size();
  CheckLength(n, destLength, ignoreErrors);
  if (destType == dtWideString) {
    // The length is counted in units but copied in bytes: 5 units are 10 bytes, and the terminator
    // then goes at byte offset 10. It is written unaligned because an in-place field can start at
    // an odd address.
    if (n) std::memcpy(dest, text.data(), n * sizeof(WideChar));
    WriteUnaligned(static_cast<Byte*>(dest) + n * sizeof(WideChar), WideChar(0));
    return;
  }
  Assert(heap != nullptr, "CRDataTypeMap", __LINE__, "A heap string needs the string heap");
  WideChar* copy = heap->AllocWideStr(text.empty() ? u"" : text.data(), false, static_cast<Integer>(n));
  // The old string goes only after the copy exists, as in PutAnsi, because text may be a view of
  // that very string.
  heap->DisposeBuf(ReadUnaligned<WideChar*>(dest));
  WriteUnaligned(dest, copy);
}

// The width is converted before the length check, so a limit applies to the text as it will be
// stored and not as it was read.
void PutText(TStringHeap* heap, Word destType, Text& text, void* dest, Integer destLength, bool ignoreErrors) {
  if (IsWideText(destType)) {
    PutWide(heap, destType, text.Widen(), dest, destLength, ignoreErrors);
  } else {
    PutAnsi(heap, destType, text.Narrow(), dest, destLength, ignoreErrors);
  }
}

// ---- Bytes ------------------------------------------------------------------------------------

struct ByteImage {
  // Points into the source buffer or block and owns nothing.
  const Byte* data = nullptr;
  size_t size = 0;
};

// Only dtBytes relies on sourceLength. The variable forms start with a 16-bit count: a count of 3
// followed by 41 42 43 gives an image of three bytes that starts after the count. The heap form
// keeps a pointer to such a block in the slot, and a null pointer gives an empty image.
ByteImage ReadBytes(Word type, const void* source, Integer sourceLength) {
  switch (type) {
    case dtBytes: return {static_cast<const Byte*>(source), static_cast<size_t>(std::max<Integer>(sourceLength, 0))};
    case dtVarBytes:
      return {static_cast<const Byte*>(source) + 2, ReadUnaligned<Word>(source)};
    default: {
      const Byte* block = ReadUnaligned<const Byte*>(source);
      if (!block) return {};
      return {block + 2, ReadUnaligned<Word>(block)};
    }
  }
}

void CheckBinaryLength(size_t& count, size_t room, bool ignoreErrors) {
  if (count > room) {
    if (!ignoreErrors) Raise("Binary value is too long");
    count = room;
  }
}

// For dtBytes destLength is the room for data alone; for the variable forms it includes the two
// bytes of the count. A destLength of 10 therefore takes 10 fixed bytes but only 8 variable ones.
void PutBinary(TStringHeap* heap, Word destType, ByteImage image, void* dest, Integer destLength,
               bool ignoreErrors) {
  size_t n = image.size;
  if (destType == dtBytes) {
    const size_t room = static_cast<size_t>(std::max<Integer>(destLength, 0));
    CheckBinaryLength(n, room, ignoreErrors);
    if (n) std::memmove(dest, image.data, n);
    // Fixed bytes carry no count, so the rest of the field is zeroed: 3 bytes into a field of 8
    // leave 5 zeros, which BytesToText strips again when the field is shown as text.
    std::memset(static_cast<Byte*>(dest) + n, 0, room - n);
    return;
  }
  Integer size = destLength;
  // The capacity is brought down to what the data needs: with destLength 100, 3 bytes give a size
  // of 5. The sum is compared as Int64 so that adding the count cannot overflow an Integer.
  if (destType == dtHeapVarBytes) size = static_cast<Integer>(std::min<Int64>(destLength, static_cast<Int64>(n) + 2));
  // The room below is computed unsigned, so a size under 2 would wrap round to a huge number and
  // the length check would pass anything.
  Assert(size >= 2, "CRDataTypeMap", __LINE__, "Variable bytes need room for their count");
  // The count is 16 bits wide: a longer capacity cannot be recorded.
  CheckBinaryLength(n, std::min<size_t>(static_cast<size_t>(size) - 2, 0xFFFF), ignoreErrors);
  if (destType == dtVarBytes) {
    WriteUnaligned(dest, static_cast<Word>(n));
    if (n) std::memmove(static_cast<Byte*>(dest) + 2, image.data, n);
    return;
  }
  Assert(heap != nullptr, "CRDataTypeMap", __LINE__, "Heap bytes need the string heap");
  auto* block = static_cast<Byte*>(heap->NewBuf(static_cast<Integer>(n + 2)));
  WriteUnaligned(block, static_cast<Word>(n));
  if (n) std::memcpy(block + 2, image.data, n);
  // The image may lie inside the old block, so that block is released only after its bytes have
  // been copied to the new one.
  heap->DisposeBuf(ReadUnaligned<void*>(dest));
  WriteUnaligned(dest, static_cast<void*>(block));
}

// Bytes shown as text: fixed bytes lose their trailing zeros; an odd last byte has no code unit.
void BytesToText(Word type, ByteImage image, bool wide, Text& text) {
  if (!wide) {
    size_t n = image.size;
    // Only dtBytes is trimmed, because its length is that of the field: 41 42 00 00 becomes "AB".
    // Variable bytes state their own length, so their trailing zeros are data and stay.
    if (type == dtBytes) {
      while (n > 0 && image.data[n - 1] == 0) --n;
    }
    text.SetAnsi(AnsiString(reinterpret_cast<const char*>(image.data), n));
    return;
  }
  // Two bytes make one unit, so 5 bytes give 2 units and the fifth is dropped. The bytes are
  // copied into the string rather than viewed, as the source may not be aligned for wide units.
  size_t units = image.size / 2;
  WideString s(units, u'\0');
  if (units) std::memcpy(s.data(), image.data, units * 2);
  if (type == dtBytes) {
    while (!s.empty() && s.back() == 0) s.pop_back();
  }
  text.SetWide(std::move(s));
}

// A fixed-size value from bytes. A source of another size is refused; repaired, the missing bytes
// are zero rather than what the destination held before.
void GetFixedBinary(Word sourceType, ByteImage image, Word destType, void* dest, bool ignoreErrors) {
  const size_t size = ValueSize(destType);
  // The bytes are taken as the value's own memory form, not parsed. For a dtInt32, 3 bytes are
  // refused, or with ignoreErrors copied and followed by one zero byte; of 5 bytes the first 4
  // would be kept.
  if (image.size != size && !ignoreErrors) {
    Raise(sourceType != dtBytes && destType == dtInt8 ? "Binary value is too long" : "Invalid binary value");
  }
  const size_t n = std::min(image.size, size);
  if (n) std::memmove(dest, image.data, n);
  std::memset(static_cast<Byte*>(dest) + n, 0, size - n);
}

// ---- Values -----------------------------------------------------------------------------------

TDateTime DayToDateTime(Integer day) { return memutils::TimeStampToDateTime(TTimeStamp{0, day}); }

// Dates, times and floating-point numbers go through the platform's text routines, while each
// integer type is read at its exact width and signedness before it is printed.
AnsiString ValueToText(Word type, const void* source) {
  switch (type) {
    case dtInt8: return IntToStr(ReadUnaligned<ShortInt>(source));
    case dtUInt8: return UIntToStr(ReadUnaligned<Byte>(source));
    case dtInt16: return IntToStr(ReadUnaligned<SmallInt>(source));
    case dtUInt16: return UIntToStr(ReadUnaligned<Word>(source));
    case dtInt32: return IntToStr(ReadUnaligned<Integer>(source));
    case dtUInt32: return UIntToStr(ReadUnaligned<LongWord>(source));
    case dtInt64: return IntToStr(ReadUnaligned<Int64>(source));
    case dtFloat:
    case dtMoney: return FloatToStr(ReadUnaligned<double>(source));
    // Currency is stored as an integer count of ten-thousandths: 123456 becomes 12.3456.
    case dtCurrency: return FloatToStr(static_cast<double>(ReadUnaligned<Int64>(source)) / 10000.0);
    case dtBcd: return BcdToStr(ReadUnaligned<TBcd>(source));
    case dtBoolean: return ReadUnaligned<Word>(source) != 0 ? "True" : "False";
    case dtDate: return DateToStr(DayToDateTime(ReadUnaligned<Integer>(source)));
    // The field holds milliseconds since midnight, and TimeToStr takes a fraction of a day:
    // 43200000 / 86400000 is 0.5, which is noon.
    case dtTime: return TimeToStr(static_cast<double>(ReadUnaligned<Integer>(source)) / MSecsPerDay);
    // The field holds one count of milliseconds as a double, in the layout that WriteMSecsOf
    // produces. It is split into a day and a time of day before it is formatted.
    case dtDateTime: {
      const TTimeStamp stamp = TDataConverters::MSecsToTimeStampRounded(ReadUnaligned<double>(source));
      return DateTimeToStr(memutils::TimeStampToDateTime(stamp));
    }
    default: return SQLTimeStampToStr("", ReadUnaligned<TSQLTimeStamp>(source));
  }
}

// Splits the value into a day number and milliseconds of the day, then stores one part as an
// Integer or both as a double. Day 2 with 1000 ms is stored as 2 * 86400000 + 1000 = 172801000.
// The day is widened first, since 25 days already exceed a 32-bit Integer.
void WriteMSecsOf(TDateTime value, Word destType, void* dest) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  if (destType == dtDate) {
    WriteUnaligned(dest, stamp.Date);
  } else if (destType == dtTime) {
    WriteUnaligned(dest, stamp.Time);
  } else {
    WriteUnaligned(dest, static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time);
  }
}

// Parses the trimmed text but quotes the original in the error. The destination is written only on
// success or under ignoreErrors, so it keeps its old content when this throws.
void ParseDateTime(std::string_view original, std::string_view text, Word destType, void* dest, bool ignoreErrors) {
  const TFormatSettings& settings = FormatSettings();
  bool ok = false;
  if (destType == dtSQLTimeStamp) {
    TSQLTimeStamp stamp;
    ok = TryStrToSQLTimeStamp(text, stamp, settings);
    // The same moment that a zero TDateTime stands for in the other branch, so all date and time
    // types fall back to one value.
    if (!ok) stamp = TSQLTimeStamp{1899, 12, 30, 0, 0, 0, 0};
    if (ok || ignoreErrors) {
      WriteUnaligned(dest, stamp);
      return;
    }
  } else {
    TDateTime value = 0;
    if (destType == dtDate) {
      ok = TryStrToDate(text, value, settings);
    } else if (destType == dtTime) {
      ok = TryStrToTime(text, value, settings);
    } else {
      ok = TryStrToDateTime(text, value, settings);
    }
    if (!ok) value = 0;  // 1899-12-30 00:00
    if (ok || ignoreErrors) {
      WriteMSecsOf(value, destType, dest);
      return;
    }
  }
  Raise(AnsiString(original) + " is an invalid date or time value");
}

// Tries a number first, so "0" is false and "2.5" is true, and then the two words in any letter
// case. On failure value is left as the caller set it, and TextToValue relies on that for its
// false default.
bool ParseBoolean(std::string_view text, bool& value) {
  double number = 0;
  if (TryStrToFloat(text, number)) {
    value = number != 0;
    return true;
  }
  // Only the text is upper-cased, by taking 32 from the letters a to z, so the word passed in must
  // already be in capitals.
  auto same = [&](std::string_view word) {
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
             return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
           });
  };
  if (same("TRUE")) {
    value = true;
    return true;
  }
  if (same("FALSE")) {
    value = false;
    return true;
  }
  return false;
}

void TextToValue(std::string_view original, Word destType, void* dest, Integer destLength, Integer destScale,
                 bool ignoreErrors) {
  const std::string_view text = TrimmedView(original);
  // Raise does not return, so the code after a call to fail runs only when ignoreErrors is set and
  // then works with the zero value.
  auto fail = [&](const char* what) { Raise(AnsiString(original) + " is an invalid " + what + " value"); };
  if (IsDateTime(destType)) {
    ParseDateTime(original, text, destType, dest, ignoreErrors);
    return;
  }
  switch (destType) {
    case dtBoolean: {
      bool value = false;
      if (!ParseBoolean(text, value) && !ignoreErrors) fail("boolean");
      // True is stored as -1, all 16 bits set. ValueToText accepts anything other than zero as
      // True, so the two agree.
      WriteUnaligned(dest, static_cast<SmallInt>(value ? -1 : 0));
      return;
    }
    case dtFloat:
    case dtMoney: {
      double value = 0;
      if (!TryStrToFloat(text, value)) {
        if (!ignoreErrors) fail("numeric");
        value = 0;
      }
      WriteUnaligned(dest, value);
      return;
    }
    case dtCurrency:
    case dtBcd: {
      // Parsed as a decimal, so the currency's four places are checked on the exact digits.
      TBcd value;
      if (!TryStrToBcd(text, value)) {
        if (!ignoreErrors) fail("numeric");
        value = IntegerToBcd(0);
      }
      if (destType == dtBcd) {
        TDataConverters::PutBcd(value, dest, destLength, destScale, ignoreErrors);
        return;
      }
      // "1.23456" uses five decimal places and is refused here. With ignoreErrors it goes on to
      // the BCD-to-currency converter, which decides what becomes of the extra digit.
      if (!ignoreErrors && BcdUsedScale(value) > 4) Raise("Value cannot be converted: " + AnsiString(original));
      // HasRoutine does not offer this pair, so Find must get it from elsewhere; the result is
      // called without a null check. The heap argument is null because neither type is a heap
      // type.
      TDataConvertProc toCurrency = TDataConverters::Find(dtBcd, dtCurrency);
      toCurrency(nullptr, &value, 0, 0, dest, destLength, destScale, ignoreErrors);
      return;
    }
    // All the integer types are parsed at 64 bits, and the narrower range of the destination is
    // then checked in one place.
    default: {
      Int64 value = 0;
      if (!TryStrToInt64(text, value)) {
        if (!ignoreErrors) fail("integer");
        value = 0;
      }
      TDataConverters::PutRangedFromInt64(value, destType, dest, ignoreErrors);
      return;
    }
  }
}

void TextToGuid(std::string_view received, void* dest, bool ignoreErrors) {
  AnsiString text(received);
  // A GUID may come without braces: 36 characters become 38 before parsing. Empty and
  // one-character texts are left alone and go to the parser as they are.
  if (text.size() > 1) {
    if (text.front() != '{') text.insert(text.begin(), '{');
    if (text.back() != '}') text.push_back('}');
  }
  TGUID guid{};
  if (!CRTryStrToGUID(TrimmedView(text), guid)) {
    if (!ignoreErrors) Raise(AnsiString(received) + " is an invalid GUID value");
    guid = TGUID{};
  }
  // The text is rewritten from the parsed value, so the field gets one uniform form: 32 digits, 4
  // hyphens and 2 braces make 38 characters. The destination needs 39 bytes with the terminator.
  // No heap is needed, since dtString is written in place.
  PutAnsi(nullptr, dtString, GUIDToString(guid), dest, 38, false);
}

// ---- Large objects ----------------------------------------------------------------------------

TSharedObject* SlotObjectAt(const void* slot) { return ReadUnaligned<TSharedObject*>(slot); }
// The blob of a slot; a held text's is made (the text is to be written).
TBlob* BlobAt(const void* slot) { return BlobOf(SlotObjectAt(slot)); }

void LobToText(const void* source, bool wide, Text& text) {
  // A slot may hold fetched text instead of a blob. Reading it directly avoids making a blob just
  // to look at the content.
  if (const TFetchedText* held = HeldTextOf(SlotObjectAt(source))) {
    if (wide) text.SetWide(held->GetAsWideString());
    else text.SetAnsi(held->GetAsString());
    return;
  }
  TBlob* blob = MadeBlobOf(SlotObjectAt(source));
  // A slot without a blob leaves text empty, so the destination receives an empty string and no
  // error is raised.
  if (!blob) return;
  if (wide) {
    text.SetWide(blob->GetAsWideString());
  } else {
    text.SetAnsi(blob->GetAsString());
  }
}

// Fills the blob that the slot already refers to and does not replace it, so the slot must hold an
// object beforehand. Only dtWideMemo gets wide text; dtBlob and dtMemo take the narrow form.
void TextToLob(Word destType, Text& text, void* dest) {
  TBlob* blob = BlobAt(dest);
  Assert(blob != nullptr, "CRDataTypeMap", __LINE__, "A large object field has no blob");
  if (destType == dtWideMemo) {
    blob->SetAsWideString(WideString(text.Widen()));
  } else {
    blob->SetAsString(AnsiString(text.Narrow()));
  }
}

// A large object goes to another large-object type shared, not converted. A slot owns one reference
// to what it holds (a record's slot, and a caller's buffer that takes a blob out): the destination
// takes one on the source's blob and drops the one it held, which would otherwise leak while the
// blob it gets was freed twice, by its first owner and by the slot.
void ShareLob(const void* source, void* dest) {
  TBlob* shared = BlobAt(source);
  // The reference is added before the old one is released. If both slots hold the same blob, the
  // other order could drop its last reference and leave a dangling pointer in the slot.
  if (shared) shared->AddRef();
  TSharedObject* held = SlotObjectAt(dest);
  WriteUnaligned(dest, static_cast<TSharedObject*>(shared));
  TSharedObject::Release(held);
}

// ---- Dispatch ---------------------------------------------------------------------------------

void Convert(Word sourceType, Word destType, TStringHeap* heap, const void* source, Integer sourceLength,
             void* dest, Integer destLength, Integer destScale, bool ignoreErrors) {
  // Tested first because the steps further down would turn the content into text, and one large
  // object is to share the other's blob instead.
  if (IsLob(sourceType) && IsLob(destType)) {
    ShareLob(source, dest);
    return;
  }
  if (IsBytes(destType)) {
    // A value goes out as its memory image: a dtInt32 gives 4 bytes, not its digits.
    if (IsValue(sourceType)) {
      PutBinary(heap, destType, {static_cast<const Byte*>(source), ValueSize(sourceType)}, dest, destLength,
                ignoreErrors);
    } else if (IsBytes(sourceType)) {
      PutBinary(heap, destType, ReadBytes(sourceType, source, sourceLength), dest, destLength, ignoreErrors);
    } else {
      // By HasRoutine only the four string types get here. Their characters are stored as raw
      // bytes without a terminator, so "AB" gives 2 bytes when narrow and 4 when wide.
      Text text;
      ReadTextSource(sourceType, source, text);
      if (text.wide) {
        PutBinary(heap, destType, {reinterpret_cast<const Byte*>(text.utf16.data()), text.utf16.size() * 2}, dest,
                  destLength, ignoreErrors);
      } else {
        PutBinary(heap, destType, {reinterpret_cast<const Byte*>(text.ansi.data()), text.ansi.size()}, dest,
                  destLength, ignoreErrors);
      }
    }
    return;
  }
  if (IsBytes(sourceType) && IsValue(destType)) {
    GetFixedBinary(sourceType, ReadBytes(sourceType, source, sourceLength), destType, dest, ignoreErrors);
    return;
  }
  // What is left goes through a text.
  Text text;
  // Bytes and large objects can be read in either width, so they are read in the one the
  // destination wants, which spares a code page conversion.
  const bool wideDest = IsWideText(destType) || destType == dtWideMemo;
  if (IsText(sourceType)) {
    ReadTextSource(sourceType, source, text);
  } else if (IsBytes(sourceType)) {
    BytesToText(sourceType, ReadBytes(sourceType, source, sourceLength), wideDest, text);
  } else if (IsLob(sourceType)) {
    LobToText(source, wideDest, text);
  } else {
    text.SetAnsi(ValueToText(sourceType, source));
  }
  if (IsTextDest(destType)) {
    PutText(heap, destType, text, dest, destLength, ignoreErrors);
  } else if (IsLob(destType)) {
    TextToLob(destType, text, dest);
  } else if (destType == dtGuid) {
    TextToGuid(text.Narrow(), dest, ignoreErrors);
  } else {
    // The parsers work on narrow text, so a wide source is converted here once, and error messages
    // quote that narrow form.
    TextToValue(text.Narrow(), destType, dest, destLength, destScale, ignoreErrors);
  }
}

// Gives each pair a function of its own with the common converter signature, so a caller can keep
// a bare pointer and need not pass the types again. The unnamed Integer is accepted for the
// signature's sake and not used.
template <Word Source, Word Dest>
void ConvertPair(TStringHeap* heap, const void* source, Integer sourceLength, Integer, void* dest,
                 Integer destLength, Integer destScale, bool ignoreErrors) {
  Convert(Source, Dest, heap, source, sourceLength, dest, destLength, destScale, ignoreErrors);
}

// Serves as the list of both sources and destinations, 27 by 27 pairs. A type left out of it
// cannot be found, even if HasRoutine and Convert handle it.
constexpr Word kCodes[] = {dtBoolean, dtInt8,     dtUInt8,   dtInt16,      dtUInt16,         dtInt32,
                           dtUInt32,  dtInt64,    dtFloat,   dtMoney,      dtCurrency,       dtBcd,
                           dtDate,    dtTime,     dtDateTime, dtSQLTimeStamp, dtString,     dtHeapString,
                           dtWideString, dtHeapWideString, dtBytes, dtVarBytes, dtHeapVarBytes, dtGuid,
                           dtBlob,    dtMemo,     dtWideMemo};

// Must stay in step with Convert, which does not reject a pair it has no branch for but lets it
// fall into a default. Value to value, GUID to bytes and a large object to its own type are
// refused here, so FindText returns null for them.
constexpr bool HasRoutine(Word s, Word d) {
  if (IsTextDest(s)) return IsValue(d) || IsTextDest(d) || IsBytes(d) || d == dtGuid || IsLob(d);
  if (IsValue(s) || IsBytes(s)) return IsTextDest(d) || IsBytes(d) || (IsBytes(s) && IsValue(d));
  if (s == dtGuid) return IsTextDest(d);
  if (IsLob(s)) return IsTextDest(d) || (IsLob(d) && d != s);
  return false;
}

// The fold compares dest, known only at run time, with each code and takes the address of the
// matching instantiation. The ", 0" gives both arms of the conditional the same type.
template <Word Source, size_t... I>
TDataConvertProc FindFrom(Word dest, std::index_sequence<I...>) {
  TDataConvertProc found = nullptr;
  ((dest == kCodes[I] && HasRoutine(Source, kCodes[I]) ? (found = &ConvertPair<Source, kCodes[I]>, 0) : 0), ...);
  return found;
}

// Settles the source type first and leaves the destination to FindFrom. For dtGuid and dtString
// this yields ConvertPair<dtGuid, dtString>; for dtGuid and dtInt32 the source matches, but the
// result stays null.
template <size_t... I>
TDataConvertProc FindPair(Word source, Word dest, std::index_sequence<I...> seq) {
  TDataConvertProc found = nullptr;
  ((source == kCodes[I] ? (found = FindFrom<kCodes[I]>(dest, seq), 0) : 0), ...);
  return found;
}

}  // namespace

// Returns null when the pair has no routine here, so the result has to be checked before it is
// called.
TDataConvertProc TDataConverters::FindText(Word source, Word dest) {
  return FindPair(source, dest, std::make_index_sequence<std::size(kCodes)>());
}

}  // namespace tervane
