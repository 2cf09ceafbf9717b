#pragma once
// Composite (row) types. TPgRowType describes a type made by CREATE TYPE ... AS (...) or a table's
// row from the catalog metadata: its identifiers, its quoted name and its attributes with their
// mapped data types. TPgRow is one value of such a type: a buffer laid out like a small record
// (the attribute slots, then one null byte per attribute: 255 NULL, 0 a value), converted to and
// from variants and the composite text form "(1,"a b",,"")".
//
// Attributes are mapped with flat buffers: strings are kept in their slots, never on a heap; text
// and bytea attributes are blobs the buffer owns. Attributes of the other value-object kinds
// (large objects, date-time, interval and geometric objects, cursors) are not kept yet: a row
// type with one describes itself, but its values raise "Cannot convert type".

#include "data/memory/store/ObjectTypes.h"
#include "platform/Types.h"
#include "platform/Variant.h"

namespace tervane {

class TBlob;
class TPgSQLConnection;

// The message of a composite text that is not one (EConvertError).
inline constexpr const char* SInvalidRowString = "Invalid ROW string";
inline constexpr const char* SRowTypeNotSet = "Row type not set";

class TPgAttribute : public TAttribute {
  TERVANE_CLASS(TPgAttribute, TAttribute)

 public:
  Integer TypeOID = 0;
};

class TPgRowType : public TObjectType {
  TERVANE_CLASS(TPgRowType, TObjectType)

 public:
  TPgRowType() = default;

  // "schema.name" or "name" (the current schema): true when the catalog knows the composite type.
  bool DescribeByName(TPgSQLConnection& connection, const AnsiString& name);
  bool DescribeByOID(TPgSQLConnection& connection, Integer oid);

  Integer TypeOID = 0;
  // The catalog relation whose columns are the attributes.
  Integer TableOID = 0;
  // The attribute slots plus one null byte per attribute.
  Integer BufferSize = 0;

 private:
  bool Describe(TPgSQLConnection& connection, const AnsiString& restrictions);
  void ReadAttributes(TPgSQLConnection& connection);
  void AddAttribute(TPgSQLConnection& connection, const AnsiString& name, Integer typeOid, Integer typeModifier);
};

class TPgRow : public TDBObject {
  TERVANE_CLASS(TPgRow, TDBObject)

 public:
  // A row of the type (held with a reference), without a buffer; null for none.
  explicit TPgRow(TPgRowType* rowType = nullptr);

  TPgRowType* GetRowType() const;
  // A new type frees the buffer.
  void SetRowType(TPgRowType* rowType);
  // The buffer, made when there is none: data zero, every attribute NULL.
  Byte* GetBuffer();
  bool HasBuffer() const { return buffer_ != nullptr; }
  void FreeBuffer();
  // The source's values (same row type); a source without a buffer frees this row's.
  void CopyFrom(TPgRow& source);

  // The attribute's slot in the buffer; `borrowed` is always set; without a buffer isNull.
  void GetAttributeValue(const AnsiString& name, void*& value, bool& borrowed, bool& isNull) override;
  // Stores the slot image of a value and clears the null byte.
  void SetAttributeValue(const AnsiString& name, const void* value) override;
  bool GetAttributeIsNull(const AnsiString& name) override { return GetAttrIsNull(name); }
  bool GetAttrIsNull(const AnsiString& name);
  void SetAttrIsNull(const AnsiString& name, bool isNull);

  // Null for a NULL attribute. `asObject`: a nested row as the row itself (no reference added).
  Variant GetAttributeAsVariant(const AnsiString& name, bool asObject = false);
  // Null or Empty set NULL. "Cannot convert type" (EConvertError) for kinds a row cannot keep.
  void SetAttributeAsVariant(const AnsiString& name, const Variant& value);

  // "(v1,v2,...)", values quoted where needed; the empty text without a type.
  AnsiString RowToText();
  // EConvertError "Invalid ROW string"; attributes set before the error keep their values.
  void ParseRowText(const AnsiString& text);

  // The nested row of a composite attribute's slot, the blob of a text or bytea attribute's.
  static TPgRow* SlotRow(const Byte* slot);
  static TBlob* SlotBlob(const Byte* slot);

 protected:
  ~TPgRow() override;

 private:
  TPgRowType& CheckRowType() const;
  TPgAttribute& Attribute(const AnsiString& name) const;
  Byte* NullByte(const TAttribute& attribute);

  Byte* buffer_ = nullptr;
};

}  // namespace tervane
