/*
 * Manages a store's open and closed states, its field list and the raw memory of its records.
 * InitFields builds the field list, makes the names unique and gives each field an offset; the
 * record buffers depend on that layout. Strings, variants and blobs are held in a buffer as
 * counted references, so these must be created, copied and released field by field, apart from the
 * buffer's own memory. EditRecord and PostRecord join these steps into an edit. Reading, writing
 * and opening go through Internal... and record methods, while much of the navigation and
 * cached-update code here is a neutral default.
 */
#include "data/memory/store/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/store/ObjectTypes.h"
#include "data/memory/store/VariantObject.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

// Values of these types are chunks of stringHeap_, counted by the heap. The other complex types
// are TSharedObject instances with their own count, so the two kinds need different calls to add
// or release a reference.
bool IsHeapType(Word type) { return type == dtHeapString || type == dtHeapVarBytes || type == dtHeapWideString; }

// Data fields of the record: not sub-fields and not kept in the calculation area.
bool InRecord(const TFieldDesc* field) { return !field->HasParent() && field->FieldDescKind() != fdkCalcInternal; }

bool IsBlank(const AnsiString& text) { return text.find_first_not_of(" \t\r\n") == AnsiString::npos; }

// Detaches a hook for a scope.
class RestoreHook {
 public:
  // saved_ is copied before the body clears the hook. The destructor puts it back on an exception
  // too, so a failure inside the scope does not leave the hook detached.
  RestoreHook(TDataHook& hook) : hook_(hook), saved_(hook) { hook_.Clear(); }
  ~RestoreHook() { hook_ = saved_; }
  RestoreHook(const RestoreHook&) = delete;
  RestoreHook& operator=(const RestoreHook&) = delete;

 private:
  TDataHook& hook_;
  TDataHook saved_;
};

// A record buffer of a store, freed at the end of a scope.
class TempRecord {
 public:
  // Only the memory belongs to this class. References stored in the buffer's complex fields are
  // not released with it: the user of the buffer frees them or hands them on first.
  explicit TempRecord(TData& data) : data_(data), buffer_(data.AllocRecBuf()) {}
  ~TempRecord() { data_.FreeRecBuf(buffer_); }
  TempRecord(const TempRecord&) = delete;
  TempRecord& operator=(const TempRecord&) = delete;
  Byte* Get() const { return buffer_; }

 private:
  TData& data_;
  Byte* buffer_;
};

// The current names of the fields being made unique, each keyed once by its upper-case form (the
// locale's case rules, as AnsiSameText compares). Asking whether a name is taken, and where, is a
// hash lookup: compared name by name it would be quadratic in the number of fields, with a
// code-page conversion of both names in every comparison.
class TFieldNameTable {
 public:
  explicit TFieldNameTable(const std::vector<TFieldDesc*>& fields) : fields_(fields) {
    keys_.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      keys_.push_back(AnsiUpperCase(fields[i]->Name()));
      places_[keys_[i]].insert(i);
    }
  }

  const std::vector<AnsiString>& Keys() const { return keys_; }
  const AnsiString& Key(std::size_t place) const { return keys_[place]; }
  // A field other than the one at `except` has the name.
  bool Taken(const AnsiString& key, std::size_t except) const {
    auto it = places_.find(key);
    // count(except) is 0 or 1, so the field's own entry is discounted. With the places {3}, asking
    // for except 3 gives 1 > 1, not taken; asking for except 5 gives 1 > 0, taken.
    return it != places_.end() && it->second.size() > it->second.count(except);
  }
  // A field before the one at `before` has the name.
  bool TakenBefore(const AnsiString& key, std::size_t before) const {
    auto it = places_.find(key);
    // The set is ordered, so its first element is the lowest place. Reading it needs a non-empty
    // set, which Rename ensures by removing a key together with its last place.
    return it != places_.end() && *it->second.begin() < before;
  }
  // The first place after `after` whose field has the name; past the end when none.
  std::size_t NextPlace(const AnsiString& key, std::size_t after) const {
    auto it = places_.find(key);
    if (it == places_.end()) return fields_.size();
    auto next = it->second.upper_bound(after);
    return next == it->second.end() ? fields_.size() : *next;
  }
  // Moves a place from its old key to the new one and renames the field itself. The old entry must
  // be found before keys_[place] is overwritten, as that key is the only way back to it.
  void Rename(std::size_t place, const AnsiString& name, const AnsiString& key) {
    auto old = places_.find(keys_[place]);
    old->second.erase(place);
    if (old->second.empty()) places_.erase(old);
    keys_[place] = key;
    places_[key].insert(place);
    fields_[place]->SetName(name);
  }

 private:
  std::vector<TFieldDesc*> fields_;
  std::vector<AnsiString> keys_;
  std::unordered_map<AnsiString, std::set<std::size_t>> places_;
};

}  // namespace

