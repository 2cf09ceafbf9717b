// Cached updates of the memory record store: the update cache, the rollback items and the walks
// that apply, commit, cancel, restore and revert the cached changes.

#include <algorithm>
#include <exception>
#include <iterator>

#include "data/memory/memstore/MemData.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/FetchedText.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

// Keeps changed records in the store's own list and notes each changed item once in updateCache_,
// oldest change first. CacheUpdate saves the earlier values in a rollback item, and CacheDelete
// hides the item by its status instead of unlinking it, unless it was an insert. ApplyUpdates then
// hands the entries to DoApplyRecord and stores each answer in UpdateResult; CommitUpdates drops
// the applied entries, while the cancel and revert paths put the old values back. Entries are raw
// item pointers, so an entry must leave the cache before its item is freed.
constexpr const char* kModule = "MemData";
// The apply action of an entry whose result is decided with a later one.
constexpr int kDeferred = 6;

}  // namespace

std::list<TItemHeader*>::iterator TMemData::FindCacheEntry(TItemHeader* item) {
  return std::find(updateCache_.begin(), updateCache_.end(), item);
}

void TMemData::SetCachedUpdates(bool value) {
  if (value == CachedUpdates()) return;
  // Cancelling comes first, while the store is still in cached mode, so no entry or rollback item
  // outlives the mode.
  if (!value) CancelUpdates();
  TData::SetCachedUpdates(value);
  // The mask is 1 + 2 + 4 = 7. The bit of isDeleted, 8, is left out, so deleted records that stay
  // in the list are hidden.
  if (value) SetFilterItemTypes((1 << isUnmodified) | (1 << isUpdated) | (1 << isAppended));
}

// An entry that failed still counts as pending; only uaApplied takes it out.
bool TMemData::GetUpdatesPending() {
  return std::any_of(updateCache_.begin(), updateCache_.end(),
                     [](const TItemHeader* item) { return item->UpdateResult != uaApplied; });
}

// Inserts are left out: with a single unapplied insert in the cache this answers false while
// GetUpdatesPending answers true.
bool TMemData::HasPendingModifications() {
  return std::any_of(updateCache_.begin(), updateCache_.end(), [](const TItemHeader* item) {
    return (item->Status == isUpdated || item->Status == isDeleted) && item->UpdateResult != uaApplied;
  });
}

Byte TMemData::GetUpdateStatus() { return currentItem_ ? currentItem_->Status : Byte{isUnmodified}; }
Byte TMemData::GetUpdateResult() { return currentItem_ ? currentItem_->UpdateResult : kNotApplied; }

void TMemData::GetOldRecord(void* recBuf) {
  if (GetBOF() || GetEOF() || !currentItem_) return;
  if (OmitRecord(currentItem_)) GetNextRecord(nullptr);
  if (!currentItem_) return;
  // Without a rollback item the record has no earlier values, so its present ones serve as the old
  // ones.
  blockManager_.GetRecord(currentItem_->Rollback ? currentItem_->Rollback : currentItem_, recBuf);
}

// Only the pointers are kept, so both buffers must stay valid while ApplyUpdates runs. With a null
// newBuf no values are passed to the hook or taken back from it, and oldBuf is not filled either.
void TMemData::SetCacheRecBuf(void* newBuf, void* oldBuf) {
  newCacheRecBuf_ = newBuf;
  oldCacheRecBuf_ = oldBuf;
}

// ---- Changes ----

