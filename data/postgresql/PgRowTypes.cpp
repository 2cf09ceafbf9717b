/*
 * Describes PostgreSQL composite types from the server's metadata and keeps rows of them in flat
 * buffers. Describe finds the type and ReadAttributes lays out its columns, giving each a slot at
 * a fixed offset; a row then allocates one buffer with the slots followed by a null byte per
 * attribute. Slots of nested rows and blobs hold pointers that the buffer owns through references,
 * so the row type must stay set and unchanged while a buffer exists. Values pass in and out as raw
 * slots, as variants, or as the composite text that RowToText writes and ParseRowText reads.
 */
#include "data/postgresql/PgRowTypes.h"

#include <cstring>
#include <memory>

#include "data/access/SQLInfo.h"
#include "data/memory/store/Blob.h"
#include "data/postgresql/PgSQLConnection.h"
#include "data/postgresql/PgSQLMetaData.h"
#include "data/postgresql/PgTextConverter.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/StrUtils.h"
#include "platform/Strings.h"

namespace tervane {

namespace {
constexpr Byte kRowNull = 255;

// Slots of a row buffer are unaligned.
template <class T>
T RowRead(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}
// Copies the bytes only: writing a pointer to a row or blob neither adds nor releases a reference,
// which is left to the caller.
template <class T>
void RowWrite(void* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}
constexpr Byte kRowValue = 0;

// The first row's value of a column of a metadata answer, as text ("" for NULL).
AnsiString MetaText(TData& data, Byte* recBuf, const char* column) {
  // A missing column and a NULL both come back as empty text, which makes the StrToIntDef calls in
  // Describe and ReadAttributes fall back to their defaults.
  TFieldDesc* field = data.FindField(column);
  if (!field) return AnsiString();
  const Integer fieldNo = field->FieldNo();
  return data.GetNull(fieldNo, recBuf) ? AnsiString() : data.GetFieldAsVariant(fieldNo, recBuf).AsString();
}

// Empty text has to be quoted because an empty field stands for NULL: (a,,b) has a NULL in the
// middle, (a,"",b) an empty string. A comma, parenthesis, quote or backslash would be read as
// syntax if left bare.
bool RowTextNeedsQuotes(const AnsiString& text) {
  if (text.empty()) return true;
  for (char c : text)
    if (c == ' ' || c == '"' || c == '(' || c == ')' || c == ',' || c == '\\') return true;
  return false;
}

// Decides which slots hold a TBlob pointer. GetBuffer creates, FreeBuffer releases and CopyFrom
// shares blobs by this test, so a kind added here changes all three together.
bool IsRowBlobKind(Integer dataType) { return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo; }

[[noreturn]] void CannotConvertRowValue() { throw EConvertError("Cannot convert type"); }
[[noreturn]] void InvalidRowString() { throw EConvertError(SInvalidRowString); }
}  // namespace

// TPgRowType ---------------------------------------------------------------------------------------

bool TPgRowType::DescribeByName(TPgSQLConnection& connection, const AnsiString& name) {
  const TSQLInfo& info = connection.GetSQLInfo();
  AnsiString schema;
  AnsiString typeName;
  // Split at the first point: app.address gives schema app and type address, while a bare name is
  // looked for in the connection's cached schema.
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

bool TPgRowType::DescribeByOID(TPgSQLConnection& connection, Integer oid) {
  return Describe(connection, "DATATYPE_OID=" + IntToStr(oid) + "\r\nDATATYPE_TYPE=c");
}

// Takes the first record of the answer as the type. Without one it returns false and leaves the
// OIDs, the name and the attributes as they were.
bool TPgRowType::Describe(TPgSQLConnection& connection, const AnsiString& restrictions) {
  TPgSQLMetaData metaData;
  TStringList lines;
  lines.SetText(restrictions);
  TData& answer = metaData.GetMetaData(&connection, nullptr, "DataTypes", lines);
  Byte* recBuf = answer.AllocRecBuf();
  answer.SetToBegin();
  answer.GetNextRecord(recBuf);
  const bool found = !answer.GetEOF();
  if (found) {
    const TSQLInfo& info = connection.GetSQLInfo();
    TypeOID = StrToIntDef(MetaText(answer, recBuf, "datatype_oid"), 0);
    TableOID = StrToIntDef(MetaText(answer, recBuf, "table_oid"), 0);
    SetName(info.QuoteIfNeed(MetaText(answer, recBuf, "datatype_schema")) + "." +
            info.QuoteIfNeed(MetaText(answer, recBuf, "datatype_name")));
  }
  // The answer is closed before ReadAttributes makes its own request; the values needed are
  // already copied into this type.
  answer.FreeRecBuf(recBuf);
  answer.Close();
  if (found) ReadAttributes(connection);
  return found;
}

void TPgRowType::ReadAttributes(TPgSQLConnection& connection) {
  // Both resets must precede AddAttribute, which takes the current count for the next number and
  // the current size as the next offset.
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
  // One null byte per attribute follows the slots: attributes of 4 and 8 bytes get offsets 0 and
  // 4, Size is 12, the null bytes are at 12 and 13, and BufferSize is 14.
  BufferSize = AttributeCount() + Size();
}

// Appends a column directly behind the previous one, without padding for alignment. The modifier
// is first decoded into length and scale, from which the connection's types choose the data type
// and slot size.
void TPgRowType::AddAttribute(TPgSQLConnection& connection, const AnsiString& name, Integer typeOid,
                              Integer typeModifier) {
  auto attribute = std::make_unique<TPgAttribute>();
  attribute->SetName(name);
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
  attribute->SetOffset(Size());
  TAttribute* added = TObjectType::AddAttribute(std::move(attribute));
  // A nested composite brings its own row type, which GetBuffer needs to create the row in this
  // slot.
  if (mapping.RowType) added->SetObjectType(mapping.RowType);
  SetSize(Size() + mapping.Size);
}

// TPgRow -------------------------------------------------------------------------------------------

TPgRow::TPgRow(TPgRowType* rowType) { SetObjectType(rowType); }

TPgRow::~TPgRow() {
  FreeBuffer();
  SetObjectType(nullptr);
}

TPgRowType* TPgRow::GetRowType() const { return static_cast<TPgRowType*>(ObjectType()); }

// Setting the same type keeps the values; another type discards them, and the old type must still
// be set while they are released, because FreeBuffer finds the nested rows and blobs through it.
void TPgRow::SetRowType(TPgRowType* rowType) {
  if (rowType == GetRowType()) return;
  FreeBuffer();
  SetObjectType(rowType);
}

TPgRowType& TPgRow::CheckRowType() const {
  TPgRowType* rowType = GetRowType();
  if (!rowType) throw Exception(SRowTypeNotSet);
  return *rowType;
}

TPgAttribute& TPgRow::Attribute(const AnsiString& name) const {
  return static_cast<TPgAttribute&>(*CheckRowType().AttributeByName(name));
}

// The pointer is lent from the slot without a reference of its own and is valid as long as the
// buffer keeps it.
TPgRow* TPgRow::SlotRow(const Byte* slot) { return RowRead<TPgRow*>(slot); }

TBlob* TPgRow::SlotBlob(const Byte* slot) { return RowRead<TBlob*>(slot); }

// Creates the buffer on first use with every attribute NULL, so a row that is never written needs
// none. The reading methods test buffer_ first rather than call this.
Byte* TPgRow::GetBuffer() {
  if (buffer_) return buffer_;
  TPgRowType& rowType = CheckRowType();
  auto buffer = std::make_unique<Byte[]>(static_cast<std::size_t>(rowType.BufferSize));
  std::memset(buffer.get(), 0, static_cast<std::size_t>(rowType.Size()));
  std::memset(buffer.get() + rowType.Size(), kRowNull, static_cast<std::size_t>(rowType.AttributeCount()));
  buffer_ = buffer.release();
  // The nested rows and blobs live in their slots from the start, each owned by the buffer.
  for (Integer i = 0; i < rowType.AttributeCount(); ++i) {
    TAttribute* attribute = rowType.Attributes(i);
    if (attribute->DataType() == dtObject) {
      auto* nested = new TPgRow(static_cast<TPgRowType*>(attribute->ObjectType()));
      RowWrite(buffer_ + attribute->Offset(), nested);
    } else if (IsRowBlobKind(attribute->DataType())) {
      auto* blob = new TBlob(attribute->DataType() == dtWideMemo);
      RowWrite(buffer_ + attribute->Offset(), blob);
    }
  }
  return buffer_;
}

// Releases the nested rows and blobs before the memory that points to them. Afterwards the row
// counts as all NULL, and a later write starts a new buffer.
void TPgRow::FreeBuffer() {
  if (!buffer_) return;
  if (TPgRowType* rowType = GetRowType()) {
    for (Integer i = 0; i < rowType->AttributeCount(); ++i) {
      TAttribute* attribute = rowType->Attributes(i);
      if (attribute->DataType() == dtObject) TSharedObject::Release(SlotRow(buffer_ + attribute->Offset()));
      if (IsRowBlobKind(attribute->DataType())) TSharedObject::Release(SlotBlob(buffer_ + attribute->Offset()));
    }
  }
  delete[] buffer_;
  buffer_ = nullptr;
}

// Creates the buffer if there is none. Attribute numbers start at 1, so with a Size of 12
// attribute 2 has byte 13.
Byte* TPgRow::NullByte(const TAttribute& attribute) {
  return GetBuffer() + CheckRowType().Size() + attribute.AttributeNo() - 1;
}

void TPgRow::CopyFrom(TPgRow& source) {
  // Both rows must share the very same type object, as one layout is used to walk both buffers.
  Assert(source.GetRowType() == GetRowType(), "PgRowTypes", __LINE__, "Rows of different types");
  if (&source == this) return;
  if (!source.buffer_) {
    FreeBuffer();
    return;
  }
  TPgRowType& rowType = CheckRowType();
  Byte* buffer = GetBuffer();
  std::memcpy(buffer + rowType.Size(), source.buffer_ + rowType.Size(),
              static_cast<std::size_t>(rowType.AttributeCount()));
  for (Integer i = 0; i < rowType.AttributeCount(); ++i) {
    TAttribute* attribute = rowType.Attributes(i);
    const Integer offset = attribute->Offset();
    // Nested rows are copied into this row's own nested rows; a blob is shared, with a reference
    // for this row, so that each row releases only what it holds.
    if (attribute->DataType() == dtObject) {
      SlotRow(buffer + offset)->CopyFrom(*SlotRow(source.buffer_ + offset));
    } else if (IsRowBlobKind(attribute->DataType())) {
      TBlob* blob = SlotBlob(source.buffer_ + offset);
      if (blob == SlotBlob(buffer + offset)) continue;
      blob->AddRef();
      TSharedObject::Release(SlotBlob(buffer + offset));
      RowWrite(buffer + offset, blob);
    } else
      std::memcpy(buffer + offset, source.buffer_ + offset, static_cast<std::size_t>(attribute->Size()));
  }
}

// Hands out the address of the slot inside the buffer, valid until the buffer is freed. For a
// nested row or blob that slot contains the pointer, not the object. A NULL attribute still yields
// its slot address once a buffer exists, so isNull has to be checked.
void TPgRow::GetAttributeValue(const AnsiString& name, void*& value, bool& borrowed, bool& isNull) {
  borrowed = true;
  value = nullptr;
  isNull = true;
  if (!buffer_) return;
  TPgAttribute& attribute = Attribute(name);
  isNull = *NullByte(attribute) == kRowNull;
  value = buffer_ + attribute.Offset();
}

// For a nested row, value is the TPgRow itself, whose contents are copied into the row already in
// the slot; for a plain type it must point to Size() bytes in the slot's own form.
void TPgRow::SetAttributeValue(const AnsiString& name, const void* value) {
  TPgAttribute& attribute = Attribute(name);
  Byte* slot = GetBuffer() + attribute.Offset();
  if (attribute.DataType() == dtObject) {
    SlotRow(slot)->CopyFrom(*static_cast<TPgRow*>(const_cast<void*>(value)));
  } else {
    std::memcpy(slot, value, static_cast<std::size_t>(attribute.Size()));
  }
  *NullByte(attribute) = kRowValue;
}

bool TPgRow::GetAttrIsNull(const AnsiString& name) {
  if (!buffer_) return true;
  return *NullByte(Attribute(name)) == kRowNull;
}

// Changes the flag alone; the bytes of the slot stay as they are, and setting NULL on a fresh row
// still creates its buffer.
void TPgRow::SetAttrIsNull(const AnsiString& name, bool isNull) {
  TPgAttribute& attribute = Attribute(name);
  *NullByte(attribute) = isNull ? kRowNull : kRowValue;
}

// Never creates a buffer. With asObject a nested row or blob is returned as the live object from
// the slot, otherwise as text.
Variant TPgRow::GetAttributeAsVariant(const AnsiString& name, bool asObject) {
  if (!buffer_) return Null();
  TPgAttribute& attribute = Attribute(name);
  if (*NullByte(attribute) == kRowNull) return Null();
  const Byte* slot = buffer_ + attribute.Offset();
  switch (attribute.DataType()) {
    case dtString:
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
    case dtObject: {
      TPgRow* nested = SlotRow(slot);
      if (asObject) return VarFromObject(nested);
      return Variant(nested->RowToText());
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
      TBlob* blob = SlotBlob(slot);
      if (asObject) return VarFromObject(blob);
      if (blob->IsUnicode()) return Variant(blob->GetAsWideString());
      return Variant(blob->GetAsString());
    }
    default:
      CannotConvertRowValue();
  }
}

void TPgRow::SetAttributeAsVariant(const AnsiString& name, const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    SetAttrIsNull(name, true);
    return;
  }
  TPgAttribute& attribute = Attribute(name);
  const Integer size = attribute.Size();
  Byte* slot = GetBuffer() + attribute.Offset();
  // Converted first, so a failed conversion leaves the attribute as it was.
  std::vector<Byte> image(static_cast<std::size_t>(size), 0);
  switch (attribute.DataType()) {
    case dtString: {
      const AnsiString text = value.AsString();
      // Cut to the attribute's length, the zero terminator kept.
      std::memcpy(image.data(), text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
      break;
    }
    case dtWideString: {
      const WideString text = value.AsWideString();
      // One unit is kept back for the terminator, already zero in image: 10 bytes hold four units
      // and the zero.
      const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size / 2 - 1));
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
    case dtObject:
      // Nested rows and blobs write into their own objects and return early; the final copy from
      // image would replace the pointer in the slot with zeros.
      SlotRow(slot)->ParseRowText(value.AsString());
      *NullByte(attribute) = kRowValue;
      return;
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
      TBlob* blob = SlotBlob(slot);
      if (blob->IsUnicode())
        blob->SetAsWideString(value.AsWideString());
      else
        blob->SetAsString(value.AsString());
      *NullByte(attribute) = kRowValue;
      return;
    }
    default:
      CannotConvertRowValue();
  }
  std::memcpy(slot, image.data(), image.size());
  *NullByte(attribute) = kRowValue;
}