TFilterParserProc FilterParserProc = nullptr;
TWaitProc StartWaitProc = nullptr;
TWaitProc StopWaitProc = nullptr;
TApplicationNameProc ApplicationNameProc = nullptr;

void StartWait() {
  if (StartWaitProc) StartWaitProc();
}

void StopWait() {
  if (StopWaitProc) StopWaitProc();
}

AnsiString GetApplicationName() { return ApplicationNameProc ? ApplicationNameProc() : AnsiString(); }

// Lifecycle --------------------------------------------------------------------------------------

TData::TData() : stringHeap_(std::make_unique<TStringHeap>()) {}

// Close keeps the fields of a prepared store, so they are cleared again here whatever Close did.
TData::~TData() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the store is closed as far as it could be.
  }
  ClearFields();
}

void TData::InitData() {
  // Both flags set at once describe a store without a current position; SetToBegin and SetToEnd
  // leave just one of them set.
  bof_ = true;
  eof_ = true;
  recordCount_ = 0;
  recordNoOffset_ = 0;
}

void TData::FreeData() { InitData(); }

AnsiString TData::GetArrayFieldName(TObjectType*, Integer index) {
  // Built by appends: "[" + text trips a false -Wrestrict of the i686 compiler.
  AnsiString name = "[";
  name += std::to_string(index);
  name += ']';
  return name;
}

// One indicator byte for each field, sub-fields included. LayOutFields adds this to the data size,
// and InitRecord writes the bytes by field number.
Integer TData::GetIndicatorSize() { return FieldCount(); }
bool TData::GetConvertEOL() { return false; }
bool TData::GetEOF() { return eof_; }
bool TData::GetBOF() { return bof_; }
Integer TData::GetRecordCount() { return -1; }
// -1 means that no position is known. GetBookmark stores it as it is, and SetToBookmark and
// BookmarkValid then treat such a bookmark as unusable.
Integer TData::GetRecordNo() { return -1; }
void TData::SetRecordNo(Integer) {}

void TData::DoAppend() {
  if (OnAppend) OnAppend();
}
void TData::DoDelete() {
  if (OnDelete) OnDelete();
}
void TData::DoUpdate() {
  if (OnUpdate) OnUpdate();
}
void TData::DoRevertItem() {
  if (OnRevertItem) OnRevertItem();
}
void TData::DoUpdatesApplied() {
  if (OnUpdatesApplied) OnUpdatesApplied();
}
void TData::DoCancelUpdates() {
  if (OnCancelUpdates) OnCancelUpdates();
}
// The action is passed by reference, so a handler's decision reaches the caller. Without a handler
// it keeps the value the caller gave it.
void TData::DoApplyRecord(TUpdateKind kind, TUpdateAction& action, bool last) {
  if (OnApplyRecord) OnApplyRecord(kind, action, last);
}

bool TData::GetUpdatesPending() { return false; }
void TData::SetFilterItemTypes(Byte itemTypes) { filterItemTypes_ = itemTypes; }

// On a closed store the text is only kept, and Open parses it. On an open one it is parsed first,
// so a text the parser rejects does not replace filterText_.
void TData::SetFilterText(const AnsiString& text) {
  if (text == filterText_) return;
  if (active_) ParseFilter(text);
  filterText_ = text;
}

// A blank text just removes the filter, so a parser has to be linked only when there is something
// to parse.
void TData::ParseFilter(const AnsiString& text) {
  FreeFilter();
  if (IsBlank(text)) return;
  if (!FilterParserProc) throw Exception("Filter parser is not linked");
  parsedFilter_ = FilterParserProc(*this, text);
}

