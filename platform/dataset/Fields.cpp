/*
 * Links field objects to their dataset and to the list that holds them. Typed reads and writes end
 * in GetData and SetData, which hand raw buffers to the dataset; the base class refuses many
 * conversions until a subclass overrides them. While a value is being validated, GetData answers
 * from the pending buffer instead of the dataset. A field list keeps its order, its name keys and
 * its name index in step, and sets the back pointers through which a field finds its list again,
 * so membership changes go through Add, Remove and Clear.
 */
#include "platform/dataset/Fields.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/Strings.h"
#include "platform/dataset/DataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

using namespace db_text;

// With "ID; NAME" and pos 0 the scan stops at 2, returns "ID" and leaves pos at 3; the next call
// returns "NAME" and leaves pos at 8, the length. A trailing ";" also leaves pos at the length, so
// a loop on pos < size() sees no extra empty name.
AnsiString ExtractFieldName(const AnsiString& names, std::size_t& pos) {
  std::size_t end = pos;
  while (end < names.size() && names[end] != ';') ++end;
  // The clamp matters when pos lies beyond the end: string_view::substr would throw, whereas here
  // the result is "" and pos stays as it was.
  AnsiString name = Trim(std::string_view(names).substr(std::min(pos, names.size()), end - std::min(pos, names.size())));
  pos = end < names.size() ? end + 1 : end;
  return name;
}

// TField

TField::TField(TComponent* owner) : TComponent(owner) {}

// Leaves the list so that it keeps no dangling pointer. When TFields::Clear destroys the field,
// both pointers are already null and neither branch runs.
TField::~TField() {
  if (parentField_) {
    parentField_->Fields().Remove(this);
  } else if (dataSet_) {
    dataSet_->Fields().Remove(this);
  }
}

void TField::CheckDataSet() const {
  if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
}

// Names need to be unique only among siblings: a child is compared with its parent's children, a
// top-level field with the dataset's. Finding the field itself is no conflict.
void TField::CheckNameInDataSet(const AnsiString& name) const {
  if (!dataSet_) return;
  TField* found = parentField_ ? parentField_->Fields().FindField(name) : dataSet_->FindField(name);
  if (found && found != this) DatabaseErrorFmt(SDuplicateFieldName, {name}, dataSet_);
}

void TField::SetDataSet(TDataSet* dataSet) {
  // A child of an object field passes this test even for its own dataset, which moves it from the
  // parent's list to the dataset's top level.
  if (dataSet == dataSet_ && !parentField_) return;
  if (dataSet) {
    dataSet->CheckInactive();
    if (fieldName_.empty()) DatabaseError(AnsiString(SFieldNameMissing), dataSet);
    if (dataSet->Fields().FindField(fieldName_)) DatabaseErrorFmt(SDuplicateFieldName, {fieldName_}, dataSet);
  }
  // The old dataset is checked last, but still before the field leaves its list, so a check that
  // raises leaves the field where it was.
  if (dataSet_) dataSet_->CheckInactive();
  if (parentField_) {
    parentField_->Fields().Remove(this);
  } else if (dataSet_) {
    dataSet_->Fields().Remove(this);
  }
  if (dataSet) dataSet->Fields().Add(this);
}

// A null parent takes a child out of its parent and leaves it in no list; it does not move up to
// the dataset's own fields.
void TField::SetParentField(TObjectField* parent) {
  if (parent == parentField_) return;
  if (parent) {
    if (parent->DataSet()) parent->DataSet()->CheckInactive();
    if (parent->Fields().FindField(fieldName_)) DatabaseErrorFmt(SDuplicateFieldName, {fieldName_}, parent->DataSet());
  }
  if (parentField_) {
    parentField_->Fields().Remove(this);
  } else if (dataSet_) {
    dataSet_->Fields().Remove(this);
  }
  if (parent) parent->Fields().Add(this);
}

void TField::SetFieldName(const AnsiString& name) {
  if (name == fieldName_) return;
  // A change of case alone skips the check, because names compare without case and the name is
  // already this field's.
  if (dataSet_ && !AnsiSameText(name, fieldName_)) CheckNameInDataSet(name);
  fieldName_ = name;
  // Must follow the assignment above: Renamed builds the new key from FieldName() and finds the
  // old one by the field's position.
  if (parentField_) {
    parentField_->Fields().Renamed(this);
  } else if (dataSet_) {
    dataSet_->Fields().Renamed(this);
  }
  if (dataSet_) dataSet_->FieldListChanged();
}

