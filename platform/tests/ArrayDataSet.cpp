/*
 * An in-memory data set for tests, which keeps its records in an array and supplies the storage
 * side of TDataSet. A record buffer holds a null byte and a value for each stored field, then the
 * calculated fields, then the record's id and bookmark flag; blobs and variants live beside it in
 * extras_, keyed by the buffer's address. Navigation moves cursor_, while field reads and writes
 * go to the buffer that StateBuffer picks for the current state. Filtering and searching borrow
 * filterBuffer_ under a temporary dsFilter state. InternalOpen must settle the layout before any
 * buffer is allocated.
 */
#include "platform/tests/ArrayDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/Streams.h"
#include "platform/core/Unaligned.h"
#include "platform/text/Locale.h"

namespace tervane::testing {

using namespace db_text;

namespace {

constexpr Integer kInfoSize = 5;  // record id, bookmark flag

}  // namespace

// A blob of the buffer a state reads, written back when the stream goes.
class TArrayDataSet::BlobStream : public TMemoryStream {
 public:
  // written_ starts true for bmWrite, so closing such a stream without writing still stores an
  // empty blob and makes the field null. The other modes load the present blob through the base
  // Write, which neither sets written_ nor refuses bmRead.
  BlobStream(TArrayDataSet& dataSet, TField* field, TRecordBuffer buffer, TBlobStreamMode mode)
      : dataSet_(dataSet), field_(field), buffer_(buffer), mode_(mode), written_(mode == bmWrite) {
    if (mode != bmWrite && buffer_) {
      const TBytes& blob = dataSet_.extras_[buffer_].blobs[field_->FieldNo()];
      if (blob.Length() > 0) TMemoryStream::Write(blob.Data(), static_cast<Integer>(blob.Length()));
      SetPosition(0);
    }
  }

  Integer Write(const void* buffer, Integer count) override {
    if (mode_ == bmRead) throw EStreamError("Blob opened for reading");
    written_ = true;
    return TMemoryStream::Write(buffer, count);
  }

  ~BlobStream() override {
    if (!written_ || !buffer_) return;
    try {
      dataSet_.extras_[buffer_].blobs[field_->FieldNo()] = TBytes(Memory(), static_cast<std::size_t>(Size()));
      // The first byte of a slot is its null flag: an empty blob stores 1 (null), a blob of 3
      // bytes stores 0.
      buffer_[dataSet_.SlotOf(field_)->offset] = Size() == 0 ? 1 : 0;
      if (auto* blob = dynamic_cast<TBlobField*>(field_)) blob->BlobChanged();
      dataSet_.DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field_));
    } catch (...) {
      // A stream cannot report from its destructor; the tests never make these fail.
    }
  }

 private:
  TArrayDataSet& dataSet_;
  TField* field_;
  TRecordBuffer buffer_;
  TBlobStreamMode mode_;
  bool written_;
};

TArrayDataSet::TArrayDataSet(TComponent* owner) : TDataSet(owner) {}

TArrayDataSet::~TArrayDataSet() {
  // Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // class's InternalClose and FreeRecordBuffer, and its maps are gone.
  Destroying();
  Close();
}

// Buffers

TRecordBuffer TArrayDataSet::AllocRecordBuffer() {
  TRecordBuffer buffer = new Byte[static_cast<std::size_t>(std::max<Integer>(recordSize_, 1))]();
  extras_[buffer];
  return buffer;
}

void TArrayDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  // The entry must go with the buffer. A later allocation may get the same address, and would then
  // find the old blobs and variants.
  extras_.erase(buffer);
  delete[] buffer;
  buffer = nullptr;
}

const TArrayDataSet::Slot* TArrayDataSet::SlotOf(const TField* field) const {
  auto found = slots_.find(field->FieldNo());
  if (found == slots_.end()) throw EDatabaseError("No slot for field " + field->FieldName());
  return &found->second;
}

Integer TArrayDataSet::IdOf(TRecordBuffer buffer) const { return ReadUnaligned<Integer>(buffer + InfoOffset()); }

Integer TArrayDataSet::IndexOfId(Integer id) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i].id == id) return static_cast<Integer>(i);
  return -1;
}