void TData::FreeFilter() { parsedFilter_.reset(); }

// InternalClose is called only when InternalOpen has succeeded and the filter then fails. Any
// failure resets the position data and drops the filter, and active_ is set last, so a failed Open
// leaves the store closed.
void TData::Open() {
  if (active_) return;
  try {
    InitData();
    InternalOpen(false);
    try {
      ParseFilter(filterText_);
    } catch (...) {
      InternalClose();
      throw;
    }
    active_ = true;
  } catch (...) {
    FreeData();
    FreeFilter();
    throw;
  }
}

// An error from InternalClose is held back until the rest of the state has been reset, then
// rethrown: the caller sees the failure, but the store is already marked closed. A prepared store
// keeps its fields for the next Open.
void TData::Close() {
  std::exception_ptr error;
  if (active_) {
    try {
      InternalClose();
    } catch (...) {
      error = std::current_exception();
    }
  }
  active_ = false;
  FreeData();
  if (!prepared_) ClearFields();
  FreeFilter();
  if (error) std::rethrow_exception(error);
}

void TData::Prepare() {
  InternalPrepare();
  // Set only after InternalPrepare has returned. From here on Close leaves the field list in place
  // until Unprepare.
  prepared_ = true;
}

void TData::Unprepare() {
  if (!prepared_) return;
  prepared_ = false;
  ClearFields();
  InternalUnprepare();
}

bool TData::IsFullReopen() { return true; }

void TData::Reopen() {
  Close();
  Open();
}

// Fields -----------------------------------------------------------------------------------------

TFieldDescClass TData::GetFieldDescClass() { return TFieldDescClass::Of<TFieldDesc>(); }

void TData::RaiseFieldNumberError() { throw EAssertionFailed("Field number out of range", kModule, __LINE__); }

// kTypeAsked is set even for a type that is neither blob nor complex, so that its answer can be
// told from the zeros LayOutFields writes into the table. Codes from kTypeFlagCodes upwards do not
// fit the table and are worked out at each call.
Byte TData::AskTypeFlags(Word dataType) {
  Byte flags = kTypeAsked;
  if (IsBlobFieldType(dataType)) flags |= kTypeBlob;
  if (IsComplexFieldType(dataType)) flags |= kTypeComplex;
  if (dataType < kTypeFlagCodes) typeFlags_[dataType] = flags;
  return flags;
}

// The slots hold plain pointers to the fields, so they go before the fields do. A count of -1
// equals no real field count and marks the plan as missing.
void TData::ClearFields() {
  complexSlots_.clear();
  complexSlotsFieldCount_ = -1;
  fields_.Clear();
  if (OnFieldsChanged) OnFieldsChanged();
}

void TData::ExplicitInitFields() { InitFields(); }

// The order matters: fields added by OnExtraFieldsInit must be in the list before names are made
// unique and offsets given. The hook is silent during the clearing, so its listeners are not
// called for the emptied list, but for the finished one.
void TData::InitFields() {
  {
    RestoreHook quiet(OnFieldsChanged);
    ClearFields();
  }
  InternalInitFields();
  if (OnExtraFieldsInit) OnExtraFieldsInit();
  MakeUniqueNames();
  LayOutFields();
  if (OnFieldsChanged) OnFieldsChanged();
}

