/*
 * Moves blob values between the dataset's active record buffer and its callers, either as whole
 * strings or through a stream. ReadBlobValue and ReadBlobWideValue fetch a complete value in one
 * call, while a TBlobStream takes its buffer and field number once, at construction, and then
 * works at its own position. The record set does the actual access, and the old-value state
 * selects the rollback copy. Written data reaches the record set at once, but the field is flagged
 * and the change event sent when the stream is destroyed.
 */
#include "data/memory/dataset/BlobStream.h"

#include <algorithm>
#include <limits>

#include "data/memory/dataset/MemDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {

using namespace db_text;

namespace {

constexpr const char* kModule = "MemDS";

}  // namespace

std::unique_ptr<TStream> TMemDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  // Each read of a blob field's value comes here: the class chain answers without a dynamic_cast's
  // name compares.
  Assert(field != nullptr && field->InheritsFrom(TBlobField::StaticClass()), kModule, __LINE__,
         "Field is not a TBlobField");
  // The static_cast rests on the class check above.
  return std::make_unique<TBlobStream>(static_cast<TBlobField*>(field), mode);
}

bool TMemDataSet::ReadBlobValue(TField* field, AnsiString& value) {
  Assert(field != nullptr && field->InheritsFrom(TBlobField::StaticClass()), kModule, __LINE__,
         "Field is not a TBlobField");
  // Cleared before the first return, so a missing buffer and a null value both give an empty
  // string with a true result: true means the read was handled, not that a value exists.
  value.clear();
  TRecordBuffer buffer = GetActiveRecBuf();
  if (!buffer) return true;
  TFieldDesc* desc = GetFieldDesc(field);
  Assert(desc != nullptr, kModule, __LINE__, "No field descriptor for the blob field");
  const Word fieldNo = desc->FieldNo();
  const bool fromRollback = State() == dsOldValue;
  // UTF-16 text is converted once, straight from the record (a fetched ASCII text is copied as it
  // is): measuring its 8-bit size first would convert the whole text once more.
  if (desc->DataType() == dtWideMemo) {
    if (!recordSet_->GetNull(fieldNo, buffer)) value = recordSet_->ReadBlobAsString(fieldNo, buffer, fromRollback);
    return true;
  }
  // A null value reads as nothing, whatever its blob holds; the read is cut at the value's end.
  const Cardinal size = recordSet_->GetBlobSize(fieldNo, buffer, false, fromRollback);
  if (size == 0 || recordSet_->GetNull(fieldNo, buffer)) return true;
  // A read may return fewer bytes than asked for, so the loop resumes where the last one ended.
  // With size 10 and a first read of 6, the next asks for 4 bytes at offset 6; if that gives 0,
  // the string is cut to 6.
  value.resize(size);
  Cardinal filled = 0;
  while (filled < size) {
    const Cardinal read =
        recordSet_->ReadBlob(fieldNo, buffer, false, fromRollback, filled, size - filled, value.data() + filled);
    if (read == 0) break;
    filled += read;
  }
  value.resize(filled);
  return true;
}

bool TMemDataSet::ReadBlobWideValue(TField* field, WideString& value) {
  Assert(field != nullptr && field->InheritsFrom(TBlobField::StaticClass()), kModule, __LINE__,
         "Field is not a TBlobField");
  TFieldDesc* desc = GetFieldDesc(field);
  // False, with the caller's string untouched, for a field that is not stored as UTF-16 text.
  if (!desc || desc->DataType() != dtWideMemo) return false;
  value.clear();
  TRecordBuffer buffer = GetActiveRecBuf();
  if (!buffer) return true;
  const Word fieldNo = desc->FieldNo();
  const bool fromRollback = State() == dsOldValue;
  const Cardinal size = recordSet_->GetBlobSize(fieldNo, buffer, true, fromRollback);
  // Fewer than two bytes cannot form a UTF-16 unit. Below, an odd size is rounded down: 7 bytes
  // give 3 units, so 6 bytes are read.
  if (size < 2 || recordSet_->GetNull(fieldNo, buffer)) return true;
  value.resize(size / 2);
  Cardinal filled = 0;
  while (filled < value.size() * 2) {
    const Cardinal read = recordSet_->ReadBlob(fieldNo, buffer, true, fromRollback, filled,
                                               static_cast<Cardinal>(value.size() * 2) - filled,
                                               reinterpret_cast<char*>(value.data()) + filled);
    if (read == 0) break;
    filled += read;
  }
  value.resize(filled / 2);
  return true;
}