// Leaves the calculated area of the buffer as it was; GetRecord has it computed afterwards. The
// index is not checked, so callers pass one that is within records_.
void TArrayDataSet::ReadRecord(Integer index, TRecordBuffer buffer) {
  const Record& record = records_[static_cast<std::size_t>(index)];
  std::memcpy(buffer, record.data.data(), record.data.size());
  extras_[buffer] = record.extras;
  WriteUnaligned<Integer>(buffer + InfoOffset(), record.id);
  buffer[InfoOffset() + 4] = static_cast<Byte>(bfCurrent);
}

void TArrayDataSet::WriteRecord(TRecordBuffer buffer, Record& record) {
  record.data.assign(buffer, buffer + dataSize_);
  record.extras = extras_[buffer];
}

// Loads the record into filterBuffer_ and switches to dsFilter, so that the handler's field reads
// come from there and the active record stays untouched. Without an active filter it answers early
// and filterBuffer_ keeps its old content.
bool TArrayDataSet::Accepts(Integer index) {
  if (!Filtered() || !OnFilterRecord()) return true;
  ReadRecord(index, filterBuffer_);
  bool accept = true;
  TDataSetState saved = SetTempState(dsFilter);
  try {
    OnFilterRecord()(this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

// cursor_ is an index into records_, with -1 before the first record and the count after the last.
// Rejected records are skipped, and running off an end parks cursor_ there, so the opposite
// direction starts again from that end.
TGetResult TArrayDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool) {
  const auto count = static_cast<Integer>(records_.size());
  getRecordLog_ += getMode == gmCurrent ? "C" : getMode == gmNext ? "N" : "P";
  switch (getMode) {
    case gmCurrent:
      if (cursor_ < 0 || cursor_ >= count || !Accepts(cursor_)) return grError;
      break;
    case gmNext: {
      Integer index = cursor_ + 1;
      while (index < count && !Accepts(index)) ++index;
      if (index >= count) {
        cursor_ = count;
        return grEOF;
      }
      cursor_ = index;
      break;
    }
    case gmPrior: {
      // With 3 records and cursor_ at 3 (after the end) the search starts at 2, the last record.
      // The min keeps a cursor_ beyond the count from indexing past the array.
      Integer index = std::min(cursor_, count) - 1;
      while (index >= 0 && !Accepts(index)) --index;
      if (index < 0) {
        cursor_ = -1;
        return grBOF;
      }
      cursor_ = index;
      break;
    }
  }
  ReadRecord(cursor_, buffer);
  GetCalcFields(buffer);
  return grOK;
}

// Answers null when the state has no record to read, which GetFieldData reports as a null field.
TRecordBuffer TArrayDataSet::StateBuffer() {
  switch (State()) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return filterBuffer_;
    case dsOldValue: {
      // The record as stored; a record being inserted has none.
      if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return nullptr;
      Integer index = IndexOfId(IdOf(ActiveBuffer()));
      if (index < 0) return nullptr;
      // Read afresh on each call, so the old value is what records_ holds now, not a copy taken
      // when editing began.
      ReadRecord(index, oldBuffer_);
      return oldBuffer_;
    }
    default:
      return nullptr;
  }
}

bool TArrayDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  // Calculated and lookup fields use the opposite flag from stored ones: 0 means null here, 1
  // means a value follows. Zeroing the area therefore clears them. A null `buffer` asks only
  // whether there is a value.
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    Byte* place = record + dataSize_ + field->Offset();
    if (place[0] == 0) return false;
    if (buffer) std::memcpy(buffer, place + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }
  const Slot* slot = SlotOf(field);
  if (record[slot->offset] != 0) return false;
  if (buffer) {
    // A Variant is an object and cannot be kept as raw bytes, so its slot has only the null flag
    // and the value sits in extras_.
    if (field->DataType() == ftVariant) {
      *static_cast<Variant*>(buffer) = extras_[record].variants[field->FieldNo()];
    } else {
      std::memcpy(buffer, record + slot->offset + 1, static_cast<std::size_t>(slot->size));
    }
  }
  return true;
}

void TArrayDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  static constexpr TDataSetStates kWritable{dsEdit,   dsInsert,   dsSetKey,      dsCalcFields,
                                            dsFilter, dsNewValue, dsInternalCalc};
  if (!kWritable.Contains(state)) DatabaseError(AnsiString(SNotEditing), this);
  TRecordBuffer record = StateBuffer();
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    Byte* place = record + dataSize_ + field->Offset();
    place[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(place + 1, buffer, static_cast<std::size_t>(field->DataSize()));
  } else {
    // While fields are being calculated only calculated and lookup fields may be written; the
    // stored ones stay protected.
    if (state == dsCalcFields) DatabaseError(AnsiString(SNotEditing), this);
    if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(SFieldReadOnly, {field->DisplayName()}, this);
    // Validation comes before the first change, so when it raises, the record still has its old
    // value.
    field->Validate(buffer);
    const Slot* slot = SlotOf(field);
    record[slot->offset] = buffer ? 0 : 1;
    if (field->DataType() == ftVariant) {
      extras_[record].variants[field->FieldNo()] = buffer ? *static_cast<const Variant*>(buffer) : Variant();
    } else if (buffer) {
      std::memcpy(record + slot->offset + 1, buffer, static_cast<std::size_t>(slot->size));
    }
  }
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field));
}

std::unique_ptr<TStream> TArrayDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead) {
    if (State() != dsEdit && State() != dsInsert) DatabaseError(AnsiString(SNotEditing), this);
    if (field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {field->DisplayName()}, this);
  }
  // The stream stays tied to the buffer that is current now, even if the state changes later. A
  // writing stream stores its content when destroyed, so it must go before that buffer is freed.
  return std::make_unique<BlobStream>(*this, field, StateBuffer(), mode);
}

// Opening and closing

void TArrayDataSet::InternalInitFieldDefs() { FieldDefs().SetUpdated(true); }

// Fields are created and bound first because the slots are built from their numbers and sizes.
void TArrayDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  slots_.clear();
  dataSize_ = 0;
  for (TField* field : FieldList()) {
    if (field->FieldNo() <= 0) continue;
    Integer size = field->DataType() == ftVariant ? 0 : field->DataSize();
    // Each slot takes one byte more than its value, for the null flag. Fields of 4 and 8 bytes get
    // offsets 0 and 5, and dataSize_ ends at 14.
    slots_[field->FieldNo()] = Slot{dataSize_, size};
    dataSize_ += size + 1;
  }
  // A stored record of another size keeps its id, but its bytes are all set to 1 below, which
  // makes its fields null.
  recordSize_ = dataSize_ + CalcFieldsSize() + kInfoSize;
  // Records written under another layout do not survive a change of fields.
  for (Record& record : records_)
    if (static_cast<Integer>(record.data.size()) != dataSize_) record.data.assign(static_cast<std::size_t>(dataSize_), 1);
  SetBookmarkSize(static_cast<Integer>(sizeof(Integer)));
  filterBuffer_ = AllocRecordBuffer();
  oldBuffer_ = AllocRecordBuffer();
  cursor_ = -1;
  open_ = true;
}

// Leaves records_ alone, so the data are there again at the next open. The buffer checks allow for
// an open that failed before allocating them.
void TArrayDataSet::InternalClose() {
  if (filterBuffer_) FreeRecordBuffer(filterBuffer_);
  if (oldBuffer_) FreeRecordBuffer(oldBuffer_);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  open_ = false;
}

// Records

void TArrayDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(recordSize_));
  // Stored fields are null with a flag of 1, so the zero fill alone would make them zero values
  // instead.
  for (const auto& [fieldNo, slot] : slots_) buffer[slot.offset] = 1;
  extras_[buffer] = Extras();
}

void TArrayDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + dataSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// An unknown id sets cursor_ to -1 without an error, whereas InternalGotoBookmark raises and
// leaves cursor_ alone.
void TArrayDataSet::InternalSetToRecord(TRecordBuffer buffer) { cursor_ = IndexOfId(IdOf(buffer)); }

void TArrayDataSet::InternalGotoBookmark(const void* bookmark) {
  Integer index = IndexOfId(ReadUnaligned<Integer>(bookmark));
  if (index < 0) DatabaseError(AnsiString(SRecordNotFound), this);
  cursor_ = index;
}

// The new record goes in before `position` and becomes the current one. The clamp turns -1 into 0
// and anything beyond the end into an append. Ids are counted up and not taken over from deleted
// records, so an old bookmark cannot match a new record.
void TArrayDataSet::StoreNewRecord(TRecordBuffer buffer, Integer position) {
  Record record;
  record.id = nextId_++;
  WriteRecord(buffer, record);
  position = std::clamp<Integer>(position, 0, static_cast<Integer>(records_.size()));
  records_.insert(records_.begin() + position, std::move(record));
  cursor_ = position;
}