// Puts the record's data first, then the indicators, then the internally calculated fields.
// Sub-fields get no offset, as their values live in their parent's object. Offsets are valid only
// for the list they were computed from, so buffers must not outlive a new layout.
void TData::LayOutFields() {
  dataSize_ = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    if (!InRecord(field)) continue;
    // A wide string has to start at an even offset. After a 3-byte field, a wide string of size 10
    // skips one byte, gets offset 4 and brings dataSize_ to 14.
    Integer skipped = field->DataType() == dtWideString && dataSize_ % 2 != 0 ? 1 : 0;
    field->SetOffset(static_cast<Cardinal>(dataSize_ + skipped));
    dataSize_ += skipped + field->Size();
  }
  // An odd record size keeps every stored record at an even offset from its block's start.
  recordSize_ = dataSize_ + GetIndicatorSize();
  if (recordSize_ % 2 == 0) ++recordSize_;

  calcDataSize_ = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    if (field->HasParent() || field->FieldDescKind() != fdkCalcInternal) continue;
    // The offset counts from the start of the whole buffer, and evenness is judged on that. With
    // recordSize_ 17, a first wide string of size 10 skips one byte, lands at 18 and makes
    // calcDataSize_ 11.
    Integer offset = recordSize_ + calcDataSize_;
    Integer skipped = field->DataType() == dtWideString && offset % 2 != 0 ? 1 : 0;
    field->SetOffset(static_cast<Cardinal>(offset + skipped));
    calcDataSize_ += skipped + field->Size();
  }
  // An even size is raised to the next odd one, 12 to 13, while 11 stays. Zero stays zero, meaning
  // that there is no calculation area.
  calcRecordSize_ = calcDataSize_ > 0 && calcDataSize_ % 2 == 0 ? calcDataSize_ + 1 : calcDataSize_;

  // Earlier answers about types are dropped before the loop below asks about the new fields.
  typeFlags_.fill(0);
  hasComplexFields_ = false;
  hasBlobFields_ = false;
  hasBlobSubFields_ = false;
  for (Integer i = 0; i < FieldCount(); ++i) {
    const TFieldDesc* field = fields_.Items(i);
    hasComplexFields_ = hasComplexFields_ || ComplexType(field->DataType());
    hasBlobFields_ = hasBlobFields_ || (InRecord(field) && BlobType(field->DataType()));
    hasBlobSubFields_ = hasBlobSubFields_ || (field->HasParent() && BlobType(field->DataType()));
  }
  PlanComplexSlots();
}

// Lists the complex fields once, so that work done per record need not test every field's type.
// Sub-fields and calculated fields are listed too, with inRecord false, and the users of the list
// must skip them. The stored field count tells which list the plan was made for.
void TData::PlanComplexSlots() {
  complexSlots_.clear();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    const Word type = field->DataType();
    if (!ComplexType(type)) continue;
    complexSlots_.push_back({field, i, InRecord(field), IsHeapType(type), BlobType(type)});
  }
  complexSlotsFieldCount_ = FieldCount();
}

// Sorts the top-level fields so that equal names stand together, then numbers the repeats: three
// fields named A become A, A_1 and A_2. An empty name is renamed even when it is alone, to "_0".
// Sub-fields are left out, since their names repeat from one parent to the next.
void TData::MakeUniqueNames() {
  std::vector<TFieldDesc*> fields;
  for (Integer i = 0; i < FieldCount(); ++i)
    if (!fields_.Items(i)->HasParent()) fields.push_back(fields_.Items(i));
  // Among equal names the lower field number comes first, and so keeps the plain name.
  std::stable_sort(fields.begin(), fields.end(), [](const TFieldDesc* a, const TFieldDesc* b) {
    int order = AnsiCompareText(a->Name(), b->Name());
    return order != 0 ? order < 0 : a->FieldNo() < b->FieldNo();
  });
  std::vector<AnsiString> original;
  for (TFieldDesc* field : fields) original.push_back(field->Name());
  const std::size_t count = fields.size();
  TFieldNameTable names(fields);
  // A copy, because the table's keys change during the renaming, while groups and duplicate flags
  // must be judged by the names the fields came with.
  const std::vector<AnsiString> originalKeys = names.Keys();
  auto sameAsNeighbour = [&](std::size_t i) {
    return (i > 0 && originalKeys[i] == originalKeys[i - 1]) ||
           (i + 1 < count && originalKeys[i] == originalKeys[i + 1]);
  };
  // A new name may meet a later field's own: that one moves on to "_1", "_2"..., and so on. The
  // renaming makes only longer names, so no field takes the name being resolved.
  auto resolve = [&](auto& self, std::size_t renamed) -> void {
    const AnsiString name = fields[renamed]->Name();
    const AnsiString key = names.Key(renamed);
    Integer suffix = 1;
    for (std::size_t j = names.NextPlace(key, renamed); j < count; j = names.NextPlace(key, j)) {
      AnsiString candidate;
      AnsiString candidateKey;
      do {
        candidate = name + "_" + std::to_string(suffix++);
        candidateKey = AnsiUpperCase(candidate);
      } while (names.Taken(candidateKey, j));
      names.Rename(j, candidate, candidateKey);
      self(self, j);
    }
  };

  Integer k = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool flagged = sameAsNeighbour(i);
    fields[i]->SetHasDuplicateName(flagged);
    if (!flagged && !original[i].empty()) {
      k = 0;
      continue;
    }
    // The first of a group of equal names keeps it.
    if (i > 0 && originalKeys[i] != originalKeys[i - 1]) k = 0;
    if (k > 0 || original[i].empty()) {
      // A suffix an earlier field already carries is passed over.
      AnsiString name = original[i] + "_" + std::to_string(k);
      AnsiString key = AnsiUpperCase(name);
      // k moves on together with the name, so the next field of the group starts after the suffix
      // found here and does not try the passed ones again.
      while (names.TakenBefore(key, i)) {
        name = original[i] + "_" + std::to_string(++k);
        key = AnsiUpperCase(name);
      }
      names.Rename(i, name, key);
      resolve(resolve, i);
    }
    ++k;
  }
  // Whatever the renaming met on its way, no two top-level names are left equal.
  for (std::size_t i = 0; i < count; ++i) {
    // Only the later of two equal names changes. Its candidate is checked against all the other
    // fields, before and after it, so this pass creates no new clash.
    if (!names.TakenBefore(names.Key(i), i)) continue;
    const AnsiString name = fields[i]->Name();
    Integer suffix = 1;
    AnsiString candidate;
    AnsiString candidateKey;
    do {
      candidate = name + "_" + std::to_string(suffix++);
      candidateKey = AnsiUpperCase(candidate);
    } while (names.Taken(candidateKey, i));
    names.Rename(i, candidate, candidateKey);
  }
}

