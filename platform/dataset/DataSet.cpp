/*
 * Runs a dataset's life cycle (open, move, edit, post, close) over a cursor that descendants drive
 * through GetRecord and the Internal methods. Records are read into a window of buffers:
 * activeRecord_ is the row the user is on, currentRecord_ the row the cursor stands on, or -1 when
 * that is unknown. UpdateCursorPos must bring the two together before an operation on the active
 * record. Edits first settle pending changes with CheckBrowseMode, then do the work, change state_
 * and rebuild the window with Resync. DataEvent tells the sources about it, unless controls are
 * disabled or a block read is running.
 */
#include "platform/dataset/DataSet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/classes/List.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/Unaligned.h"
#include "platform/dataset/DataLinks.h"
#include "platform/text/Locale.h"

namespace tervane {

using namespace db_text;

// Kinds that share a value form share a class: the six binary types from ftBlob to ftOraBlob all
// give TBlobField. A type not listed gives an empty TFieldClass, not an error.
TFieldClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
      return TFieldClass::Of<TStringField>();
    case ftSmallint:
      return TFieldClass::Of<TSmallintField>();
    case ftInteger:
      return TFieldClass::Of<TIntegerField>();
    case ftWord:
      return TFieldClass::Of<TWordField>();
    case ftBoolean:
      return TFieldClass::Of<TBooleanField>();
    case ftFloat:
      return TFieldClass::Of<TFloatField>();
    case ftCurrency:
      return TFieldClass::Of<TCurrencyField>();
    case ftBCD:
      return TFieldClass::Of<TBCDField>();
    case ftDate:
      return TFieldClass::Of<TDateField>();
    case ftTime:
      return TFieldClass::Of<TTimeField>();
    case ftDateTime:
      return TFieldClass::Of<TDateTimeField>();
    case ftBytes:
      return TFieldClass::Of<TBytesField>();
    case ftVarBytes:
      return TFieldClass::Of<TVarBytesField>();
    case ftAutoInc:
      return TFieldClass::Of<TAutoIncField>();
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return TFieldClass::Of<TBlobField>();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      return TFieldClass::Of<TMemoField>();
    case ftWideString:
      return TFieldClass::Of<TWideStringField>();
    case ftLargeint:
      return TFieldClass::Of<TLargeintField>();
    case ftADT:
      return TFieldClass::Of<TADTField>();
    case ftArray:
      return TFieldClass::Of<TArrayField>();
    case ftReference:
      return TFieldClass::Of<TReferenceField>();
    case ftDataSet:
      return TFieldClass::Of<TDataSetField>();
    case ftVariant:
      return TFieldClass::Of<TVariantField>();
    case ftGuid:
      return TFieldClass::Of<TGuidField>();
    case ftTimeStamp:
      return TFieldClass::Of<TSQLTimeStampField>();
    case ftFMTBcd:
      return TFieldClass::Of<TFMTBCDField>();
    default:
      return {};
  }
}

namespace {

// Keeps the controls of a dataset disabled for the life of a scope.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;
  // Runs on exceptions too, so the disable count stays balanced when the guarded work throws.
  ~TControlsDisabled() { dataSet_.EnableControls(); }

 private:
  TDataSet& dataSet_;
};

// Field types whose fields must match their definition's size.
bool HasCheckedSize(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftBytes:
    case ftVarBytes:
    case ftGuid:
      return true;
    default:
      return false;
  }
}

// The type a field type is compatible with (fixed text with text, auto-increment with integer...).
TFieldType BaseFieldType(TFieldType type) {
  switch (type) {
    case ftFixedChar:
      return ftString;
    case ftAutoInc:
      return ftInteger;
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return ftBlob;
    case ftFmtMemo:
    case ftOraClob:
      return ftMemo;
    default:
      return type;
  }
}

}  // namespace

// Construction and destruction

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      fields_(std::make_unique<TFields>(this)),
      fieldDefs_(std::make_unique<TFieldDefs>(this)),
      fieldDefList_(std::make_unique<TFieldDefList>(this)) {}

TDataSet::~TDataSet() {
  // The destroying mark makes UpdateBufferCount return at once, so that sources leaving below do
  // not make the dying dataset read records.
  Destroying();
  if (!buffers_.empty()) {
    // The descendant left its cursor open: free what the base can reach.
    state_ = dsInactive;
    // Calls from a base destructor no longer reach a descendant's overrides, so the cursor itself
    // cannot be closed from here.
    SetBufListSize(0);
  }
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  if (dataSetField_) ReleaseDataSetField();
  // Without this, a nested dataset released later would try to erase itself from the list of a
  // parent that is gone.
  for (TDataSet* nested : nestedDataSets_) nested->parentDataSet_ = nullptr;
  nestedDataSets_.clear();
  fields_->Clear();
  fieldDefs_.reset();
}

// Opening and closing

void TDataSet::SetActive(bool value) {
  if (ComponentState().Contains(csReading)) {
    // Fields and links may still be waiting to be read from the stream, so the wish is kept and
    // carried out by Loaded.
    streamedActive_ = value;
    return;
  }
  if (value == Active()) return;
  const bool destroying = ComponentState().Contains(csDestroying);
  if (value) {
    // Outside the try: a handler that throws here stops the opening before there is anything to
    // release.
    DoBeforeOpen();
    try {
      OpenCursor(false);
    } catch (...) {
      // A failed open leaves the dataset closed, with what the cursor opened released.
      state_ = dsInactive;
      try {
        CloseCursor();
      } catch (...) {
        // The open's own error is the one to report.
      }
      // The inner handler has ended by now, so this rethrows the error of the open and not one
      // from CloseCursor.
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    if (!destroying) DoBeforeClose();
    // The links turn inactive while the buffers still exist; CloseCursor frees them afterwards.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) SetActive(true);
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
  } else {
    DoInternalOpen();
  }
}

void TDataSet::DoInternalOpen() {
  // Counted before InternalOpen, so that fields created during the open cannot change the answer.
  defaultFields_ = FieldCount() == 0;
  InternalOpen();
  // UpdateBufferCount does nothing until this is set. With it set, the call below allocates the
  // buffers and reads the first records.
  internalOpenComplete_ = true;
  UpdateBufferCount();
  // Reading the first record cleared bof_ in ActivateBuffers, so it is set again after the fill.
  bof_ = true;
}

void TDataSet::CloseCursor() {
  if (blockReadSize_ != 0) SetBlockReadSize(0);
  // Cleared early, so that an UpdateBufferCount during the close cannot allocate buffers again.
  internalOpenComplete_ = false;
  FreeFieldBuffers();
  ClearBuffers();
  SetBufListSize(0);
  InternalClose();
  // Zero makes the next open see a new count even when one buffer is wanted; SetBufferCount
  // returns early on an equal count and would read nothing.
  bufferCount_ = 0;
  defaultFields_ = false;
  calcBuffer_ = nullptr;
}

// On a closed dataset the cursor is opened just to read the definitions and closed again on both
// paths; state_ is not changed and no open or close event is raised.
void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    CloseCursor();
    throw;
  }
  CloseCursor();
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError(AnsiString(SDataSetClosed), this);
}