// The base call comes first, so nothing is stored if it raises. An edit overwrites the record at
// cursor_, which must be the one being edited; an insert goes in before cursor_.
void TArrayDataSet::InternalPost() {
  TDataSet::InternalPost();
  if (State() == dsEdit) {
    WriteRecord(ActiveBuffer(), records_.at(static_cast<std::size_t>(cursor_)));
  } else {
    StoreNewRecord(ActiveBuffer(), cursor_);
  }
}

void TArrayDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  StoreNewRecord(buffer, append ? static_cast<Integer>(records_.size()) : cursor_);
}

void TArrayDataSet::InternalDelete() {
  if (!CanModify()) DatabaseError(AnsiString(SDataSetReadOnly), this);
  // Needs cursor_ on a record, as erase does not check it. Afterwards cursor_ stands on the
  // following record, or at the count if the last one went.
  records_.erase(records_.begin() + cursor_);
}

// Bookmarks and positions

void TArrayDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  // The bookmark is the record's id rather than its index, so it still finds the record after
  // others are inserted or deleted.
  WriteUnaligned<Integer>(data, IdOf(buffer));
}

void TArrayDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  WriteUnaligned<Integer>(buffer + InfoOffset(), ReadUnaligned<Integer>(data));
}

TBookmarkFlag TArrayDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[InfoOffset() + 4]);
}

void TArrayDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[InfoOffset() + 4] = static_cast<Byte>(flag);
}

bool TArrayDataSet::BookmarkValid(const TBookmark& bookmark) {
  // The length is tested first, so that a short bookmark is not read past its end.
  return bookmark.Length() == sizeof(Integer) && IndexOfId(ReadUnaligned<Integer>(bookmark.Data())) >= 0;
}

// Orders by present position, not by id: with ids 1, 3, 2 stored in that order, the bookmark of 3
// comes before that of 2. An empty bookmark sorts before a filled one, and a deleted record, at
// index -1, before a stored one.
Integer TArrayDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : a.IsEmpty() ? -1 : 1;
  Integer left = IndexOfId(ReadUnaligned<Integer>(a.Data()));
  Integer right = IndexOfId(ReadUnaligned<Integer>(b.Data()));
  return left < right ? -1 : left > right ? 1 : 0;
}

// Counts by running the filter over the whole array, which overwrites filterBuffer_ when a filter
// is active.
Integer TArrayDataSet::GetRecordCount() {
  if (!open_) return 0;
  Integer count = 0;
  for (Integer i = 0; i < StoredCount(); ++i)
    if (Accepts(i)) ++count;
  return count;
}

// Numbers from 1 and counts accepted records only: the third stored record has number 2 if the
// filter rejects the first. No record, or one not yet stored, gives -1.
Integer TArrayDataSet::GetRecNo() {
  TRecordBuffer buffer = StateBuffer();
  if (!buffer || GetBookmarkFlag(buffer) != bfCurrent) return -1;
  Integer index = IndexOfId(IdOf(buffer));
  Integer recNo = 0;
  for (Integer i = 0; i <= index; ++i)
    if (Accepts(i)) ++recNo;
  return recNo;
}

