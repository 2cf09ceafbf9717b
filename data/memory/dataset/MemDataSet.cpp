/*
 * Implements the platform's dataset operations on top of a record store: navigation, field values,
 * bookmarks, calculated fields and field definitions are answered from recordSet_. On opening, the
 * store opens first, then definitions and fields are made from its descriptors and bound, and then
 * the buffer layout is fixed: record data, TRecInfo, bookmark. GetActiveRecBuf picks the buffer
 * for the dataset's state, and field reads and writes go through it. The store calls back through
 * hooks that are set when it is installed and cleared when a borrowed store is let go.
 */
#include "data/memory/dataset/MemDataSet.h"

#include <algorithm>
#include <cstring>

#include "data/memory/store/Blob.h"
#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/FieldTypeMap.h"
#include "data/memory/memstore/MemData.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/dataset/Win32Timer.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/core/Unaligned.h"

namespace tervane {

using namespace db_text;

namespace {

constexpr const char* kModule = "MemDS";
constexpr std::string_view SDataTypeNotSupported = "Data type is not supported";
constexpr std::string_view SFieldNotBlob = "Field is not BLOB";

bool IsCalculatedKind(const TField* field) {
  return field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
}

bool IsObjectDataType(Word type) { return type == dtObject || type == dtArray || type == dtTable; }

bool SameName(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }

// The record set's item kinds (bit = item status) shown for the dataset's update record types.
Byte ItemTypesOf(TUpdateRecordTypes types) {
  // The bits add up: modified and inserted records together give 2 | 4 = 6.
  Byte bits = 0;
  if (types.Contains(rtUnmodified)) bits |= 1;
  if (types.Contains(rtModified)) bits |= 2;
  if (types.Contains(rtInserted)) bits |= 4;
  if (types.Contains(rtDeleted)) bits |= 8;
  return bits;
}

// Store codes narrower than the platform's form of their field type: a value that does not fit is
// refused instead of being cut to its low bytes.
void CheckStoreRange(TFieldDesc* desc, TField* field, const void* value, TDataSet* dataSet) {
  // The value arrives in the field type's wider form: 16 bits for the 8-bit codes, 64 bits for
  // dtUInt32. Without this check, 300 written to a dtUInt8 field would be stored as 44. Other
  // codes return untested.
  Int64 number = 0;
  Int64 low = 0;
  Int64 high = 0;
  switch (desc->DataType()) {
    case dtInt8:
      number = ReadUnaligned<SmallInt>(value), low = -128, high = 127;
      break;
    case dtUInt8:
      number = ReadUnaligned<SmallInt>(value), low = 0, high = 255;
      break;
    case dtUInt32:
      number = ReadUnaligned<Int64>(value), low = 0, high = 0xFFFFFFFFLL;
      break;
    default:
      return;
  }
  if (number < low || number > high)
    DatabaseErrorFmt(SFieldRangeError, {IntToStr(number), field->DisplayName(), IntToStr(low), IntToStr(high)}, dataSet);
}

}  // namespace

// Construction ------------------------------------------------------------------------------------

TMemDataSet::TMemDataSet(TComponent* owner) : TDataSet(owner) {
  // The link comes first, since the master source accessors use it without a null test.
  detailLink_ = std::make_unique<TDADetailDataLink>(this);
  // A descendant's own version is not reached from this constructor, so a dataset always starts
  // with a TMemData store; a descendant that wants another one installs it later.
  TMemDataSet::CreateIRecordSet();
  CheckDataSetService();
}

TMemDataSet::~TMemDataSet() {
  // Marks the component as being destroyed before anything else, so that UnPrepare leaves the
  // field definitions alone.
  Destroying();
  // A destructor cannot report: whatever closing raises is dropped with the dataset.
  try {
    Close();
  } catch (...) {
  }
  // Has its own try block, so the store is still unprepared when closing failed.
  try {
    UnPrepare();
  } catch (...) {
  }
  detailTimer_.reset();
  detailLink_.reset();
  // The store goes before the service, and after the timer and the link.
  FreeIRecordSet();
  dataSetService_.reset();
}

void TMemDataSet::AssignTo(TPersistent* dest) const {
  // Only settings are copied, not records or the record set. They go through the target's setters
  // rather than straight into its members.
  auto* target = dynamic_cast<TMemDataSet*>(dest);
  if (!target) {
    TDataSet::AssignTo(dest);
    return;
  }
  target->SetCachedUpdates(cachedUpdates_);
  target->SetRequiredFields(requiredFields_);
  target->SetLocalUpdate(localUpdate_);
  target->SetMasterSource(MasterSource());
  target->SetMasterFields(masterFields_);
  target->SetDetailFields(detailFields_);
  target->SetDetailDelay(detailDelay_);
}

void TMemDataSet::SetUpdateRecordTypes(TUpdateRecordTypes value) {
  if (value == updateRecordTypes_) return;
  updateRecordTypes_ = value;
  // Without a record set the value is only kept; InstallIRecordSet hands it to the next store.
  if (!recordSet_) return;
  // A pending edit is settled before the set of visible records changes under it.
  if (Active()) CheckBrowseMode();
  recordSet_->SetFilterItemTypes(ItemTypesOf(value));
  if (Active()) {
    // The store applies the new filter first; Resync then fetches the window's records again, and
    // would otherwise work from the old selection.
    recordSet_->FilterUpdated();
    Resync({});
  }
}

void TMemDataSet::SetCacheCalcFields(bool value) {
  if (value == cacheCalcFields_) return;
  // The buffer layout and the descriptors of calculated fields follow it.
  CheckInactive();
  cacheCalcFields_ = value;
}

// The record set and the service ------------------------------------------------------------------

void TMemDataSet::CreateIRecordSet() { SetIRecordSet(std::make_unique<TMemData>()); }

void TMemDataSet::SetIRecordSet(std::unique_ptr<TData> recordSet) { InstallIRecordSet(recordSet.release(), true); }

void TMemDataSet::SetBorrowedIRecordSet(TData* recordSet) { InstallIRecordSet(recordSet, false); }

// The common path of the owning and the borrowing setter. The old store is let go first, then the
// new one receives the settings the dataset has gathered so far, because setters called earlier
// could not reach it. The hooks come last. A null record set is allowed and leaves the dataset
// without a store.
void TMemDataSet::InstallIRecordSet(TData* recordSet, bool owned) {
  FreeIRecordSet();
  recordSet_ = std::unique_ptr<TData, TRecordSetRelease>(recordSet, TRecordSetRelease{owned});
  if (recordSet_) {
    recordSet_->SetCachedUpdates(cachedUpdates_);
    recordSet_->SetLocalUpdate(localUpdate_);
    recordSet_->SetSparseArrays(GetSparseArrays());
    recordSet_->SetFilterItemTypes(ItemTypesOf(updateRecordTypes_));
    // Index field names are passed on only to a TMemData store; another kind of store does not get
    // them.
    if (auto* memData = dynamic_cast<TMemData*>(recordSet_.get())) memData->SetIndexFieldNames(indexFieldNames_);
    recordSet_->OnAppend = TDataHook(this, &TMemDataSet::DoAppendHook);
    recordSet_->OnDelete = TDataHook(this, &TMemDataSet::DoDeleteHook);
    recordSet_->OnUpdate = TDataHook(this, &TMemDataSet::DoUpdateHook);
    recordSet_->OnApplyRecord = TApplyRecordHook(this, &TMemDataSet::DoApplyRecordHook);
    recordSet_->OnRevertItem = TDataHook(this, &TMemDataSet::DoRevertItemHook);
    recordSet_->OnUpdatesApplied = TDataHook(this, &TMemDataSet::DoUpdatesAppliedHook);
    recordSet_->OnCancelUpdates = TDataHook(this, &TMemDataSet::DoCancelUpdatesHook);
    recordSet_->OnExtraFieldsInit = TDataHook(this, &TMemDataSet::DoExtraFieldsInit);
    recordSet_->OnCalcFields = TCalcFieldsHook(this, &TMemDataSet::DoCalcFields);
  }
  SetLocalMDFilter();
}

void TMemDataSet::FreeIRecordSet() {
  // Only a borrowed store needs its hooks cleared. The list must cover each hook that points into
  // the dataset, the filter hooks included, although InstallIRecordSet does not set those itself.
  if (recordSet_ && !recordSet_.get_deleter().owned) {
    // The store outlives the dataset: no hook of it may call into the dataset any more.
    TData& data = *recordSet_;
    data.OnAppend = nullptr;
    data.OnDelete = nullptr;
    data.OnUpdate = nullptr;
    data.OnApplyRecord = nullptr;
    data.OnRevertItem = nullptr;
    data.OnUpdatesApplied = nullptr;
    data.OnCancelUpdates = nullptr;
    data.OnExtraFieldsInit = nullptr;
    data.OnCalcFields = nullptr;
    data.OnFilterRecord = nullptr;
    data.FilterFunc = nullptr;
  }
  recordSet_.reset();
}

TDataSetServiceClass TMemDataSet::GetDataSetServiceClass() { return TDataSetServiceClass::Of<TDataSetService>(); }

void TMemDataSet::SetDataSetService(std::unique_ptr<TDataSetService> service) {
  dataSetService_.reset();
  dataSetService_ = std::move(service);
}

void TMemDataSet::CheckDataSetService() {
  TDataSetServiceClass serviceClass = GetDataSetServiceClass();
  // Compares the exact class, so a service of another class is replaced too. That matters for a
  // descendant that overrides GetDataSetServiceClass: its override is not reached from the base
  // constructor, and a later call from Prepare, InternalOpen or GetFieldClassFor puts the right
  // service in place.
  if (!dataSetService_ || &dataSetService_->ClassType() != &serviceClass.Info())
    SetDataSetService(serviceClass.Create(this));
}

void TMemDataSet::ReopenRecordSet() {
  Assert(recordSet_ != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  recordSet_->Reopen();
}

TFieldTypeMapClass TMemDataSet::GetFieldTypeMapClass() { return TFieldTypeMapClass::Of<TFieldTypeMap>(); }

// Preparation -------------------------------------------------------------------------------------

void TMemDataSet::Prepare() {
  // Does nothing when already prepared or without a store. Otherwise the store is prepared first,
  // because the definitions are made from its descriptors, and the service is told before they are
  // built.
  if (IsPrepared() || !recordSet_) return;
  recordSet_->Prepare();
  CheckDataSetService();
  dataSetService_->PreInitCursor();
  CreateFieldDefs();
}

void TMemDataSet::UnPrepare() {
  if (Active()) Close();
  if (recordSet_) recordSet_->Unprepare();
  // Marks the definitions as stale, so the next CreateFieldDefs builds them again.
  if (!ComponentState().Contains(csDestroying)) FieldDefs().SetUpdated(false);
}

bool TMemDataSet::IsPrepared() const { return recordSet_ && recordSet_->Prepared(); }

// Field definitions -------------------------------------------------------------------------------

bool TMemDataSet::NeedInitFieldDefs() {
  // The definitions are kept only if all three hold: they are marked updated, a record set exists,
  // and its field list has not changed.
  return !(FieldDefs().Updated() && recordSet_ && !recordSet_->IsFieldListChanged());
}

AnsiString TMemDataSet::GetObjectFieldDefName(TFieldDef* parent, Integer index, TObjectType* objectType) {
  // With sparse arrays an element is named after its array: element 0 of a top-level array PHONES
  // becomes "PHONES[0]". The loop collects the names of the parents up to the nearest definition
  // typed as an array. In the other cases the name is just the index, "0".
  if (GetSparseArrays() && objectType && objectType->DataType() == dtArray) {
    AnsiString name;
    for (TFieldDef* def = parent; def; def = def->ParentDef()) {
      name = name.empty() ? def->Name() : def->Name() + "." + name;
      if (def->DataType() == ftArray) break;
    }
    return name + "[" + IntToStr(index) + "]";
  }
  return IntToStr(index);
}

Integer TMemDataSet::GetFieldDefSize(TFieldType fieldType, Integer length) {
  // Only text, GUID and byte types carry a size here; the others report 0. A text or GUID length
  // of 0 becomes 1, while byte types keep their 0.
  switch (fieldType) {
    case ftString:
    case ftWideString:
    case ftGuid:
      return length == 0 ? 1 : length;
    case ftBytes:
    case ftVarBytes:
      return length;
    default:
      return 0;
  }
}

TFieldType TMemDataSet::GetFieldType(Word dataType) { return GetFieldTypeMapClass().GetFieldType(dataType); }

void TMemDataSet::GetFieldDefInfo(TFieldDesc* desc, TFieldType& fieldType, Integer& size, Integer& precision) {
  fieldType = GetFieldType(desc->DataType());
  size = GetFieldDefSize(fieldType, desc->Length());
  // Filled in for each type, but CreateFieldDefs uses it only for the numeric ones.
  precision = desc->Length();
}

TFieldClass TMemDataSet::GetFieldClassFor(TFieldType fieldType) {
  CheckDataSetService();
  return dataSetService_->GetFieldClass(fieldType);
}

TFieldClass TMemDataSet::GetFieldClass(TFieldType type) { return GetFieldClassFor(type); }

void TMemDataSet::AddChildFieldDefs(TFieldDef* parentDef, TFieldDesc* parentDesc) {
  TObjectType* objectType = parentDesc->ObjectType();
  if (!objectType) return;
  // The record set made one sub-field descriptor per child, in the order the children are made
  // here: a child takes the number of its descriptor.
  std::vector<TFieldDesc*> subFields;
  for (Integer i = 0; i < recordSet_->FieldCount(); ++i)
    if (recordSet_->Fields()[i]->ParentField() == parentDesc) subFields.push_back(recordSet_->Fields()[i]);
  const bool isArray = objectType->DataType() == dtArray;
  // The number of definitions made per attribute. An object type gives one and so does a sparse
  // array; otherwise an array of size 3 gives three, with the size held between 0 and
  // MaxArrayItems.
  const Integer copies = !isArray ? 1 : GetSparseArrays() ? 1 : std::clamp(objectType->Size(), 0, MaxArrayItems);
  std::size_t next = 0;
  for (Integer a = 0; a < objectType->AttributeCount(); ++a) {
    TAttribute* attribute = objectType->Attributes(a);
    for (Integer element = 0; element < copies; ++element) {
      AnsiString baseName = isArray ? GetObjectFieldDefName(parentDef, element, objectType) : attribute->Name();
      AnsiString name = baseName;
      // Makes the name unique under its parent: if CITY is taken, CITY_1 is tried, then CITY_2,
      // until the lookup finds nothing.
      for (Integer counter = 1; FieldDefList().Find(parentDef->Name() + "." + name); ++counter)
        name = baseName + "_" + IntToStr(counter);
      TFieldDef* child = parentDef->AddChild();
      child->SetName(name);
      const TFieldType childType = GetFieldType(static_cast<Word>(attribute->DataType()));
      child->SetDataType(childType);
      if (childType == ftString || childType == ftWideString) child->SetSize(attribute->Length());
      if (parentDef->Attributes().Contains(faReadonly)) child->SetAttributes({faReadonly});
      // When the store has fewer sub-field descriptors than children, the remaining children get
      // no field number and are not expanded further.
      TFieldDesc* subField = next < subFields.size() ? subFields[next++] : nullptr;
      if (subField) child->SetFieldNo(subField->FieldNo());
      // Nested objects and arrays repeat the process with their own descriptor as the parent.
      if ((childType == ftADT || childType == ftArray) && subField) AddChildFieldDefs(child, subField);
    }
  }
}

void TMemDataSet::CreateFieldDefs() {
  // Makes repeated calls cheap: Prepare, InternalInitFieldDefs and InternalOpen all come here, and
  // valid definitions are left as they are.
  if (!NeedInitFieldDefs()) return;
  Assert(recordSet_ != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  TFieldDefs& defs = FieldDefs();
  defs.BeginUpdate();
  try {
    defs.Clear();
    for (Integer i = 0; i < recordSet_->FieldCount(); ++i) {
      TFieldDesc* desc = recordSet_->Fields()[i];
      // Calculated descriptors were made from the dataset's own fields in DoExtraFieldsInit, so
      // they get no definition.
      if (desc->FieldDescKind() != fdkData || desc->Omit()) continue;
      // The sub-fields of an omitted object field stand at the top level.
      if (desc->HasParent() && !desc->ParentField()->Omit()) continue;
      TFieldType fieldType = ftUnknown;
      Integer size = 0;
      Integer precision = 0;
      GetFieldDefInfo(desc, fieldType, size, precision);
      if (fieldType == ftUnknown) DatabaseError(AnsiString(SDataTypeNotSupported), this);
      TFieldDef* def = defs.AddFieldDef();
      def->SetName(desc->Name());
      // The number is the descriptor's position plus one, counting skipped descriptors too: the
      // third descriptor gets 3 even if the second is omitted. GetFieldDesc relies on this when it
      // indexes by number minus one.
      def->SetFieldNo(i + 1);
      def->SetDataType(fieldType);
      def->SetSize(size);
      switch (fieldType) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftLargeint:
          def->SetPrecision(precision);
          break;
        case ftBCD:
        case ftFMTBcd:
          def->SetPrecision(precision);
          // For BCD types the size holds the scale, not a length: length 10 and scale 2 give
          // precision 10 and size 2.
          def->SetSize(desc->Scale());
          break;
        default:
          break;
      }
      TFieldAttributes attributes;
      if (desc->Required() && requiredFields_) attributes.Include(faRequired);
      if (desc->ReadOnly()) attributes.Include(faReadonly);
      if (desc->Hidden()) attributes.Include(faHiddenCol);
      if (desc->Fixed()) attributes.Include(faFixed);
      def->SetAttributes(attributes);
      if (fieldType == ftADT || fieldType == ftArray) {
        // With sparse arrays the element list is flat: shown as an object while it is built.
        const bool sparse = fieldType == ftArray && GetSparseArrays();
        if (sparse) def->SetDataType(ftADT);
        AddChildFieldDefs(def, desc);
        if (sparse) def->SetDataType(ftArray);
      }
    }
  } catch (...) {
    // Balances BeginUpdate before the exception goes on; without it the definitions would stay in
    // their update state.
    defs.EndUpdate();
    throw;
  }
  defs.EndUpdate();
  // An empty field list does not count as updated, so the next call tries again.
  defs.SetUpdated(recordSet_->FieldCount() > 0);
}

namespace {

// The names of the descriptors that become top-level field definitions.
std::vector<AnsiString> TopLevelNames(const TData& recordSet) {
  // Applies the same two skip rules as CreateFieldDefs. They must stay in step, or
  // InternalInitFieldDefs would compare lists that cannot match and rebuild the definitions
  // needlessly.
  std::vector<AnsiString> names;
  for (Integer i = 0; i < recordSet.FieldCount(); ++i) {
    const TFieldDesc* desc = recordSet.Fields()[i];
    if (desc->FieldDescKind() != fdkData || desc->Omit()) continue;
    if (desc->HasParent() && !desc->ParentField()->Omit()) continue;
    names.push_back(desc->Name());
  }
  return names;
}

}  // namespace

void TMemDataSet::InternalInitFieldDefs() {
  Assert(recordSet_ != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  // An active store already has its descriptors. A closed one is asked for them here, and the
  // names from before and after are compared to see whether existing definitions still fit.
  if (!recordSet_->Active()) {
    const bool wasUpdated = FieldDefs().Updated();
    // A closed store that is not prepared has dropped its descriptors: the definitions made
    // from them stand for their names.
    std::vector<AnsiString> names;
    if (wasUpdated && recordSet_->FieldCount() > 0) {
      names = TopLevelNames(*recordSet_);
    } else if (wasUpdated) {
      for (Integer i = 0; i < FieldDefs().Count(); ++i) names.push_back(FieldDefs()[i]->Name());
    }
    recordSet_->ExplicitInitFields();
    // The comparison covers order as well as spelling, so an added, removed, renamed or moved
    // field leads to a rebuild in CreateFieldDefs below.
    if (wasUpdated && names != TopLevelNames(*recordSet_)) FieldDefs().SetUpdated(false);
  }
  CheckDataSetService();
  dataSetService_->PreInitCursor();
  CreateFieldDefs();
}

// Field descriptors, blobs and values ----------------------------------------------------------------

TFieldDesc* TMemDataSet::GetFieldDesc(TField* field) {
  Assert(recordSet_ != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  Assert(field != nullptr, kModule, __LINE__, "Field cannot be nil");
  Assert(field->DataSet() == this, kModule, __LINE__, "Wrong DataSet");
  TFieldDescs& descs = recordSet_->Fields();
  // The field number is the quickest and surest match, so it is tried first; the searches after it
  // serve fields that have no usable number.
  if (field->FieldNo() > 0 && field->FieldNo() <= descs.Count()) return descs[field->FieldNo() - 1];
  if (IsCalculatedKind(field)) {
    for (Integer i = 0; i < descs.Count(); ++i) {
      TFieldDesc* desc = descs[i];
      // A calculated field matches only calculated descriptors, so a data column of the same name
      // is not taken for it.
      if (desc->FieldDescKind() == fdkData) continue;
      if (SameName(desc->Name(), field->FullName()) || SameName(desc->ActualName(), field->FullName())) return desc;
    }
    return nullptr;
  }
  // Position is trusted only while the fields were made automatically and there is exactly one per
  // descriptor; otherwise the search goes by name.
  if (DefaultFields() && FieldCount() == descs.Count() && field->Index() < descs.Count())
    return descs[field->Index()];
  for (Integer i = 0; i < descs.Count(); ++i)
    if (SameName(descs[i]->Name(), field->FieldName())) return descs[i];
  return nullptr;
}

TFieldDesc* TMemDataSet::CalcFieldDesc(TField* field) {
  // The links made by DoExtraFieldsInit answer first. The general lookup follows, and a miss
  // throws, so callers can use the result without a null test.
  for (const auto& [desc, linked] : calcFieldLinks_)
    if (linked == field) return desc;
  TFieldDesc* desc = GetFieldDesc(field);
  if (!desc) throw Exception("Field " + field->FieldName() + " not found");
  return desc;
}

TBlob* TMemDataSet::GetBlob(TField* field) {
  // Null on a closed dataset or without a record buffer, but an error for a field that is not a
  // blob: callers must expect both.
  if (!Active()) return nullptr;
  TFieldDesc* desc = GetFieldDesc(field);
  if (!desc || !recordSet_->IsBlobFieldType(desc->DataType())) DatabaseError(AnsiString(SFieldNotBlob), this);
  TRecordBuffer buffer = GetActiveRecBuf();
  return buffer ? recordSet_->GetBlob(desc->FieldNo(), buffer) : nullptr;
}

TBlob* TMemDataSet::GetBlobByName(const AnsiString& name) { return GetBlob(FieldByName(name)); }

bool TMemDataSet::ReadFieldValue(TFieldDesc* desc, TRecordBuffer recBuf, void* dest) {
  bool isNull = true;
  const Integer fieldNo = desc->FieldNo();
  const Word type = desc->DataType();
  // Blobs and objects have no buffer form; their readers only ask whether they are null.
  if (!dest || recordSet_->IsBlobFieldType(type) || IsObjectDataType(type)) {
    // Without a destination the store only reports whether the value is null.
    recordSet_->GetField(fieldNo, recBuf, isNull, false, nullptr);
    return !isNull;
  }
  switch (type) {
    // The store fills a single byte, while the field type expects a 16-bit value. Reading straight
    // into dest would leave its second byte unset and lose the sign of a value such as -5.
    case dtInt8: {
      ShortInt value = 0;
      recordSet_->GetField(fieldNo, recBuf, isNull, false, &value);
      if (!isNull) WriteUnaligned<SmallInt>(dest, value);
      break;
    }
    case dtUInt8: {
      Byte value = 0;
      recordSet_->GetField(fieldNo, recBuf, isNull, false, &value);
      if (!isNull) WriteUnaligned<SmallInt>(dest, value);
      break;
    }
    default:
      recordSet_->GetField(fieldNo, recBuf, isNull, false, dest);
      break;
  }
  return !isNull;
}

void TMemDataSet::WriteFieldValue(TFieldDesc* desc, TRecordBuffer recBuf, const void* value) {
  const Integer fieldNo = desc->FieldNo();
  // A null pointer stands for a null value.
  if (!value) {
    recordSet_->PutField(fieldNo, recBuf, false, false, nullptr);
    return;
  }
  switch (desc->DataType()) {
    case dtWideString:
    case dtHeapWideString: {
      // The store takes UTF-16 text by the address of a pointer to its characters.
      const void* text = value;
      recordSet_->PutField(fieldNo, recBuf, false, false, &text);
      break;
    }
    case dtInt8: {
      // Keeps just the low byte; for numbered fields SetFieldData has already refused values that
      // do not fit.
      auto narrow = static_cast<ShortInt>(ReadUnaligned<SmallInt>(value));
      recordSet_->PutField(fieldNo, recBuf, false, false, &narrow);
      break;
    }
    case dtUInt8: {
      auto narrow = static_cast<Byte>(ReadUnaligned<SmallInt>(value));
      recordSet_->PutField(fieldNo, recBuf, false, false, &narrow);
      break;
    }
    default:
      recordSet_->PutField(fieldNo, recBuf, false, false, value);
      break;
  }
}

bool TMemDataSet::GetFieldData(TField* field, void* buffer) {
  if (IsCalculatedKind(field)) {
    // Calculated values exist only where records are read or computed.
    static constexpr TDataSetStates kCalcStates{dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter, dsBlockRead};
    if (!kCalcStates.Contains(State())) return false;
  }
  TRecordBuffer recBuf = GetActiveRecBuf();
  // False has two meanings for the caller: no record to read from, or a null value.
  if (!recBuf) return false;
  if (field->FieldNo() > 0) return ReadFieldValue(recordSet_->FieldByNumber(field->FieldNo()), recBuf, buffer);
  if (!IsCalculatedKind(field)) return false;
  return ReadFieldValue(CalcFieldDesc(field), recBuf, buffer);
}

bool TMemDataSet::GetFieldData(Integer fieldNo, void* buffer) {
  TField* field = FieldByNumber(fieldNo);
  return field && GetFieldData(field, buffer);
}

bool TMemDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
  if (field->DataType() == ftWideString && !nativeFormat && buffer) {
    // Room for the declared characters at two bytes each plus 18 bytes more: size 10 gives 38
    // bytes. The buffer starts zeroed, and the copy below stops at the first zero unit or at the
    // buffer's end.
    std::vector<Byte> text(static_cast<std::size_t>(2 * field->Size() + 18), 0);
    const bool hasValue = GetFieldData(field, text.data());
    WideString& result = *static_cast<WideString*>(buffer);
    result.clear();
    if (hasValue) {
      for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        auto unit = ReadUnaligned<WideChar>(text.data() + i);
        if (unit == u'\0') break;
        result.push_back(unit);
      }
    }
    return hasValue;
  }
  return TDataSet::GetFieldData(field, buffer, nativeFormat);
}

void TMemDataSet::SetFieldData(TField* field, const void* buffer) {
  static constexpr TDataSetStates kWriteStates{dsEdit,   dsInsert,   dsSetKey,      dsCalcFields,
                                               dsFilter, dsNewValue, dsInternalCalc};
  const TDataSetState state = State();
  if (!kWriteStates.Contains(state)) DatabaseError(AnsiString(SNotEditing), this);
  TRecordBuffer recBuf = GetActiveRecBuf();
  if (field->FieldNo() > 0) {
    // While calculated fields are being computed, only fields without a number, such as calculated
    // ones, may be written; data fields stay as they are.
    if (state == dsCalcFields) DatabaseError(AnsiString(SNotEditing), this);
    // A read-only field still accepts values as a search key, inside a filter and while defaults
    // are being set.
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter && !settingDefaults_)
      DatabaseErrorFmt(SFieldReadOnly, {field->DisplayName()}, this);
    TFieldDesc* desc = recordSet_->FieldByNumber(field->FieldNo());
    // Runs before Validate and before the write, so a value out of range raises its error while
    // the record is still unchanged.
    if (buffer) CheckStoreRange(desc, field, buffer, this);
    field->Validate(buffer);
    if (field->FieldKind() != fkInternalCalc && recBuf) WriteFieldValue(desc, recBuf, buffer);
  } else if (recBuf) {
    WriteFieldValue(CalcFieldDesc(field), recBuf, buffer);
  }
  // Values set while calculating, filtering or in the new-value state raise no field-change event.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field));
}

void TMemDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  // Wide strings come here as WideString objects; the base turns them into the native UTF-16
  // form, which the two-argument form hands to the store.
  TDataSet::SetFieldData(field, buffer, nativeFormat);
}

void TMemDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  // BCD values are kept as Currency (a scaled 64-bit integer), the store's form: nothing to convert.
  if (field->DataType() == ftBCD) {
    // Copies by bytes, so neither address needs to be aligned; the two must not overlap.
    std::memcpy(dest, source, sizeof(Int64));
    return;
  }
  TDataSet::DataConvert(field, source, dest, toNative);
}

Variant TMemDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  // An inserted record has no earlier version, so its old value is null rather than whatever the
  // buffer holds.
  if (state == dsOldValue && (State() == dsInsert || UpdateStatus() == usInserted)) return Null();
  return TDataSet::GetStateFieldValue(state, field);
}

// Buffers -------------------------------------------------------------------------------------------

TRecInfo& TMemDataSet::RecInfo(TRecordBuffer buffer) const {
  // The record information follows the record data directly: with dataSize_ 120 it starts at byte
  // 120, and the bookmark follows after kRecInfoSize bytes. Both offsets are valid only once
  // InternalOpen has set them.
  return *reinterpret_cast<TRecInfo*>(buffer + dataSize_);
}

TDataBookmark* TMemDataSet::BufferBookmark(TRecordBuffer buffer) const {
  return reinterpret_cast<TDataBookmark*>(buffer + bookmarkOffset_);
}

