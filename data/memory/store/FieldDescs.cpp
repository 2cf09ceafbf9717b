/*
 * Works out how many record bytes a field type needs and looks up field descriptors by name. The
 * size function depends only on type code and length, while the descriptors carry names, layout
 * and a counted reference to an object type. Searches run linearly in list order, so the first
 * match wins when names repeat. FindField is the lookup that ranks top-level fields above
 * sub-fields, and FieldByName builds on it.
 */
#include "data/memory/store/FieldDescs.h"

#include "data/memory/store/ObjectTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {

// With length 10, 8-bit text takes 11 bytes (terminator), UTF-16 text 22 (two per unit, terminator
// included) and variable bytes 12 (a two-byte count first). Reference types ignore the length.
Integer FieldSizeOf(Word dataType, Integer length) {
  switch (dataType) {
    case dtString:
    case dtGuid:
      return length + 1;
    case dtInt8:
    case dtUInt8:
      return 1;
    case dtInt16:
    case dtUInt16:
    case dtBoolean:
      return 2;
    case dtInt32:
    case dtUInt32:
      return 4;
    case dtFloat:
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtInt64:
    case dtMoney:
    case dtCurrency:
      return 8;
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
    case dtObject:
    case dtArray:
    case dtTable:
    case dtVariant:
    case dtHeapString:
    case dtHeapVarBytes:
    case dtHeapWideString:
      return RefFieldSize;
    case dtBytes:
      return length;
    case dtVarBytes:
      return length + 2;
    case dtWideString:
      return 2 * (length + 1);
    case dtBcd:
      return static_cast<Integer>(sizeof(TBcd));
    case dtSQLTimeStamp:
      return static_cast<Integer>(sizeof(TSQLTimeStamp));
    default:
      return 0;
  }
}

// TFieldDesc -------------------------------------------------------------------------------------

TFieldDesc::~TFieldDesc() { TSharedObject::Release(objectType_); }

// The target keeps its own object type, so no reference count changes; its parent and provider
// column number stay too.
void TFieldDesc::Assign(const TFieldDesc& source) {
  name_ = source.name_;
  actualName_ = source.actualName_;
  dataType_ = source.dataType_;
  subDataType_ = source.subDataType_;
  length_ = source.length_;
  scale_ = source.scale_;
  size_ = source.size_;
  offset_ = source.offset_;
  required_ = source.required_;
  fieldNo_ = source.fieldNo_;
}

void TFieldDesc::SetObjectType(TObjectType* type) {
  // Without this test, setting the same type again could release its last reference before AddRef
  // touches it.
  if (type == objectType_) return;
  TSharedObject::Release(objectType_);
  objectType_ = type;
  if (type) type->AddRef();
}

// TFieldDescs ------------------------------------------------------------------------------------

TFieldDesc* TFieldDescs::FindField(const AnsiString& name) const {
  // Top-level fields go first, so a sub-field of the same name cannot hide one, wherever it stands
  // in the list.
  for (Integer i = 0; i < Count(); ++i) {
    TFieldDesc* desc = Items(i);
    if (!desc->HasParent() && AnsiSameText(desc->Name(), name)) return desc;
  }
  const bool isPath = name.find_first_of(".[") != AnsiString::npos;
  for (Integer i = 0; i < Count(); ++i) {
    TFieldDesc* desc = Items(i);
    // "ADDR.CITY" is compared with actual names of all descriptors, whereas "CITY" is compared
    // only with the names of sub-fields.
    if (isPath ? AnsiSameText(desc->ActualName(), name) : desc->HasParent() && AnsiSameText(desc->Name(), name))
      return desc;
  }
  return nullptr;
}

// Unlike FindField this gives top-level fields no preference: a sub-field standing earlier in the
// list is returned.
TFieldDesc* TFieldDescs::FindFieldByName(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return Items(i);
  return nullptr;
}

TFieldDesc* TFieldDescs::FindFieldByActualName(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->ActualName(), name)) return Items(i);
  return nullptr;
}

TFieldDesc* TFieldDescs::FieldByName(const AnsiString& name) const {
  TFieldDesc* desc = FindField(name);
  if (!desc) throw Exception("Field " + name + " not found");
  return desc;
}

}  // namespace tervane