// While designing or updating, an open dataset is closed on the caller's behalf; at other times
// being open is an error.
void TDataSet::CheckInactive() {
  if (!Active()) return;
  if (ComponentState().Contains(csUpdating) || ComponentState().Contains(csDesigning)) {
    Close();
  } else {
    DatabaseError(AnsiString(SDataSetOpen), this);
  }
}

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(AnsiString(SDataSetReadOnly), this);
}

void TDataSet::CheckBiDirectional() const {
  if (uniDirectional_) DatabaseError(AnsiString(SDataSetUnidirectional), this);
}

// State

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  // The mark belongs to one edit, so each change of state starts with an unmodified record. It is
  // reset before the event, since handlers may already change fields.
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

// Switches state without an event and silences the controls by raising the count directly, which
// leaves disableState_ and enableEvent_ alone. The caller keeps the returned state and must hand
// it to RestoreState, on exceptions too, or the controls stay disabled.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState saved = state_;
  state_ = value;
  ++disableCount_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState value) {
  state_ = value;
  --disableCount_;
}

void TDataSet::DisableControls() {
  // Just the outermost call records the state to compare with; nested calls only count.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ != 0) return;
  // A close and reopen while disabled ends in the same state, so no state event goes out.
  // DataEvent has then put deLayoutChange into enableEvent_, and the links rebuild through that
  // one instead.
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

// Buffers

TRecordBuffer TDataSet::AllocRecordBuffer() {
  // A record size of zero still gets one byte, and the parentheses below fill the buffer with
  // zeros.
  auto size = static_cast<std::size_t>(std::max<Integer>(GetRecordSize(), 1));
  return new Byte[size]();
}

void TDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(activeRecord_)];
}

// The slot just behind the last record is scratch space: records are read into it before they join
// the window. SetBufListSize keeps one extra buffer so that it exists even when the window is
// full.
TRecordBuffer TDataSet::TempBuffer() const {
  return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(recordCount_)];
}

TRecordBuffer TDataSet::Buffers(Integer index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= buffers_.size()) ListIndexError(index);
  return buffers_[static_cast<std::size_t>(index)];
}

void TDataSet::SetBufListSize(Integer value) {
  // A window of 5 takes 6 buffers, the sixth being the scratch slot; 0 frees them all.
  const std::size_t wanted = value > 0 ? static_cast<std::size_t>(value) + 1 : 0;
  while (buffers_.size() > wanted) {
    TRecordBuffer buffer = buffers_.back();
    buffers_.pop_back();
    FreeRecordBuffer(buffer);
  }
  // With the room reserved, push_back cannot fail to grow and so cannot lose a buffer just
  // allocated.
  buffers_.reserve(wanted);
  while (buffers_.size() < wanted) buffers_.push_back(AllocRecordBuffer());
}

// Walks the live lists, so the function must not attach or detach sources or links.
template <class Function>
void TDataSet::ForEachLink(Function function) const {
  for (TDataSource* source : dataSources_)
    for (TDataLink* link : source->dataLinks_) function(link);
}

void TDataSet::UpdateBufferCount() {
  if (!internalOpenComplete_ || ComponentState().Contains(csDestroying)) return;
  // The largest wish wins and one buffer is the minimum: links asking for 5 and 12 give 12, no
  // links give 1.
  Integer wanted = 1;
  ForEachLink([&wanted](TDataLink* link) { wanted = std::max(wanted, link->bufferCount_); });
  SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(Integer value) {
  value = std::clamp<Integer>(value, 1, MaxBufferCount);
  if (value == bufferCount_) return;
  if (value < bufferCount_ && recordCount_ > 0) {
    // Keep the `value` buffers that end with the active record, or start the window earlier when
    // the active record allows.
    const Integer delta = std::max<Integer>(0, activeRecord_ - value + 1);
    // With 10 records, row 7 active and a new size of 5, delta is 3: buffers 3 to 7 become 0 to 4
    // and row 4 is active. Going upward works because a move toward the front leaves the buffers
    // behind its starting index where they were.
    for (Integer i = 0; i < value; ++i) MoveBuffer(i + delta, i);
    activeRecord_ -= delta;
    recordCount_ = std::min(recordCount_ - delta, value);
    // MoveBuffer kept the cursor's index right through the moves; a cursor whose buffer fell
    // outside the kept rows has no row any more.
    if (currentRecord_ < 0 || currentRecord_ >= recordCount_) currentRecord_ = -1;
    ForEachLink([delta](TDataLink* link) { link->firstRecord_ = std::max<Integer>(0, link->firstRecord_ - delta); });
  }
  // When shrinking, the surplus is cut from the end, which is why the kept rows were moved to the
  // front first.
  SetBufListSize(value);
  bufferCount_ = value;
  GetNextRecords();
  // A forward-only cursor has nothing before it to fill the window with (an empty result would
  // otherwise fail to open).
  if (recordCount_ < bufferCount_ && !uniDirectional_) GetPriorRecords();
  // Links that are not active yet get their range when SetActive turns them on.
  ForEachLink([](TDataLink* link) {
    if (link->active_) link->UpdateRange();
  });
}

// Empties the window but keeps the buffers allocated. Both end flags on mean an empty dataset, and
// currentRecord_ at -1 makes the next SetCurrentRecord position the cursor afresh.
void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = true;
  eof_ = true;
}