TRecordBuffer TMemDataSet::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse:
      // While updates are applied, values come from the buffers set aside for that, not from the
      // record on display.
      if (applying_) return newValueBuffer_;
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return filterBuffer_;
    case dsNewValue:
      return applying_ ? newValueBuffer_ : ActiveBuffer();
    case dsOldValue:
      if (applying_) return oldValueBuffer_;
      if (!spareBuffer_ || IsEmpty()) return nullptr;
      // GetOldRecord takes no position, so the store's cursor must first stand on the active
      // record. The spare buffer is filled anew at each call: values from an earlier call do not
      // survive the next one.
      UpdateCursorPos();
      recordSet_->GetOldRecord(spareBuffer_);
      return spareBuffer_;
    default:
      return nullptr;
  }
}

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
  // Zeroed: the reference flag starts cleared.
  return new Byte[static_cast<std::size_t>(std::max(recBufSize_, 1))]();
}

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  // References held by the buffer must be given back before its memory goes, since the flag that
  // records them lies in that memory.
  if (buffer && recBufSize_ > 0) FreeRefComplexFields(buffer);
  delete[] buffer;
  buffer = nullptr;
}

void TMemDataSet::FreeRefComplexFields(TRecordBuffer buffer) {
  if (!buffer || recBufSize_ == 0) return;
  TRecInfo& info = RecInfo(buffer);
  if (!info.RefComplexFields) return;
  // The flag is cleared with the release, so a second call on the same buffer does nothing. Code
  // that is about to refill a buffer can therefore call this without further tests.
  info.RefComplexFields = 0;
  if (recordSet_) recordSet_->FreeComplexFields(buffer, true);
}