// A type that refers to itself, directly or through others, would be expanded for ever: a
// sub-field whose type is already being expanded on its own path stays a leaf (its value is still
// reached through its object).
bool TData::ExpandedOnPath(const TObjectType* type, const TObjectType* expanding, const TFieldDesc* parent) {
  // Types match by identity or by name without regard to case, so a second description object of
  // the same type also ends the expansion. Unnamed types match by identity only.
  auto same = [type](const TObjectType* other) {
    return other && (other == type || (!type->Name().empty() && AnsiSameText(other->Name(), type->Name())));
  };
  if (same(expanding)) return true;
  for (const TFieldDesc* field = parent; field; field = field->ParentField())
    if (same(field->ObjectType())) return true;
  return false;
}

// Adds one field per attribute, or per element of an array, and descends into nested types. An
// object attribute CITY under ADDR gets the actual name ADDR.CITY; the elements of an array LIST
// get LIST[0], LIST[1] and so on. A parent is added before its children, so field numbers follow
// the list order.
void TData::InitObjectFields(TObjectType* objectType, TFieldDesc* parent) {
  const SmallInt typeKind = objectType->DataType();
  const bool isArray = typeKind == dtArray;
  Integer copies = 1;
  // A sparse array gets just element 0 as a field. Otherwise the size is limited to
  // 0..MaxArrayItems, and an array of size 0 or less adds no fields.
  if (isArray && !sparseArrays_) copies = std::clamp(objectType->Size(), 0, MaxArrayItems);
  for (Integer a = 0; a < objectType->AttributeCount(); ++a) {
    TAttribute* attribute = objectType->Attributes(a);
    for (Integer element = 0; element < copies; ++element) {
      std::unique_ptr<TFieldDesc> desc = GetFieldDescClass().Create();
      desc->SetParentField(parent);
      AnsiString parentName = parent ? parent->ActualName() : AnsiString();
      if (isArray) {
        desc->SetName(GetArrayFieldName(objectType, element));
        desc->SetActualName(parentName + desc->Name());
      } else {
        desc->SetName(attribute->Name());
        desc->SetActualName(parent ? parentName + "." + desc->Name() : desc->Name());
      }
      desc->SetDataType(static_cast<Word>(attribute->DataType()));
      desc->SetSize(attribute->Size());
      desc->SetFixed(attribute->Fixed());
      desc->SetLength(static_cast<Word>(attribute->Length()));
      desc->SetFieldNo(static_cast<Word>(FieldCount() + 1));
      desc->SetObjectType(attribute->ObjectType());
      desc->SetReadOnly(parent && parent->ReadOnly());
      // The plain pointer is taken before the list becomes the owner, as desc is empty after the
      // move.
      TFieldDesc* added = desc.get();
      fields_.Add(std::move(desc));
      if ((added->DataType() == dtObject || added->DataType() == dtArray) && added->ObjectType() &&
          !ExpandedOnPath(added->ObjectType(), objectType, parent))
        InitObjectFields(added->ObjectType(), added);
    }
  }
}

