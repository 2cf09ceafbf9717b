#pragma once
// Composite (row) types. TPgRowType describes a type made by CREATE TYPE ... AS (...) or a table's
// row from the catalog metadata: its identifiers, its quoted name and its attributes with their
// mapped data types. TPgRow is one value of such a type: a buffer laid out like a small record
// (the attribute slots, then one null byte per attribute: 255 NULL, 0 a value), converted to and
// from variants and the composite text form "(1,"a b",,"")".
//
// Attributes are mapped with flat buffers: strings are kept in their slots, never on a heap. The
// slots of the other kinds hold a value object the buffer owns from the start: a nested row, a
// blob (text, bytea), a large object, a reference cursor, a date-time, interval or geometric
// object. Copies of a row copy nested rows and date-time, interval and geometric values into
// their own objects, and share blobs, large objects and cursors with a reference each.
//
// Attribute names may be paths into nested rows ("inner.label"), as the record store names the
// sub-fields of a composite column. The store's exchange forms hold for GetAttributeValue and
// SetAttributeValue: a date is a day number, a time milliseconds, a date-time milliseconds (the
// row keeps all three as platform date-times, as record slots do), an object the address of a
// slot holding it.

#include "data/memory/store/ObjectTypes.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TPgAttribute;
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

// One type described twice (by another registry, or by hand) is still the same type.
bool PgSameRowType(const TPgRowType* a, const TPgRowType* b);

class TPgRow : public TDBObject {
  TERVANE_CLASS(TPgRow, TDBObject)

 public:
  // A row of the type (held with a reference), without a buffer; null for none.
  explicit TPgRow(TPgRowType* rowType = nullptr);

  TPgRowType* GetRowType() const;
  // The connection the row's large objects and cursors work on (not owned; null for none). Given
  // to the objects already made and to nested rows.
  void SetConnection(TPgSQLConnection* connection);
  TPgSQLConnection* GetConnection() const { return connection_; }
  // A new type frees the buffer.
  void SetRowType(TPgRowType* rowType);
  // The buffer, made when there is none: data zero, every attribute NULL.
  Byte* GetBuffer();
  bool HasBuffer() const { return buffer_ != nullptr; }
  void FreeBuffer();
  // The source's values (same row type); a source without a buffer frees this row's.
  void CopyFrom(TPgRow& source);

  // The attribute's value in exchange form: its slot, or for a date, time or date-time a copy the
  // caller frees (`borrowed` false). Without a buffer, or inside a NULL nested row, isNull.
  void GetAttributeValue(const AnsiString& name, void*& value, bool& borrowed, bool& isNull) override;
  // Stores a value in exchange form and clears the null byte (and those of the enclosing rows);
  // null sets the attribute NULL. An object is copied into the attribute's own, as CopyFrom does.
  void SetAttributeValue(const AnsiString& name, const void* value) override;
  bool GetAttributeIsNull(const AnsiString& name) override { return GetAttrIsNull(name); }
  bool GetAttrIsNull(const AnsiString& name);
  void SetAttrIsNull(const AnsiString& name, bool isNull);

  // Null for a NULL attribute. `asObject`: the value object of an object kind itself (no
  // reference added); otherwise its text (a blob's contents, a nested row's composite text, a
  // cursor's name, a date-time, interval or geometric value's text).
  Variant GetAttributeAsVariant(const AnsiString& name, bool asObject = false);
  // Null or Empty set NULL. Blobs and large objects take the text as contents, nested rows parse
  // it, date-time, interval and geometric objects take a text, a date-time or an object of their
  // kind. "Cannot convert type" (EConvertError) for a cursor and kinds a row cannot keep; a failed
  // conversion leaves the attribute as it was.
  void SetAttributeAsVariant(const AnsiString& name, const Variant& value);

  // "(v1,v2,...)", each value in the server's text form, quoted where needed; a large object is
  // written as its identifier. The empty text without a type.
  AnsiString RowToText();
  // Reads the server's composite text: each value in its type's server text form (a large
  // object's identifier, bytea escaped or hexadecimal). EConvertError "Invalid ROW string";
  // attributes set before the error keep their values.
  void ParseRowText(const AnsiString& text);

  // The object in an object attribute's slot: a nested row, a blob (text, bytea, large object)...
  static TPgRow* SlotRow(const Byte* slot);
  static TBlob* SlotBlob(const Byte* slot);
  static TSharedObject* SlotObject(const Byte* slot);
  // Data types whose slot holds a value object.
  static bool IsObjectKind(Integer dataType);

 protected:
  ~TPgRow() override;

 private:
  // A path into a nested row: the nested row (null when this row, or the enclosing attribute, has
  // no value and `make` is false), the attribute that holds it and the rest of the path.
  struct TNestedPath {
    TPgRow* row = nullptr;
    TPgAttribute* holder = nullptr;
    AnsiString rest;
  };
  // False for a plain attribute name. "Attribute %s not found" for a path whose first part is not
  // a composite attribute.
  bool SplitPath(const AnsiString& name, bool make, TNestedPath& path);
  TPgRowType& CheckRowType() const;
  // The attribute of this name, compared upper-cased as the type's lookup does; null when none.
  TPgAttribute* NamedAttribute(const AnsiString& name) const;
  TPgAttribute& Attribute(const AnsiString& name) const;
  Byte* NullByte(const TAttribute& attribute);
  // A new value object for an attribute's slot.
  TSharedObject* NewAttributeObject(const TAttribute& attribute) const;
  // The source slot's value into this row's object (by value, or shared with a reference).
  void CopyAttributeObject(const TAttribute& attribute, Byte* slot, const Byte* sourceSlot);
  void SetAttributeText(const TAttribute& attribute, const AnsiString& text);

  Byte* buffer_ = nullptr;
  TPgSQLConnection* connection_ = nullptr;
};

}  // namespace tervane
