#pragma once
// The registry of database types that mapping rules may name. Providers fill the one global
// registry while they start up; afterwards it is only read (rule checks, error messages).

#include <memory>
#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TDBTypeInfo : public TObject {
  TERVANE_CLASS(TDBTypeInfo, TObject)

 public:
  TDBTypeInfo(Word dbType, AnsiString name, bool lengthAllowed, bool scaleAllowed)
      : dbType_(dbType), name_(std::move(name)), lengthAllowed_(lengthAllowed), scaleAllowed_(scaleAllowed) {}

  Word DBType() const { return dbType_; }
  const AnsiString& Name() const { return name_; }
  bool LengthAllowed() const { return lengthAllowed_; }
  bool ScaleAllowed() const { return scaleAllowed_; }

 private:
  Word dbType_;
  AnsiString name_;
  bool lengthAllowed_;
  bool scaleAllowed_;
};

class TDBTypeInfos : public TObject {
  TERVANE_CLASS(TDBTypeInfos, TObject)

 public:
  // Appends an entry; a duplicate code is kept (the first one is found).
  void Add(Word dbType, const AnsiString& name, bool lengthAllowed, bool scaleAllowed);
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // A bad index raises EListError.
  TDBTypeInfo* Items(Integer index) const;
  TDBTypeInfo* FindTypeInfo(Word dbType) const;
  void Clear() { items_.clear(); }

  // Validates the database side of a rule; raises EInvalidDBTypeMapping. A rule bound to a field
  // name needs no type; bounds are refused only for types that have no length or scale. Minimum
  // and maximum are not compared with each other.
  void CheckDBTypeInfo(Word dbType, Integer dbLengthMin, Integer dbLengthMax, Integer dbScaleMin,
                       Integer dbScaleMax, bool noFieldName) const;

 private:
  std::vector<std::unique_ptr<TDBTypeInfo>> items_;
};

// The process's one registry.
TDBTypeInfos& DBTypeInfos();

}  // namespace tervane
