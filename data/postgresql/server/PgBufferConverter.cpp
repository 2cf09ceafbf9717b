/*
 * Takes text values off the server's message buffer into record slots, blobs and arena blocks, and
 * turns variants into the dates, times, intervals, shapes, booleans, decimals and names that a
 * parameter needs. A read is told the wire length and must consume just that many bytes, since the
 * next value starts where this one ends. The variant conversions first look for an object held by
 * reference and hand that object on, then try numbers, SQL time stamps and text as far as the
 * target allows, and raise an error for other kinds. Slots are checked for size, and objects for
 * their class name, before a pointer is cast or written through.
 */
#include "data/postgresql/server/PgBufferConverter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/utilities/BlobData.h"
#include "data/memory/utilities/Marshal.h"
#include "data/memory/utilities/StringFunctions.h"
#include "data/memory/utilities/ValueArena.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/types/PgCharBoundary.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kBufferModule = "PgBufferConverter";
// The longest text value (in wire bytes) decoded without a heap copy.
constexpr Integer kShortWideMemo = 2048;

[[noreturn]] void RaiseCannotConvert() { throw Exception(SCannotConvertType); }

// Guards the raw pointer writes below: a null slot or one smaller than needed raises before a byte
// is stored. A larger slot is accepted.
void CheckSlot(const void* slot, Integer slotSize, Integer needed) {
  if (!slot || slotSize < needed)
    throw EAssertionFailed("Value slot of " + std::to_string(slotSize) + " bytes, " + std::to_string(needed) +
                               " needed",
                           kBufferModule, __LINE__);
}

// A piece for a blob's value, not yet in its chain: freed when reading into it fails.
class OwnedPiece {
 public:
  // The piece belongs to this object until AppendTo hands it over, so an exception from the
  // network read or the decoding in between cannot leak it.
  OwnedPiece(TBlob& blob, Integer capacity) : piece_(blob.NewPiece(capacity)) {}
  OwnedPiece(const OwnedPiece&) = delete;
  OwnedPiece& operator=(const OwnedPiece&) = delete;
  ~OwnedPiece() { TCRBlobData::DisposePiece(piece_); }
  Byte* Data() { return BlobPiece::Data(piece_); }
  // The data as UTF-16 units: a piece's header has an even size, so its data is as aligned as a unit.
  WideChar* Units() {
    static_assert(BlobPiece::kHeaderSize % static_cast<Integer>(sizeof(WideChar)) == 0);
    return reinterpret_cast<WideChar*>(Data());
  }
  // Sets the used bytes, trims the piece to them and appends it to the blob, which then owns it.
  // Nothing is appended for no bytes.
  void AppendTo(TBlob& blob, Integer used) {
    // With no bytes used the piece stays here and the destructor frees it, which leaves the blob's
    // chain without an empty piece.
    if (used <= 0) return;
    // The used size is set first because the trim goes by it. The trim may move the piece, so
    // pointers got from Data or Units must not be used afterwards.
    BlobPiece::SetUsed(piece_, used);
    blob.ReallocPiece(piece_);
    blob.AppendPiece(piece_);
    // Ownership has passed to the blob; without this the destructor would free a piece still in
    // its chain.
    piece_ = nullptr;
  }

 private:
  PieceHeader* piece_;
};

std::string ReadAll(TPgSQLNet& net, Integer length) {
  std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
  net.ReadBytes(bytes.data(), 0, length);
  return bytes;
}

bool HoldsObject(const Variant& value) { return value.VType() == varByRef; }

// The object a by-reference variant holds, when it is of the class named (or below it).
TObject* HeldObject(const Variant& value, std::string_view className) {
  // The class is tested by name because the callers cast with static_cast, which checks nothing
  // itself. A null object is refused like one of a wrong class.
  TObject* object = VarToObject(value);
  if (!object || !object->IsClassByName(className)) RaiseCannotConvert();
  return object;
}

template <class T>
TSharedRef<T> ShareHeld(const Variant& value, std::string_view className) {
  // T and className must name the same class, or the cast would be wrong although the test passed.
  // The result is the variant's own object, not a copy, so a change to it shows in the variant
  // too.
  return TSharedRef<T>::Share(static_cast<T*>(HeldObject(value, className)));
}

bool IsDateTimeOrDouble(const Variant& value) {
  TVarType type = value.VType();
  return type == varDate || type == varDouble || type == varSingle;
}

