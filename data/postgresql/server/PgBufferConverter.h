#pragma once
// TPgBufferConverter: what the text and the binary value forms share. The readers of strings,
// memos and GUIDs copy a value from the message buffer into a record slot, always bounded by the
// slot and cut at a character boundary; the variant conversions turn a parameter value into the
// value object its type needs.
//
// A variant conversion answers a reference it owns: the object the variant holds (shared) or a
// new one made from the variant, released when the reference goes. A variant the conversion
// cannot use raises "Cannot convert type".

#include <string_view>

#include "data/memory/utilities/SharedObject.h"
#include "data/postgresql/types/PgConnectionSettings.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Bcd.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TFetchedText;
class TPgSQLNet;
class TValueArena;

// Decodes a value in place and answers its new length.
using TPgPieceDecoder = Integer (*)(Byte* data, Integer length);

// The message of every variant that cannot become the value wanted.
inline constexpr const char* SCannotConvertType = "Cannot convert type";

class TPgBufferConverter : public TObject {
  TERVANE_CLASS(TPgBufferConverter, TObject)

 public:
  TPgBufferConverter() = delete;

  // Readers. Each consumes exactly `length` bytes from `net`. `slot` has room for `slotSize`
  // bytes: the field's slot in the record, or the string-heap chunk of a heap string.

  // 8-bit text (data types 1, 20): the bytes, cut at a character boundary of the client encoding
  // to leave room for the zero byte; with trim, trailing blanks go.
  static void ReadString(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim, void* slot,
                         Integer slotSize);
  // UTF-16 text (25, 26) from UTF-8, cut without splitting a surrogate pair; with trim, trailing
  // blanks go.
  static void ReadWideString(TPgSQLNet& net, Integer length, bool trim, void* slot, Integer slotSize);
  // A GUID's text (29), cut to the slot.
  static void ReadGuid(TPgSQLNet& net, Integer length, void* slot, Integer slotSize);
  // A large object (13, 14): the bytes as one piece, decoded in place by `decode` when given (it
  // answers the decoded length, never more than it was given).
  static void ReadMemo(TPgSQLNet& net, Integer length, TBlob& blob, TPgPieceDecoder decode = nullptr);
  // A wide text large object (30): UTF-8 decoded into one piece of UTF-16 bytes.
  static void ReadWideMemo(TPgSQLNet& net, Integer length, TBlob& blob);

  // A text large object (14, 30) read into a held text carved from `arena` (FetchedText.h), decoded
  // as ReadMemo and ReadWideMemo decode it; null, with nothing read, when the value is too long
  // to be held.
  static TFetchedText* ReadHeldText(TPgSQLNet& net, Integer length, bool wide, TValueArena& arena);

  // The blob a slot refers to; EAssertionFailed when the slot holds none.
  static TBlob& SlotBlob(void* slot, Integer slotSize);
  // The value object a slot refers to, of the class named; EAssertionFailed otherwise.
  static TObject& SlotObject(void* slot, Integer slotSize, std::string_view className);

  // Variant conversions.
  // Whether a variant of `type` holds a 64-bit integer that AsInteger and AsInt64 answer as it is;
  // with `fitsInteger`, only the kinds whose every value an Integer holds.
  static bool IsIntegerKind(TVarType type, bool fitsInteger = false) {
    if (type == varInteger || type == varSmallint || type == varShortInt || type == varByte || type == varWord)
      return true;
    return !fitsInteger && (type == varInt64 || type == varLongWord);
  }
  static TSharedRef<TCustomPgTimeStamp> VarToPgDate(const Variant& value);
  // With wantZone, a time made from a date-time carries the present local offset.
  static TSharedRef<TCustomPgTimeStamp> VarToPgTime(const Variant& value, bool wantZone);
  static TSharedRef<TCustomPgTimeStamp> VarToPgTimeStamp(const Variant& value);
  // The days (and ticks) VarToPgDate and VarToPgTimeStamp would hold, without an object for a
  // date-time or a number: what encoding many values needs.
  static Integer VarToPgDays(const Variant& value);
  static void VarToPgTimeStampParts(const Variant& value, Integer& days, Int64& ticks);
  static TSharedRef<TPgInterval> VarToPgInterval(const Variant& value);
  // A new object is of the class of the sub type (115 to 120); another sub type is an internal
  // assertion failure.
  static TSharedRef<TPgGeometric> VarToPgGeometric(const Variant& value, Word subType);
  // A held large object gives its identifier, a held reference cursor its name; a held object of
  // another class is refused.
  static Integer VarToOID(const Variant& value);
  static AnsiString VarToCursorName(const Variant& value);
  // EConvertError "Cannot convert type" for a kind without a decimal value.
  static TBcd VarToBcdValue(const Variant& value);
  // "value \"<text>\": ", the start of a message about a value the client type cannot hold; a long
  // text is cut (at a character boundary) and marked "...".
  static AnsiString ValueInMessage(std::string_view text);
  // A Boolean parameter's value; a text is read as the server reads boolean input ("t", "yes",
  // "on", "1", any case, blanks around), anything else is EConvertError.
  static bool VarToPgBoolean(const Variant& value);

  // Whether an output parameter of paramType takes the value of a returned field of fieldType.
  static bool IsOutputTypeCompatible(Word paramType, Word fieldType);
};

}  // namespace tervane
