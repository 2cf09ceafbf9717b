#pragma once
// Mapping rules: columns with a given name, or of a given database type whose length and scale lie
// in given ranges, become fields of a chosen internal data type, length and scale. TMapRule is the
// provider-neutral rule the components publish; TCRMapRule adds the internal field type, and
// TCRMapRules is the record set's and server connection's collection with its two lookups.
//
// A bound of -1 is open. A column length or scale of -1 (unknown) satisfies every bound.

#include "platform/classes/Collection.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TConverterManager;

class TMapRule : public TCollectionItem {
  TERVANE_CLASS(TMapRule, TCollectionItem)

 public:
  explicit TMapRule(TCollection* collection) : TCollectionItem(collection) {}

  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value) { fieldName_ = value; }
  Word DBType() const { return dbType_; }
  void SetDBType(Word value) { dbType_ = value; }
  Integer DBLengthMin() const { return dbLengthMin_; }
  void SetDBLengthMin(Integer value) { dbLengthMin_ = value; }
  Integer DBLengthMax() const { return dbLengthMax_; }
  void SetDBLengthMax(Integer value) { dbLengthMax_ = value; }
  Integer DBScaleMin() const { return dbScaleMin_; }
  void SetDBScaleMin(Integer value) { dbScaleMin_ = value; }
  Integer DBScaleMax() const { return dbScaleMax_; }
  void SetDBScaleMax(Integer value) { dbScaleMax_ = value; }
  Integer FieldLength() const { return fieldLength_; }
  void SetFieldLength(Integer value) { fieldLength_ = value; }
  Integer FieldScale() const { return fieldScale_; }
  void SetFieldScale(Integer value) { fieldScale_ = value; }
  bool IgnoreErrors() const { return ignoreErrors_; }
  void SetIgnoreErrors(bool value) { ignoreErrors_ = value; }

 protected:
  // Copies the rule's values into another TMapRule; any other destination is left alone.
  void AssignTo(TPersistent* dest) const override;

 private:
  AnsiString fieldName_;
  Word dbType_ = 0;
  Integer dbLengthMin_ = -1;
  Integer dbLengthMax_ = -1;
  Integer dbScaleMin_ = -1;
  Integer dbScaleMax_ = -1;
  Integer fieldLength_ = -1;
  Integer fieldScale_ = -1;
  bool ignoreErrors_ = false;
};

class TCRMapRule : public TMapRule {
  TERVANE_CLASS(TCRMapRule, TMapRule)

 public:
  explicit TCRMapRule(TCollection* collection) : TMapRule(collection) {}

  Word FieldType() const { return fieldType_; }
  void SetFieldType(Word value) { fieldType_ = value; }

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  Word fieldType_ = 0;
};

// The common base of the record store's rules and the components' rules.
class TMapRules : public TCollection {
  TERVANE_CLASS(TMapRules, TCollection)

 public:
  explicit TMapRules(TCollectionItemClass itemClass) : TCollection(itemClass) {}
};

class TCRMapRules : public TMapRules {
  TERVANE_CLASS(TCRMapRules, TMapRules)

 public:
  TCRMapRules() : TMapRules(TCollectionItemClass::Of<TCRMapRule>()) {}

  TCRMapRule* Items(Integer index) const { return static_cast<TCRMapRule*>(TCollection::Items(index)); }

  // When false the record set applies no rule at all.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // Checks the database side against DBTypeInfos() and only then appends the rule; a refused rule
  // raises EInvalidDBTypeMapping and the rules before it stay.
  TCRMapRule* AddRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                      Integer dbScaleMin, Integer dbScaleMax, Word fieldType, Integer fieldLength,
                      Integer fieldScale, bool ignoreErrors);

  static bool IsMatch(const TCRMapRule& rule, Word dbType, Integer dbLength, Integer dbScale);
  // The first rule named like the column (ASCII letters compared without case) that has no
  // database type or whose type, length and scale fit.
  TCRMapRule* DetectFieldNameRule(const AnsiString& fieldName, Word dbType, Integer dbLength,
                                  Integer dbScale) const;
  // The first rule with a database type that fits; its field name plays no part.
  TCRMapRule* DetectDBTypeRule(Word dbType, Integer dbLength, Integer dbScale) const;

  // The provider's converter manager. The base has none and raises EAssertionFailed; every
  // provider's rules class returns its own.
  virtual TConverterManager* GetConverterManager() const;

 private:
  bool enabled_ = true;
};

// A reference to TCRMapRules or a provider's rules class, created without arguments.
using TCRMapRulesClass = TMetaClass<TCRMapRules>;

}  // namespace tervane