AnsiString TPgRow::RowToText() {
  TPgRowType* rowType = GetRowType();
  if (!rowType) return AnsiString();
  AnsiString text = "(";
  for (Integer i = 0; i < rowType->AttributeCount(); ++i) {
    if (i > 0) text += ',';
    TAttribute* attribute = rowType->Attributes(i);
    // A NULL leaves nothing between its commas: the values 1, NULL and a b give (1,,"a b").
    if (GetAttrIsNull(attribute->Name())) continue;
    AnsiString value;
    if (attribute->DataType() == dtObject) {
      // A nested row writes its own composite text.
      value = SlotRow(buffer_ + attribute->Offset())->RowToText();
    } else {
      const Variant variant = GetAttributeAsVariant(attribute->Name());
      value = Utf8ToAnsi(TPgTextConverter::ValueToText(variant, attribute->DataType(), false, false, false, true,
                                                       attribute->SubDataType()));
    }
    if (!RowTextNeedsQuotes(value)) {
      text += value;
      continue;
    }
    text += '"';
    // Quotes and backslashes get a backslash in front, so a"b is written as "a\"b"; ParseRowText
    // reads this form as well as a doubled quote.
    for (char c : value) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + ")";
}

// Each field is stored as soon as it is read, so text that turns out malformed later leaves the
// earlier attributes already changed. The text is not examined when the type has no attributes.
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
    if (index >= type.AttributeCount()) InvalidRowString();
    AnsiString value;
    bool quoted = false;
    // Tells a NULL from empty text: "" sets this flag without adding a character, while an empty
    // field leaves it false.
    bool any = false;
    for (;;) {
      if (at >= end) InvalidRowString();
      const char c = text[at++];
      if (quoted) {
        if (c == '"') {
          // Inside quotes a doubled quote stands for one; a lone one ends the quoting but not the
          // field, so ab"c,d"e reads as abc,de.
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
    const AnsiString& name = type.Attributes(index)->Name();
    if (!any)
      SetAttrIsNull(name, true);
    else
      SetAttributeAsVariant(name, Variant(value));
    ++index;
  }
  while (at < end) {
    if (text[at] != ' ') InvalidRowString();
    ++at;
  }
  // Attributes the text did not supply become NULL: (1) read into three attributes sets the last
  // two to NULL.
  for (; index < type.AttributeCount(); ++index) SetAttrIsNull(type.Attributes(index)->Name(), true);
}

}  // namespace tervane