// Makes the record in buffer 0 the sole and active one. It clears both end flags, so callers that
// know they are at an end set theirs again afterwards.
void TDataSet::ActivateBuffers() {
  recordCount_ = 1;
  activeRecord_ = 0;
  bof_ = false;
  eof_ = false;
}

// Takes one buffer out and closes the gap, moving pointers and not record contents. Moving 0 to 3
// turns A B C D into B C D A; moving 3 to 0 gives D A B C.
void TDataSet::MoveBuffer(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  auto begin = buffers_.begin();
  TRecordBuffer moved = buffers_[static_cast<std::size_t>(curIndex)];
  if (curIndex < newIndex) {
    std::move(begin + curIndex + 1, begin + newIndex + 1, begin + curIndex);
  } else {
    // The ranges overlap toward the back, so the copy has to start at the end.
    std::move_backward(begin + newIndex, begin + curIndex, begin + curIndex + 1);
  }
  buffers_[static_cast<std::size_t>(newIndex)] = moved;
  // The cursor stays with its buffer.
  if (currentRecord_ == curIndex) {
    currentRecord_ = newIndex;
  } else if (curIndex < newIndex && currentRecord_ > curIndex && currentRecord_ <= newIndex) {
    // In the move from 0 to 3, a cursor on row 2 is now on row 1, since its buffer slid one place
    // forward.
    --currentRecord_;
  } else if (curIndex > newIndex && currentRecord_ >= newIndex && currentRecord_ < curIndex) {
    ++currentRecord_;
  }
}

void TDataSet::SetCurrentRecord(Integer index) {
  if (currentRecord_ == index) return;
  // A forward-only cursor cannot be sent back to a record, so for it just the index is noted.
  if (!uniDirectional_) {
    TRecordBuffer buffer = buffers_[static_cast<std::size_t>(index)];
    switch (GetBookmarkFlag(buffer)) {
      case bfCurrent:
      // An inserted record carries the bookmark of the record it stands before, so the cursor goes
      // to that neighbour.
      case bfInserted:
        InternalSetToRecord(buffer);
        break;
      case bfBOF:
        InternalFirst();
        break;
      case bfEOF:
        InternalLast();
        break;
    }
  }
  currentRecord_ = index;
}

// Operations on the cursor's record need this first: moving inside the window changes
// activeRecord_ without touching the cursor. An empty window has no record to go to and leaves the
// cursor alone.
void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

// Raises no event and does not move the cursor, so a control can step through its rows while
// painting and put the old index back.
void TDataSet::SetActiveRecordIndex(Integer index) {
  if (index < 0 || index >= recordCount_) ListIndexError(index);
  activeRecord_ = index;
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (recordCount_ > 0) {
    // The cursor may stand anywhere in the window, while gmNext reads from where it stands; it
    // must be on the last row to get the one after it.
    SetCurrentRecord(recordCount_ - 1);
    // A record being inserted at the end of the window stands before the cursor's record.
    if (state_ == dsInsert && currentRecord_ == activeRecord_ && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // Read into the scratch slot, so the rows in the window stay intact if nothing comes.
  bool result = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], mode, true) == grOK;
  if (result) {
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
      ++recordCount_;
    } else {
      // In a full window of 5, the new record slides from slot 5 to 4 and the old first buffer
      // becomes the scratch slot. activeRecord_ is not changed, so the same index now names the
      // following record.
      MoveBuffer(0, recordCount_);
    }
    currentRecord_ = recordCount_ - 1;
  } else {
    CursorPosChanged();
  }
  return result;
}

// The mirror of GetNextRecord, for cursors that can go back. While the window has room, the active
// index rises with the shifted rows and keeps its record; in a full window the last row drops into
// the scratch slot and the index names the record before.
bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (recordCount_ > 0) SetCurrentRecord(0);
  bool result = GetRecord(buffers_[static_cast<std::size_t>(recordCount_)], gmPrior, true) == grOK;
  if (result) {
    if (recordCount_ == 0) {
      ActivateBuffers();
    } else {
      MoveBuffer(recordCount_, 0);
      if (recordCount_ < bufferCount_) {
        ++recordCount_;
        ++activeRecord_;
      }
    }
    currentRecord_ = 0;
  } else {
    CursorPosChanged();
  }
  return result;
}

Integer TDataSet::GetNextRecords() {
  Integer count = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
  return count;
}

Integer TDataSet::GetPriorRecords() {
  Integer count = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
  return count;
}

