// The server record set: linking fetched blocks into the record store, and navigation that
// fetches the next block on demand.

#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerConnection.h"
#include "data/access/server/ServerRecordSet.h"
#include "platform/core/Exceptions.h"

namespace tervane {

// Seeds the answer with the break flag, then lets the handler decide: it gets `cancel` by
// reference and may set it or clear it, so a requested break is not final until the handler has
// run.
void TCRRecordSet::DoBeforeFetch(bool& cancel) {
  cancel = breakFetch_.load();
  if (OnBeforeFetch) OnBeforeFetch(cancel);
  // A cancelled fetch leaves rows unread, so the cursor must not stay marked as fetching all; it
  // drops back to plain fetching.
  if (cancel && command_->GetCursorState() == csFetchingAll) command_->SetCursorState(csFetching);
}

void TCRRecordSet::DoAfterFetch() {
  if (OnAfterFetch) OnAfterFetch();
}

void TCRRecordSet::FetchAll() {
  while (Fetch(false)) {
  }
}

// Only raises the flag; it takes effect when DoBeforeFetch next reads it.
void TCRRecordSet::BreakFetch() { breakFetch_ = true; }

// ---- Linking a fetched block ----

void TCRRecordSet::InitFetchedBlock(TBlockHeader* block, Integer count, bool backward) {
  rowsFetched_ += count;
  for (Integer i = 0; i < count; ++i) {
    TItemHeader* item = BlockManager().Slot(block, i);
    item->Block = block;
    item->Flag = kItemUsed;
    item->Rollback = nullptr;
    item->Status = isUnmodified;
    item->UpdateResult = kNotApplied;
    item->FilterResult = fsNotChecked;
  }
  InvalidateRecordNoCache();
  if (count > 0) {
    if (backward)
      LinkBackward(block, count);
    else
      LinkForward(block, count);
    if (FirstItem()) FirstItem()->Prev = nullptr;
    if (LastItem()) LastItem()->Next = nullptr;

    // In the chain the block's items run from its first slot to its last either way.
    ForEachItem(BlockManager().Slot(block, 0), BlockManager().Slot(block, count - 1));
    // Must run before `endReached_` is set below: a short last block still has to add its rows to
    // `recordCount_`. With 25 slots and 10 rows, the count grows by 10 and only then is the end
    // noted.
    InitFetchedItems(block, count, backward);
  }

  // A forward block that is not full marks the end of the result. When the last rows exactly fill
  // a block, the end shows only with the next one, whose count is 0. A short backward block says
  // nothing about the end.
  if (block->ItemCount > count && !backward) endReached_ = true;
  if (count > 0) {
    // FreeItem counts the block's used items down to `count` and puts each empty slot on the free
    // list (a block without rows at all is the provider's to free).
    for (Integer i = count; i < block->ItemCount; ++i) {
      TItemHeader* slot = BlockManager().Slot(block, i);
      // The values a slot holds are released before the slot itself goes onto the free list.
      if (HasComplexFields()) FreeComplexFields(TBlockManager::GetRecordPtr(slot), true);
      slot->Block = block;
      // The slot has to look used, with its block set, before FreeItem takes it, since FreeItem
      // counts used items down.
      slot->Flag = kItemUsed;
      BlockManager().FreeItem(slot);
      slot->Status = isUnmodified;
      slot->UpdateResult = kNotApplied;
    }
    block->UsedItems = static_cast<Word>(count);
  }

  for (Integer i = 0; i < count; ++i) DecryptRecord(BlockManager().Slot(block, i));
}

void TCRRecordSet::LinkForward(TBlockHeader* block, Integer count) {
  // Appends the rows in slot order and continues the numbering: after a last item with Order 50,
  // three rows get 51, 52 and 53. In an empty chain they start at 1.
  TItemHeader* last = LastItem();
  for (Integer i = 0; i < count; ++i) {
    TItemHeader* item = BlockManager().Slot(block, i);
    item->Prev = last;
    item->Next = nullptr;
    item->Order = last ? last->Order + 1 : 1;
    if (last)
      last->Next = item;
    else
      SetFirstItem(item);
    last = item;
  }
  SetLastItem(last);
}

void TCRRecordSet::LinkBackward(TBlockHeader* block, Integer count) {
  // Walks the slots from last to first, so slot 0 ends up as the new first item. Before a first
  // item with Order 51, three rows get 50, 49 and 48 from the last slot down. In an empty chain
  // the last slot takes `recordCount_`.
  TItemHeader* first = FirstItem();
  for (Integer i = count - 1; i >= 0; --i) {
    TItemHeader* item = BlockManager().Slot(block, i);
    item->Next = first;
    item->Prev = nullptr;
    item->Order = first ? first->Order - 1 : recordCount_;
    if (first)
      first->Prev = item;
    else
      SetLastItem(item);
    first = item;
  }
  SetFirstItem(first);
}

void TCRRecordSet::InitFetchedItems(TBlockHeader* block, Integer count, bool backward) {
  // With a filter the numbers depend on which rows pass, so they are recomputed from the block's
  // item nearest the older rows: slot 0 going forward, the last filled slot going backward.
  // Without one, only forward rows are added to the count.
  if (HasFilter() && !fetchAll_) {
    RenumberItems(BlockManager().Slot(block, backward ? count - 1 : 0), false, backward);
  } else if (!backward && !endReached_) {
    recordCount_ += count;
  }
}

void TCRRecordSet::ReleaseItemsBefore(TItemHeader* first) {
  // `first` must be a non-null item of the chain; otherwise the loop would free every item before
  // `first->Prev` is written. `next` is read ahead because the item is gone after FreeItem.
  for (TItemHeader* item = FirstItem(); item && item != first;) {
    TItemHeader* next = item->Next;
    FreeItemComplexFields(item);
    BlockManager().FreeItem(item);
    item = next;
  }
  SetFirstItem(first);
  first->Prev = nullptr;
  InvalidateRecordNoCache();
}

// ---- Navigation ----

void TCRRecordSet::GetNextRecord(void* recBuf) {
  if (eof_) return;
  TItemHeader* current;
  if (!FirstItem()) {
    if (!Fetch(false)) {
      eof_ = true;
      return;
    }
    current = FirstItem();
  } else {
    current = CurrentItem() ? CurrentItem()->Next : FirstItem();
  }
  while (current && OmitRecord(current)) current = current->Next;
  // A whole block may be filtered out, so fetching repeats until a record passes or no more rows
  // come. `last` is taken before each fetch to find where the new rows begin.
  while (!current) {
    TItemHeader* last = LastItem();
    if (!Fetch(false)) {
      SetCurrentItem(nullptr);
      eof_ = true;
      return;
    }
    if (uniDirectional_ || CanFetchBack()) {
      if (uniDirectional_ && last && last->Next) ReleaseItemsBefore(last->Next);
      FirstItem()->Prev = nullptr;
      LastItem()->Next = nullptr;
    }
    // `uniDirectional_` is tested first for a reason: ReleaseItemsBefore may just have freed
    // `last`, which must not be read again. Otherwise reading goes on after the old last item, or
    // at the first item if nothing was linked behind it.
    current = uniDirectional_ || !last || !last->Next ? FirstItem() : last->Next;
    while (current && OmitRecord(current)) current = current->Next;
  }
  SetCurrentItem(current);
  bof_ = false;
  eof_ = false;
  if (recBuf) GetRecord(recBuf);
}

void TCRRecordSet::GetPriorRecord(void* recBuf) {
  if (uniDirectional_) {
    bof_ = true;
    SetCurrentItem(nullptr);
    return;
  }
  if (!CanFetchBack()) {
    TMemData::GetPriorRecord(recBuf);
    return;
  }
  if (bof_) return;
  TItemHeader* current;
  if (!LastItem()) {
    if (!Fetch(true)) {
      bof_ = true;
      return;
    }
    current = LastItem();
  } else {
    current = CurrentItem() ? CurrentItem()->Prev : LastItem();
  }
  while (current && OmitRecord(current)) current = current->Prev;
  while (!current) {
    TItemHeader* first = FirstItem();
    if (!Fetch(true)) {
      SetCurrentItem(nullptr);
      bof_ = true;
      return;
    }
    FirstItem()->Prev = nullptr;
    LastItem()->Next = nullptr;
    // LinkBackward puts the new rows before the old first item, so its `Prev` is the nearest
    // earlier record. Without such a link the search starts from the last item.
    current = !first || !first->Prev ? LastItem() : first->Prev;
    while (current && OmitRecord(current)) current = current->Prev;
  }
  SetCurrentItem(current);
  bof_ = false;
  eof_ = false;
  if (recBuf) GetRecord(recBuf);
}

void TCRRecordSet::FilterUpdated() {
  TMemData::FilterUpdated();
  const TCommandCursorState state = command_->GetCursorState();
  // While the cursor is open and not fully fetched, unread rows may pass the new filter.
  // GetNextRecord returns at once when `eof_` is set, so the flag is cleared to let it fetch
  // again.
  if (state != csInactive && state != csFetched) eof_ = false;
}

void TCRRecordSet::InitSortColumn(TSortColumn& column) {
  TMemData::InitSortColumn(column);
  if (TCRConnection* connection = command_->GetConnection()) column.SortType = connection->DefaultSortType();
}

void TCRRecordSet::Resort() {
  // Sorting needs the complete set of rows; with no sort columns nothing is fetched for it.
  if (!SortColumns().empty()) FetchAll();
  TMemData::Resort();
}

}  // namespace tervane
