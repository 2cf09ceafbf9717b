/*
 * Describes PostgreSQL composite types from the server's catalog and holds their values in flat
 * row buffers. TPgRowType finds the type first, then reads its columns through the table
 * identifier, giving each attribute a slot offset; after the slots comes one null byte per
 * attribute. TPgRow allocates a buffer of that layout on first use and keeps plain values in the
 * slots and, for richer kinds, a pointer to a reference-counted object. Named access goes through
 * SplitPath, which passes "a.b" on to the nested row, while ParseRowText and RowToText turn the
 * whole row from and to the server's text form. Since freeing a buffer needs the row type to find
 * its objects, the buffer goes before the type is changed or dropped.
 */
#include "data/postgresql/server/PgRowTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "data/access/sql/SQLInfo.h"
#include "data/memory/store/Blob.h"
#include "data/memory/utilities/Marshal.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "data/postgresql/server/PgBufferConverter.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLMetaData.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/types/PgCharBoundary.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/DateTime.h"

namespace tervane {

namespace {
// Filling the null bytes with this value at allocation makes a new row all NULL.
constexpr Byte kRowNull = 255;

// Slots of a row buffer are unaligned.
template <class T>
T RowRead(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}
template <class T>
void RowWrite(void* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}
constexpr Byte kRowValue = 0;

// The first row's value of a column of a metadata answer, as text ("" for NULL).
AnsiString MetaText(TData& data, Byte* recBuf, const char* column) {
  TFieldDesc* field = data.FindField(column);
  // A missing column reads as "", like NULL, so the numeric callers fall back to their StrToIntDef
  // default in both cases.
  if (!field) return AnsiString();
  const Integer fieldNo = field->FieldNo();
  return data.GetNull(fieldNo, recBuf) ? AnsiString() : data.GetFieldAsVariant(fieldNo, recBuf).AsString();
}

// Empty text needs quotes because nothing at all between two commas means NULL: "" is an empty
// string, while (1,,2) has a NULL in the middle.
bool RowTextNeedsQuotes(const AnsiString& text) {
  if (text.empty()) return true;
  for (char c : text)
    if (c == ' ' || c == '"' || c == '(' || c == ')' || c == ',' || c == '\\') return true;
  return false;
}

// Large objects are left out on purpose: RowToText writes a blob's contents but a large object's
// identifier, so it must tell the two apart.
bool IsRowBlobKind(Integer dataType) { return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo; }

bool IsRowDateTimeObject(Integer dataType) {
  return dataType == dtPgDate || dataType == dtPgTime || dataType == dtPgTimeStamp || dataType == dtPgTimeStampTZ;
}

// A range test, so the geometric type numbers must stay contiguous from dtPgPoint to dtPgCircle,
// with no other kind between them.
bool IsRowGeometric(Integer dataType) { return dataType >= dtPgPoint && dataType <= dtPgCircle; }

// Kinds whose slot holds an object that is shared between copies, each holding a reference.
bool IsRowSharedKind(Integer dataType) {
  return IsRowBlobKind(dataType) || dataType == dtPgLargeObject || dataType == dtCursor;
}

// Being noreturn, these can end a branch that has no value to give, as the default case of
// GetAttributeAsVariant does.
[[noreturn]] void CannotConvertRowValue() { throw EConvertError("Cannot convert type"); }
[[noreturn]] void InvalidRowString() { throw EConvertError(SInvalidRowString); }

}  // namespace

// Two nulls count as the same type. A type not yet described has identifier 0 and equals only
// itself, so two undescribed types are not taken for one another.
bool PgSameRowType(const TPgRowType* a, const TPgRowType* b) {
  return a == b || (a && b && a->TypeOID != 0 && a->TypeOID == b->TypeOID);
}

// TPgRowType ---------------------------------------------------------------------------------------

bool TPgRowType::DescribeByName(TPgSQLConnection& connection, const AnsiString& name) {
  const TSQLInfo& info = connection.GetSQLInfo();
  AnsiString schema;
  AnsiString typeName;
  // Only the first point separates schema from type name: "a.b.c" gives schema "a" and type "b.c".
  // Without a point the connection's cached schema is used.
  const std::size_t point = name.find('.');
  if (point != AnsiString::npos) {
    schema = info.NormalizeName(name.substr(0, point), false, true);
    typeName = info.NormalizeName(name.substr(point + 1), false, true);
  } else {
    schema = connection.GetCachedSchema();
    typeName = info.NormalizeName(name, false, true);
  }
  // Catalog forms: quoted, so that the metadata's normalising leaves them as they are.
  return Describe(connection, "DATATYPE_SCHEMA=" + info.QuoteName(schema) + "\r\nDATATYPE_NAME=" +
                                  info.QuoteName(typeName) + "\r\nDATATYPE_TYPE=c");
}

// The identifier alone selects the type, so no schema is needed; the restriction to kind c keeps
// the search to composite types, as in DescribeByName.
bool TPgRowType::DescribeByOID(TPgSQLConnection& connection, Integer oid) {
  return Describe(connection, "DATATYPE_OID=" + IntToStr(oid) + "\r\nDATATYPE_TYPE=c");
}

// The catalog queries run with no transaction of their own: a PostgreSQL command takes no
// transaction object (it runs in the connection's session, in whatever transaction the server has
// open there), so the connection's internal transaction would change nothing.
bool TPgRowType::Describe(TPgSQLConnection& connection, const AnsiString& restrictions) {
  TPgSQLMetaData metaData;
  TStringList lines;
  lines.SetText(restrictions);
  TData& answer = metaData.GetMetaData(&connection, nullptr, "DataTypes", lines);
  Byte* recBuf = answer.AllocRecBuf();
  answer.SetToBegin();
  answer.GetNextRecord(recBuf);
  // End of data is known only after the first fetch, so the test must follow GetNextRecord. With
  // no row found, the identifiers, name and attributes stay as they were and the caller gets
  // false.
  const bool found = !answer.GetEOF();
  if (found) {
    const TSQLInfo& info = connection.GetSQLInfo();
    // Both identifiers are set before ReadAttributes runs, because that method selects the columns
    // by TableOID.
    TypeOID = StrToIntDef(MetaText(answer, recBuf, "datatype_oid"), 0);
    TableOID = StrToIntDef(MetaText(answer, recBuf, "table_oid"), 0);
    SetName(info.QuoteIfNeed(MetaText(answer, recBuf, "datatype_schema")) + "." +
            info.QuoteIfNeed(MetaText(answer, recBuf, "datatype_name")));
  }
  answer.FreeRecBuf(recBuf);
  answer.Close();
  // Runs only after the first answer is closed, so the two catalog answers are never open
  // together.
  if (found) ReadAttributes(connection);
  return found;
}

void TPgRowType::ReadAttributes(TPgSQLConnection& connection) {
  // Attributes and size are cleared together: AddAttribute takes the next number from the
  // attribute count and the next offset from the size, so a leftover of either would shift the
  // layout when a type is described again.
  ClearAttributes();
  SetSize(0);
  TPgSQLMetaData metaData;
  TStringList lines;
  lines.Add("TABLE_OID=" + IntToStr(TableOID));
  TData& answer = metaData.GetMetaData(&connection, nullptr, "Columns", lines);
  struct TColumn {
    AnsiString name;
    Integer typeOid;
    Integer modifier;
  };
  // The columns are collected and the answer closed before a type is mapped, so the work done by
  // AddAttribute does not run in the middle of reading this answer.
  std::vector<TColumn> columns;
  Byte* recBuf = answer.AllocRecBuf();
  answer.SetToBegin();
  for (answer.GetNextRecord(recBuf); !answer.GetEOF(); answer.GetNextRecord(recBuf))
    columns.push_back({MetaText(answer, recBuf, "column_name"), StrToIntDef(MetaText(answer, recBuf, "data_type"), 0),
                       StrToIntDef(MetaText(answer, recBuf, "type_modifier"), -1)});
  answer.FreeRecBuf(recBuf);
  answer.Close();
  for (const TColumn& column : columns) AddAttribute(connection, column.name, column.typeOid, column.modifier);
  SetDataType(dtObject);
  // One null byte per attribute follows the slots. Two attributes with slots of 4 and 8 bytes give
  // Size 12, null bytes at 12 and 13, and a BufferSize of 14.
  BufferSize = AttributeCount() + Size();
}

// Appends one attribute, so calls must come in column order. The type modifier is first split into
// length and scale, from which the mapping picks the data type and the slot size.
void TPgRowType::AddAttribute(TPgSQLConnection& connection, const AnsiString& name, Integer typeOid,
                              Integer typeModifier) {
  auto attribute = std::make_unique<TPgAttribute>();
  attribute->SetName(name);
  // Numbers start at 1; NullByte relies on that when it subtracts 1.
  attribute->SetAttributeNo(AttributeCount() + 1);
  attribute->TypeOID = typeOid;
  Integer length = 0;
  Integer scale = 0;
  TPgSQLTypes::DecodeTypeModifier(typeOid, typeModifier, length, scale);
  TPgMapSwitches switches;
  switches.UnknownAsString = true;
  switches.FlatBuffers = true;
  switches.LongStrings = true;
  const TPgTypeMapping mapping = connection.GetTypes().MapType(typeOid, length, scale, nullptr, switches);
  attribute->SetDataType(static_cast<SmallInt>(mapping.DataType));
  attribute->SetSubDataType(static_cast<SmallInt>(mapping.SubDataType));
  attribute->SetLength(static_cast<SmallInt>(mapping.Length));
  attribute->SetScale(static_cast<SmallInt>(mapping.Scale));
  attribute->SetSize(mapping.Size);
  attribute->SetFixed(mapping.Fixed);
  // The slot begins where the previous ones end, with no padding: sizes 2, 8 and 4 give offsets 0,
  // 2 and 10. This must come before the size grows below, and it is why slots are read and written
  // through memcpy.
  attribute->SetOffset(Size());
  TAttribute* added = TObjectType::AddAttribute(std::move(attribute));
  // For a composite attribute this is the type its nested row is created with.
  if (mapping.RowType) added->SetObjectType(mapping.RowType);
  SetSize(Size() + mapping.Size);
}

// TPgRow -------------------------------------------------------------------------------------------

TPgRow::TPgRow(TPgRowType* rowType) { SetObjectType(rowType); }

// The buffer is freed while the row type is still set: without the type FreeBuffer could not tell
// which slots hold objects, and their references would be lost.
TPgRow::~TPgRow() {
  FreeBuffer();
  SetObjectType(nullptr);
}

// The cast is unchecked; it holds as long as the object type is set only through the constructor
// and SetRowType, which take a TPgRowType.
TPgRowType* TPgRow::GetRowType() const { return static_cast<TPgRowType*>(ObjectType()); }

// Changing the type drops the value, as the old buffer has the old layout. Setting the same type
// again keeps it.
void TPgRow::SetRowType(TPgRowType* rowType) {
  if (rowType == GetRowType()) return;
  FreeBuffer();
  SetObjectType(rowType);
}

// Hands the connection on to nested rows, large objects and cursors that exist already. Without a
// buffer there is nothing to update: NewAttributeObject gives the stored connection to the objects
// it creates later.
void TPgRow::SetConnection(TPgSQLConnection* connection) {
  connection_ = connection;
  TPgRowType* rowType = GetRowType();
  if (!buffer_ || !rowType) return;
  // Null bytes are not looked at, because a NULL attribute has its object in the slot too and may
  // get a value later.
  for (Integer i = 0; i < rowType->AttributeCount(); ++i) {
    TAttribute* attribute = rowType->Attributes(i);
    const Byte* slot = buffer_ + attribute->Offset();
    switch (attribute->DataType()) {
      case dtObject:
        SlotRow(slot)->SetConnection(connection);
        break;
      case dtPgLargeObject:
        static_cast<TPgSQLLargeObject*>(SlotObject(slot))->SetConnection(connection);
        break;
      case dtCursor: {
        auto* cursor = static_cast<TPgRefCursor*>(SlotObject(slot));
        // The cursor is given its own current name again, so only its connection changes.
        cursor->AssignCursor(connection, cursor->CursorName());
        break;
      }
      default:
        break;
    }
  }
}

TPgRowType& TPgRow::CheckRowType() const {
  TPgRowType* rowType = GetRowType();
  if (!rowType) throw Exception(SRowTypeNotSet);
  return *rowType;
}

// Compares without regard to case and returns the first match, so of two attributes that differ
// only in case the later one is not reached by name. Returns null when none matches, which
// SplitPath depends on.
TPgAttribute* TPgRow::NamedAttribute(const AnsiString& name) const {
  TPgRowType& rowType = CheckRowType();
  const AnsiString upper = AnsiUpperCase(name);
  for (Integer i = 0; i < rowType.AttributeCount(); ++i)
    if (AnsiUpperCase(rowType.Attributes(i)->Name()) == upper) return static_cast<TPgAttribute*>(rowType.Attributes(i));
  return nullptr;
}

TPgAttribute& TPgRow::Attribute(const AnsiString& name) const {
  if (TPgAttribute* named = NamedAttribute(name)) return *named;
  return static_cast<TPgAttribute&>(*CheckRowType().AttributeByName(name));
}

// With make set, the nested row is handed out even when its holder is NULL, and the buffer is
// created if need be; otherwise path.row stays null for a NULL holder. Callers that write a value
// set the holder's null byte themselves.
bool TPgRow::SplitPath(const AnsiString& name, bool make, TNestedPath& path) {
  // An attribute's own name may hold a point ("a.b"): the name is a path only when no attribute
  // has it whole, and its first part is the shortest one that names a composite attribute.
  if (name.find('.') == AnsiString::npos || NamedAttribute(name)) return false;
  TPgAttribute* holder = nullptr;
  std::size_t dot = 0;
  // For "a.b.c" with a composite attribute "a.b" and no "a", the first pass tries "a" and moves
  // on, the second finds "a.b" and leaves "c" as the rest. The rest may be a path again, which the
  // nested row splits in turn.
  while ((dot = name.find('.', dot)) != AnsiString::npos) {
    holder = NamedAttribute(name.substr(0, dot));
    if (holder && holder->DataType() == dtObject) break;
    holder = nullptr;
    ++dot;
  }
  if (!holder) {
    AnsiString message = "Attribute ";
    message.append(name).append(" not found");
    throw Exception(message);
  }
  path.holder = holder;
  path.rest = name.substr(dot + 1);
  path.row = nullptr;
  if (make || (buffer_ && *NullByte(*holder) != kRowNull)) path.row = SlotRow(GetBuffer() + holder->Offset());
  return true;
}

// Valid only for a dtObject slot; like the two readers below it, it trusts the caller to have
// checked the kind and adds no reference.
TPgRow* TPgRow::SlotRow(const Byte* slot) { return RowRead<TPgRow*>(slot); }

TBlob* TPgRow::SlotBlob(const Byte* slot) { return RowRead<TBlob*>(slot); }

TSharedObject* TPgRow::SlotObject(const Byte* slot) { return RowRead<TSharedObject*>(slot); }

// Decides whether a slot holds a pointer or plain bytes. Allocation, freeing and copying all go by
// it, so a kind counted here needs a case in NewAttributeObject as well, or its slot would stay
// null.
bool TPgRow::IsObjectKind(Integer dataType) {
  return dataType == dtObject || IsRowSharedKind(dataType) || IsRowDateTimeObject(dataType) ||
         dataType == dtPgInterval || IsRowGeometric(dataType);
}

// Creates the empty object for one slot; the buffer then owns it and FreeBuffer releases it. A
// nested row gets its type and connection here but no buffer of its own until it is first used.
TSharedObject* TPgRow::NewAttributeObject(const TAttribute& attribute) const {
  const Integer subType = attribute.SubDataType();
  switch (attribute.DataType()) {
    case dtObject: {
      auto* nested = new TPgRow(static_cast<TPgRowType*>(attribute.ObjectType()));
      nested->connection_ = connection_;
      return nested;
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
      return new TBlob(attribute.DataType() == dtWideMemo);
    case dtPgLargeObject:
      return new TPgSQLLargeObject(connection_);
    case dtCursor: {
      auto* cursor = new TPgRefCursor();
      cursor->AssignCursor(connection_, AnsiString());
      return cursor;
    }
    case dtPgDate:
      return new TPgDate();
    case dtPgTime: {
      auto* time = new TPgTime();
      time->SetHasTimeZone(subType == dtPgTimeTZ);
      return time;
    }
    case dtPgTimeStamp:
    case dtPgTimeStampTZ: {
      auto* stamp = new TPgTimeStamp();
      // Either the main type or the subtype can mark a time zone. The flag belongs to the
      // attribute, and SetAttributeAsVariant keeps it when a new value is assigned.
      stamp->SetHasTimeZone(attribute.DataType() == dtPgTimeStampTZ || subType == dtPgTimeStampTZ);
      return stamp;
    }
    case dtPgInterval:
      return new TPgInterval();
    case dtPgPoint:
      return new TPgPoint();
    case dtPgLSeg:
      return new TPgLSeg();
    case dtPgBox:
      return new TPgBox();
    case dtPgPath:
      return new TPgPath();
    case dtPgPolygon:
      return new TPgPolygon();
    case dtPgCircle:
      return new TPgCircle();
    default:
      return nullptr;
  }
}

// Creates the buffer on first use; a row without one counts as all NULL. Throws when no row type
// is set.
Byte* TPgRow::GetBuffer() {
  if (buffer_) return buffer_;
  TPgRowType& rowType = CheckRowType();
  auto buffer = std::make_unique<Byte[]>(static_cast<std::size_t>(rowType.BufferSize));
  std::memset(buffer.get(), 0, static_cast<std::size_t>(rowType.Size()));
  std::memset(buffer.get() + rowType.Size(), kRowNull, static_cast<std::size_t>(rowType.AttributeCount()));
  // Stored before the objects are created, so that FreeBuffer can release those already made if a
  // later one fails.
  buffer_ = buffer.release();
  // The value objects live in their slots from the start, each owned by the buffer. Slots not
  // reached yet stay null, which FreeBuffer skips, should a constructor fail.
  for (Integer i = 0; i < rowType.AttributeCount(); ++i) {
    TAttribute* attribute = rowType.Attributes(i);
    if (IsObjectKind(attribute->DataType())) RowWrite(buffer_ + attribute->Offset(), NewAttributeObject(*attribute));
  }
  return buffer_;
}

// Releases one reference per object slot, then the memory. Blobs, large objects and cursors shared
// with another row live on there.
void TPgRow::FreeBuffer() {
  if (!buffer_) return;
  if (TPgRowType* rowType = GetRowType()) {
    for (Integer i = 0; i < rowType->AttributeCount(); ++i) {
      TAttribute* attribute = rowType->Attributes(i);
      if (IsObjectKind(attribute->DataType())) TSharedObject::Release(SlotObject(buffer_ + attribute->Offset()));
    }
  }
  delete[] buffer_;
  buffer_ = nullptr;
}

// Creates the buffer if there is none, so readers test buffer_ first to avoid allocating. With 12
// bytes of slots, attribute 2 has its null byte at 12 + 2 - 1 = 13.
Byte* TPgRow::NullByte(const TAttribute& attribute) {
  return GetBuffer() + CheckRowType().Size() + attribute.AttributeNo() - 1;
}

// Copies by kind: a nested row attribute by attribute, date, interval and geometric objects by
// value into the object already in the slot. Blobs, large objects and cursors become shared, so a
// change made to such an object through one row shows in the other.
void TPgRow::CopyAttributeObject(const TAttribute& attribute, Byte* slot, const Byte* sourceSlot) {
  const Integer type = attribute.DataType();
  TSharedObject* source = SlotObject(sourceSlot);
  TSharedObject* target = SlotObject(slot);
  // An empty source slot leaves the target alone, and an object already shared by both slots needs
  // no further reference.
  if (!source || source == target) return;
  if (type == dtObject) {
    SlotRow(slot)->CopyFrom(*static_cast<TPgRow*>(source));
  } else if (IsRowSharedKind(type)) {
    // Shared, with a reference for this row, so that each row releases only what it holds.
    source->AddRef();
    TSharedObject::Release(target);
    RowWrite(slot, source);
  } else if (IsRowDateTimeObject(type)) {
    static_cast<TCustomPgTimeStamp*>(target)->Assign(*static_cast<TCustomPgTimeStamp*>(source));
  } else if (type == dtPgInterval) {
    static_cast<TPgInterval*>(target)->Assign(*static_cast<TPgInterval*>(source));
  } else if (IsRowGeometric(type)) {
    static_cast<TPgGeometric*>(target)->Assign(*static_cast<TPgGeometric*>(source));
  }
}

// Both rows must have the very same type object, since the copy uses one layout for both. A source
// without a buffer is all NULL, so the target drops its own. The target's connection is not
// changed.
void TPgRow::CopyFrom(TPgRow& source) {
  Assert(source.GetRowType() == GetRowType(), "PgRowTypes", __LINE__, "Rows of different types");
  if (&source == this) return;
  if (!source.buffer_) {
    FreeBuffer();
    return;
  }
  TPgRowType& rowType = CheckRowType();
  Byte* buffer = GetBuffer();
  // Null bytes are copied in one block, and the slots are copied below even for NULL attributes.
  std::memcpy(buffer + rowType.Size(), source.buffer_ + rowType.Size(),
              static_cast<std::size_t>(rowType.AttributeCount()));
  for (Integer i = 0; i < rowType.AttributeCount(); ++i) {
    TAttribute* attribute = rowType.Attributes(i);
    const Integer offset = attribute->Offset();
    if (IsObjectKind(attribute->DataType()))
      CopyAttributeObject(*attribute, buffer + offset, source.buffer_ + offset);
    else
      std::memcpy(buffer + offset, source.buffer_ + offset, static_cast<std::size_t>(attribute->Size()));
  }
}

// Gives the raw value. With borrowed true the pointer leads into the row's buffer and lasts only
// as long as that; with borrowed false the caller must free it, even when isNull is true, since
// dates are converted without regard to the null byte. For object kinds the pointer is to the
// slot, not to the object.
void TPgRow::GetAttributeValue(const AnsiString& name, void*& value, bool& borrowed, bool& isNull) {
  borrowed = true;
  value = nullptr;
  isNull = true;
  if (!buffer_) return;
  TNestedPath path;
  if (SplitPath(name, false, path)) {
    if (path.row) path.row->GetAttributeValue(path.rest, value, borrowed, isNull);
    return;
  }
  TPgAttribute& attribute = Attribute(name);
  isNull = *NullByte(attribute) == kRowNull;
  Byte* slot = buffer_ + attribute.Offset();
  const Integer type = attribute.DataType();
  if (type != dtDate && type != dtTime && type != dtDateTime) {
    value = slot;
    return;
  }
  // The exchange forms of the record store, in memory the caller frees.
  const TTimeStamp stamp = DateTimeToTimeStamp(RowRead<double>(slot));
  // A slot of 1.5 has the date DateDelta + 1 and the time 43200000: a dtDate gives the first, a
  // dtTime the second, and a dtDateTime both as one count of milliseconds.
  if (type == dtDateTime) {
    value = Marshal::AllocHGlobal(sizeof(double));
    RowWrite(value, static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time);
  } else {
    value = Marshal::AllocHGlobal(sizeof(Integer));
    RowWrite(value, type == dtDate ? stamp.Date : stamp.Time);
  }
  borrowed = false;
}

// Takes the form GetAttributeValue gives: a day number or milliseconds for dates and times, the
// address of a slot holding a pointer for object kinds, and otherwise at least the attribute's
// Size in bytes. A null pointer sets NULL.
void TPgRow::SetAttributeValue(const AnsiString& name, const void* value) {
  TNestedPath path;
  if (SplitPath(name, value != nullptr, path)) {
    if (!path.row) return;  // a NULL enclosing row keeps its attributes NULL
    path.row->SetAttributeValue(path.rest, value);
    // Done after the nested row has taken the value, so a failure there does not turn a NULL
    // holder into a value.
    if (value) *NullByte(*path.holder) = kRowValue;
    return;
  }
  TPgAttribute& attribute = Attribute(name);
  if (!value) {
    SetAttrIsNull(name, true);
    return;
  }
  Byte* slot = GetBuffer() + attribute.Offset();
  switch (attribute.DataType()) {
    case dtDate: {
      const Integer day = RowRead<Integer>(value);
      TTimeStamp stamp;
      stamp.Date = day;
      // The reverse of the reading: DateDelta + 1 is stored as 1.0. Day numbers of zero or less go
      // through the general conversion.
      RowWrite(slot, day > 0 ? static_cast<double>(Int64{day} - DateDelta) : memutils::TimeStampToDateTime(stamp));
      break;
    }
    case dtTime: {
      TTimeStamp stamp;
      stamp.Time = RowRead<Integer>(value);
      // Day DateDelta is day zero of a date-time, so only the fraction remains: 43200000
      // milliseconds are stored as 0.5.
      stamp.Date = DateDelta;
      RowWrite(slot, static_cast<double>(memutils::TimeStampToDateTime(stamp)));
      break;
    }
    case dtDateTime:
      RowWrite(slot, static_cast<double>(memutils::TimeStampToDateTime(MSecsToTimeStamp(RowRead<double>(value)))));
      break;
    default:
      if (IsObjectKind(attribute.DataType()))
        CopyAttributeObject(attribute, slot, static_cast<const Byte*>(value));
      else
        std::memcpy(slot, value, static_cast<std::size_t>(attribute.Size()));
      break;
  }
  *NullByte(attribute) = kRowValue;
}

bool TPgRow::GetAttrIsNull(const AnsiString& name) {
  if (!buffer_) return true;
  TNestedPath path;
  // An attribute inside a NULL nested row is NULL too, whatever the nested buffer still holds.
  if (SplitPath(name, false, path)) return !path.row || path.row->GetAttrIsNull(path.rest);
  return *NullByte(Attribute(name)) == kRowNull;
}

// Changes only the null byte; slot and object keep their contents. Clearing NULL therefore brings
// back the former value, or zero or an empty object in a new buffer. Setting NULL inside a NULL
// nested row does nothing, while clearing it there makes the enclosing row a value as well.
void TPgRow::SetAttrIsNull(const AnsiString& name, bool isNull) {
  TNestedPath path;
  if (SplitPath(name, !isNull, path)) {
    if (!path.row) return;
    path.row->SetAttrIsNull(path.rest, isNull);
    if (!isNull) *NullByte(*path.holder) = kRowValue;
    return;
  }
  TPgAttribute& attribute = Attribute(name);
  *NullByte(attribute) = isNull ? kRowNull : kRowValue;
}

// With asObject an object kind is returned as the object in its slot; without it, as text or blob
// contents. NULL gives a null variant either way.
Variant TPgRow::GetAttributeAsVariant(const AnsiString& name, bool asObject) {
  if (!buffer_) return Null();
  TNestedPath path;
  if (SplitPath(name, false, path)) return path.row ? path.row->GetAttributeAsVariant(path.rest, asObject) : Null();
  TPgAttribute& attribute = Attribute(name);
  if (*NullByte(attribute) == kRowNull) return Null();
  const Byte* slot = buffer_ + attribute.Offset();
  const Integer type = attribute.DataType();
  if (asObject && IsObjectKind(type)) return VarFromObject(SlotObject(slot));
  switch (type) {
    case dtString:
    // A uuid attribute is held as its text, as a GUID field is, and reads as that string.
    case dtGuid:
      // The length is bounded by the slot size, so text that fills the slot with no terminator is
      // not read past its end.
      return Variant(AnsiString(reinterpret_cast<const char*>(slot),
                                strnlen(reinterpret_cast<const char*>(slot), static_cast<std::size_t>(attribute.Size()))));
    case dtWideString: {
      WideString text;
      for (Integer at = 0; at + 1 < attribute.Size(); at += 2) {
        const char16_t c = RowRead<char16_t>(slot + at);
        if (c == 0) break;
        text += c;
      }
      return Variant(text);
    }
    case dtInt16:
      return Variant(static_cast<Integer>(RowRead<SmallInt>(slot)));
    case dtInt32:
      return Variant(RowRead<Integer>(slot));
    case dtInt64:
      return Variant(RowRead<Int64>(slot));
    case dtBoolean:
      // A boolean takes two bytes in its slot, so reader and writer must both use Word.
      return Variant(RowRead<Word>(slot) != 0);
    case dtFloat:
      return Variant(RowRead<double>(slot));
    case dtMoney:
      // Kept as the readers store it: a double.
      return Variant(DoubleToCurr(RowRead<double>(slot)));
    case dtCurrency:
      return Variant(Currency::FromRaw(RowRead<Int64>(slot)));
    case dtBcd:
      return Variant(RowRead<TBcd>(slot));
    case dtDate:
    case dtTime:
    case dtDateTime:
      return VarFromDateTime(RowRead<double>(slot));
    case dtObject:
      return Variant(SlotRow(slot)->RowToText());
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
    case dtPgLargeObject: {
      TBlob* blob = SlotBlob(slot);
      if (blob->IsUnicode()) return Variant(blob->GetAsWideString());
      return Variant(blob->GetAsString());
    }
    case dtCursor:
      return Variant(static_cast<TPgRefCursor*>(SlotObject(slot))->CursorName());
    case dtPgInterval:
      return Variant(static_cast<TPgInterval*>(SlotObject(slot))->GetAsString());
    default:
      if (IsRowDateTimeObject(type)) return Variant(static_cast<TCustomPgTimeStamp*>(SlotObject(slot))->GetAsString());
      if (IsRowGeometric(type)) return Variant(static_cast<TPgGeometric*>(SlotObject(slot))->GetAsString());
      CannotConvertRowValue();
  }
}

// A null or empty variant sets NULL. Object kinds are changed inside the object already in the
// slot; other kinds are built in a separate image and copied over whole.
void TPgRow::SetAttributeAsVariant(const AnsiString& name, const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    SetAttrIsNull(name, true);
    return;
  }
  TNestedPath path;
  if (SplitPath(name, true, path)) {
    // The path was split with make set, so the nested row is there even if its holder was NULL.
    path.row->SetAttributeAsVariant(path.rest, value);
    *NullByte(*path.holder) = kRowValue;
    return;
  }
  TPgAttribute& attribute = Attribute(name);
  const Integer size = attribute.Size();
  const Integer type = attribute.DataType();
  Byte* slot = GetBuffer() + attribute.Offset();
  if (IsObjectKind(type)) {
    TSharedObject* object = SlotObject(slot);
    switch (type) {
      case dtObject:
        SlotRow(slot)->ParseRowText(value.AsString());
        break;
      case dtBlob:
      case dtMemo:
      case dtWideMemo:
      case dtPgLargeObject: {
        TBlob* blob = SlotBlob(slot);
        if (blob->IsUnicode())
          blob->SetAsWideString(value.AsWideString());
        else
          blob->SetAsString(value.AsString());
        break;
      }
      case dtPgInterval:
        static_cast<TPgInterval*>(object)->Assign(*TPgBufferConverter::VarToPgInterval(value).Get());
        break;
      default:
        if (IsRowDateTimeObject(type)) {
          // Converted first: a value that is not one leaves the attribute as it was.
          auto& stamp = static_cast<TCustomPgTimeStamp&>(*object);
          TSharedRef<TCustomPgTimeStamp> converted =
              type == dtPgDate   ? TPgBufferConverter::VarToPgDate(value)
              : type == dtPgTime ? TPgBufferConverter::VarToPgTime(value, stamp.HasTimeZone())
                                 : TPgBufferConverter::VarToPgTimeStamp(value);
          // Assign may bring the converted value's zone flag along, so the attribute's own flag is
          // kept and put back.
          const bool withZone = stamp.HasTimeZone();
          stamp.Assign(*converted.Get());
          stamp.SetHasTimeZone(withZone);
        } else if (IsRowGeometric(type)) {
          static_cast<TPgGeometric*>(object)->Assign(
              *TPgBufferConverter::VarToPgGeometric(value, static_cast<Word>(type)).Get());
        } else {
          CannotConvertRowValue();  // a cursor is only named by the server
        }
        break;
    }
    *NullByte(attribute) = kRowValue;
    return;
  }
  // Converted first, so a failed conversion leaves the attribute as it was.
  std::vector<Byte> image(static_cast<std::size_t>(size), 0);
  switch (type) {
    case dtString:
    case dtGuid: {
      const AnsiString text = value.AsString();
      // Cut to the attribute's length, the zero terminator kept, between two characters of the
      // text's encoding: the server refuses half a character.
      const std::size_t count =
          static_cast<std::size_t>(PgCutAtCharBoundary(text, size - 1, connection_ ? connection_->Settings().TextWidths()
                                                                                     : TPgCharWidths::Single));
      // The image starts zeroed, so what follows the text ends it. In a UTF-8 session a slot of 4
      // bytes leaves 3 for text: two ASCII letters and a two-byte character are cut to the two
      // letters. Without a connection each byte counts as a character.
      std::memcpy(image.data(), text.data(), count);
      break;
    }
    case dtWideString: {
      const WideString text = value.AsWideString();
      // Never half a surrogate pair.
      const auto count = static_cast<std::size_t>(PgCutAtUtf16Boundary(text, size / 2 - 1));
      // A slot of 8 bytes takes 3 units and the zero unit; a surrogate pair in units 3 and 4 is
      // dropped whole, leaving 2.
      for (std::size_t i = 0; i < count; ++i) RowWrite<char16_t>(image.data() + 2 * i, text[i]);
      break;
    }
    case dtInt16:
      RowWrite(image.data(), static_cast<SmallInt>(value.AsInteger()));
      break;
    case dtInt32:
      RowWrite(image.data(), value.AsInteger());
      break;
    case dtInt64:
      RowWrite(image.data(), value.AsInt64());
      break;
    case dtBoolean:
      RowWrite(image.data(), static_cast<Word>(value.AsBoolean() ? 1 : 0));
      break;
    case dtFloat:
      RowWrite(image.data(), value.AsDouble());
      break;
    case dtMoney:
      RowWrite(image.data(), CurrToDouble(value.AsCurrency()));
      break;
    case dtCurrency:
      RowWrite(image.data(), value.AsCurrency().Raw());
      break;
    case dtBcd:
      RowWrite(image.data(), VarToBcd(value));
      break;
    case dtDate:
    case dtTime:
    case dtDateTime:
      RowWrite(image.data(), static_cast<double>(VarToDateTime(value)));
      break;
    default:
      CannotConvertRowValue();
  }
  std::memcpy(slot, image.data(), image.size());
  *NullByte(attribute) = kRowValue;
}

// Writes the composite form that ParseRowText reads: NULL as nothing, and quotes only where
// needed. A row without a type gives "", while one with two attributes but no buffer gives "(,)".
AnsiString TPgRow::RowToText() {
  TPgRowType* rowType = GetRowType();
  if (!rowType) return AnsiString();
  AnsiString text = "(";
  for (Integer i = 0; i < rowType->AttributeCount(); ++i) {
    if (i > 0) text += ',';
    TAttribute* attribute = rowType->Attributes(i);
    // A NULL leaves only its comma. Going past this point also means the buffer exists, which the
    // nested case below relies on.
    if (GetAttrIsNull(attribute->Name())) continue;
    const Integer type = attribute->DataType();
    AnsiString value;
    if (type == dtObject) {
      // A nested row writes its own composite text.
      value = SlotRow(buffer_ + attribute->Offset())->RowToText();
    } else {
      // Value objects go to the text converter as themselves: it writes their server forms (a
      // large object its identifier); a cursor as its name.
      const bool asObject = IsObjectKind(type) && !IsRowBlobKind(type) && type != dtCursor;
      const Variant variant = GetAttributeAsVariant(attribute->Name(), asObject);
      value = Utf8ToAnsi(TPgTextConverter::ValueToText(variant, static_cast<Word>(type), false, false, false, true,
                                                       static_cast<Word>(attribute->SubDataType())));
    }
    if (!RowTextNeedsQuotes(value)) {
      text += value;
      continue;
    }
    text += '"';
    for (char c : value) {
      // Quotes and backslashes are escaped with a backslash: a"b is written as "a\"b". The parser
      // undoes this and also accepts a doubled quote.
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + ")";
}

// Stores one non-NULL field that ParseRowText has already unquoted. Text kinds and nested rows go
// through the variant setter, so a nested row's text is parsed by the same code one level down.
void TPgRow::SetAttributeText(const TAttribute& attribute, const AnsiString& text) {
  const Integer type = attribute.DataType();
  switch (type) {
    case dtString:
    case dtWideString:
    case dtGuid:
    case dtMemo:
    case dtWideMemo:
    case dtObject:
      SetAttributeAsVariant(attribute.Name(), Variant(text));
      return;
    case dtBlob: {
      // bytea in either of the server's forms.
      AnsiString bytes = text;
      const bool hex = bytes.size() >= 2 && bytes[0] == '\\' && bytes[1] == 'x';
      auto* data = reinterpret_cast<Byte*>(bytes.data());
      const auto length = static_cast<Integer>(bytes.size());
      // The decoder works in place on the copy and returns the decoded length, so the string is
      // cut to it: \x4142 becomes the two bytes 41 and 42 in hex.
      bytes.resize(static_cast<std::size_t>(hex ? TPgTextConverter::DecodeByteaHex(data, length)
                                                : TPgTextConverter::DecodeByteaEscape(data, length)));
      SlotBlob(GetBuffer() + attribute.Offset())->SetAsString(bytes);
      *NullByte(attribute) = kRowValue;
      return;
    }
    default:
      // Every other kind in its server text form, as a column of the type is read.
      TPgTextConverter::StoreText(text, static_cast<Word>(attribute.SubDataType()), static_cast<Word>(type),
                                  GetBuffer() + attribute.Offset(), attribute.Size());
      *NullByte(attribute) = kRowValue;
      return;
  }
}

// Reads "(v1,v2,...)" into the attributes in order. Each field is stored as soon as it is read, so
// an error further on throws after earlier attributes have changed. Empty text is accepted only
// without a row type or for a type with no attributes.
void TPgRow::ParseRowText(const AnsiString& text) {
  TPgRowType* rowType = GetRowType();
  if (text.empty() && !rowType) return;
  TPgRowType& type = CheckRowType();
  if (type.AttributeCount() == 0) return;
  std::size_t at = 0;
  const std::size_t end = text.size();
  while (at < end && text[at] == ' ') ++at;
  if (at >= end || text[at] != '(') InvalidRowString();
  ++at;
  Integer index = 0;
  bool closed = false;
  while (!closed) {
    // More fields than attributes is an error; fewer is allowed, and the rest become NULL at the
    // end.
    if (index >= type.AttributeCount()) InvalidRowString();
    AnsiString value;
    bool quoted = false;
    // Tells NULL from an empty string: a pair of quotes sets it though the value stays empty, and
    // a field with no characters at all leaves it false.
    bool any = false;
    for (;;) {
      if (at >= end) InvalidRowString();
      const char c = text[at++];
      if (quoted) {
        if (c == '"') {
          // For three attributes, (1,"a ""b""",) gives 1, then a "b", then NULL: a doubled quote
          // inside quotes stands for one quote, a single one ends the quoted part.
          if (at < end && text[at] == '"') {
            value += '"';
            ++at;
          } else {
            quoted = false;
          }
        } else if (c == '\\') {
          if (at >= end) InvalidRowString();
          value += text[at++];
        } else {
          value += c;
        }
        // Skips the tests below, so commas and parentheses inside quotes belong to the value. This
        // is what lets a nested row such as "(2,3)" arrive as one field.
        continue;
      }
      if (c == '"') {
        if (at >= end) InvalidRowString();
        quoted = true;
        any = true;
      } else if (c == '\\') {
        if (at >= end) InvalidRowString();
        value += text[at++];
        any = true;
      } else if (c == ',' || c == ')') {
        closed = c == ')';
        break;
      } else {
        value += c;
        any = true;
      }
    }
    TAttribute* attribute = type.Attributes(index);
    if (!any)
      SetAttrIsNull(attribute->Name(), true);
    else
      SetAttributeText(*attribute, value);
    ++index;
  }
  // Only blanks may follow the closing parenthesis.
  while (at < end) {
    if (text[at] != ' ') InvalidRowString();
    ++at;
  }
  for (; index < type.AttributeCount(); ++index) SetAttrIsNull(type.Attributes(index)->Name(), true);
}

}  // namespace tervane