// Rebuilds the window around the record under the cursor. With rmExact that record must exist.
// Without it, the next and then the previous record may stand in, as after a delete, and finding
// none of them leaves an empty window. Forward-only cursors are left alone, since they cannot
// reread what they passed.
void TDataSet::Resync(TResyncMode mode) {
  if (uniDirectional_ || buffers_.empty()) return;
  TRecordBuffer temp = buffers_[static_cast<std::size_t>(recordCount_)];
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(temp, gmCurrent, true) != grOK) DatabaseError(AnsiString(SRecordNotFound), this);
  } else if (GetRecord(temp, gmCurrent, false) != grOK && GetRecord(temp, gmNext, false) != grOK &&
             GetRecord(temp, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // Rows wanted above the record: 4 for a centred window of 9, else as many as now, so that the
  // record stays on its line. Read before ActivateBuffers sets activeRecord_ to 0.
  Integer count = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  MoveBuffer(recordCount_, 0);
  ActivateBuffers();
  currentRecord_ = 0;
  try {
    while (count > 0 && GetPriorRecord()) --count;
    // Rows after the record come first, then any space left is filled from before it. With 5
    // buffers, 2 rows wanted above and one record after, a third row is added above and row 3
    // becomes active.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    // The old window is gone even when a read fails, so the links must hear of the new one.
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// Navigation

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    // Must leave the cursor before the first record, because the read that follows asks for the
    // next one.
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    bof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Reading a record cleared the flag. On an empty result ClearBuffers had set both flags, and
  // eof_ stays on as well.
  bof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Like First, but the window is filled backwards. Each record read in front pushes the active
// index up, so with 5 or more records in 5 buffers it ends on row 4, the last record.
void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    eof_ = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  eof_ = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Next() {
  if (blockReadSize_ > 0) {
    BlockReadNext();
  } else {
    MoveBy(1);
  }
}

void TDataSet::Prior() {
  CheckBiDirectional();
  MoveBy(-1);
}

// Moves by up to `distance` records and returns how many it really moved, with the same sign. From
// the first of 20 records in 5 buffers, MoveBy(7) takes 4 steps inside the window and 3 that
// scroll it: the event carries -3 and the result is 7.
Integer TDataSet::MoveBy(Integer distance) {
  CheckBrowseMode();
  Integer result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = false;
    eof_ = false;
    Integer scrollCount = 0;
    try {
      while (distance > 0) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
        } else {
          // Taken before the read, which may change recordCount_. A window with room grows at its
          // end and its rows keep their places, so that step does not count as a scroll.
          const Integer shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (!GetNextRecord()) {
            eof_ = true;
            break;
          }
          scrollCount -= shift;
          // A grown window has a new last row to step onto. A full one has already turned, and the
          // last row is the new record.
          if (activeRecord_ < recordCount_ - 1) ++activeRecord_;
        }
        --distance;
        ++result;
      }
      while (distance < 0) {
        if (activeRecord_ > 0) {
          --activeRecord_;
        } else {
          const Integer shift = recordCount_ < bufferCount_ ? 0 : 1;
          if (!GetPriorRecord()) {
            bof_ = true;
            break;
          }
          scrollCount += shift;
          // A window that grew in front moved the active index to 1, so it steps back to 0; in a
          // full one it already names the new first record.
          if (activeRecord_ > 0) --activeRecord_;
        }
        ++distance;
        --result;
      }
    } catch (...) {
      // The steps taken before the failure stand, so the links are told how far the rows moved.
      DataEvent(deDataSetScroll, scrollCount);
      throw;
    }
    DataEvent(deDataSetScroll, scrollCount);
    DoAfterScroll();
  }
  return result;
}

void TDataSet::Refresh() {
  DoBeforeRefresh();
  CheckBrowseMode();
  // InternalRefresh and Resync work from the cursor, which may stand on another row than the
  // active one.
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  DoAfterRefresh();
}

// Bookmarks

bool TDataSet::BookmarkAvailable() {
  // A record still being inserted has a flag other than bfCurrent and so offers no bookmark.
  return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (bookmarkSize_ <= 0 || !BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<std::size_t>(bookmarkSize_));
  GetBookmarkData(ActiveBuffer(), bookmark.Data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.IsEmpty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.Data());
  // An exact resync raises an error when the record is gone, and centring gives context on both
  // sides of the target.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

// The base accepts no bookmark as valid.
bool TDataSet::BookmarkValid(const TBookmark&) { return false; }

// The base answers 0 for whatever pair it gets, so its answer says nothing about equality or
// order.
Integer TDataSet::CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }

// Editing

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  // Set before OnNewRecord, so that its handler can fill in the fields.
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing handler abandons the insertion: the cursor goes back to its place, and Resync
    // drops the blank row.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Values filled in by OnNewRecord do not count as the user's changes, so CheckBrowseMode cancels
  // an untouched new record instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::PrepareInsertBuffer(bool append) {
  if (append) {
    // The new record goes after the last one: the window shows the records before it.
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // Set after InitRecord, which marks the buffer bfInserted. This flag sends the cursor to
    // InternalLast when GetPriorRecords starts from this row, so 5 buffers show up to 4 last
    // records and then the new one.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    GetPriorRecords();
    return;
  }
  // The new record goes before the active one, which it remembers by bookmark.
  TBookmark oldCurrent = GetBookmark();
  // The blank scratch buffer takes the active row and the rows from there on shift down; with 3
  // records and row 1 active, slot 3 moves to 1. The bookmark is read above because the active
  // buffer is a different one after this.
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0 || oldCurrent.IsEmpty()) {
    // With no neighbour to stand before, the new record goes to the start of the data.
    SetBookmarkFlag(buffer, bfBOF);
  } else {
    SetBookmarkData(buffer, oldCurrent.Data());
  }
  // In a full window the count stays, and the former last row has become the scratch slot.
  if (recordCount_ < bufferCount_) ++recordCount_;
}

void TDataSet::Insert() {
  BeginInsertAppend();
  PrepareInsertBuffer(false);
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  PrepareInsertBuffer(true);
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  // There is no record to edit in an empty dataset, so editing starts a new one.
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // A nested dataset edits within its parent's record.
  if (dataSetField_ && dataSetField_->DataSet()) dataSetField_->DataSet()->Edit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  // Done while state_ is still dsBrowse, because GetCalcFields puts the old state back when it
  // ends.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

// Runs a cursor operation on the active record until it succeeds or the handler gives up. Without
// a handler the action stays daFail and the error goes on to the caller. daAbort leaves through
// Abort, and daRetry loops, placing the cursor again because the failed try may have moved it.
// Exceptions other than EDatabaseError pass straight through.
void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& error) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, error, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
      // daRetry: once more.
    }
  }
}

void TDataSet::UpdateRecord() {
  if (!dsEditModes.Contains(state_)) DatabaseError(AnsiString(SNotEditing), this);
  // The links write their pending text into the fields while handling this event, so the field
  // values are complete when it returns.
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
  UpdateRecord();
  // In another edit state the flush above is all that happens here.
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Nested datasets finish their own edits first, so their changes are in the parent's record
  // before it is written.
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // A failure leaves through an exception before the state changes, so the user stays in the edit
  // with the entered values.
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  // The written record may have a new place in the order, so the window is read again around the
  // cursor.
  Resync({});
  DoAfterPost();
}

