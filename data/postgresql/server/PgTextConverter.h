#pragma once
// TPgTextConverter: values in the server's text form. ReadValue stores a value of a data row into
// its record slot by the field's data type; ValueToText makes the text of a parameter value (SQL
// literal, COPY field or plain text), and EscapeText quotes and escapes it.
//
// A large object's slot holds the record set's TPgSQLLargeObject, which takes the OID read. A
// composite value's slot holds its TPgRow, which parses the composite text; a reference cursor
// column is named by the record set, one inside a composite value here.

#include <string_view>

#include "data/postgresql/server/PgBufferConverter.h"
#include "data/postgresql/types/PgConnectionSettings.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TPgRowType;
class TPgSQLNet;

class TPgTextConverter : public TPgBufferConverter {
  TERVANE_CLASS(TPgTextConverter, TPgBufferConverter)

 public:
  // Reads exactly `length` bytes (never called for NULL) and stores them in `slot`, which has
  // room for `slotSize` bytes: the field's slot in the record, or for a heap string (20, 26) the
  // chunk the caller took from the string heap. Slots of object, blob and heap kinds hold a
  // reference to the object the record set made for the value. `trim` drops trailing blanks of
  // character values. A failed read leaves the slot partly written.
  static void ReadValue(TPgSQLNet& net, Integer length, const TPgConnectionSettings& settings, bool trim,
                        Word subType, Word dataType, void* slot, Integer slotSize);

  // A value of a scalar, date-time, interval, geometric, large-object or cursor kind from its
  // server text (the second half of ReadValue, for texts already taken apart, as the attributes
  // of a composite value are). Not for strings, GUIDs, blobs or composites.
  static void StoreText(const AnsiString& text, Word subType, Word dataType, void* slot, Integer slotSize);

  // The text of `value` as `dataType`: quoted as an SQL literal with `quote` where the type is
  // written quoted, escaped as a COPY field with `copyMode`. `eString`: the server takes E''.
  // `rowType`: the composite type the server asked for, when known; a held row of another type is
  // refused (its text would be read as the asked type's attributes).
  static AnsiString ValueToText(const Variant& value, Word dataType, bool eString, bool copyMode, bool quote,
                                bool useUnicode, Word subType, const TPgRowType* rowType = nullptr);
  static AnsiString EscapeText(std::string_view text, bool quote, bool eString, bool copyMode, bool isBytea);
  // The COPY field of `value` (not NULL) written straight into `net`: what ValueToText gives in
  // copy mode, without a text of its own for a string, an integer or a date-time. A time stamp's
  // local offset is by `zone` when given (a load's rules), else by the local zone as it is now.
  static void WriteCopyField(TPgSQLNet& net, const Variant& value, Word dataType, bool useUnicode, Word subType,
                             const TPgTimeZoneRules* zone = nullptr);
  // The values a bulk load sends most: integers into integer columns, 8-bit text without
  // UseUnicode, date-times into time stamps. CopyFieldEncoding says which of them a column of these
  // types takes (None: none), once per column of a load. WriteCommonCopyField writes `separator`
  // (none for 0) and the field WriteCopyField would write for such a value, a time stamp's local
  // offset by the load's zone rules. False, writing nothing, for a value of another kind and for
  // one that does not convert (WriteCopyField raises its error).
  enum class TCopyFieldEncoding : Byte { None, Integer, Text, TimeStamp, ZonedTimeStamp };
  static TCopyFieldEncoding CopyFieldEncoding(bool useUnicode, Word subType, Word dataType);
  // What the fields of one load share: the local zone's rules, read once as it starts, and the
  // texts of its time stamps written so far (their last date).
  struct TCopyFieldContext {
    explicit TCopyFieldContext(const TPgTimeZoneRules& zone) : Zone(zone) {}
    TPgTimeZoneRules Zone;
    TPgWireStampWriter Stamps;
  };
  static bool WriteCommonCopyField(TCopyFieldEncoding encoding, const Variant& value, char separator,
                                   TCopyFieldContext& context, TPgSQLNet& net);

  // The bytea text forms, decoded in place; answer the byte count. EConvertError "Invalid BYTEA
  // string" for a text that is not of the form (odd, short, not hexadecimal, a lone backslash):
  // copying such bytes as they stand would hand the program data the server never held, with no
  // sign that it is wrong.
  static Integer DecodeByteaHex(Byte* data, Integer length);
  static Integer DecodeByteaEscape(Byte* data, Integer length);
  // Money text ("-$1,234.56"): the digits in cents, whatever the currency sign and separators.
  static double ParseMoney(std::string_view text);
  // A numeric text as a currency's raw value, rounded half away from zero at four decimals.
  // EConvertError for NaN, an infinity or a value beyond the currency's range.
  static Int64 ParseCurrency(std::string_view text);

 private:
  // ReadValue's part for the kinds read from their whole text.
  static void StoreReadText(const std::string& text, const TPgConnectionSettings& settings, Word subType,
                            Word dataType, void* slot, Integer slotSize);
};

}  // namespace tervane
