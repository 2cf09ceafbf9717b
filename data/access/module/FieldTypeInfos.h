#pragma once
// The field side of a mapping rule: which platform field types a rule may name, under which
// name, and whether a length and a scale may be given. One table serves the whole module (made
// at its start-up); TDAFieldTypeMap is the field type map of the components, which hands it out.

#include <memory>
#include <vector>

#include "data/memory/dataset/FieldTypeMap.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldTypes.h"

namespace tervane {

class TFieldTypeInfo : public TObject {
  TERVANE_CLASS(TFieldTypeInfo, TObject)

 public:
  TFieldTypeInfo(TFieldType fieldType, AnsiString name, bool lengthAllowed, bool scaleAllowed)
      : fieldType_(fieldType), name_(std::move(name)), lengthAllowed_(lengthAllowed), scaleAllowed_(scaleAllowed) {}

  TFieldType FieldType() const { return fieldType_; }
  const AnsiString& Name() const { return name_; }
  bool LengthAllowed() const { return lengthAllowed_; }
  bool ScaleAllowed() const { return scaleAllowed_; }

 private:
  TFieldType fieldType_;
  AnsiString name_;
  bool lengthAllowed_;
  bool scaleAllowed_;
};

class TFieldTypeInfos : public TObject {
  TERVANE_CLASS(TFieldTypeInfos, TObject)

 public:
  TFieldTypeInfos() = default;
  TFieldTypeInfos(const TFieldTypeInfos&) = delete;
  TFieldTypeInfos& operator=(const TFieldTypeInfos&) = delete;
  ~TFieldTypeInfos() override = default;

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // A bad index raises EListError.
  TFieldTypeInfo& Items(Integer index) const;
  void Add(TFieldType fieldType, const AnsiString& name, bool lengthAllowed, bool scaleAllowed);
  // The first entry of that type, or null.
  TFieldTypeInfo* FindTypeInfo(TFieldType fieldType) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TFieldTypeInfo>> items_;
};

// The module's table, in the order a rule editor lists it: "Boolean" .. "Guid".
void FillDAFieldTypeInfos(TFieldTypeInfos& infos);

// Checks the field side of a rule against `infos`; -1 means no length (no scale) is given.
// Raises EInvalidFieldTypeMapping: "Field type is not defined" for ftUnknown, "Unsupported field
// type: <ordinal>" for a type not in the table, and the length or scale message with the table's
// name of the type when one is given that the type does not take.
void CheckFieldType(const TFieldTypeInfos& infos, TFieldType fieldType, Integer fieldLength, Integer fieldScale);

class TDAFieldTypeMap : public TFieldTypeMap {
  TERVANE_CLASS(TDAFieldTypeMap, TFieldTypeMap)

 public:
  // The module's table. EAssertionFailed outside the module's life.
  static TFieldTypeInfos& GetFieldTypeInfos();
};

// A class reference to TDAFieldTypeMap or a descendant, with its class-level operations.
class TDAFieldTypeMapClass : public TFieldTypeMapClass {
 public:
  TDAFieldTypeMapClass() = default;

  template <class Derived>
  static TDAFieldTypeMapClass Of() {
    return TDAFieldTypeMapClass(TFieldTypeMapClass::Of<Derived>(), &Derived::GetFieldTypeInfos);
  }

  // A provider's map class, named by the provider as a TFieldTypeMapClass: its conversions, with
  // the module's table of field types.
  static TDAFieldTypeMapClass OfProviderMap(const TFieldTypeMapClass& map) {
    return TDAFieldTypeMapClass(map, &TDAFieldTypeMap::GetFieldTypeInfos);
  }

  TFieldTypeInfos& GetFieldTypeInfos() const { return fieldTypeInfosOf_(); }

 private:
  using FieldTypeInfosOf = TFieldTypeInfos& (*)();

  TDAFieldTypeMapClass(const TFieldTypeMapClass& base, FieldTypeInfosOf fieldTypeInfosOf)
      : TFieldTypeMapClass(base), fieldTypeInfosOf_(fieldTypeInfosOf) {}

  FieldTypeInfosOf fieldTypeInfosOf_ = nullptr;
};

}  // namespace tervane
