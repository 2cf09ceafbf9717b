#pragma once
// The components' data type mapping rules: TDAMapRule adds the platform field type to the
// provider-neutral rule, and TDAMapRules is the collection a connection or a dataset publishes as
// its DataTypeMap. The owner-bound kinds take the field type map of their owner (the conversion to
// the store's data type codes and the table the field side is checked against) and react to a
// change of the rules: a connection disconnects, a dataset closes. WriteTo copies the rules into
// the provider-level collection of a server connection or record set.

#include "data/access/module/FieldTypeInfos.h"
#include "data/memory/mapping/MapRules.h"
#include "platform/core/Delegate.h"
#include "platform/dataset/FieldTypes.h"

namespace tervane {

class TCustomDAConnection;
class TDataSet;

class TDAMapRule : public TMapRule {
  TERVANE_CLASS(TDAMapRule, TMapRule)

 public:
  explicit TDAMapRule(TCollection* collection) : TMapRule(collection) {}

  TFieldType FieldType() const { return fieldType_; }
  void SetFieldType(TFieldType value) { fieldType_ = value; }

 protected:
  // The rule's values, then, into a TDAMapRule, the field type; a destination inside rules then
  // reports the change of its rules.
  void AssignTo(TPersistent* dest) const override;

 private:
  TFieldType fieldType_ = ftUnknown;
};

class TDAMapRules : public TMapRules {
  TERVANE_CLASS(TDAMapRules, TMapRules)

 public:
  TDAMapRules() : TMapRules(TCollectionItemClass::Of<TDAMapRule>()) {}

  TDAMapRule* Items(Integer index) const { return static_cast<TDAMapRule*>(TCollection::Items(index)); }
  TDAMapRule* AddRule() { return static_cast<TDAMapRule*>(Add()); }

  // The store's data type code of a field type.
  virtual Word GetDataTypeOf(TFieldType fieldType) const = 0;
  virtual TFieldTypeInfos& GetFieldTypeInfos() const = 0;
  // Checks the field side of a rule (CheckFieldType); raises EInvalidFieldTypeMapping.
  virtual void CheckRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                         Integer dbScaleMin, Integer dbScaleMax, TFieldType fieldType, Integer fieldLength,
                         Integer fieldScale) const;
  // The owner's reaction to a change of the rules.
  virtual void RulesChanged() = 0;

  // Clears `target`, then adds each rule in order (TCRMapRules::AddRule checks the database side
  // and raises for a refused rule; the rules before it stay written).
  void WriteTo(TCRMapRules& target) const;

 protected:
  void Update(TCollectionItem* item) override;
};

// The rules of a connection: disconnecting is its reaction to a change.
class TDAConnectionMapRules : public TDAMapRules {
  TERVANE_CLASS(TDAConnectionMapRules, TDAMapRules)

 public:
  // The owner is not owned; rules without one (a copy being built) react to no change.
  explicit TDAConnectionMapRules(TCustomDAConnection* owner) : owner_(owner) {}

  TCustomDAConnection* Owner() const { return owner_; }

  Word GetDataTypeOf(TFieldType fieldType) const override;
  TFieldTypeInfos& GetFieldTypeInfos() const override;
  // The database side against the global type registry first, then the field side.
  void CheckRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                 Integer dbScaleMin, Integer dbScaleMax, TFieldType fieldType, Integer fieldLength,
                 Integer fieldScale) const override;
  void RulesChanged() override;

 private:
  TCustomDAConnection* owner_;
};

// Where a dataset's rules find the dataset's field type map: it depends on the dataset's
// connection and provider, so the rules ask each time.
using TDAFieldTypeMapSource = TDelegate<TDAFieldTypeMapClass()>;

// The rules of a dataset: closing is its reaction to a change.
class TDADataSetMapRules : public TDAMapRules {
  TERVANE_CLASS(TDADataSetMapRules, TDAMapRules)

 public:
  // The owner is not owned (null: no reaction to a change); `fieldTypeMap` answers the owner's
  // field type map class.
  TDADataSetMapRules(TDataSet* owner, TDAFieldTypeMapSource fieldTypeMap) : owner_(owner), fieldTypeMap_(fieldTypeMap) {}

  TDataSet* Owner() const { return owner_; }

  Word GetDataTypeOf(TFieldType fieldType) const override;
  TFieldTypeInfos& GetFieldTypeInfos() const override;
  void CheckRule(const AnsiString& fieldName, Word dbType, Integer dbLengthMin, Integer dbLengthMax,
                 Integer dbScaleMin, Integer dbScaleMax, TFieldType fieldType, Integer fieldLength,
                 Integer fieldScale) const override;
  void RulesChanged() override;

 private:
  TDataSet* owner_;
  TDAFieldTypeMapSource fieldTypeMap_;
};

}  // namespace tervane