// The day of a date-time or a number, its time of day dropped.
Integer DateTimeDays(const Variant& value) {
  // trunc cuts toward zero, so 2.75 gives 2 and -1.25 gives -1: in a date-time the fraction is the
  // time of day, also before day zero. The delta then moves the count to the server's day zero.
  double whole = std::trunc(value.AsDouble()) - TCustomPgTimeStamp::DateTimeDelta;
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well; casting it to an integer would be undefined.
  if (!(whole >= INT32_MIN && whole <= INT32_MAX)) RaiseCannotConvert();
  return static_cast<Integer>(whole);
}

bool IsText(const Variant& value) { return value.VType() == varString || value.VType() == varOleStr; }

}  // namespace

// Stores a zero-terminated text cut to the slot. With a slot of 11 bytes and a value of 14, 10
// bytes are copied, the cut moves back if it would split a character, and the other 4 bytes are
// skipped so that the stream stands at the next value.
void TPgBufferConverter::ReadString(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                                    void* slot, Integer slotSize) {
  CheckSlot(slot, slotSize, 1);
  auto* bytes = static_cast<char*>(slot);
  Integer room = slotSize - 1;
  Integer copied = std::min(length, room);
  net.ReadBytes(bytes, 0, copied);
  Integer kept = copied;
  if (length > room) {
    kept = PgCutAtCharBoundary(std::string_view(bytes, static_cast<std::size_t>(copied)), room, settings.TextWidths());
    net.SkipBytes(length - copied);
  }
  // Trimming follows the cut, so spaces that become the last ones through the cut go too. Only
  // blanks are dropped, not tabs or line ends.
  if (trim)
    while (kept > 0 && bytes[kept - 1] == ' ') --kept;
  bytes[kept] = '\0';
}

void TPgBufferConverter::ReadWideString(TPgSQLNet& net, Integer length, bool trim, void* slot, Integer slotSize) {
  CheckSlot(slot, slotSize, 2);
  WideString text = Utf8ToWide(ReadAll(net, length));
  // Room is counted in UTF-16 units with one kept for the terminator: a slot of 22 bytes holds 10
  // units of text. The whole value is decoded first, as the wire length does not tell the number
  // of units.
  Integer kept = PgCutAtUtf16Boundary(text, slotSize / 2 - 1);
  if (trim)
    while (kept > 0 && text[static_cast<std::size_t>(kept) - 1] == u' ') --kept;
  text.resize(static_cast<std::size_t>(kept));
  text.push_back(u'\0');
  std::memcpy(slot, text.data(), text.size() * sizeof(char16_t));
}

void TPgBufferConverter::ReadGuid(TPgSQLNet& net, Integer length, void* slot, Integer slotSize) {
  TPgConnectionSettings singleByte;
  ReadString(net, length, singleByte, false, slot, slotSize);
}

// Reads straight into the blob's own piece. The decoder, when given, works in place and returns
// the bytes left, so it must not make the data longer than the wire length.
void TPgBufferConverter::ReadMemo(TPgSQLNet& net, Integer length, TBlob& blob, TPgPieceDecoder decode) {
  if (length <= 0) return;
  OwnedPiece piece(blob, length);
  net.ReadBytes(piece.Data(), 0, length);
  piece.AppendTo(blob, decode ? decode(piece.Data(), length) : length);
}

void TPgBufferConverter::ReadWideMemo(TPgSQLNet& net, Integer length, TBlob& blob) {
  if (length <= 0) return;
  if (length <= kShortWideMemo) {
    // A short text (most are) decodes from a stack copy straight into its piece, with the call
    // Utf8ToWide makes: no byte gives more than one unit, so twice the wire length holds it, and
    // the piece is trimmed to the units written (an ASCII text fills it exactly).
    char utf8[kShortWideMemo];
    net.ReadBytes(utf8, 0, length);
    OwnedPiece piece(blob, 2 * length);
    // For "é", two bytes on the wire, the piece has room for 4 bytes, one unit is written and 2
    // bytes are kept. A four-byte sequence gives two units, still within the room.
    const int units = MultiByteToWide(code_page::Utf8, 0, utf8, length, piece.Units(), length);
    piece.AppendTo(blob, 2 * units);
    return;
  }
  // Decoded first: an ASCII text takes twice its wire length in UTF-16.
  WideString text = Utf8ToWide(ReadAll(net, length));
  auto bytes = static_cast<Integer>(text.size() * sizeof(char16_t));
  if (bytes == 0) return;
  OwnedPiece piece(blob, bytes);
  std::memcpy(piece.Data(), text.data(), static_cast<std::size_t>(bytes));
  piece.AppendTo(blob, bytes);
}