void TDataSet::InternalPost() {
  for (TField* field : FieldList()) {
    // Calculated and read-only fields are let through, since the user cannot fill them. The first
    // empty required field gets the focus and stops the post.
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {field->DisplayName()});
    }
  }
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Read before SetState changes it. Dropping an inserted record lands on a different one, so that
  // case also raises the scroll events.
  const bool scrolls = state_ == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // The new record was not stored yet, so deleting it amounts to cancelling it.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError(AnsiString(SDataSetEmpty), this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  // CheckBrowseMode is not called on this path, so an edit in progress on the deleted record is
  // dropped and not posted first.
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // Text still in a control reaches the fields here and may set modified_, so the flag is
      // tested after it.
      UpdateRecord();
      if (modified_) {
        Post();
      } else {
        // An edit that changed nothing is ended without a write.
        Cancel();
      }
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

// Adds a whole record in one go, with no chance to edit in between. The write does not run through
// CheckOperation, so a failure is not offered to OnPostError: the state returns to dsBrowse, the
// window is rebuilt and the error goes to the caller.
void TDataSet::AddRecord(std::initializer_list<Variant> values, bool append) {
  BeginInsertAppend();
  PrepareInsertBuffer(append);
  SetState(dsInsert);
  try {
    DoOnNewRecord();
    SetFields(values);
    DoBeforePost();
    UpdateCursorPos();
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
  DoAfterScroll();
}

void TDataSet::InsertRecord(std::initializer_list<Variant> values) { AddRecord(values, false); }

void TDataSet::AppendRecord(std::initializer_list<Variant> values) { AddRecord(values, true); }

void TDataSet::SetFields(std::initializer_list<Variant> values) {
  // The controls get one refresh at the end instead of one for each value.
  TControlsDisabled disabled(*this);
  Integer index = 0;
  for (const Variant& value : values) {
    // Values go to the fields by position, and an Empty one skips its field: 1, Empty, "x" sets
    // fields 0 and 2. Null is not Empty and is written.
    if (!VarIsEmpty(value)) fields_->Fields(index)->SetValue(value);
    ++index;
  }
}

void TDataSet::FreeFieldBuffers() {
  for (TField* field : FieldList()) field->FreeBuffers();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // Last, so that the flag describes a cleared record; PrepareInsertBuffer may replace it
  // afterwards.
  SetBookmarkFlag(buffer, bfInserted);
}

// Calculated fields

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ == 0 && !internalCalcFields_) return;
  TDataSetState saved = state_;
  // Assigned directly and not through SetState, which would send events and reset modified_ in the
  // middle of an edit.
  state_ = dsCalcFields;
  try {
    calcBuffer_ = buffer;
    CalculateFields(buffer);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  calcBuffer_ = buffer;
  if (!uniDirectional_ && state_ != dsInternalCalc) {
    // Old results are wiped and the lookups filled in first, so that the OnCalcFields handler can
    // build on lookup values.
    ClearCalcFields(buffer);
    for (TField* field : FieldList())
      if (field->FieldKind() == fkLookup) field->CalcLookupValue();
  }
  DoOnCalcFields();
}

void TDataSet::UpdateCalcFields() {
  // A changed data field of the record being edited recomputes the calculated ones.
  if ((state_ == dsEdit || state_ == dsInsert) && autoCalcFields_ && (calcFieldsSize_ > 0 || internalCalcFields_))
    GetCalcFields(ActiveBuffer());
}

// Fields

const std::vector<TField*>& TDataSet::FieldList() const {
  if (!fieldListBuilt_) {
    fieldList_.clear();
    // A lambda cannot name itself, so it gets itself as an argument to recurse.
    auto add = [this](auto& self, const TFields& fields) -> void {
      for (TField* field : fields) {
        fieldList_.push_back(field);
        if (auto* object = dynamic_cast<TObjectField*>(field)) self(self, object->Fields());
      }
    };
    add(add, *fields_);
    fieldListBuilt_ = true;
  }
  return fieldList_;
}

// Top-level names win; after them, child fields are tried by their full name without regard to
// case. Returns null when neither matches, where FieldByName raises an error.
TField* TDataSet::FindField(const AnsiString& name) const {
  if (TField* field = fields_->FindField(name)) return field;
  for (TField* field : FieldList())
    if (field->ParentField() && AnsiSameText(field->FullName(), name)) return field;
  return nullptr;
}

// Numbers of 0 and below match nothing: BindFields gives -1 to calculated and lookup fields and 0
// to unbound data fields, so such numbers would not be unique.
TField* TDataSet::FieldByNumber(Integer fieldNo) const {
  for (TField* field : FieldList())
    if (field->FieldNo() == fieldNo && fieldNo > 0) return field;
  return nullptr;
}

TField* TDataSet::FieldByName(const AnsiString& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(SFieldNotFound, {name}, this);
  return field;
}

void TDataSet::GetFieldList(std::vector<TField*>& list, const AnsiString& names) const {
  // ExtractFieldName moves pos past each name. Fields are added behind what the list already
  // holds, and an unknown name raises an error with the earlier ones already in it.
  std::size_t pos = 0;
  while (pos < names.size()) list.push_back(FieldByName(ExtractFieldName(names, pos)));
}

void TDataSet::GetFieldNames(TStrings& list) const {
  if (fields_->Count() > 0) {
    fields_->GetFieldNames(list);
  } else {
    // A dataset without fields, such as a closed one, can still answer from its definitions once
    // they are up to date.
    fieldDefs_->Update();
    fieldDefs_->GetItemNames(list);
  }
}

Variant TDataSet::FieldValues(const AnsiString& names) const {
  if (names.find(';') == AnsiString::npos) return FieldByName(names)->Value();
  std::vector<TField*> list;
  GetFieldList(list, names);
  // One name gives the plain value, several give an array from 0: two names fill elements 0 and 1
  // in the order they were written.
  Variant values = VarArrayCreate(0, static_cast<int>(list.size()) - 1, varVariant);
  for (std::size_t i = 0; i < list.size(); ++i) values.PutElement(static_cast<int>(i), list[i]->Value());
  return values;
}

