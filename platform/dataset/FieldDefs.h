#pragma once
// Field definitions: what a dataset's cursor offers (name, type, size, attributes, children of
// object and array columns), from which the dataset creates its default fields.
//
// TFieldDefs is a collection owned by a dataset, or by a definition for its children. Changes are
// reported to the dataset, whose flat TFieldDefList (every definition under its full name) is then
// rebuilt on its next use. Updated says the definitions mirror the cursor; Update() asks the dataset
// to read them when they do not.

#include <memory>
#include <utility>
#include <vector>

#include "platform/classes/Collection.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/NameIndex.h"

namespace tervane {

class TDataSet;
class TFieldDefs;
class TObjectField;
class TStrings;

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TFlags<TFieldAttribute>;

class TFieldDef : public TCollectionItem {
  TERVANE_CLASS(TFieldDef, TCollectionItem)

 public:
  explicit TFieldDef(TCollection* collection);
  ~TFieldDef() override;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  void SetDisplayName(const AnsiString& name) override { SetName(name); }
  // The number of the field in the record; a definition without one answers its position + 1.
  Integer FieldNo() const { return fieldNo_ > 0 ? fieldNo_ : Index() + 1; }
  void SetFieldNo(Integer fieldNo);
  TFieldType DataType() const { return dataType_; }
  // Also clears the precision, which belongs to the old type.
  void SetDataType(TFieldType type);
  Integer Size() const { return size_; }
  void SetSize(Integer size);
  Integer Precision() const { return precision_; }
  void SetPrecision(Integer precision);
  TFieldAttributes Attributes() const { return attributes_; }
  void SetAttributes(TFieldAttributes attributes);
  bool Required() const { return attributes_.Contains(faRequired); }
  void SetRequired(bool value);

  // The definitions of an object's attributes or an array's elements; created on first use.
  TFieldDefs& ChildDefs();
  bool HasChildDefs() const;
  TFieldDef* AddChild();
  // The definition this one is a child of; null at the top level.
  TFieldDef* ParentDef() const;
  TFieldDefs* Owner() const;
  TDataSet* DataSet() const;

  // The dataset's field class for the type (the default class without a dataset).
  TFieldClass FieldClass() const;
  // Creates the field this definition describes, owned by `owner`: named `fieldName` (the
  // definition's name when empty), in `parentField` or else in the dataset. Object fields get a
  // child per child definition when `createChildren`; array elements are named
  // "<array field name>[<index>]". EDatabaseError for a type without a field class.
  TField* CreateField(TComponent* owner, TObjectField* parentField = nullptr, const AnsiString& fieldName = {},
                      bool createChildren = true);

  void Assign(const TPersistent* source) override;

 protected:
  AnsiString GetDisplayName() const override { return name_; }

 private:
  friend class TFieldDefs;

  // Reports a change, to the dataset's flat list at once (it may be read inside an update).
  void Touched();
  // Takes a new name and its key, in the owner's name index as well.
  void Rename(const AnsiString& name);

  AnsiString name_;
  AnsiString nameKey_;  // the name's key in the owner's index
  // The defs whose name index holds this def's key (a def added since is not indexed yet).
  const TFieldDefs* indexedIn_ = nullptr;
  Integer fieldNo_ = 0;
  TFieldType dataType_ = ftUnknown;
  Integer size_ = 0;
  Integer precision_ = 0;
  TFieldAttributes attributes_;
  std::unique_ptr<TFieldDefs> childDefs_;
};

class TFieldDefs : public TOwnedCollection {
  TERVANE_CLASS(TFieldDefs, TOwnedCollection)

 public:
  // `owner` is the dataset, or the definition whose children these are.
  explicit TFieldDefs(TPersistent* owner);
  ~TFieldDefs() override;

  TFieldDef* Items(Integer index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  TFieldDef* operator[](Integer index) const { return Items(index); }

  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  // EDatabaseError "Duplicate field name '<name>'" when the name is taken.
  TFieldDef* Add(const AnsiString& name, TFieldType dataType, Integer size = 0, bool required = false);
  // By name, compared without case: the index, or -1.
  Integer IndexOf(const AnsiString& name) const;
  // EDatabaseError "Field '<name>' not found" when absent.
  TFieldDef* Find(const AnsiString& name) const;
  void GetItemNames(TStrings& list) const;

  // Reads the definitions from the dataset's cursor when they are not Updated.
  void Update();
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  // Whether the dataset creates fields for hidden columns.
  bool HiddenFields() const { return hiddenFields_; }
  void SetHiddenFields(bool value) { hiddenFields_ = value; }

  TDataSet* DataSet() const;
  TFieldDef* ParentDef() const;

 protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  friend class TFieldDef;
  void InvalidateList() const;

  // The name index is kept up to date as definitions are renamed. A definition joins the
  // collection from its constructor, before its name exists, so additions are indexed at the next
  // lookup; a removal rebuilds the index then.
  void IndexNames() const;
  void Renamed(TFieldDef* def, const AnsiString& oldKey);

  bool updated_ = false;
  bool hiddenFields_ = false;
  mutable TNameIndex<TFieldDef> names_;
  mutable std::vector<TCollectionItem*> unindexed_;
  mutable bool namesStale_ = false;
};

// Every definition of a dataset, children after their parents, under their full names:
// "ADDR", "ADDR.CITY", "LINES", "LINES[0]".
class TFieldDefList : public TObject {
  TERVANE_CLASS(TFieldDefList, TObject)

 public:
  explicit TFieldDefList(TDataSet* dataSet) : dataSet_(dataSet) {}

  Integer Count() const;
  TFieldDef* FieldDefs(Integer index) const;
  TFieldDef* operator[](Integer index) const { return FieldDefs(index); }
  // The full name of the definition at `index`.
  const AnsiString& Strings(Integer index) const;
  // By full name, compared without case: null when absent.
  TFieldDef* Find(const AnsiString& name) const;
  Integer IndexOf(const AnsiString& name) const;
  // EDatabaseError "Field '<name>' not found" when absent.
  TFieldDef* FieldByName(const AnsiString& name) const;

  // Marks the list for rebuilding (the definitions changed).
  void Invalidate() { built_ = false; }

 private:
  void Build() const;

  TDataSet* dataSet_;
  mutable std::vector<std::pair<AnsiString, TFieldDef*>> entries_;
  mutable std::vector<AnsiString> keys_;  // the full names' keys, in step with entries_
  mutable TNameIndex<TFieldDef> names_;
  mutable bool built_ = false;
};

}  // namespace tervane