// Puts a short text into an arena block with its header. Null means the text is too long for this
// and that nothing was read, so the caller can still read the same value another way.
TFetchedText* TPgBufferConverter::ReadHeldText(TPgSQLNet& net, Integer length, bool wide, TValueArena& arena) {
  const Integer units = std::max(length, 0);
  // A wide text takes up to twice its wire length, decoded as ReadWideMemo decodes a short one.
  const std::size_t largest = sizeof(TFetchedText) + static_cast<std::size_t>(wide ? 2 * units : units);
  // This test must stay ahead of ReadBytes: it bounds the stack buffer, and a null answer after
  // reading would lose the value.
  if (units > kShortWideMemo || largest > TValueArena::kMaxBlock) return nullptr;
  char wire[kShortWideMemo];
  net.ReadBytes(wire, 0, units);
  // An ASCII text is kept as its single bytes, in half the room of UTF-16 and without decoding. An
  // empty wide text counts as ASCII too.
  const bool ascii = wide && std::all_of(wire, wire + units, [](char c) { return static_cast<Byte>(c) < 0x80; });
  const TFetchedText::TForm form = !wide ? TFetchedText::tfBytes : ascii ? TFetchedText::tfAscii : TFetchedText::tfWide;
  const Integer room = form == TFetchedText::tfWide ? 2 * units : units;
  TFetchedText* text = TFetchedText::Carve(arena, form, static_cast<Cardinal>(room));
  if (!text) throw std::bad_alloc();
  if (form == TFetchedText::tfWide) {
    const int written =
        MultiByteToWide(code_page::Utf8, 0, wire, units, reinterpret_cast<WideChar*>(text->Bytes()), units);
    // The block was carved for the largest case, two bytes for each wire byte, so the used size is
    // lowered to what the decoding wrote.
    text->SetUsed(static_cast<Cardinal>(2 * std::max(written, 0)));
  } else {
    if (units > 0) std::memcpy(text->Bytes(), wire, static_cast<std::size_t>(units));
    text->SetUsed(static_cast<Cardinal>(units));
  }
  return text;
}

TBlob& TPgBufferConverter::SlotBlob(void* slot, Integer slotSize) {
  return static_cast<TBlob&>(SlotObject(slot, slotSize, "TBlob"));
}

// Reads the object pointer stored in the slot and checks it before callers cast it. No shared
// reference is taken, so the result is good only as long as the object is kept alive elsewhere.
TObject& TPgBufferConverter::SlotObject(void* slot, Integer slotSize, std::string_view className) {
  CheckSlot(slot, slotSize, RefFieldSize);
  auto* object = static_cast<TSharedObject*>(Marshal::ReadIntPtr(slot));
  if (!object || !object->IsClassByName(className))
    throw EAssertionFailed("Value slot without a " + std::string(className), kBufferModule, __LINE__);
  return *object;
}

// A held object passes if it is any TCustomPgTimeStamp, not just a date, and is returned
// unchanged. Otherwise a new TPgDate is filled, and it is released if the conversion raises.
TSharedRef<TCustomPgTimeStamp> TPgBufferConverter::VarToPgDate(const Variant& value) {
  if (HoldsObject(value)) return ShareHeld<TCustomPgTimeStamp>(value, "TCustomPgTimeStamp");
  auto date = TSharedRef<TCustomPgTimeStamp>::Adopt(new TPgDate());
  if (IsDateTimeOrDouble(value)) {
    date->SetDays(DateTimeDays(value));
  } else if (value.VType() == varSQLTimeStamp) {
    date->SetAsSQLTimeStamp(value.AsSQLTimeStamp());
  } else if (IsText(value)) {
    date->SetAsString(VarToStr(value));
  } else {
    RaiseCannotConvert();
  }
  return date;
}

TSharedRef<TCustomPgTimeStamp> TPgBufferConverter::VarToPgTime(const Variant& value, bool wantZone) {
  // A held object is returned as it stands; wantZone is applied only to times built below.
  if (HoldsObject(value)) return ShareHeld<TCustomPgTimeStamp>(value, "TCustomPgTimeStamp");
  auto* time = new TPgTime();
  auto result = TSharedRef<TCustomPgTimeStamp>::Adopt(time);
  if (IsDateTimeOrDouble(value) || value.VType() == varSQLTimeStamp) {
    if (value.VType() == varSQLTimeStamp) {
      time->SetAsSQLTimeStamp(value.AsSQLTimeStamp());
    } else {
      double whole = 0;
      // The sign is dropped because the fraction counts forward from midnight also for negative
      // date-times: -1.25 gives 0.25, which is 21,600,000 milliseconds or 21,600,000,000 ticks,
      // 06:00.
      double fraction = std::fabs(std::modf(value.AsDouble(), &whole));
      // To the nearest millisecond, the platform time's unit.
      time->SetTicks(std::llround(fraction * 86'400'000.0) * 1000);
    }
    // The offset is the one in force at the moment of the call, not that of the value's own day.
    if (wantZone) time->SetTimeZoneOffset(TCustomPgTimeStamp::GetLocalOffset(Now()));
  } else if (IsText(value)) {
    time->SetAsString(VarToStr(value));
  } else {
    RaiseCannotConvert();
  }
  // A time with time zone carries its zone: the text's, or the local one for a client time.
  time->SetHasTimeZone(wantZone);
  return result;
}