void TDataSet::SetFieldValues(const AnsiString& names, const Variant& values) {
  if (names.find(';') == AnsiString::npos) {
    FieldByName(names)->SetValue(values);
    return;
  }
  std::vector<TField*> list;
  GetFieldList(list, names);
  // The caller's array need not start at 0, so elements are counted from its own lower bound.
  // Fields are set from left to right, and an error leaves the earlier ones changed.
  const int low = VarArrayLowBound(values, 1);
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetValue(values.GetElement(low + static_cast<int>(i)));
}

void TDataSet::SetObjectView(bool value) {
  if (value == objectView_) return;
  // The view decides which fields CreateFields makes, so it cannot change under an open dataset.
  CheckInactive();
  objectView_ = value;
}

TFieldClass TDataSet::GetFieldClass(TFieldType type) { return DefaultFieldClass(type); }

void TDataSet::CreateFields() {
  // The new fields are announced to this dataset and its earlier components, not to each other.
  TComponentJoinBatch batch(*this);
  auto hidden = [this](const TFieldDef* def) {
    return def->Attributes().Contains(faHiddenCol) && !fieldDefs_->HiddenFields();
  };
  if (objectView_) {
    for (Integer i = 0; i < fieldDefs_->Count(); ++i) {
      TFieldDef* def = fieldDefs_->Items(i);
      if (def->DataType() != ftUnknown && !hidden(def)) def->CreateField(this);
    }
    return;
  }
  // Without the object view every leaf is a top-level field named by its full name.
  for (Integer i = 0; i < fieldDefList_->Count(); ++i) {
    TFieldDef* def = fieldDefList_->FieldDefs(i);
    // Objects and arrays are left out here because their leaves stand in the flat list as entries
    // of their own.
    if (def->DataType() != ftUnknown && def->DataType() != ftADT && def->DataType() != ftArray && !hidden(def))
      def->CreateField(this, nullptr, fieldDefList_->Strings(i));
  }
}

void TDataSet::DestroyFields() { fields_->Clear(); }

void TDataSet::BindFields(bool binding) {
  // The calculation area is laid out from scratch on each bind, and a leftover size would shift
  // its offsets.
  calcFieldsSize_ = 0;
  internalCalcFields_ = false;
  for (TField* field : FieldList()) {
    if (!binding) {
      field->Bind(false);
      if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) field->SetFieldNo(0);
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      // The calculation area: a "has value" byte, then the value.
      field->SetFieldNo(-1);
      // A lookup field of 4 bytes followed by a calculated one of 8 get offsets 0 and 5, for a
      // total of 14 bytes with the two flag bytes.
      field->SetOffset(calcFieldsSize_);
      calcFieldsSize_ += field->DataSize() + 1;
    } else {
      TFieldDef* def = fieldDefList_->Find(field->FullName());
      if (!def) DatabaseErrorFmt(SFieldNotFound, {field->DisplayName()}, this);
      field->SetFieldNo(def->FieldNo());
      // Tested before the field is bound, since the field reads and writes record data in the form
      // its own type and size imply.
      CheckFieldCompatibility(field, def);
      if (field->FieldKind() == fkInternalCalc) internalCalcFields_ = true;
    }
    field->Bind(true);
  }
}

void TDataSet::CheckFieldCompatibility(TField* field, TFieldDef* fieldDef) {
  // Compared by base type, so an integer field may sit on an auto-increment column and a plain
  // text field on fixed text.
  if (BaseFieldType(field->DataType()) != BaseFieldType(fieldDef->DataType()))
    DatabaseErrorFmt(SFieldTypeMismatch,
                     {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(fieldDef->DataType())}, this);
  if (HasCheckedSize(field->DataType()) && field->Size() != fieldDef->Size())
    DatabaseErrorFmt(SFieldSizeMismatch, {field->DisplayName(), field->Size(), fieldDef->Size()}, this);
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  // Calculated and lookup values are not part of the stored record, so they are reported as Null
  // for whichever state is asked.
  if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) return Null();
  TDataSetState saved = state_;
  // Reading a field depends on state_, so it is switched for the one read. SetState would notify
  // the links and lose modified_.
  state_ = state;
  try {
    Variant value = field->Value();
    state_ = saved;
    return value;
  } catch (...) {
    state_ = saved;
    throw;
  }
}

// The writing counterpart of GetStateFieldValue: the state is lent for one assignment and put back
// on success and on failure, without an event.
void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  TDataSetState saved = state_;
  state_ = state;
  try {
    field->SetValue(value);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

// Field data

bool TDataSet::GetFieldData(TField*, void*) { return false; }

bool TDataSet::GetFieldData(Integer fieldNo, void* buffer) {
  TField* field = FieldByNumber(fieldNo);
  return field && GetFieldData(field, buffer);
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
  // Without a buffer there is nothing to convert, and the call just answers whether the field has
  // a value.
  if (nativeFormat || !buffer) return GetFieldData(field, buffer);
  // Most native forms are a few bytes (every date and time read comes here): on the stack.
  const std::size_t size = static_cast<std::size_t>(std::max<Integer>(field->DataSize(), 1)) + 2;
  std::array<Byte, 64> local{};
  std::vector<Byte> heap;
  Byte* native = local.data();
  if (size > local.size()) {
    heap.assign(size, 0);
    native = heap.data();
  }
  // When there is no value, the caller's buffer is left untouched.
  if (!GetFieldData(field, native)) return false;
  DataConvert(field, native, buffer, false);
  return true;
}

void TDataSet::SetFieldData(TField*, const void*) {}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  // A null buffer is passed on as it is, since there is no value to convert.
  if (nativeFormat || !buffer) {
    SetFieldData(field, buffer);
    return;
  }
  std::vector<Byte> native(static_cast<std::size_t>(std::max<Integer>(field->DataSize(), 1)) + 2, 0);
  DataConvert(field, buffer, native.data(), true);
  SetFieldData(field, native.data());
}