void TMemData::CacheUpdate(TItemHeader* item) {
  // Only the first change adds an entry, so an item changed twice still appears once.
  if (item->Status == isUnmodified) AddCacheEntry(item);
  // An insert not yet applied stays an insert with its latest values and needs no rollback. Once
  // applied, a further change turns it into an update.
  if (item->Status != isAppended || item->UpdateResult == uaApplied) {
    item->Status = isUpdated;
    if (!item->Rollback) {
      item->Rollback = blockManager_.AllocItem();
      // The copy takes the record as it stands now, so this must run before the new values are
      // written. Later changes find the rollback item and leave it alone, which keeps the values
      // from before the first one.
      blockManager_.CopyRecord(item, item->Rollback);
      // The byte copy duplicated the references to blobs and other complex values; each of the two
      // records must hold its own count.
      AddRefComplexFields(TBlockManager::GetRecordPtr(item->Rollback));
    }
    // A blob shared by the record and its rollback copy with unsaved changes: the rollback copy
    // takes a blob of its own holding the saved bytes, and the shared blob keeps its changes.
    Byte* rollback = TBlockManager::GetRecordPtr(item->Rollback);
    Byte* record = TBlockManager::GetRecordPtr(item);
    for (Integer i = 0; i < FieldCount(); ++i) {
      TFieldDesc* field = Fields().Items(i);
      if (field->HasParent() || field->FieldDescKind() == fdkCalcInternal || !IsBlobFieldType(field->DataType()))
        continue;
      // Held texts that never got a blob have no changes; otherwise each side's blob is compared.
      if (!MadeBlobOf(static_cast<TSharedObject*>(ReadRef(rollback, field))) &&
          !MadeBlobOf(static_cast<TSharedObject*>(ReadRef(record, field))))
        continue;
      TBlob* saved = SlotBlob(rollback, field);
      if (!saved || saved != SlotBlob(record, field) || !saved->GetModified()) continue;
      TBlob* copy = saved->Clone(true, false);
      saved->Commit();
      // The old reference is read before WriteRef overwrites the slot, and released only
      // afterwards.
      auto* replaced = static_cast<TSharedObject*>(ReadRef(rollback, field));
      WriteRef(rollback, field, copy);
      replaced->Release();
    }
  }
  item->UpdateResult = kNotApplied;
}

void TMemData::CacheDelete() {
  TItemHeader* item = currentItem_;
  Assert(item != nullptr, kModule, __LINE__, "DeleteRecord without a current record");
  // The count is the number of visible records: a record the filter hides (an insert or a change
  // it did not let through) was never counted, so its delete moves neither the count nor the
  // numbers.
  const bool visible = !OmitRecord(item);
  switch (item->Status) {
    case isUnmodified:
      AddCacheEntry(item);
      break;
    case isUpdated: {
      TItemHeader* prev = item->Prev;
      TItemHeader* next = item->Next;
      // The delete is cached against the original values, so the changed ones are dropped first.
      // Prev and Next were noted above because this call may relink the item.
      RestoreFromRollback(item);
      // Sorting may have moved the restored record; the cursor takes its former place.
      if (next) currentItem_ = next->Prev ? next->Prev : firstItem_;
      else if (prev) currentItem_ = prev->Next ? prev->Next : lastItem_;
      item->Order = 0;
      break;
    }
    case isAppended:
      updateCache_.erase(FindCacheEntry(item));
      // The complex values are released while the slot still holds the record; DeleteItem gives
      // the slot back.
      FreeItemComplexFields(item);
      DeleteItem(item);
      CountDeletedRecord(visible);
      return;
    default:
      return;
  }
  item->Status = isDeleted;
  item->UpdateResult = kNotApplied;
  // The remembered filter result belongs to the old status and must be worked out again, or the
  // deleted record would stay visible.
  item->FilterResult = fsNotChecked;
  CountDeletedRecord(visible);
}

void TMemData::CountDeletedRecord(bool visible) {
  if (visible) {
    --recordCount_;
    UpdateItemNumbers(currentItem_, ncDelete);
  } else {
    // The count and order numbers stay as they are, but the cached record number lookup may still
    // name the item.
    recordNoCache_.clear();
  }
}

void TMemData::RestoreFromRollback(TItemHeader* item) {
  TItemHeader* rollbackItem = item->Rollback;
  if (!rollbackItem) return;
  Byte* rollback = TBlockManager::GetRecordPtr(rollbackItem);
  Byte* record = TBlockManager::GetRecordPtr(item);
  // The record's blob keeps its identity and takes the saved bytes.
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = Fields().Items(i);
    if (field->HasParent() || field->FieldDescKind() == fdkCalcInternal || !IsBlobFieldType(field->DataType()))
      continue;
    if (ReadRef(record, field) == ReadRef(rollback, field)) continue;
    TBlob* current = SlotBlob(record, field);
    TBlob* saved = SlotBlob(rollback, field);
    if (!current || !saved || current == saved) continue;
    current->SetData(saved->GetData());
    auto* replaced = static_cast<TSharedObject*>(ReadRef(rollback, field));
    auto* kept = static_cast<TSharedObject*>(ReadRef(record, field));
    // The rollback record takes a second reference to the record's blob. With one reference
    // before, the blob now has two; freeing the record's values below drops one, and the copied
    // record owns the other.
    kept->AddRef();
    WriteRef(rollback, field, kept);
    replaced->Release();
  }
  // Compared before the copy overwrites the current values. The sign tells MoveSortedItem which
  // way the restored record has to go; 0 means it keeps its place.
  const int direction = sortColumns_.empty() ? 0 : CompareRecords(rollback, record);
  FreeComplexFields(record, true);
  blockManager_.CopyRecord(rollbackItem, item);
  // Only the slot is freed, not its complex values: the byte copy has handed those references to
  // the item.
  blockManager_.FreeItem(rollbackItem);
  item->Rollback = nullptr;
  recordNoCache_.clear();
  if (direction != 0) {
    TItemHeader* cursor = currentItem_;
    // MoveSortedItem works on the current item, so the cursor is lent to it and put back
    // afterwards.
    currentItem_ = item;
    MoveSortedItem(direction);
    currentItem_ = cursor;
  }
}