TBlobStream::TBlobStream(TBlobField* field, TBlobStreamMode mode)
    : field_(field),
      dataSet_(field->DataSet() && field->DataSet()->InheritsFrom(TMemDataSet::StaticClass())
                   ? static_cast<TMemDataSet*>(field->DataSet())
                   : nullptr),
      mode_(static_cast<Byte>(mode)) {
  Assert(dataSet_ != nullptr, kModule, __LINE__, "The field's dataset is no TMemDataSet");
  // Taken once: the stream stays on this buffer for its whole life and must not outlive it.
  // FromRollback, by contrast, asks for the dataset's state at each call.
  buffer_ = dataSet_->GetActiveRecBuf();
  if (!buffer_) return;
  TFieldDesc* desc = dataSet_->GetFieldDesc(field);
  Assert(desc != nullptr, kModule, __LINE__, "No field descriptor for the blob field");
  fieldNo_ = desc->FieldNo();
  // A field already flagged as modified has passed these checks before, so only the first write to
  // it is tested.
  if (mode != bmRead && !field->Modified()) {
    if (field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {field->DisplayName()}, dataSet_);
    const TDataSetState state = dataSet_->State();
    if (state != dsEdit && state != dsInsert && state != dsNewValue) DatabaseError(AnsiString(SNotEditing), dataSet_);
  }
  opened_ = true;
  // Must follow opened_, because Truncate does nothing on a closed stream. The position is still
  // 0, so the whole value goes, and modified_ is set: the field counts as changed even if nothing
  // is written afterwards.
  if (mode == bmWrite) Truncate();
}

TBlobStream::~TBlobStream() {
  if (opened_ && modified_) field_->SetModified(true);
  if (!modified_) return;
  // A destructor cannot report: an exception from the change event's handlers ends here.
  try {
    dataSet_->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field_));
  } catch (...) {
  }
}

bool TBlobStream::FromRollback() const { return dataSet_->State() == dsOldValue; }

Integer TBlobStream::Read(void* buffer, Integer count) {
  if (!opened_ || count <= 0) return 0;
  // A null value reads as nothing, whatever its blob holds.
  if (dataSet_->RecordSet()->GetNull(fieldNo_, buffer_)) return 0;
  // The record set cuts the read at the value's end: measuring here first would convert a value
  // held in the other character width once more.
  const Cardinal read = dataSet_->RecordSet()->ReadBlob(fieldNo_, buffer_, false, FromRollback(),
                                                        static_cast<Cardinal>(position_), static_cast<Cardinal>(count),
                                                        buffer);
  position_ += static_cast<Integer>(read);
  return static_cast<Integer>(read);
}

Integer TBlobStream::Write(const void* buffer, Integer count) {
  if (!opened_ || mode_ == bmRead || count <= 0) return 0;
  dataSet_->RecordSet()->WriteBlob(fieldNo_, buffer_, false, buffer, static_cast<Cardinal>(count),
                                   static_cast<Cardinal>(position_));
  position_ += count;
  modified_ = true;
  return count;
}

// The target is clamped to 0 and the largest Integer, not to the blob's size. On a blob of 100
// bytes, soEnd with -120 gives -20 and lands at 0, while soEnd with 50 lands at 150.
Int64 TBlobStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 target = offset;
  if (origin == soCurrent) target = position_ + offset;
  if (origin == soEnd) target = Size() + offset;
  position_ = static_cast<Integer>(std::clamp<Int64>(target, 0, std::numeric_limits<Integer>::max()));
  return position_;
}

Int64 TBlobStream::Size() {
  if (!opened_) return 0;
  return dataSet_->RecordSet()->GetBlobSize(fieldNo_, buffer_, false, FromRollback());
}

void TBlobStream::SetSize(Int64 size) {
  if (!opened_ || mode_ == bmRead) return;
  const auto length = static_cast<Cardinal>(std::clamp<Int64>(size, 0, std::numeric_limits<Integer>::max()));
  // The null flag goes first: Read returns nothing for a null value, whatever size its blob has.
  // The position is left alone, even when it lies beyond the new end.
  dataSet_->RecordSet()->SetNull(fieldNo_, buffer_, false);
  dataSet_->RecordSet()->SetBlobSize(fieldNo_, buffer_, false, false, length);
  modified_ = true;
}

void TBlobStream::Truncate() {
  if (!opened_ || mode_ == bmRead) return;
  dataSet_->RecordSet()->TruncateBlob(fieldNo_, buffer_, false, static_cast<Cardinal>(position_));
  modified_ = true;
}

}  // namespace tervane