void TMemDataSet::FreeRefBuffers() {
  if (!Active() || recBufSize_ == 0) return;
  // The buffers of the window and the temporary buffer after them.
  for (Integer i = 0; i <= BufferCount(); ++i) FreeRefComplexFields(Buffers(i));
}

Integer TMemDataSet::GetRecordSize() { return recordSet_ ? recordSet_->RecordSize() : 0; }

void TMemDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (!recordSet_ || calcFieldLinks_.empty()) return;
  // When calculated values are not cached in the record, they lie right behind its data: for a
  // record of 100 bytes with 20 calculated ones, bytes 100 to 119 are zeroed. The loop then marks
  // each calculated field as null.
  if (!cacheCalcFields_ && recordSet_->CalcRecordSize() > 0)
    std::memset(buffer + recordSet_->RecordSize(), 0, static_cast<std::size_t>(recordSet_->CalcRecordSize()));
  for (const auto& link : calcFieldLinks_) recordSet_->SetNull(link.first->FieldNo(), buffer, true);
}

void TMemDataSet::InitRecord(TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  TRecInfo& info = RecInfo(buffer);
  // A record being inserted has no position yet, so GetRecNo reports 0 for it.
  info.RecordNumber = 0;
  info.UpdateStatus = usInserted;
  info.BookmarkFlag = bfInserted;
  if (spareBuffer_) recordSet_->InitRecord(spareBuffer_);
}

void TMemDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // The order matters: InitRecord prepares the buffer afresh, so old references are released
  // before it and new complex values are created after it.
  FreeRefComplexFields(buffer);
  recordSet_->InitRecord(buffer);
  if (recordSet_->HasComplexFields()) recordSet_->CreateComplexFields(buffer, true);
}

TGetResult TMemDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool) {
  // The buffer may still hold references from the record it showed before; they are released
  // before it is filled again.
  FreeRefComplexFields(buffer);
  switch (getMode) {
    case gmCurrent:
      recordSet_->GetRecord(buffer);
      break;
    case gmNext:
      recordSet_->GetNextRecord(buffer);
      break;
    case gmPrior:
      recordSet_->GetPriorRecord(buffer);
      break;
  }
  // At either end there is no record, so the method returns before it fills in the record
  // information, calculated fields or bookmark. Callers must use those only after grOK.
  if (recordSet_->GetBOF()) return grBOF;
  if (recordSet_->GetEOF()) return grEOF;
  TRecInfo& info = RecInfo(buffer);
  info.RecordNumber = recordSet_->GetRecordNo();
  info.UpdateStatus = recordSet_->GetUpdateStatus();
  info.BookmarkFlag = bfCurrent;
  // For a unidirectional dataset the buffer takes references of its own to the complex values. The
  // flag tells FreeRefComplexFields that they have to be returned.
  if (holdRefs_ && recordSet_->HasComplexFields()) {
    recordSet_->AddRefComplexFields(buffer);
    info.RefComplexFields = 1;
  }
  // Cached values are part of the stored record, so they are computed here only when caching is
  // off.
  if (!cacheCalcFields_) GetCalcFields(buffer);
  recordSet_->GetBookmark(BufferBookmark(buffer));
  return grOK;
}