// Converts between the form the program uses and the one kept in the record. Dates are stored as a
// whole number of days, times as milliseconds, and both together as a double in milliseconds. The
// reads and writes are unaligned because a field may start at any byte.
void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  switch (field->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      if (toNative) {
        TTimeStamp stamp = DateTimeToTimeStamp(ReadUnaligned<TDateTime>(source));
        if (field->DataType() == ftDate) {
          WriteUnaligned<Integer>(dest, stamp.Date);
        } else if (field->DataType() == ftTime) {
          WriteUnaligned<Integer>(dest, stamp.Time);
        } else {
          WriteUnaligned<double>(dest, TimeStampToMSecs(stamp));
        }
      } else {
        TTimeStamp stamp;
        if (field->DataType() == ftDate) {
          stamp.Date = ReadUnaligned<Integer>(source);
          stamp.Time = 0;
        } else if (field->DataType() == ftTime) {
          // A time has no day of its own; DateDelta is day zero of TDateTime, so the result holds
          // just the fraction of a day.
          stamp.Date = DateDelta;
          stamp.Time = ReadUnaligned<Integer>(source);
        } else {
          stamp = MSecsToTimeStamp(ReadUnaligned<double>(source));
        }
        WriteUnaligned<TDateTime>(dest, TimeStampToDateTime(stamp));
      }
      break;
    }
    case ftBCD:
      if (toNative) {
        WriteUnaligned<TBcd>(dest, CurrToBcd(ReadUnaligned<Currency>(source)));
      } else {
        WriteUnaligned<Currency>(dest, BcdToCurr(ReadUnaligned<TBcd>(source)));
      }
      break;
    case ftWideString: {
      const auto limit = static_cast<std::size_t>(std::max<Integer>(field->Size(), 0));
      if (toNative) {
        const WideString& text = *static_cast<const WideString*>(source);
        // Longer text is cut to the field's size: with Size 3, "abcd" is stored as "abc" and a
        // terminator, so the native buffer needs room for Size + 1 units.
        std::size_t length = std::min(text.size(), limit);
        if (length > 0) std::memcpy(dest, text.data(), length * sizeof(WideChar));
        WriteUnaligned<WideChar>(OffsetPtr(dest, static_cast<std::ptrdiff_t>(length * sizeof(WideChar))), u'\0');
      } else {
        WideString text;
        for (std::size_t i = 0; i < limit; ++i) {
          auto unit = ReadUnaligned<WideChar>(OffsetPtr(source, static_cast<std::ptrdiff_t>(i * sizeof(WideChar))));
          // Text that fills the field is ended by the limit, shorter text by its terminator.
          if (unit == u'\0') break;
          text.push_back(unit);
        }
        *static_cast<WideString*>(dest) = std::move(text);
      }
      break;
    }
    default:
      field->CopyValue(source, dest, true);
      break;
  }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { return nullptr; }

bool TDataSet::ReadBlobValue(TField*, AnsiString&) { return false; }

bool TDataSet::ReadBlobWideValue(TField*, WideString&) { return false; }

// Filters and searches

void TDataSet::SetFilterText(const AnsiString& text) { filterText_ = text; }
// Just stores the setting: the window is not read again here, and the same goes for the text, the
// options and the handler.
void TDataSet::SetFiltered(bool value) { filtered_ = value; }
void TDataSet::SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }
void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler) { onFilterRecord_ = handler; }

// The first argument of FindRecord says whether to start from an end and the second whether to go
// forward: true, true is the first match and true, false the last. found_ keeps the latest answer.
bool TDataSet::FindFirst() {
  found_ = FindRecord(true, true);
  return found_;
}

bool TDataSet::FindNext() {
  found_ = FindRecord(false, true);
  return found_;
}

bool TDataSet::FindPrior() {
  found_ = FindRecord(false, false);
  return found_;
}

bool TDataSet::FindLast() {
  found_ = FindRecord(true, false);
  return found_;
}