void TArrayDataSet::SetRecNo(Integer recNo) {
  CheckBrowseMode();
  Integer index = -1;
  for (Integer i = 0, seen = 0; i < StoredCount(); ++i) {
    // seen goes up only for accepted records. A number out of range finds nothing, and the method
    // then returns without moving or raising scroll events.
    if (Accepts(i) && ++seen == recNo) {
      index = i;
      break;
    }
  }
  if (index < 0) return;
  DoBeforeScroll();
  // Set after DoBeforeScroll, so a handler that raises there leaves the position as it was.
  cursor_ = index;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

// Any pending edit is settled under the old filter, and then the set moves to the first record,
// since the current one may no longer be accepted.
void TArrayDataSet::SetFiltered(bool value) {
  if (Active()) CheckBrowseMode();
  TDataSet::SetFiltered(value);
  if (Active()) First();
}

// Searching

Integer TArrayDataSet::FindRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  // Answers the index of the first accepted record that matches every key, or -1, without moving
  // cursor_. The dsFilter state makes the key fields read from filterBuffer_; Accepts sets and
  // restores the same state inside it.
  std::vector<TField*> keys;
  GetFieldList(keys, keyFields);
  auto matches = [&](const Variant& value, const Variant& key) {
    if (VarIsNull(key) || VarIsNull(value)) return VarIsNull(key) && VarIsNull(value);
    if (VarIsStr(value)) {
      AnsiString text = value.AsString(), wanted = key.AsString();
      // Cuts the text to the key's length: "Amsterdam" against "Ams" compares "Ams". A text
      // shorter than the key stays whole and does not match.
      if (options.Contains(loPartialKey)) text = text.substr(0, std::min(text.size(), wanted.size()));
      return options.Contains(loCaseInsensitive) ? AnsiSameText(text, wanted) : text == wanted;
    }
    return VarSameValue(value, key);
  };
  TDataSetState saved = SetTempState(dsFilter);
  try {
    for (Integer i = 0; i < StoredCount(); ++i) {
      if (!Accepts(i)) continue;
      // Needed even after Accepts, which loads the buffer only when a filter is active.
      ReadRecord(i, filterBuffer_);
      bool all = true;
      for (std::size_t k = 0; k < keys.size() && all; ++k) {
        // A single key may be given as a plain value; several keys need an array with one element
        // for each field, in the same order.
        Variant key = keys.size() == 1 && !VarIsArray(keyValues) ? keyValues : keyValues.GetElement(static_cast<int>(k));
        all = matches(keys[k]->Value(), key);
      }
      if (all) {
        RestoreState(saved);
        return i;
      }
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return -1;
}

bool TArrayDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  Integer index = FindRecord(keyFields, keyValues, options);
  if (index < 0) return false;
  DoBeforeScroll();
  cursor_ = index;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

// Reads the result fields from filterBuffer_, so unlike Locate it neither moves the cursor nor
// raises scroll events. The match is exact and case-sensitive; Null means that no record was
// found.
Variant TArrayDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  Integer index = FindRecord(keyFields, keyValues, {});
  if (index < 0) return Null();
  ReadRecord(index, filterBuffer_);
  TDataSetState saved = SetTempState(dsFilter);
  try {
    Variant result = FieldValues(resultFields);
    RestoreState(saved);
    return result;
  } catch (...) {
    RestoreState(saved);
    throw;
  }
}

// TEventLog

TEventLog::TEventLog(TDataSet& dataSet) {
  // The handlers point at this log and replace those already set, so the log must outlive the last
  // event of the data set, including those of closing it.
  dataSet.BeforeOpen = TDataSetNotifyEvent(this, &TEventLog::BeforeOpen);
  dataSet.AfterOpen = TDataSetNotifyEvent(this, &TEventLog::AfterOpen);
  dataSet.BeforeClose = TDataSetNotifyEvent(this, &TEventLog::BeforeClose);
  dataSet.AfterClose = TDataSetNotifyEvent(this, &TEventLog::AfterClose);
  dataSet.BeforeInsert = TDataSetNotifyEvent(this, &TEventLog::BeforeInsert);
  dataSet.AfterInsert = TDataSetNotifyEvent(this, &TEventLog::AfterInsert);
  dataSet.BeforeEdit = TDataSetNotifyEvent(this, &TEventLog::BeforeEdit);
  dataSet.AfterEdit = TDataSetNotifyEvent(this, &TEventLog::AfterEdit);
  dataSet.BeforePost = TDataSetNotifyEvent(this, &TEventLog::BeforePost);
  dataSet.AfterPost = TDataSetNotifyEvent(this, &TEventLog::AfterPost);
  dataSet.BeforeCancel = TDataSetNotifyEvent(this, &TEventLog::BeforeCancel);
  dataSet.AfterCancel = TDataSetNotifyEvent(this, &TEventLog::AfterCancel);
  dataSet.BeforeDelete = TDataSetNotifyEvent(this, &TEventLog::BeforeDelete);
  dataSet.AfterDelete = TDataSetNotifyEvent(this, &TEventLog::AfterDelete);
  dataSet.BeforeScroll = TDataSetNotifyEvent(this, &TEventLog::BeforeScroll);
  dataSet.AfterScroll = TDataSetNotifyEvent(this, &TEventLog::AfterScroll);
  dataSet.OnNewRecord = TDataSetNotifyEvent(this, &TEventLog::OnNewRecord);
}

// The event is noted before the failure is raised, so a refused event still appears in the log.
void TEventLog::Record(const char* name) {
  events.emplace_back(name);
  if (failOn == name) throw EDatabaseError(std::string(name) + " refused");
}

std::string TEventLog::Joined() const {
  std::string text;
  for (const std::string& event : events) {
    if (!text.empty()) text += ' ';
    text += event;
  }
  return text;
}

}  // namespace tervane::testing