// A number needs no date object; it goes through the same DateTimeDays that VarToPgDate uses, so
// both roads give the same day.
Integer TPgBufferConverter::VarToPgDays(const Variant& value) {
  return IsDateTimeOrDouble(value) ? DateTimeDays(value) : VarToPgDate(value)->Days();
}

TSharedRef<TCustomPgTimeStamp> TPgBufferConverter::VarToPgTimeStamp(const Variant& value) {
  if (HoldsObject(value)) return ShareHeld<TCustomPgTimeStamp>(value, "TCustomPgTimeStamp");
  auto stamp = TSharedRef<TCustomPgTimeStamp>::Adopt(new TPgTimeStamp());
  Integer days = 0;
  Int64 ticks = 0;
  VarToPgTimeStampParts(value, days, ticks);
  stamp->SetDays(days);
  stamp->SetTicks(ticks);
  return stamp;
}

// Gives days and ticks without building a time stamp object, for callers that need only the
// numbers. VarToPgTimeStamp takes its parts from here, so both agree on every kind they convert.
void TPgBufferConverter::VarToPgTimeStampParts(const Variant& value, Integer& days, Int64& ticks) {
  if (HoldsObject(value)) {
    const auto& held = static_cast<const TCustomPgTimeStamp&>(*HeldObject(value, "TCustomPgTimeStamp"));
    // A held value may name no day (a date object at infinity): the range error, on every road.
    if (!held.IsInfinity()) TCustomPgTimeStamp::CheckCalendarDay(held.Days());
    // An infinite value skips the calendar check and passes its days and ticks on unchanged.
    days = held.Days();
    ticks = held.Ticks();
  } else if (IsDateTimeOrDouble(value)) {
    TCustomPgTimeStamp::DateTimeToPgTimeStamp(value.AsDouble(), days, ticks);
  } else if (value.VType() == varSQLTimeStamp) {
    TCustomPgTimeStamp::SQLTimeStampToPgTimeStamp(value.AsSQLTimeStamp(), days, ticks);
  } else if (IsText(value)) {
    TCustomPgTimeStamp::ParsePgTimeStamp(VarToStr(value), false, days, ticks);
  } else {
    RaiseCannotConvert();
  }
}

// Builds the start of an error message with at most 64 bytes of the text. If a two-byte character
// begins at byte 63, byte 64 is a continuation byte, so one byte is dropped and 63 are shown
// before the dots.
AnsiString TPgBufferConverter::ValueInMessage(std::string_view text) {
  constexpr std::size_t kShown = 64;
  AnsiString shown(text.substr(0, kShown));
  if (text.size() > kShown) {
    // Not inside a UTF-8 sequence.
    while (!shown.empty() && (static_cast<Byte>(text[shown.size()]) & 0xC0) == 0x80) shown.pop_back();
    shown += "...";
  }
  return "value \"" + shown + "\": ";
}

bool TPgBufferConverter::VarToPgBoolean(const Variant& value) {
  // Other kinds follow the variant's own boolean conversion; the word rules below are for text
  // alone.
  if (!IsText(value)) return value.AsBoolean();
  const AnsiString text = VarToStr(value);
  std::string_view word(text);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!word.empty() && blank(word.front())) word.remove_prefix(1);
  while (!word.empty() && blank(word.back())) word.remove_suffix(1);
  std::string lower(word);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A prefix of the word is enough where it is unambiguous, as the server's boolean input allows.
  auto prefixOf = [&](std::string_view full, std::size_t least) {
    // "T", "tr" and "true" all match "true", while "trues" is too long. "on" and "off" need two
    // letters since "o" fits both. An empty or blank text is shorter than each minimum and ends in
    // the error.
    return lower.size() >= least && lower.size() <= full.size() && full.compare(0, lower.size(), lower) == 0;
  };
  if (prefixOf("true", 1) || prefixOf("yes", 1) || prefixOf("on", 2) || lower == "1") return true;
  if (prefixOf("false", 1) || prefixOf("no", 1) || prefixOf("off", 2) || lower == "0") return false;
  throw EConvertError("invalid input syntax for type boolean: \"" + text + "\"");
}