// The base has no search of its own: this finds nothing, and Lookup below answers Null.
bool TDataSet::Locate(const AnsiString&, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(const AnsiString&, const Variant&, const AnsiString&) { return Null(); }

void TDataSet::SetBlockReadSize(Integer value) {
  if (value == blockReadSize_) return;
  // Sizes above 0 and below -1 start block reading; 0 and -1 end it.
  if (value > 0 || value < -1) {
    CheckActive();
    if (state_ != dsBlockRead) {
      CheckBrowseMode();
      UpdateCursorPos();
      // Pending edits are settled and the cursor placed first. From here DataEvent keeps events
      // from the sources, so the links do not even hear of this state.
      SetState(dsBlockRead);
    }
    blockReadSize_ = value;
    return;
  }
  blockReadSize_ = value;
  if (state_ == dsBlockRead) {
    // The controls missed the reads: show them the window as it is now.
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
  }
}

// Data events, sources and nested datasets

void TDataSet::DataEvent(TDataEvent event, NativeInt info) {
  // Decided before the event is handled. Nested datasets and the fields get their share below even
  // when the sources are kept quiet.
  const bool notify = !(ControlsDisabled() || state_ == dsBlockRead);
  TField* changedField = nullptr;
  switch (event) {
    case deFieldChange:
      changedField = reinterpret_cast<TField*>(info);
      if (!changedField) break;
      // Calculated and lookup fields change as a result of others, so they do not mark the record
      // as modified.
      if (changedField->FieldKind() == fkData || changedField->FieldKind() == fkInternalCalc) SetModified(true);
      if (changedField->FieldKind() == fkData) UpdateCalcFields();
      break;
    case deFieldListChange:
      FieldListChanged();
      break;
    case dePropertyChange:
      // The definitions no longer match the changed property and are read again at their next
      // update.
      fieldDefs_->SetUpdated(false);
      break;
    case deCheckBrowseMode:
      // A copy is walked, because settling an edit may run handlers that change the list.
      for (TDataSet* nested : std::vector<TDataSet*>(nestedDataSets_))
        if (nested->Active()) nested->CheckBrowseMode();
      break;
    case deDataSetChange:
    case deDataSetScroll:
      // A new active record in the parent means other detail rows, so open nested datasets are
      // told to follow.
      NotifyNested(deParentScroll);
      break;
    default:
      break;
  }
  if (notify) {
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
      if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
        source->DataEvent(event, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    // Remembered for EnableControls: the links missed a close or a layout change, so a plain data
    // refresh would not be enough for them.
    enableEvent_ = deLayoutChange;
  }
  // Comes after the sources and the recalculation, so the field's own change handling sees
  // calculated values and controls already up to date.
  if (changedField) changedField->Change();
}

void TDataSet::NotifyNested(TDataEvent event) {
  for (TDataSet* nested : std::vector<TDataSet*>(nestedDataSets_))
    if (nested->Active()) nested->DataEvent(event, 0);
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
  dataSources_.push_back(dataSource);
  dataSource->dataSet_ = this;
  // The buffers are sized for the new links before they turn active, so their windows are placed
  // over the full set.
  UpdateBufferCount();
  dataSource->DataEvent(deUpdateState, 0);
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
  dataSource->dataSet_ = nullptr;
  std::erase(dataSources_, dataSource);
  // With dataSet_ already null the source turns dsInactive and its links let go, before the
  // buffers they were showing may be freed below.
  dataSource->DataEvent(deUpdateState, 0);
  UpdateBufferCount();
}

void TDataSet::GetDetailDataSets(std::vector<TDataSet*>& list) {
  // Goes through the links of the attached sources and adds the details that answer with a
  // dataset; what the list already holds is kept.
  ForEachLink([&list](TDataLink* link) {
    if (auto* detail = dynamic_cast<TDetailDataLink*>(link))
      if (TDataSet* dataSet = detail->GetDetailDataSet()) list.push_back(dataSet);
  });
}

void TDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
}

void TDataSet::SetDataSetField(TDataSetField* field) {
  if (field == dataSetField_) return;
  // A dataset nested in its own field would be its own parent, and events sent down to nested
  // datasets would not end.
  if (field && field->DataSet() == this) DatabaseError(AnsiString(SCircularDataLink), this);
  CheckInactive();
  if (dataSetField_) ReleaseDataSetField();
  if (field) {
    // A field serves one nested dataset at a time, so the one it had is released before this one
    // takes its place.
    if (field->nestedDataSet_) field->nestedDataSet_->ReleaseDataSetField();
    field->nestedDataSet_ = this;
    parentDataSet_ = field->DataSet();
    if (parentDataSet_) parentDataSet_->nestedDataSets_.push_back(this);
  }
  dataSetField_ = field;
}

void TDataSet::ReleaseDataSetField() {
  if (!dataSetField_) return;
  // Parent and field both point back here, so the two links are undone together; a parent already
  // destroyed has set this pointer to null.
  if (parentDataSet_) std::erase(parentDataSet_->nestedDataSets_, this);
  dataSetField_->nestedDataSet_ = nullptr;
  dataSetField_ = nullptr;
  parentDataSet_ = nullptr;
}

// Provider support

void TDataSet::PSEndTransaction(bool) {}
void TDataSet::PSExecute() { DatabaseError(AnsiString(SProviderExecuteNotSupported), this); }

Integer TDataSet::PSExecuteStatement(const AnsiString&, TParams*, std::unique_ptr<TDataSet>*) {
  // Ends in an exception, so no row count is returned.
  DatabaseError(AnsiString(SProviderSQLNotSupported), this);
}

AnsiString TDataSet::PSGetKeyFields() {
  AnsiString names;
  for (TField* field : *fields_) {
    if (!field->ProviderFlags().Contains(pfInKey)) continue;
    // Gives names such as "ID;LINE", the form GetFieldList takes. Just top-level fields are looked
    // at.
    if (!names.empty()) names += ';';
    names += field->FieldName();
  }
  return names;
}

void TDataSet::PSSetParams(TParams*) {}
void TDataSet::PSSetCommandText(const AnsiString&) {}
bool TDataSet::PSUpdateRecord(TUpdateKind, TDataSet*) { return false; }

// Events

void TDataSet::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(this);
}
void TDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
}
void TDataSet::DoBeforeClose() {
  if (BeforeClose) BeforeClose(this);
}
void TDataSet::DoAfterClose() {
  if (AfterClose) AfterClose(this);
}
void TDataSet::DoBeforeInsert() {
  if (BeforeInsert) BeforeInsert(this);
}
void TDataSet::DoAfterInsert() {
  if (AfterInsert) AfterInsert(this);
}
void TDataSet::DoBeforeEdit() {
  if (BeforeEdit) BeforeEdit(this);
}
void TDataSet::DoAfterEdit() {
  if (AfterEdit) AfterEdit(this);
}
void TDataSet::DoBeforePost() {
  // Raised before the write: an exception from the handler keeps Post in the edit state, while in
  // AddRecord it drops the new record.
  if (BeforePost) BeforePost(this);
}
void TDataSet::DoAfterPost() {
  if (AfterPost) AfterPost(this);
}
void TDataSet::DoBeforeCancel() {
  if (BeforeCancel) BeforeCancel(this);
}
void TDataSet::DoAfterCancel() {
  if (AfterCancel) AfterCancel(this);
}
void TDataSet::DoBeforeDelete() {
  if (BeforeDelete) BeforeDelete(this);
}
void TDataSet::DoAfterDelete() {
  if (AfterDelete) AfterDelete(this);
}
void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(this);
}
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
}
void TDataSet::DoBeforeRefresh() {
  if (BeforeRefresh) BeforeRefresh(this);
}
void TDataSet::DoAfterRefresh() {
  if (AfterRefresh) AfterRefresh(this);
}
void TDataSet::DoOnCalcFields() {
  // Called through GetCalcFields this runs in state dsCalcFields, and the values the handler sets
  // belong to calcBuffer_, which need not be the active record.
  if (OnCalcFields) OnCalcFields(this);
}
void TDataSet::DoOnNewRecord() {
  // Runs with state_ at dsInsert, and an exception from the handler undoes the insertion in both
  // EndInsertAppend and AddRecord.
  if (OnNewRecord) OnNewRecord(this);
}

}  // namespace tervane