void TMemData::FreeRollback(TItemHeader* item) {
  if (!item->Rollback) return;
  FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
  blockManager_.FreeItem(item->Rollback);
  item->Rollback = nullptr;
}

// ---- Reverting ----

void TMemData::RevertItem(TItemHeader* item) {
  switch (item->Status) {
    case isUpdated:
      RestoreFromRollback(item);
      [[fallthrough]];
    case isUnmodified:
      item->Status = isUnmodified;
      item->UpdateResult = kNotApplied;
      item->FilterResult = fsNotChecked;
      break;
    case isAppended:
      FreeItemComplexFields(item);
      if (!OmitRecord(item)) --recordCount_;
      DeleteItem(item);
      break;
    case isDeleted:
      item->Status = isUnmodified;
      item->UpdateResult = kNotApplied;
      item->FilterResult = fsNotChecked;
      // CacheDelete lowered the count when it hid the record, so bringing it back raises it.
      ++recordCount_;
      break;
    default:
      break;
  }
  DoRevertItem();
}

void TMemData::RevertRecord() {
  if (!currentItem_) return;
  auto entry = FindCacheEntry(currentItem_);
  if (entry == updateCache_.end()) return;
  updateCache_.erase(entry);
  RevertItem(currentItem_);
  UpdateItemNumbers(nullptr, ncWholeList);
}

void TMemData::CancelUpdates() {
  if (updateCache_.empty()) return;
  DoCancelUpdates();
  while (!updateCache_.empty()) {
    TItemHeader* item = updateCache_.front();
    // The entry goes before the revert, which frees the item of an insert.
    updateCache_.pop_front();
    RevertItem(item);
  }
  UpdateItemNumbers(nullptr, ncWholeList);
}

void TMemData::RestoreUpdates() {
  if (!CachedUpdates()) return;
  // Values and statuses stay; clearing the results makes the next ApplyUpdates offer every entry
  // again, applied ones included.
  for (TItemHeader* item : updateCache_) item->UpdateResult = kNotApplied;
}

// ---- Applying ----