// Calculated fields in the record set ----------------------------------------------------------------

void TMemDataSet::DoExtraFieldsInit() {
  // Drops links from an earlier opening, whose descriptors may no longer exist.
  calcFieldLinks_.clear();
  if (DefaultFields()) return;
  const TFieldTypeMapClass typeMap = GetFieldTypeMapClass();
  for (TField* field : FieldList()) {
    if (!IsCalculatedKind(field)) continue;
    std::unique_ptr<TFieldDesc> desc = recordSet_->GetFieldDescClass().Create();
    desc->SetName(field->FullName());
    desc->SetActualName(field->FullName());
    // The count grows with each descriptor added: after 5 data descriptors the first calculated
    // field gets number 6 and the next 7.
    desc->SetFieldNo(static_cast<Word>(recordSet_->FieldCount() + 1));
    const Word dataType = typeMap.GetDataType(field->DataType());
    desc->SetDataType(dataType);
    // The store's own size for its code: twice the data size for dates and times (a date-time
    // double), 2 x size + 2 for UTF-16 text, and 8 bytes for BCD values held as Currency.
    Integer size = FieldSizeOf(dataType, field->Size());
    // For codes whose store size comes out as 0, the field's own data size is used.
    if (size == 0) size = field->DataSize();
    desc->SetSize(size);
    desc->SetLength(static_cast<Word>(field->Size()));
    // Decides where the value lives: in the stored record when cached, otherwise in the calculated
    // area of the record buffer.
    desc->SetFieldDescKind(cacheCalcFields_ ? fdkCalculated : fdkCalcInternal);
    // The raw pointer is taken before ownership moves to the field list; the descriptor itself
    // keeps its address.
    calcFieldLinks_.emplace_back(desc.get(), field);
    recordSet_->Fields().Add(std::move(desc));
  }
}