TSharedRef<TPgInterval> TPgBufferConverter::VarToPgInterval(const Variant& value) {
  if (HoldsObject(value)) return ShareHeld<TPgInterval>(value, "TPgInterval");
  if (!IsText(value)) RaiseCannotConvert();
  auto interval = TSharedRef<TPgInterval>::Adopt(new TPgInterval());
  interval->SetAsString(VarToStr(value));
  return interval;
}

// The sub type chooses the class only for text, whose parsing depends on the shape. A held object
// is checked to be a TPgGeometric, but its shape is not compared with the sub type.
TSharedRef<TPgGeometric> TPgBufferConverter::VarToPgGeometric(const Variant& value, Word subType) {
  if (HoldsObject(value)) return ShareHeld<TPgGeometric>(value, "TPgGeometric");
  if (!IsText(value)) RaiseCannotConvert();
  TSharedRef<TPgGeometric> object;
  switch (subType) {
    case dtPgPoint:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgPoint());
      break;
    case dtPgLSeg:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgLSeg());
      break;
    case dtPgBox:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgBox());
      break;
    case dtPgPath:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgPath());
      break;
    case dtPgPolygon:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgPolygon());
      break;
    case dtPgCircle:
      object = TSharedRef<TPgGeometric>::Adopt(new TPgCircle());
      break;
    default:
      // Reached only for text with a sub type that is no shape, which is a caller's mistake rather
      // than bad data, hence the assertion error.
      throw EAssertionFailed("Geometric sub type " + std::to_string(subType), kBufferModule, __LINE__);
  }
  object->SetAsString(VarToStr(value));
  return object;
}

Integer TPgBufferConverter::VarToOID(const Variant& value) {
  if (HoldsObject(value)) {
    // A large object stands for its identifier.
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TPgSQLLargeObject")) RaiseCannotConvert();
    return static_cast<TPgSQLLargeObject*>(object)->OID();
  }
  return value.AsInteger();
}

AnsiString TPgBufferConverter::VarToCursorName(const Variant& value) {
  if (HoldsObject(value)) {
    // A reference cursor stands for its name.
    TObject* object = VarToObject(value);
    if (!object || !object->IsClassByName("TPgRefCursor")) RaiseCannotConvert();
    return static_cast<TPgRefCursor*>(object)->CursorName();
  }
  return CRVarToStr(value);
}

TBcd TPgBufferConverter::VarToBcdValue(const Variant& value) {
  switch (value.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      // These kinds have at most 32 bits, so each value fits the Int64 exactly.
      return IntegerToBcd(value.AsInt64());
    case varSingle:
    case varDouble:
      return DoubleToBcd(value.AsDouble());
    case varCurrency:
      // Exactly: a currency has up to 19 digits, more than a double keeps.
      return CurrToBcd(value.AsCurrency());
    case varLongWord:
    case varInt64:
    case varUInt64:
      // The wide integers go through their decimal text, which keeps each digit; a varUInt64 can
      // exceed the largest Int64.
      return StrToBcd(VarToStr(value));
    case varString:
    case varOleStr:
      return StrToBcd(VarToStr(value));
    case varFMTBcd:
      return value.AsBcd();
    default:
      // Null, date-times and held objects end here too, with EConvertError rather than the plain
      // Exception of RaiseCannotConvert.
      throw EConvertError(SCannotConvertType);
  }
}

// Tells whether a field of one type may fill an output parameter of another. Large texts accept
// strings and blobs, while a blob parameter accepts no strings.
bool TPgBufferConverter::IsOutputTypeCompatible(Word paramType, Word fieldType) {
  switch (paramType) {
    case dtBlob:
      return fieldType == dtBlob || fieldType == dtMemo || fieldType == dtWideMemo;
    case dtMemo:
    case dtWideMemo:
      return fieldType == paramType || fieldType == dtString || fieldType == dtBlob || fieldType == dtMemo ||
             fieldType == dtWideString || fieldType == dtWideMemo;
    case dtObject:
    case dtPgDate:
    case dtPgTime:
    case dtPgTimeStamp:
    case dtPgInterval:
    case dtPgTimeStampTZ:
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      // Here the types must be the same: a dtPgTimeStamp parameter refuses even a dtPgTimeStampTZ
      // field.
      return fieldType == paramType;
    default:
      // Other parameter types accept any field type at this point, so a value that does not
      // convert is not caught here.
      return true;
  }
}

}  // namespace tervane