bool TData::IsBlobFieldType(Word dataType) {
  return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo;
}

// For these types the record holds a pointer and not the value itself. A type added here also
// needs a branch wherever complex fields are created, copied and released.
bool TData::IsComplexFieldType(Word dataType) {
  return dataType == dtVariant || IsHeapType(dataType) || IsBlobFieldType(dataType);
}

bool TData::IsFieldListChanged() { return false; }

bool TData::HasBlobFields() const {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    if (InRecord(field) && const_cast<TData*>(this)->IsBlobFieldType(field->DataType())) return true;
  }
  return false;
}

// Record buffers ---------------------------------------------------------------------------------

Byte* TData::AllocRecBuf() { return static_cast<Byte*>(Marshal::AllocHGlobal(recordSize_)); }

// Gives back the memory alone. Call FreeComplexFields first when the buffer still owns references,
// because they cannot be reached afterwards.
void TData::FreeRecBuf(void* recBuf) { Marshal::FreeHGlobal(recBuf); }

void* TData::ReadRef(const void* recBuf, const TFieldDesc* field) {
  return Marshal::ReadIntPtr(recBuf, static_cast<NativeInt>(field->Offset()));
}

// Overwrites the slot without releasing what it held; the caller must have dealt with the former
// reference.
void TData::WriteRef(void* recBuf, const TFieldDesc* field, const void* reference) {
  Marshal::WriteIntPtrAt(recBuf, static_cast<NativeInt>(field->Offset()), reference);
}

// Zeroing also wipes the references, so a reused buffer must have released its own before this.
// Afterwards variants and blobs have no objects until CreateComplexFields makes them.
void TData::InitRecord(void* recBuf) {
  // Always zeroed: no field of a new record shows the bytes of an earlier one.
  std::memset(recBuf, 0, static_cast<std::size_t>(recordSize_));
  // A zeroed record holds no blob to clear: a field of its own needs only its indicator set.
  auto* indicators = static_cast<Byte*>(recBuf) + IndicatorOffset(1);
  for (Integer fieldNo = 1; fieldNo <= FieldCount(); ++fieldNo) {
    if (fields_.Items(fieldNo - 1)->HasParent())
      SetNull(fieldNo, recBuf, true);
    else
      indicators[fieldNo - 1] = kNullIndicator;
  }
}

void TData::CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs) {
  TFieldDesc* field = fields_.Items(fieldIndex);
  if (!InRecord(field)) return;
  Word type = field->DataType();
  if (IsBlobFieldType(type)) {
    if (!withBlobs) return;
    // Inside a TArenaFill scope the blob is placed in the store's arena, otherwise it is allocated
    // on its own.
    auto* blob = fillArena_ ? fillArena_->New<TCompressedBlob>(type == dtWideMemo, *fillArena_)
                            : new TCompressedBlob(type == dtWideMemo);
    blob->EnableRollback();
    WriteRef(recBuf, field, blob);
  } else if (type == dtVariant) {
    WriteRef(recBuf, field, new TVariantObject);
  } else if (IsHeapType(type)) {
    // Heap strings start as null, and a chunk is allocated only when there is a text to hold.
    WriteRef(recBuf, field, nullptr);
  }
}

// The arena is made on first use and belongs to the store, not to this scope. previous_ remembers
// what was in force before, so that one fill can run inside another.
TData::TArenaFill::TArenaFill(TData& data) : data_(data), previous_(data.fillArena_) {
  if (!data.valueArena_) data.valueArena_ = std::make_unique<TValueArena>();
  data.fillArena_ = data.valueArena_.get();
}