void TMemDataSet::DoCalcFields(void* target, void* source) {
  if (calcFieldLinks_.empty()) return;
  const auto recordSize = static_cast<std::size_t>(recordSet_->RecordSize());
  const auto calcSize = static_cast<std::size_t>(recordSet_->CalcRecordSize());
  // Works on a copy with room for the record information and bookmark too, because code run by
  // GetCalcFields treats its argument as a full record buffer.
  std::vector<Byte> temp(recordSize + calcSize + static_cast<std::size_t>(kRecInfoSize + kBookmarkSize), 0);
  std::memcpy(temp.data(), source ? source : target, recordSize);
  // With a separate source the calculated part starts from zeros; without one, the target's
  // present values are carried over.
  if (!source && calcSize > 0) std::memcpy(temp.data() + recordSize, static_cast<Byte*>(target) + recordSize, calcSize);
  GetCalcFields(temp.data());
  // Only data and calculated values go back; the copy's trailing information is dropped.
  std::memcpy(target, temp.data(), recordSize + calcSize);
}

// Opening and closing ---------------------------------------------------------------------------------

void TMemDataSet::OpenCursor(bool infoQuery) {
  TDataSet::OpenCursor(infoQuery);
  // A query for field information reads no records, so it needs no spare buffer.
  if (infoQuery) return;
  FreeRecordBuffer(spareBuffer_);
  // Allocated after the base call, because its length is recBufSize_, which InternalOpen sets.
  spareBuffer_ = AllocRecordBuffer();
}

void TMemDataSet::InternalOpen() {
  Assert(recordSet_ != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  holdRefs_ = IsUniDirectional();
  // Must come before the definitions, which are made from the open store's descriptors.
  recordSet_->Open();
  CheckDataSetService();
  dataSetService_->PreInitCursor();
  CreateFieldDefs();
  if (DefaultFields()) {
    CreateFields();
  } else {
    for (TField* field : FieldList()) {
      if (field->FieldKind() != fkData) continue;
      const bool isText = field->DataType() == ftString || field->DataType() == ftFixedChar;
      if (!isText && field->DataType() != ftWideString) continue;
      // Only a text definition of the same kind lends its size; others fail the binding's check.
      TFieldDef* def = FieldDefList().Find(field->FullName());
      // A text field declared with size 20 takes 50 if the definition says so, before binding
      // compares the two.
      if (def && (isText ? def->DataType() == ftString : def->DataType() == ftWideString)) field->SetSize(def->Size());
    }
  }
  // SetNumberRange looks fields up by name, so they have to exist by now.
  if (numberRange_)
    for (Integer i = 0; i < FieldDefList().Count(); ++i) dataSetService_->SetNumberRange(FieldDefList().FieldDefs(i));
  BindFields(true);

  auto* memData = dynamic_cast<TMemData*>(recordSet_.get());
  const Integer descCount = recordSet_->FieldCount();
  // Calculated descriptors are added at the end of the list, so the last one tells whether the
  // stored records hold calculated values. The walk over the items waits until the fields are
  // bound.
  if (memData && descCount > 0 && recordSet_->Fields()[descCount - 1]->FieldDescKind() == fdkCalculated)
    memData->ForEachItem(nullptr, nullptr);
  if (ObjectView()) {
    for (TField* field : FieldList()) {
      auto* objectField = dynamic_cast<TObjectField*>(field);
      if (!objectField) continue;
      TFieldDesc* desc = GetFieldDesc(field);
      if (desc && desc->ObjectType()) objectField->SetObjectType(desc->ObjectType()->Name());
    }
  }
  // An existing sort order is applied to the freshly opened records.
  if (memData && !memData->SortColumns().empty()) memData->Resort();

  SetBookmarkSize(kBookmarkSize);
  // From here on the buffer layout is fixed. A record of 100 bytes with 20 calculated ones gives a
  // data size of 120, or 100 when calculated values are cached, since they are then counted in the
  // record itself. The information block and the bookmark follow, and recBufSize_ covers all of
  // it.
  dataSize_ = recordSet_->RecordSize() + (cacheCalcFields_ ? 0 : recordSet_->CalcRecordSize());
  bookmarkOffset_ = dataSize_ + kRecInfoSize;
  recBufSize_ = dataSize_ + kRecInfoSize + kBookmarkSize;
  applying_ = false;

  // Filtering starts last, once fields are bound and the layout is known, since a filter reads
  // field values through both.
  if (Filtered()) {
    InstallFilter(true);
    recordSet_->FilterUpdated();
  }
  if (IsMasterActive() && UseLocalMasterDetail()) {
    SetMasterParams();
    recordSet_->FilterUpdated();
  }
}

void TMemDataSet::InternalClose() {
  // Goes in the reverse order of opening: fields are unbound, automatic ones destroyed, then the
  // store is closed. The calculated links are cleared on success and on failure alike, because
  // they point at fields and descriptors that closing may remove.
  try {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    if (recordSet_) recordSet_->Close();
  } catch (...) {
    calcFieldLinks_.clear();
    throw;
  }
  calcFieldLinks_.clear();
}

bool TMemDataSet::IsCursorOpen() const { return recordSet_ && recordSet_->Active(); }

void TMemDataSet::CloseCursor() {
  // Stops the delay timer first, so it cannot fire on a closed dataset.
  if (detailTimer_) detailTimer_->SetEnabled(false);
  if (recordSet_ && recordSet_->HasComplexFields() && (insertRefs_ || editRefs_) && ActiveBuffer()) {
    // An edit left open: its buffer's own values go, as a cancel would release them.
    TRecordBuffer buffer = ActiveBuffer();
    FreeRefComplexFields(buffer);
    // An edit had copies of its own for the changed blobs, which are reverted; an insert created
    // its complex values from nothing, so these are freed.
    if (editRefs_) {
      recordSet_->RevertBlobs(buffer);
    } else {
      recordSet_->FreeComplexFields(buffer, true);
    }
  }
  insertRefs_ = false;
  editRefs_ = false;
  // Freed before the base call, while the record set can still take back references the buffer
  // holds.
  FreeRecordBuffer(spareBuffer_);
  TDataSet::CloseCursor();
}

void TMemDataSet::DoAfterOpen() {
  TDataSet::DoAfterOpen();
  // Also tells the active nested datasets that their parent's record changed.
  DataEvent(deDataSetChange, 0);
}

void TMemDataSet::InternalRefresh() {
  // References held by the window's buffers are returned before the store reloads its records.
  FreeRefBuffers();
  ReopenRecordSet();
  // Reopening brings the records back in the store's order, so a chosen sort has to be applied
  // again.
  if (auto* memData = dynamic_cast<TMemData*>(recordSet_.get()); memData && !memData->SortColumns().empty())
    memData->Resort();
}

void TMemDataSet::InternalHandleException() { HandleApplicationException(this); }

// Navigation and bookmarks ------------------------------------------------------------------------------

void TMemDataSet::InternalFirst() { recordSet_->SetToBegin(); }

void TMemDataSet::InternalLast() { recordSet_->SetToEnd(); }

void TMemDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  TDataBookmark bookmark;
  // The bookmark is copied out by bytes because its place in the buffer need not be aligned for
  // the type.
  std::memcpy(&bookmark, BufferBookmark(buffer), sizeof bookmark);
  recordSet_->SetToBookmark(&bookmark);
  // The buffer is filled again if the store reports that its copy of the record is out of date.
  if (recordSet_->IsRecordRefreshNeeded()) GetRecord(buffer, gmCurrent, false);
}