// Recursion builds the name from the outermost parent inwards. A child of an array is named by its
// position, so moving it changes its full name.
AnsiString TField::FullName() const {
  if (!parentField_) return fieldName_;
  if (parentField_->DataType() == ftArray) return parentField_->FullName() + "[" + IntToStr(Index()) + "]";
  return parentField_->FullName() + "." + fieldName_;
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
}

// The base class accepts no type change and silently keeps its data type.
void TField::SetFieldType(TFieldType) {}

void TField::SetSize(Integer size) {
  if (dataSet_) dataSet_->CheckInactive();
  // Virtual, so the subclass decides which sizes it can hold; it runs before the assignment, and a
  // refused size leaves the old one in place. The base class takes only 0.
  CheckTypeSize(size);
  size_ = size;
}

void TField::CheckTypeSize(Integer size) const {
  if (size != 0) DatabaseError(AnsiString(SInvalidFieldSize));
}

Integer TField::Index() const {
  if (parentField_) return parentField_->Fields().IndexOf(this);
  return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(Integer index) {
  TFields* list = parentField_ ? &parentField_->Fields() : dataSet_ ? &dataSet_->Fields() : nullptr;
  if (!list) return;
  list->SetFieldIndex(this, index);
  // Sent even when the clamped index equals the current one and the list did not change.
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayLabel(const AnsiString& label) {
  if (label == displayLabel_) return;
  displayLabel_ = label;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

Integer TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  // Without an explicit width, the wider of name and content wins: "CITY" with size 20 gives 20,
  // "ID" with size 0 gives 10, and a 15-character label with size 0 gives 15. Setting a width of 0
  // or less returns to this rule.
  return std::max<Integer>(static_cast<Integer>(DisplayName().size()), size_ > 0 ? size_ : 10);
}

void TField::SetDisplayWidth(Integer width) {
  displayWidth_ = width;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  if (dataSet_) dataSet_->DataEvent(deRecordChange, 0);
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
  if (dataSet == lookupDataSet_) return;
  if (dataSet_) dataSet_->CheckInactive();
  // A field cannot look up in its own dataset, since computing its value would need the very
  // records being computed.
  if (dataSet && dataSet == dataSet_) DatabaseError(AnsiString(SCircularDataLink), dataSet_);
  // The registration follows the pointer: it is what lets Notification null lookupDataSet_ when
  // that dataset goes away first.
  if (lookupDataSet_) RemoveFreeNotification(lookupDataSet_);
  lookupDataSet_ = dataSet;
  if (lookupDataSet_) FreeNotification(lookupDataSet_);
}

void TField::SetKeyFields(const AnsiString& names) {
  if (dataSet_) dataSet_->CheckInactive();
  keyFields_ = names;
}

void TField::SetLookupKeyFields(const AnsiString& names) {
  if (dataSet_) dataSet_->CheckInactive();
  lookupKeyFields_ = names;
}

void TField::SetLookupResultField(const AnsiString& name) {
  if (dataSet_) dataSet_->CheckInactive();
  lookupResultField_ = name;
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

// A null buffer asks only whether there is a value; nothing is copied.
bool TField::IsNull() const { return !GetData(nullptr); }

bool TField::CanModify() const {
  // The number test shuts out fields not yet bound (0) and calculated or lookup fields (-1).
  return fieldNo_ > 0 && !readOnly_ && dataSet_ && dataSet_->CanModify();
}

void TField::SetValue(const Variant& value) {
  // Tested before the lookup case, so Null goes to Clear for a lookup field too and never searches
  // the lookup dataset.
  if (VarIsNull(value)) {
    Clear();
    return;
  }
  // Writing a lookup field outside the calculation writes the key fields of the record it names.
  if (fieldKind_ == fkLookup && dataSet_ && dataSet_->State() != dsCalcFields) {
    ValidateLookupInfo();
    // The lookup run backwards: the result field is searched and the key fields are returned. With
    // KeyFields "CITY_ID", LookupKeyFields "ID" and LookupResultField "NAME", setting "Oslo" finds
    // the record whose NAME is "Oslo" and writes its ID to CITY_ID.
    dataSet_->SetFieldValues(keyFields_, lookupDataSet_->Lookup(lookupResultField_, value, lookupKeyFields_));
    return;
  }
  SetVarValue(value);
}

Variant TField::OldValue() const {
  CheckDataSet();
  return dataSet_->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}

Variant TField::NewValue() const {
  CheckDataSet();
  return dataSet_->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}

void TField::SetNewValue(const Variant& value) {
  CheckDataSet();
  dataSet_->SetStateFieldValue(dsNewValue, this, value);
}

Variant TField::CurValue() const {
  CheckDataSet();
  return dataSet_->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

AnsiString TField::ClassDesc() const {
  // "TMemoField" gives "Memo"; the class name is ASCII.
  AnsiString name = ClassName();
  if (!name.empty() && name[0] == 'T') name.erase(0, 1);
  // The length test keeps the result from becoming empty: "TField" is "Field" by now, five
  // characters, and stays whole.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "Field") == 0) name.resize(name.size() - 5);
  if (!IsNull()) name = UpperCase(name);
  return "(" + name + ")";
}

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const AnsiString& value, const AnsiString& minValue, const AnsiString& maxValue) const {
  DatabaseErrorFmt(SFieldRangeError, {value, DisplayName(), minValue, maxValue});
}

void TField::ConvertError(std::string_view format, const AnsiString& text) const {
  DatabaseErrorFmt(format, {text, DisplayName()});
}

// Some defaults build on others: the wide string forms go through AsString and SetAsString, the
// Currency forms through AsFloat and SetAsFloat, so a subclass that overrides the latter gets the
// former as well. The rest raise; AccessError does not return, which is why they have no return
// statement.
AnsiString TField::AsString() const { return ClassDesc(); }
void TField::SetAsString(const AnsiString&) { AccessError("String"); }
WideString TField::AsWideString() const { return AnsiToWide(AsString()); }
void TField::SetAsWideString(const WideString& value) { SetAsString(WideToAnsi(value)); }
Integer TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(Int64) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
Currency TField::AsCurrency() const { return DoubleToCurr(AsFloat()); }
void TField::SetAsCurrency(Currency value) { SetAsFloat(CurrToDouble(value)); }
TBcd TField::AsBCD() const { AccessError("BCD"); }
void TField::SetAsBCD(const TBcd&) { AccessError("BCD"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
TSQLTimeStamp TField::AsSQLTimeStamp() const { AccessError("SQLTimeStamp"); }
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp&) { AccessError("SQLTimeStamp"); }
TBytes TField::AsBytes() const { AccessError("Bytes"); }
void TField::SetAsBytes(const TBytes&) { AccessError("Bytes"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::GetText(AnsiString& text, bool) const { text = AsString(); }

AnsiString TField::Text() const {
  AnsiString text;
  // The handler replaces GetText altogether and starts from an empty text, so one that assigns
  // nothing yields "".
  if (OnGetText) {
    OnGetText(const_cast<TField*>(this), text, false);
  } else {
    GetText(text, false);
  }
  return text;
}

void TField::SetText(const AnsiString& text) {
  // With a handler, SetAsString is not called; storing the value is up to the handler.
  if (OnSetText) {
    OnSetText(this, text);
  } else {
    SetAsString(text);
  }
}

AnsiString TField::DisplayText() const {
  AnsiString text;
  if (OnGetText) {
    OnGetText(const_cast<TField*>(this), text, true);
  } else {
    GetText(text, true);
  }
  return text;
}

void TField::Clear() { SetData(nullptr); }

void TField::Assign(const TPersistent* source) {
  if (!source) {
    Clear();
    return;
  }
  if (const auto* field = dynamic_cast<const TField*>(source)) {
    // Goes through SetValue, so a Null source clears this field and a lookup field writes its
    // keys.
    SetValue(field->Value());
    return;
  }
  TComponent::Assign(source);
}

Integer TField::ValueSize(bool) const { return DataSize(); }

void TField::CopyValue(const void* source, void* dest, bool nativeFormat) const {
  // A plain byte copy, right only for forms without objects in them; a form holding a Variant or
  // WideString needs an override. Both buffers must have ValueSize bytes and must not overlap.
  std::memcpy(dest, source, static_cast<std::size_t>(ValueSize(nativeFormat)));
}

bool TField::GetData(void* buffer, bool nativeFormat) const {
  CheckDataSet();
  // Both conditions are needed: while SetData runs outside OnValidate, reads still go to the
  // dataset and see what it holds.
  if (validating_ && pending_) {
    // OnValidate reads the value being written.
    if (!pending_->buffer) return false;
    if (buffer) {
      if (nativeFormat == pending_->nativeFormat) {
        CopyValue(pending_->buffer, buffer, nativeFormat);
      } else {
        dataSet_->DataConvert(const_cast<TField*>(this), pending_->buffer, buffer, nativeFormat);
      }
    }
    return true;
  }
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  CheckDataSet();
  // The record lives on the stack and pending_ points to it, so both ways out must restore the
  // pointer or it would dangle. Restoring the saved value rather than null lets a write nested in
  // another one return to the outer value.
  PendingValue pending{buffer, nativeFormat};
  const PendingValue* saved = pending_;
  pending_ = &pending;
  try {
    dataSet_->SetFieldData(this, buffer, nativeFormat);
  } catch (...) {
    pending_ = saved;
    throw;
  }
  pending_ = saved;
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // Written without SetData (by the dataset itself): the native buffer is the value.
  PendingValue direct{buffer, true};
  const PendingValue* saved = pending_;
  // Inside SetData the pending value stays as it is, since it knows the caller's form: a TDateTime
  // written with nativeFormat false can then be read back in that form without conversion.
  if (!pending_) pending_ = &direct;
  validating_ = true;
  try {
    OnValidate(this);
  } catch (...) {
    validating_ = false;
    pending_ = saved;
    throw;
  }
  validating_ = false;
  pending_ = saved;
}

void TField::FocusControl() {
  if (!dataSet_) return;
  TField* field = this;
  // Passes the address of a local variable, which receivers may use only until DataEvent returns.
  dataSet_->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&field));
}

void TField::Bind(bool binding) {
  if (binding && fieldKind_ == fkLookup) ValidateLookupInfo();
}

// Checks a lookup definition by resolving its names; the field lists collected here are not used
// afterwards. It needs dataSet_ to be set. The lookup dataset is opened before its names are
// resolved, so binding a lookup field, or assigning to one, opens that dataset as a side effect.
void TField::ValidateLookupInfo() {
  if (!lookupDataSet_ || keyFields_.empty() || lookupKeyFields_.empty() || lookupResultField_.empty())
    DatabaseErrorFmt(SLookupInfoError, {DisplayName()}, dataSet_);
  std::vector<TField*> keys;
  dataSet_->GetFieldList(keys, keyFields_);
  lookupDataSet_->Open();
  std::vector<TField*> lookupKeys;
  lookupDataSet_->GetFieldList(lookupKeys, lookupKeyFields_);
  lookupDataSet_->FieldByName(lookupResultField_);
}

void TField::CalcLookupValue() {
  // With the lookup dataset closed, the field's value is left untouched rather than cleared.
  if (!lookupDataSet_ || !lookupDataSet_->Active()) return;
  // Relies on the dataset being in dsCalcFields: in another state SetValue would take the result
  // as a user's choice and write the key fields.
  SetValue(lookupDataSet_->Lookup(lookupKeyFields_, dataSet_->FieldValues(keyFields_), lookupResultField_));
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::DataChanged() {
  if (dataSet_) dataSet_->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(this));
}

// TFields

TFields::~TFields() { Clear(); }

TField* TFields::Fields(Integer index) const {
  if (index < 0 || index >= Count()) DatabaseError(AnsiString(SFieldIndexError), dataSet_);
  return fields_[static_cast<std::size_t>(index)];
}

// Makes no checks: the caller must already have taken the field out of its former list and
// verified its name, as SetDataSet and SetParentField do. The dataset is told last, when the
// containers and back pointers agree.
void TFields::Add(TField* field) {
  fields_.push_back(field);
  keys_.push_back(names_.KeyOf(field->FieldName()));
  names_.Insert(keys_.back(), field);
  field->dataSet_ = dataSet_;
  field->parentField_ = parent_;
  // The children sit in the object field's own list, so the dataset has to be passed down to them.
  if (auto* object = dynamic_cast<TObjectField*>(field)) object->Fields().SetDataSet(dataSet_);
  if (dataSet_) dataSet_->FieldListChanged();
}

void TFields::Remove(TField* field) {
  auto found = std::find(fields_.begin(), fields_.end(), field);
  if (found == fields_.end()) return;
  // Located by position before either vector shrinks. The stored key is used for the index because
  // it is the one the field was inserted under.
  auto key = keys_.begin() + (found - fields_.begin());
  names_.Erase(*key, field);
  keys_.erase(key);
  fields_.erase(found);
  field->dataSet_ = nullptr;
  field->parentField_ = nullptr;
  if (auto* object = dynamic_cast<TObjectField*>(field)) object->Fields().SetDataSet(nullptr);
  if (dataSet_) dataSet_->FieldListChanged();
}

void TFields::Clear() {
  if (fields_.empty()) return;
  keys_.clear();
  names_.Clear();
  // Torn down as a whole, the last first: the fields leave their owner together, without each
  // one's removal being told to all the others.
  std::vector<TComponent*> leaving(fields_.rbegin(), fields_.rend());
  fields_.clear();
  // Both pointers go null in every field before the first one is destroyed; otherwise each
  // destructor would call Remove on the list. The cast down holds because the vector was filled
  // from fields_.
  for (TComponent* component : leaving) {
    auto* field = static_cast<TField*>(component);
    field->dataSet_ = nullptr;
    field->parentField_ = nullptr;
  }
  FreeComponents(leaving);
  if (dataSet_) dataSet_->FieldListChanged();
}

Integer TFields::IndexOf(const TField* field) const {
  auto found = std::find(fields_.begin(), fields_.end(), field);
  return found == fields_.end() ? -1 : static_cast<Integer>(found - fields_.begin());
}

TField* TFields::FindField(const AnsiString& name) const {
  const AnsiString key = names_.KeyOf(name);
  if (TField* only = names_.Only(key)) return only;
  // Reached when no single field owns the key. If several share it, the scan of keys_ returns the
  // first in list order, so moving fields can change which one is found.
  if (names_.Count(key) == 0) return nullptr;
  auto found = std::find(keys_.begin(), keys_.end(), key);
  return found == keys_.end() ? nullptr : fields_[static_cast<std::size_t>(found - keys_.begin())];
}

void TFields::Renamed(TField* field) {
  Integer index = IndexOf(field);
  if (index < 0) return;
  AnsiString& key = keys_[static_cast<std::size_t>(index)];
  // The key still has the old name's form, which the index needs for the removal; the field itself
  // already reports the new name.
  names_.Erase(key, field);
  key = names_.KeyOf(field->FieldName());
  names_.Insert(key, field);
}

TField* TFields::FieldByName(const AnsiString& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(SFieldNotFound, {name}, dataSet_);
  return field;
}

TField* TFields::FieldByNumber(Integer fieldNo) const {
  for (TField* field : fields_)
    if (field->FieldNo() == fieldNo) return field;
  return nullptr;
}

void TFields::CheckFieldName(const AnsiString& name) const {
  if (name.empty()) DatabaseError(AnsiString(SFieldNameMissing), dataSet_);
  if (FindField(name)) DatabaseErrorFmt(SDuplicateFieldName, {name}, dataSet_);
}

// Each turn moves pos past a separator, so the loop ends. An empty entry in the middle, as in
// "A;;B", is looked up as "", while a trailing ";" adds no lookup.
void TFields::CheckFieldNames(const AnsiString& names) const {
  std::size_t pos = 0;
  while (pos < names.size()) FieldByName(ExtractFieldName(names, pos));
}

void TFields::GetFieldNames(TStrings& list) const {
  TStringsUpdate update(list);
  list.Clear();
  for (TField* field : fields_) list.Add(field->FieldName());
}

void TFields::SetDataSet(TDataSet* dataSet) {
  // The old dataset must be told before its pointer is overwritten; the new one is told once all
  // fields, nested ones included, point to it.
  if (dataSet_) dataSet_->FieldListChanged();
  dataSet_ = dataSet;
  for (TField* field : fields_) {
    field->dataSet_ = dataSet;
    if (auto* object = dynamic_cast<TObjectField*>(field)) object->Fields().SetDataSet(dataSet);
  }
  if (dataSet_) dataSet_->FieldListChanged();
}

void TFields::SetFieldIndex(TField* field, Integer index) {
  Integer current = IndexOf(field);
  if (current < 0) return;
  // Out-of-range targets move to the nearest end: in a list of four, -5 becomes 0 and 99 becomes
  // 3.
  index = std::clamp<Integer>(index, 0, Count() - 1);
  if (index == current) return;
  fields_.erase(fields_.begin() + current);
  // The index is the final position, counted after the removal: moving A to 2 in A, B, C, D gives
  // B, C, A, D.
  fields_.insert(fields_.begin() + index, field);
  // The key makes the same move as its field, since FindField turns a position in keys_ into one
  // in fields_. The name index holds no positions and needs no update.
  AnsiString key = std::move(keys_[static_cast<std::size_t>(current)]);
  keys_.erase(keys_.begin() + current);
  keys_.insert(keys_.begin() + index, std::move(key));
  if (dataSet_) dataSet_->FieldListChanged();
}

}  // namespace tervane