void TData::CreateComplexFields(void* recBuf, bool withBlobs) {
  // Only a field of a complex type gets an object (CreateComplexField makes none for the others).
  for (const TComplexSlot& slot : ComplexSlots()) CreateComplexField(recBuf, slot.index, withBlobs);
}

// Gives up one reference per field. The slot is set to null only when that was the last one; with
// a count of 2 the pointer stays valid and a second call, finding 1, clears it.
void TData::FreeComplexFields(void* recBuf, bool withBlobs) {
  for (const TComplexSlot& slot : ComplexSlots()) {
    if (!slot.inRecord) continue;
    TFieldDesc* field = slot.field;
    if (slot.heap) {
      // After Clear the heap has taken its blocks back: their chunks are gone already.
      if (stringHeap_->Empty()) continue;
      void* chunk = ReadRef(recBuf, field);
      if (!chunk) continue;
      // Must be read before DisposeBuf: with the last reference gone the chunk can no longer be
      // asked. The object's count below is read before Release for the same reason.
      bool last = TStringHeap::ChunkRefCount(chunk) == TStringHeap::kOneReference;
      stringHeap_->DisposeBuf(chunk);
      if (last) WriteRef(recBuf, field, nullptr);
      continue;
    }
    if (slot.blob && !withBlobs) continue;
    auto* object = static_cast<TSharedObject*>(ReadRef(recBuf, field));
    if (!object) continue;
    bool last = object->RefCount() == 1;
    object->Release();
    if (last) WriteRef(recBuf, field, nullptr);
  }
}

// Gives dest its own copies instead of sharing references. The variants of dest must already
// exist, and its string slots should be null, since a null source string leaves the slot as it
// was. Blobs are not copied.
void TData::CopyComplexFields(void* source, void* dest, bool withBlobs) {
  Assert(!withBlobs, kModule, __LINE__, "CopyComplexFields with blobs");
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    if (!InRecord(field)) continue;
    switch (field->DataType()) {
      case dtVariant: {
        auto* from = static_cast<TVariantObject*>(ReadRef(source, field));
        auto* to = static_cast<TVariantObject*>(ReadRef(dest, field));
        Assert(to != nullptr, kModule, __LINE__, ("Shared object for " + field->Name() + "=nil").c_str());
        to->SetValue(from ? from->Value() : Variant());
        break;
      }
      case dtHeapString: {
        auto* text = static_cast<const char*>(ReadRef(source, field));
        if (text) WriteRef(dest, field, stringHeap_->AllocStr(text));
        break;
      }
      case dtHeapWideString: {
        auto* text = static_cast<const WideChar*>(ReadRef(source, field));
        if (text) WriteRef(dest, field, stringHeap_->AllocWideStr(text));
        break;
      }
      case dtHeapVarBytes: {
        void* chunk = ReadRef(source, field);
        if (!chunk) break;
        // The chunk starts with a two-byte length, so a length of 5 copies 7 bytes. The cast to
        // Word keeps long values positive: 40000 would otherwise be read as -25536.
        Integer bytes = static_cast<Word>(Marshal::ReadInt16(chunk)) + 2;
        void* copy = stringHeap_->NewBuf(bytes);
        std::memcpy(copy, chunk, static_cast<std::size_t>(bytes));
        WriteRef(dest, field, copy);
        break;
      }
      default:
        break;
    }
  }
}

// Adds a reference for every complex field in the record, blobs included, so all variant and blob
// objects must have been created by now. It is the counterpart of FreeComplexFields called with
// blobs.
void TData::AddRefComplexFields(void* recBuf) {
  for (const TComplexSlot& slot : ComplexSlots()) {
    if (!slot.inRecord) continue;
    void* reference = ReadRef(recBuf, slot.field);
    if (slot.heap) {
      stringHeap_->AddRefStr(reference);
      continue;
    }
    // The message only when it is raised: this runs for every field of every record read.
    if (!reference) Assert(false, kModule, __LINE__, ("Shared object for " + slot.field->Name() + "=nil").c_str());
    static_cast<TSharedObject*>(reference)->AddRef();
  }
}