void TMemDataSet::InternalGotoBookmark(const void* bookmark) {
  if (!recordSet_ || !bookmark) return;
  TDataBookmark copy;
  std::memcpy(&copy, bookmark, sizeof copy);
  recordSet_->SetToBookmark(&copy);
}

void TMemDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + bookmarkOffset_, static_cast<std::size_t>(kBookmarkSize));
}

void TMemDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + bookmarkOffset_, data, static_cast<std::size_t>(kBookmarkSize));
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(RecInfo(buffer).BookmarkFlag);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  RecInfo(buffer).BookmarkFlag = static_cast<Byte>(flag);
}

bool TMemDataSet::BookmarkValid(const TBookmark& bookmark) {
  // A bookmark shorter than the structure is refused before the copy, which would otherwise read
  // past its end.
  if (!recordSet_ || bookmark.Length() < sizeof(TDataBookmark)) return false;
  TDataBookmark copy;
  std::memcpy(&copy, bookmark.Data(), sizeof copy);
  return recordSet_->BookmarkValid(&copy);
}

Integer TMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (!recordSet_) return 0;
  TDataBookmark first;
  TDataBookmark second;
  const bool hasFirst = a.Length() >= sizeof(TDataBookmark);
  const bool hasSecond = b.Length() >= sizeof(TDataBookmark);
  if (hasFirst) std::memcpy(&first, a.Data(), sizeof first);
  if (hasSecond) std::memcpy(&second, b.Data(), sizeof second);
  // A missing or short bookmark is passed as null, which leaves its ranking to the store. Without
  // a store, any two bookmarks compare as equal.
  return recordSet_->CompareBookmarks(hasFirst ? &first : nullptr, hasSecond ? &second : nullptr);
}

Integer TMemDataSet::GetRecordCount() { return Active() && recordSet_ ? recordSet_->GetRecordCount() : 0; }

Integer TMemDataSet::GetRecNo() {
  TRecordBuffer buffer = GetActiveRecBuf();
  // The number was stored in the buffer by GetRecord, so this does not move the store's cursor,
  // except in the old-value state, where finding the buffer does.
  return buffer ? RecInfo(buffer).RecordNumber : 0;
}

void TMemDataSet::SetRecNo(Integer value) {
  // Pending changes are settled before the move, and the scroll events enclose both the move and
  // the refilling of the window.
  CheckBrowseMode();
  DoBeforeScroll();
  recordSet_->SetRecordNo(value);
  Resync({});
  DoAfterScroll();
}

void TMemDataSet::SetBlockReadSize(Integer value) {
  // The store's cursor may stand elsewhere in the window, so it is put on the active record before
  // block reading begins. The values 0 and -1 skip this.
  if ((value > 0 || value < -1) && Active()) UpdateCursorPos();
  TDataSet::SetBlockReadSize(value);
}

void TMemDataSet::DataEvent(TDataEvent event, NativeInt info) { TDataSet::DataEvent(event, info); }

}  // namespace tervane
