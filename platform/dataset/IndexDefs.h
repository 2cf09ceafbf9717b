/*
 * Records what an index should look like and does no more: nothing here sorts, splits the field
 * lists or checks them against each other. Each setter stores its value first and then reports the
 * change to the collection, so whoever is told already sees the new state. The collection builds
 * its own items from the item class given to its constructor.
 */
#pragma once
// Index definitions: a named order over ";"-separated field names, some of them descending or
// compared without case. A provider asks a dataset for its default order as one of these.

#include "platform/classes/Collection.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"

namespace tervane {

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TFlags<TIndexOption>;

class TIndexDef : public TCollectionItem {
  TERVANE_CLASS(TIndexDef, TCollectionItem)

 public:
  // A definition may stand alone (no collection); the caller then owns it.
  explicit TIndexDef(TCollection* collection) : TCollectionItem(collection) {}

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) {
    name_ = name;
    Changed(false);
  }
  void SetDisplayName(const AnsiString& name) override { SetName(name); }
  const AnsiString& Fields() const { return fields_; }
  void SetFields(const AnsiString& fields) {
    fields_ = fields;
    Changed(false);
  }
  // Independent of the options: naming "B" here for Fields "A;B" does not turn on ixDescending.
  const AnsiString& DescFields() const { return descFields_; }
  void SetDescFields(const AnsiString& fields) {
    descFields_ = fields;
    Changed(false);
  }
  const AnsiString& CaseInsFields() const { return caseInsFields_; }
  void SetCaseInsFields(const AnsiString& fields) {
    caseInsFields_ = fields;
    Changed(false);
  }
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options) {
    options_ = options;
    Changed(false);
  }

  // Writes the members directly instead of calling the setters, so five copies cause one report,
  // sent when the definition is complete. The name is copied too. A null source or another class
  // fails the cast and goes to the base class.
  void Assign(const TPersistent* source) override {
    if (const auto* other = dynamic_cast<const TIndexDef*>(source)) {
      name_ = other->name_;
      fields_ = other->fields_;
      descFields_ = other->descFields_;
      caseInsFields_ = other->caseInsFields_;
      options_ = other->options_;
      Changed(false);
      return;
    }
    TCollectionItem::Assign(source);
  }

 protected:
  AnsiString GetDisplayName() const override { return name_; }

 private:
  AnsiString name_;
  AnsiString fields_;
  AnsiString descFields_;
  AnsiString caseInsFields_;
  TIndexOptions options_;
};

class TIndexDefs : public TOwnedCollection {
  TERVANE_CLASS(TIndexDefs, TOwnedCollection)

 public:
  explicit TIndexDefs(TPersistent* owner) : TOwnedCollection(owner, TCollectionItemClass::Of<TIndexDef>()) {}

  // The cast holds because the constructor fixes the item class to TIndexDef.
  TIndexDef* Items(Integer index) const { return static_cast<TIndexDef*>(TCollection::Items(index)); }
  TIndexDef* AddIndexDef() { return static_cast<TIndexDef*>(Add()); }
};

}  // namespace tervane