// The blobs of the buffer's fields and sub-fields (a held text without a blob has never been changed).
template <typename Visit>
void TData::ForEachMadeBlob(void* recBuf, Visit visit) {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = fields_.Items(i);
    if (field->FieldDescKind() == fdkCalcInternal || !BlobType(field->DataType())) continue;
    // A sub-field's blob is its object's: the edit changed it in place, as it changes the others.
    TSharedObject* object = field->HasParent() ? SubFieldSlotObject(field, recBuf)
                                               : static_cast<TSharedObject*>(ReadRef(recBuf, field));
    if (TBlob* blob = MadeBlobOf(object)) visit(*blob);
  }
}

void TData::RevertBlobs(void* recBuf) {
  // Blobs are cancelled in place and keep their references; the call below then releases only the
  // strings and variants. The test spares records without blobs the walk over all fields.
  if (HasBlobFields() || hasBlobSubFields_) ForEachMadeBlob(recBuf, [](TBlob& blob) { blob.Cancel(); });
  FreeComplexFields(recBuf, false);
}

void TData::CommitBlobFields(void* recBuf) {
  ForEachMadeBlob(recBuf, [](TBlob& blob) { blob.Commit(); });
}

// Gives the stored record separate copies of the strings and variants in recBuf, so that editing
// one does not touch the other. The blob references are those GetRecord delivered. Only a failure
// frees the copies here: after PutRecord the stored bytes refer to them, and temp gives back just
// its memory.
void TData::EditRecord(void* recBuf) {
  TempRecord temp(*this);
  GetRecord(temp.Get());
  CreateComplexFields(temp.Get(), false);
  try {
    CopyComplexFields(recBuf, temp.Get(), false);
    PutRecord(temp.Get());
  } catch (...) {
    FreeComplexFields(temp.Get(), false);
    throw;
  }
}

// The stored record is read before UpdateRecord replaces it, because afterwards temp is the only
// way to the strings and variants it held. These are the copies EditRecord made, and they are
// released last; blobs are left out, as they were not copied.
void TData::PostRecord(void* recBuf) {
  TempRecord temp(*this);
  GetRecord(temp.Get());
  UpdateRecord(recBuf);
  CommitBlobs(recBuf);
  FreeComplexFields(temp.Get(), false);
}

// Navigation, bookmarks, cached updates ----------------------------------------------------------

void TData::SetToBegin() {
  bof_ = true;
  eof_ = false;
}

void TData::SetToEnd() {
  eof_ = true;
  bof_ = false;
}

void TData::GetBookmark(TDataBookmark* bookmark) { bookmark->RecordNo = GetRecordNo(); }

void TData::SetToBookmark(TDataBookmark* bookmark) {
  if (bookmark && bookmark->RecordNo != -1) SetRecordNo(bookmark->RecordNo);
}

bool TData::BookmarkValid(TDataBookmark* bookmark) { return bookmark && bookmark->RecordNo != -1; }

Integer TData::CompareBookmarks(TDataBookmark* a, TDataBookmark* b) {
  // A missing bookmark sorts after a present one, and two missing ones are equal. Otherwise the
  // record numbers decide, so 3 against 7 gives -1.
  if (!a) return b ? 1 : 0;
  if (!b) return -1;
  return a->RecordNo < b->RecordNo ? -1 : a->RecordNo > b->RecordNo ? 1 : 0;
}

bool TData::IsRecordRefreshNeeded() { return false; }
Byte TData::GetUpdateStatus() { return 0; }
Byte TData::GetUpdateResult() { return kNotApplied; }
bool TData::HasPendingModifications() { return false; }
// Only the two pointers are kept; the buffers are neither copied nor freed here.
void TData::SetCacheRecBuf(void* newBuf, void* oldBuf) {
  newCacheRecBuf_ = newBuf;
  oldCacheRecBuf_ = oldBuf;
}
// No updates are cached at this level, so these calls do nothing, in keeping with
// GetUpdatesPending and HasPendingModifications, which answer false.
void TData::ApplyUpdates(Byte) {}
void TData::CommitUpdates() {}
void TData::CancelUpdates() {}
void TData::RestoreUpdates() {}
void TData::RevertRecord() {}
void TData::GetOldRecord(void*) {}
void TData::FilterUpdated() {}

}  // namespace tervane
