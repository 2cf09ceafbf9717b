#pragma once
// TFieldTypeMap: the mapping between the record store's data type codes and the platform's field
// types. Both operations are class-level: a dataset names its map by class reference
// (TFieldTypeMapClass) and a provider's map class hides them with its own, falling back to these.

#include "data/memory/store/DataTypes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldTypes.h"

namespace tervane {

class TFieldTypeMap : public TObject {
  TERVANE_CLASS(TFieldTypeMap, TObject)

 public:
  // EAssertionFailed "Unknown data type" for a code without a field type.
  static TFieldType GetFieldType(Word dataType);
  // dtUnknown for field types the store has no code for (graphic, OLE objects, interfaces...).
  static Word GetDataType(TFieldType fieldType);
};

// A class reference to TFieldTypeMap or a descendant, with the class-level operations of the
// class it names.
class TFieldTypeMapClass : public TMetaClass<TFieldTypeMap> {
 public:
  TFieldTypeMapClass() = default;

  template <class Derived>
  static TFieldTypeMapClass Of() {
    return TFieldTypeMapClass(TMetaClass<TFieldTypeMap>::Of<Derived>(), &Derived::GetFieldType,
                              &Derived::GetDataType);
  }

  TFieldType GetFieldType(Word dataType) const { return fieldTypeOf_(dataType); }
  Word GetDataType(TFieldType fieldType) const { return dataTypeOf_(fieldType); }

 private:
  using FieldTypeOf = TFieldType (*)(Word);
  using DataTypeOf = Word (*)(TFieldType);

  TFieldTypeMapClass(const TMetaClass<TFieldTypeMap>& base, FieldTypeOf fieldTypeOf, DataTypeOf dataTypeOf)
      : TMetaClass<TFieldTypeMap>(base), fieldTypeOf_(fieldTypeOf), dataTypeOf_(dataTypeOf) {}

  FieldTypeOf fieldTypeOf_ = nullptr;
  DataTypeOf dataTypeOf_ = nullptr;
};

}  // namespace tervane