void TMemData::ApplyUpdates(Byte updateKinds) {
  if (!CachedUpdates()) return;
  TItemHeader* remembered = currentItem_;
  bool moved = false;
  // An exception from the hook is held until the cursor and the numbering are in order again, then
  // rethrown at the end.
  std::exception_ptr error;
  TItemHeader* failed = nullptr;

  auto entry = updateCache_.begin();
  auto deferredStart = updateCache_.end();
  while (entry != updateCache_.end()) {
    TItemHeader* item = *entry;
    if (item->UpdateResult == uaApplied) {
      ++entry;
      continue;
    }
    currentItem_ = item;
    // This answer stands when the entry's kind is not selected, or when the hook throws before
    // setting another.
    TUpdateAction action = uaFail;
    TUpdateKind kind;
    Byte kindBit;
    switch (item->Status) {
      case isUpdated: kind = ukModify; kindBit = 1; break;
      case isAppended: kind = ukInsert; kindBit = 2; break;
      case isDeleted: kind = ukDelete; kindBit = 4; break;
      default:
        Assert(false, kModule, __LINE__, "Cached item with an unknown status");
        return;
    }
    // The hook may revert or cancel entries: then the walk goes on from what is left.
    const std::size_t sizeBefore = updateCache_.size();
    // The item is kept rather than an iterator, since the hook may erase that entry. It is only
    // searched for in the cache, never read through.
    TItemHeader* nextItem = std::next(entry) != updateCache_.end() ? *std::next(entry) : nullptr;
    if (updateKinds & kindBit) {
      if (newCacheRecBuf_) {
        blockManager_.GetRecord(item, newCacheRecBuf_);
        if (oldCacheRecBuf_) blockManager_.GetRecord(item->Rollback ? item->Rollback : item, oldCacheRecBuf_);
      }
      try {
        DoApplyRecord(kind, action, std::next(entry) == updateCache_.end());
        // A hook that reverted the entry has put the record back as it was: nothing to write.
        const bool entryKept = updateCache_.size() == sizeBefore || FindCacheEntry(item) != updateCache_.end();
        if (entryKept && kind != ukDelete && newCacheRecBuf_) {
          // The hook may have changed the values (the server's own, for instance).
          const int direction =
              sortColumns_.empty() ? 0 : CompareRecords(newCacheRecBuf_, TBlockManager::GetRecordPtr(item));
          // The direction was worked out above from the old values, which this overwrites.
          blockManager_.PutRecord(item, newCacheRecBuf_);
          item->FilterResult = fsNotChecked;
          if (direction != 0) {
            currentItem_ = item;
            MoveSortedItem(direction);
            moved = true;
          }
        }
      } catch (...) {
        error = std::current_exception();
        failed = item;
      }
    }
    // The hook may have closed the store, so the cache is not touched any more.
    if (!Active()) break;
    if (updateCache_.size() != sizeBefore) {
      entry = FindCacheEntry(item);
      if (entry == updateCache_.end()) {
        // The entry itself is gone: continue with the one that followed it.
        entry = nextItem ? FindCacheEntry(nextItem) : updateCache_.end();
        deferredStart = updateCache_.end();
        if (error) break;
        continue;
      }
      // The start of the deferred run may be among the erased entries, so the run is forgotten.
      deferredStart = updateCache_.end();
    }
    if (static_cast<int>(action) != kDeferred) {
      // A decided answer also settles the deferred entries before it: if A and B answer 6 and C
      // answers uaApplied, all three become uaApplied.
      for (auto run = deferredStart; run != updateCache_.end() && run != entry; ++run)
        (*run)->UpdateResult = static_cast<Byte>(action);
    }
    item->UpdateResult = static_cast<Byte>(action);
    if (error) break;
    if (action == uaRetry) {
      // A retry goes back to the first entry of the deferred run, so A, B and C are offered again.
      // Without a run, entry does not advance and the same one is offered once more.
      if (deferredStart != updateCache_.end()) entry = deferredStart;
      deferredStart = updateCache_.end();
    } else if (static_cast<int>(action) == kDeferred) {
      if (deferredStart == updateCache_.end()) deferredStart = entry;
      ++entry;
    } else {
      deferredStart = updateCache_.end();
      ++entry;
    }
  }

  // After an error the cursor stays on the failed record so that the caller can look at it. Either
  // item may have been freed by the hook, hence the check before it becomes current.
  if (failed && blockManager_.IsItemInUse(failed)) currentItem_ = failed;
  else if (!remembered || blockManager_.IsItemInUse(remembered)) currentItem_ = remembered;
  if (moved) UpdateItemNumbers(nullptr, ncWholeList);
  if (error) std::rethrow_exception(error);
  DoUpdatesApplied();
}

void TMemData::CommitUpdates() {
  // 7 is 1 + 2 + 4: changes, inserts and deletes. If applying throws, nothing is committed;
  // entries that merely failed stay in the cache below.
  if (GetUpdatesPending()) ApplyUpdates(7);
  for (auto entry = updateCache_.begin(); entry != updateCache_.end();) {
    TItemHeader* item = *entry;
    if (item->UpdateResult != uaApplied) {
      ++entry;
      continue;
    }
    entry = updateCache_.erase(entry);
    FreeRollback(item);
    if (item->Status == isDeleted) {
      FreeItemComplexFields(item);
      // The deleted item leaves the list only now. The record count is not touched, because
      // CacheDelete has already adjusted it.
      DeleteItem(item);
    } else {
      item->Status = isUnmodified;
      item->UpdateResult = kNotApplied;
    }
  }
}

}  // namespace tervane
