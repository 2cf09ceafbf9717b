/*
 * Keeps the records of an in-memory store as a doubly linked list of items carved out of malloc'ed
 * blocks. The position is currentItem_, or bof_ and eof_ when there is no current item, and
 * navigation steps over items that the filter or the cached-update status hides. That verdict is
 * kept in each item until it is reset, and record numbers are derived from it, so a change to data
 * or filter has to reset the verdicts before it renumbers. Inserting, updating and deleting link
 * the item first and settle sorting, visibility and numbers afterwards. Bookmarks hold raw item
 * addresses, checked against the generation and the live blocks.
 */
#include "data/memory/memstore/MemData.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "data/memory/memstore/FilterExpression.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemData";

// Bookmarks of an earlier opening never resolve by item: each InitData takes a new generation.
Integer dataGenerationCounter = 1;

}  // namespace

// ---- TBlockManager ----

TItemHeader* TBlockManager::Slot(TBlockHeader* block, Integer index) const {
  // Slots follow the block header at a fixed stride, so the slot at index 2 begins two slot sizes
  // behind the header.
  return reinterpret_cast<TItemHeader*>(reinterpret_cast<Byte*>(block) + kBlockHeaderSize +
                                        static_cast<std::ptrdiff_t>(index) * SlotSize());
}

TBlockHeader* TBlockManager::AllocBlock(Integer count) {
  // The count is stored in a Word, which bounds it at 0xFFFF.
  Assert(count > 0 && count <= 0xFFFF, kModule, __LINE__, "Block item count out of range");
  auto* block = static_cast<TBlockHeader*>(std::malloc(BlockBytes(count)));
  if (!block) throw std::bad_alloc();
  block->ItemCount = static_cast<Word>(count);
  // A new block counts as fully used and its slots are uninitialised. AllocItem, which hands slots
  // out singly, sets the count back to 0 and fills in the slot headers itself.
  block->UsedItems = static_cast<Word>(count);
  block->Prev = nullptr;
  block->Next = firstBlock_;
  block->Spare = 0;
  if (firstBlock_) firstBlock_->Prev = block;
  firstBlock_ = block;
  // Registered so that IsItemInUse can tell whether an address lies in a block that still exists;
  // FreeBlock takes it out again.
  liveBlocks_.Insert(block);
  return block;
}

void TBlockManager::Unlink(TBlockHeader* block) {
  if (block->Prev) block->Prev->Next = block->Next;
  else firstBlock_ = block->Next;
  if (block->Next) block->Next->Prev = block->Prev;
}

void TBlockManager::FreeBlock(TBlockHeader* block) {
  Unlink(block);
  liveBlocks_.Erase(block);
  std::free(block);
}

void TBlockManager::FreeAllBlocks() {
  while (TBlockHeader* block = firstBlock_) {
    // The successor is read before the block that holds the link is freed.
    firstBlock_ = block->Next;
    if (firstBlock_) PrefetchForRead(firstBlock_);
    std::free(block);
  }
  liveBlocks_.Clear();
  // The free list ran through the freed blocks, so it has to go with them.
  firstFree_ = nullptr;
}

TItemHeader* TBlockManager::AllocItem() {
  if (!firstFree_) {
    TBlockHeader* block = AllocBlock(defaultItemCount_);
    block->UsedItems = 0;
    // Pushed in address order, so the highest slot is handed out first.
    for (Integer i = 0; i < block->ItemCount; ++i) {
      TItemHeader* slot = Slot(block, i);
      slot->Block = block;
      slot->Prev = nullptr;
      slot->Next = firstFree_;
      slot->Flag = kItemFree;
      firstFree_ = slot;
    }
  }
  TItemHeader* item = firstFree_;
  Assert(item->Flag == kItemFree, kModule, __LINE__, "Allocated item is in use");
  firstFree_ = item->Next;
  // A reused slot still carries its former header, so every field but Block is set anew. The
  // record bytes are left as they were; the caller fills them and links the item into the list.
  item->Flag = kItemUsed;
  item->Prev = nullptr;
  item->Next = nullptr;
  item->Rollback = nullptr;
  item->Status = isUnmodified;
  item->UpdateResult = TData::kNotApplied;
  item->Order = 0;
  item->FilterResult = fsNotChecked;
  item->Spare = 0;
  ++item->Block->UsedItems;
  return item;
}

void TBlockManager::FreeItem(TItemHeader* item) {
  Assert(item->Flag == kItemUsed, kModule, __LINE__, "Freed item is not in use");
  // The flag stays readable while the block lives, which is how IsItemInUse turns down a bookmark
  // to a deleted item.
  item->Flag = kItemFree;
  TBlockHeader* block = item->Block;
  if (block->UsedItems > 1) {
    item->Prev = nullptr;
    item->Next = firstFree_;
    firstFree_ = item;
    --block->UsedItems;
    return;
  }
  // The block's last item: take its other slots off the free list, then free it.
  TItemHeader* kept = nullptr;
  // The free list is singly linked and mixes slots of all blocks, so the whole of it is walked
  // once and rebuilt without this block's slots, the others keeping their order. The item itself
  // was not on the list.
  TItemHeader* keptLast = nullptr;
  for (TItemHeader* slot = firstFree_; slot;) {
    TItemHeader* next = slot->Next;
    if (slot->Block == block) {
      Assert(slot->Flag == kItemFree, kModule, __LINE__, "Free slot of a freed block is in use");
    } else {
      slot->Next = nullptr;
      if (keptLast) keptLast->Next = slot;
      else kept = slot;
      keptLast = slot;
    }
    slot = next;
  }
  firstFree_ = kept;
  // The item's memory goes with the block: after FreeItem a caller must not touch the item again.
  FreeBlock(block);
}

void TBlockManager::CopyRecord(const TItemHeader* from, TItemHeader* to) const {
  // Copies the record bytes alone; the target keeps its own links, status and order.
  std::memcpy(GetRecordPtr(to), reinterpret_cast<const Byte*>(from) + kItemHeaderSize,
              static_cast<std::size_t>(recordSize_));
}

bool TBlockManager::IsItemInUse(const void* item) const {
  const auto* address = static_cast<const Byte*>(item);
  // The pointer may be stale, so it is compared as an address first and read only after it proves
  // to be a slot of a live block. With a slot size of 100 and three items, offset 200 is the third
  // slot, 250 lies off the grid and 300 is past the end.
  const auto* blockStart = static_cast<const Byte*>(liveBlocks_.Floor(address));
  if (!blockStart) return false;
  const auto* block = reinterpret_cast<const TBlockHeader*>(blockStart);
  const std::ptrdiff_t offset = address - blockStart - kBlockHeaderSize;
  if (offset < 0 || offset % SlotSize() != 0 || offset / SlotSize() >= block->ItemCount) return false;
  return static_cast<const TItemHeader*>(item)->Flag == kItemUsed;
}

// ---- TMemData: lifecycle ----

TMemData::TMemData() {
  // Called directly, so the parser is installed even when a store is constructed before the static
  // initialiser of the filter module has run.
  LinkFilterParser();
  TMemData::InitData();
}

TMemData::~TMemData() {
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; the data is freed either way.
  }
}

void TMemData::InitData() {
  TData::InitData();
  firstItem_ = lastItem_ = currentItem_ = nullptr;
  updateCache_.clear();
  blockManager_.ClearFreeList();
  // The counter is shared by all stores, so a bookmark taken from another store or before the last
  // InitData does not match and is not followed to its item.
  dataGeneration_ = ++dataGenerationCounter;
  recordNoCache_.clear();
}

void TMemData::FreeItemComplexFields(TItemHeader* item) {
  if (HasComplexFields()) FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
}

void TMemData::FreeData() {
  if (HasComplexFields()) {
    // Heap text needs no release of its own when the whole heap goes at once.
    if (!StringHeap().HasLargeChunks()) StringHeap().Clear();
    // Runs before the blocks are freed, because the complex fields are reached through the record
    // bytes.
    for (TItemHeader* item = firstItem_; item; item = item->Next) {
      FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
      if (item->Rollback) FreeComplexFields(TBlockManager::GetRecordPtr(item->Rollback), true);
    }
    // Deleted items of the cache are in the list too; rollback items are reached through theirs.
  }
  updateCache_.clear();
  StringHeap().Clear();
  blockManager_.FreeAllBlocks();
  InitData();
}

void TMemData::Reopen() {
  TData::Reopen();
  recordNoCache_.clear();
  if (!FilterText().empty()) FilterUpdated();
  if (!sortColumns_.empty()) Resort();
}

// The order matters: the base class settles the fields first, the block manager then learns the
// record size it copies by, and the index field names are resolved against the finished fields.
void TMemData::InitFields() {
  TData::InitFields();
  blockManager_.SetRecordSize(RecordSize());
  ParseIndexFieldNames();
}

void TMemData::ClearFields() {
  sortColumns_.clear();
  TData::ClearFields();
}

// All rows are already in memory, so there is nothing to fetch. Callers read true as "the list has
// grown" and look for further items.
bool TMemData::Fetch(bool) { return false; }

// ---- Navigation ----

bool TMemData::GetEOF() { return !currentItem_ && eof_; }
// A current item overrides both flags. In an empty store both can hold at once, as after
// DeleteItem removes the sole item.
bool TMemData::GetBOF() { return !currentItem_ && bof_; }

void TMemData::SetToBegin() {
  currentItem_ = nullptr;
  bof_ = true;
  // In an empty list the opposite flag is left alone, so a store at both ends stays there.
  if (firstItem_) eof_ = false;
}

void TMemData::SetToEnd() {
  currentItem_ = nullptr;
  eof_ = true;
  if (firstItem_) bof_ = false;
}

void TMemData::GetRecord(void* recBuf) {
  if (GetBOF() || GetEOF() || !currentItem_) return;
  // A hidden current item moves the position on to the next visible one. If there is none, the
  // buffer is left unfilled and the store is at the end.
  if (OmitRecord(currentItem_)) {
    GetNextRecord(recBuf);
    return;
  }
  blockManager_.GetRecord(currentItem_, recBuf);
}

void TMemData::GetNextRecord(void* recBuf) {
  if (GetEOF()) return;
  TItemHeader* item;
  if (GetBOF()) {
    bof_ = false;
    item = firstItem_;
  } else {
    // With neither a flag nor a current item set, the walk starts at the first item, as it does
    // from the beginning.
    item = currentItem_ ? currentItem_->Next : firstItem_;
  }
  while (item && OmitRecord(item)) item = item->Next;
  if (!item && lastItem_ && Fetch(false)) {
    // More rows arrived after the last item.
    item = (currentItem_ && currentItem_->Next) ? currentItem_->Next : firstItem_;
    while (item && OmitRecord(item)) item = item->Next;
  }
  currentItem_ = item;
  if (!item) {
    eof_ = true;
    return;
  }
  // The prefetches affect speed only. The block is fetched ahead when the walk enters it from
  // another one.
  if (item->Next) blockManager_.PrefetchItem(item->Next);
  if (!item->Prev || item->Prev->Block != item->Block) blockManager_.PrefetchBlock(item->Block);
  // A null buffer moves the position without copying the record.
  if (recBuf) GetRecord(recBuf);
}

void TMemData::GetPriorRecord(void* recBuf) {
  if (GetBOF()) return;
  TItemHeader* item;
  if (GetEOF()) {
    // Leaving the end clears the flag and lands on the last visible item; running out at the front
    // sets bof_ in turn.
    eof_ = false;
    item = lastItem_;
  } else {
    item = currentItem_ ? currentItem_->Prev : lastItem_;
  }
  while (item && OmitRecord(item)) item = item->Prev;
  currentItem_ = item;
  if (!item) {
    bof_ = true;
    return;
  }
  if (item->Prev) blockManager_.PrefetchItem(item->Prev);
  if (recBuf) GetRecord(recBuf);
}

Integer TMemData::GetRecordNo() { return currentItem_ ? RecordNoOf(currentItem_) : 0; }

void TMemData::SetRecordNo(Integer recordNo) {
  if (recordNo <= 0 || !firstItem_) return;
  if (!recordNoCache_.empty()) {
    // The cache holds the visible items in order, so record 1 is at index 0. A number beyond it
    // leaves the position unchanged, as does one that the walk below fails to find.
    if (recordNo <= static_cast<Integer>(recordNoCache_.size())) {
      currentItem_ = recordNoCache_[static_cast<std::size_t>(recordNo - 1)];
      bof_ = eof_ = false;
    }
    return;
  }
  TItemHeader* lastVisible = lastItem_;
  while (lastVisible && OmitRecord(lastVisible)) lastVisible = lastVisible->Prev;
  if (!lastVisible) return;
  // The walk starts from the nearest known point: the first item, the last visible one or the
  // current one. With 100 visible records, the current at 40 and 45 wanted, the distances are 45,
  // 55 and 5, so it goes forward from the current item.
  auto distance = [&](const TItemHeader* item) { return std::abs(static_cast<Int64>(RecordNoOf(item)) - recordNo); };
  // A hidden current item has no record number to measure from.
  TItemHeader* current = currentItem_ && !OmitRecord(currentItem_) ? currentItem_ : nullptr;
  TItemHeader* start;
  if (recordNo < distance(lastVisible) && (!current || recordNo < distance(current)))
    start = firstItem_;
  else if (!current || distance(lastVisible) < distance(current))
    start = lastVisible;
  else
    start = current;
  const bool forward = start == firstItem_ || recordNo > RecordNoOf(start);
  for (TItemHeader* item = start; item;) {
    if (!OmitRecord(item) && RecordNoOf(item) == recordNo) {
      currentItem_ = item;
      bof_ = eof_ = false;
      return;
    }
    if (forward) {
      // Gives Fetch the chance to append rows before the walk steps off the last item.
      if (!item->Next) Fetch(false);
      item = item->Next;
    } else {
      item = item->Prev;
    }
  }
}

// ---- Visibility ----

bool TMemData::CheckOmitRecord(TItemHeader* item) {
  bool omit = false;
  // Under cached updates the item's status is tested first; a status outside the chosen types
  // hides the item without running the filters.
  if (CachedUpdates() && !(FilterItemTypes() & (1u << item->Status))) {
    omit = true;
  } else if (HasFilter()) {
    void* record = TBlockManager::GetRecordPtr(item);
    // Declared outside the branch because record may point into it until the filters below have
    // run.
    std::vector<Byte> withCalc;
    if (CalcRecordSize() > 0 && OnCalcFields) {
      withCalc.assign(static_cast<std::size_t>(RecordSize() + CalcRecordSize()), 0);
      std::memcpy(withCalc.data(), record, static_cast<std::size_t>(RecordSize()));
      OnCalcFields(withCalc.data(), record);
      record = withCalc.data();
    }
    // An item stays visible when each filter that is set accepts it; the first refusal skips the
    // rest.
    omit = (OnFilterRecord && !OnFilterRecord(record)) || (FilterFunc && !FilterFunc(record)) ||
           (ParsedFilter() && !ParsedFilter()->Eval(record));
  }
  // The verdict holds until PutRecord or ClearFilterResults sets it back to fsNotChecked.
  item->FilterResult = omit ? fsOmitted : fsNotOmitted;
  return omit;
}

void TMemData::ClearFilterResults() {
  for (TItemHeader* item = firstItem_; item; item = item->Next) item->FilterResult = fsNotChecked;
}

void TMemData::FilterUpdated() {
  // Cleared before renumbering, which asks for each item's visibility and would otherwise number
  // by the old verdicts.
  ClearFilterResults();
  UpdateItemNumbers(nullptr, ncWholeList);
  eof_ = recordCount_ == 0;
}

void TMemData::SetFilterItemTypes(Byte itemTypes) {
  if (itemTypes == FilterItemTypes()) return;
  TData::SetFilterItemTypes(itemTypes);
  FilterUpdated();
}

// ---- The list ----

void TMemData::FirstLinkedItem(TItemHeader* item) {
  firstItem_ = lastItem_ = item;
  item->Prev = item->Next = nullptr;
}

TItemHeader* TMemData::InsertItem() {
  if (GetEOF()) return AppendItem();
  // At the beginning the new item goes in front of the first one. In an empty list currentItem_
  // stays null and the item becomes the only one.
  if (GetBOF()) currentItem_ = firstItem_;
  TItemHeader* item = blockManager_.AllocItem();
  if (!currentItem_) {
    if (firstItem_) {
      // Neither BOF nor EOF without a current item: in front of the first.
      currentItem_ = firstItem_;
    } else {
      FirstLinkedItem(item);
      return item;
    }
  }
  item->Next = currentItem_;
  item->Prev = currentItem_->Prev;
  if (currentItem_->Prev) currentItem_->Prev->Next = item;
  else firstItem_ = item;
  currentItem_->Prev = item;
  return item;
}

TItemHeader* TMemData::AppendItem() {
  TItemHeader* item = blockManager_.AllocItem();
  if (!lastItem_) {
    FirstLinkedItem(item);
    item->Order = 1;
    return item;
  }
  item->Order = lastItem_->Order + 1;
  item->Prev = lastItem_;
  lastItem_->Next = item;
  lastItem_ = item;
  return item;
}

void TMemData::DeleteItem(TItemHeader* item) {
  // Moves the position to the next item, or to the previous one if the last was deleted. Complex
  // fields and the record count are not handled here; RemoveRecord takes care of both around this
  // call.
  TItemHeader* prev = item->Prev;
  TItemHeader* next = item->Next;
  if (prev) prev->Next = next;
  if (next) next->Prev = prev;
  if (!prev && !next) {
    firstItem_ = lastItem_ = currentItem_ = nullptr;
    bof_ = eof_ = true;
  } else if (!prev) {
    firstItem_ = next;
    if (currentItem_ == item) currentItem_ = next;
  } else if (!next) {
    lastItem_ = prev;
    if (currentItem_ == item) currentItem_ = prev;
  } else if (currentItem_ == item) {
    currentItem_ = next;
  }
  blockManager_.FreeItem(item);
}

void TMemData::InsertRecord(void* recBuf) {
  // The former current item is the new one's neighbour, so comparing with it tells MoveSortedItem
  // which way to go. Without one the direction is -1.
  TItemHeader* remembered = currentItem_;
  currentItem_ = InsertItem();
  PutRecord(recBuf);
  CommitBlobs(recBuf);
  if (!sortColumns_.empty()) {
    const int direction =
        remembered ? CompareRecords(recBuf, TBlockManager::GetRecordPtr(remembered)) : -1;
    MoveSortedItem(direction);
  }
  eof_ = bof_ = false;
  // A record the filter hides is not counted and moves no numbers: the count is the number of
  // visible records.
  if (OmitRecord(currentItem_)) {
    currentItem_->Order = 0;
    recordNoCache_.clear();
    return;
  }
  // Raised before the renumbering, which uses the count to choose its direction and to number from
  // the end.
  ++recordCount_;
  UpdateItemNumbers(currentItem_, ncInsert);
}

void TMemData::RemoveRecord() {
  if (CachedUpdates()) {
    // Reverting an inserted record removes it; any other is put back as it was, then removed.
    const bool inserted = currentItem_->Status == isAppended;
    RevertRecord();
    if (inserted) return;
  }
  FreeItemComplexFields(currentItem_);
  // Read while the item still exists: DeleteItem frees it and moves currentItem_ to a neighbour.
  const bool visible = !OmitRecord(currentItem_);
  DeleteItem(currentItem_);
  CountDeletedRecord(visible);
}

// ---- Records ----

void TMemData::PutRecord(void* recBuf) {
  Assert(currentItem_ != nullptr, kModule, __LINE__, "PutRecord without a current record");
  // New bytes can change visibility and with it the record numbers, so the number cache and the
  // item's verdict are both dropped.
  recordNoCache_.clear();
  currentItem_->FilterResult = fsNotChecked;
  blockManager_.PutRecord(currentItem_, recBuf);
}

void TMemData::AppendRecord(void* recBuf) {
  // Comes before the insertion, so an exception from DoAppend leaves the list unchanged.
  // UpdateRecord and DeleteRecord call their counterparts first as well.
  if (!CachedUpdates()) DoAppend();
  InsertRecord(recBuf);
  if (CachedUpdates() && !LocalUpdate()) {
    currentItem_->Status = isAppended;
    currentItem_->UpdateResult = kNotApplied;
    AddCacheEntry(currentItem_);
  }
}

void TMemData::AppendBlankRecord(void* recBuf) {
  // At the end InsertItem appends instead of inserting in front of the current item.
  SetToEnd();
  AppendRecord(recBuf);
}

void TMemData::UpdateRecord(void* recBuf) {
  Assert(currentItem_ != nullptr, kModule, __LINE__, "UpdateRecord without a current record");
  if (!CachedUpdates()) DoUpdate();
  else if (!LocalUpdate()) CacheUpdate(currentItem_);
  // Visibility and sort direction are taken from the old record, so both lines have to stay ahead
  // of PutRecord, which overwrites it.
  const bool wasVisible = !OmitRecord(currentItem_);
  const int direction = CompareRecords(recBuf, TBlockManager::GetRecordPtr(currentItem_));
  PutRecord(recBuf);
  if (!sortColumns_.empty()) {
    MoveSortedItem(direction);
    UpdateItemNumbers(nullptr, ncWholeList);
  } else if (wasVisible && OmitRecord(currentItem_)) {
    --recordCount_;
    UpdateItemNumbers(nullptr, ncWholeList);
  }
}

void TMemData::DeleteRecord() {
  // Deleting the last item moves the position to its successor if there is one, so further rows
  // are requested first.
  if (currentItem_ && currentItem_ == lastItem_) Fetch(false);
  if (!CachedUpdates()) {
    DoDelete();
    RemoveRecord();
  } else if (LocalUpdate()) {
    RemoveRecord();
  } else {
    CacheDelete();
  }
}

// ---- Numbering ----

void TMemData::UpdateItemNumbers(TItemHeader* item, TItemNumberChange change) {
  recordNoCache_.clear();
  if (!firstItem_) {
    recordNoOffset_ = 0;
    return;
  }
  if (!item) change = ncWholeList;
  bool forward = true;
  if (change != ncWholeList) {
    const TItemHeader* reference = item->Next ? item->Next : item->Prev;
    if (!reference) {
      item->Order = OmitRecord(item) ? 0 : 1;
      recordNoOffset_ = 0;
      return;
    }
    // Renumbers the shorter side: forward for an item in the latter half, backwards otherwise.
    forward = (static_cast<Int64>(recordCount_) + recordNoOffset_) / 2 < reference->Order;
  }
  if (change == ncWholeList) {
    recordNoOffset_ = 0;
    Integer number = 1;
    for (TItemHeader* i = firstItem_; i; i = i->Next) i->Order = OmitRecord(i) ? 0 : number++;
    recordCount_ = number - 1;
    return;
  }
  if (forward) {
    // Hidden items have Order 0 and are no base to count from, so the nearest visible item in
    // front is used; without one, numbering restarts at 1 and the offset is cleared.
    const TItemHeader* before = item->Prev;
    while (before && OmitRecord(const_cast<TItemHeader*>(before))) before = before->Prev;
    Integer number = 1;
    if (before) number = before->Order + 1;
    else recordNoOffset_ = 0;
    for (TItemHeader* i = item; i; i = i->Next) i->Order = OmitRecord(i) ? 0 : number++;
    return;
  }
  TItemHeader* after = item->Next;
  while (after && OmitRecord(after)) after = after->Next;
  Integer number;
  if (after) {
    // The items behind keep their Order and the offset makes up the difference. Inserting before
    // the second of records 1 to 4 gives the new item Order 1 and the first item 0; with the
    // offset now 1, the five come out as 1 to 5.
    number = after->Order - 1;
    recordNoOffset_ += change == ncInsert ? 1 : -1;
  } else {
    // No visible item follows, so this stretch ends at the record count and needs no offset.
    number = recordCount_;
    recordNoOffset_ = 0;
  }
  for (TItemHeader* i = item; i; i = i->Prev) i->Order = OmitRecord(i) ? 0 : number--;
}

void TMemData::RenumberItems(TItemHeader* start, bool keepCount, bool backwards) {
  if (!start) return;
  recordNoCache_.clear();
  // Counts down from the Order that start already has and ignores keepCount. Unlike
  // UpdateItemNumbers, this method leaves the Order of hidden items as it is.
  if (backwards) {
    Integer number = start->Order;
    for (TItemHeader* i = start; i; i = i->Prev)
      if (!OmitRecord(i)) i->Order = number--;
    return;
  }
  TItemHeader* before = start->Prev;
  while (before && OmitRecord(before)) before = before->Prev;
  Integer number = before ? before->Order + 1 : 1;
  for (TItemHeader* i = start; i; i = i->Next) {
    if (OmitRecord(i)) continue;
    i->Order = number++;
    // Without keepCount each visible item from start onwards is added to the count, so the caller
    // must not have counted them yet.
    if (!keepCount) ++recordCount_;
  }
}

void TMemData::ForEachItem(TItemHeader* first, TItemHeader* last) {
  // Calculated fields with an area of their own are computed on a copy in CheckOmitRecord; this
  // pass writes into the stored records when there is no such area. Null bounds stand for the ends
  // of the list, and last is included.
  if (!OnCalcFields || CalcRecordSize() > 0) return;
  if (!first) first = firstItem_;
  if (!last) last = lastItem_;
  for (TItemHeader* item = first; item; item = item->Next) {
    OnCalcFields(TBlockManager::GetRecordPtr(item), nullptr);
    if (item == last) break;
  }
}

void TMemData::BuildRecordNoCache() {
  // Filled once and kept until a change to the data or the numbering clears it; SetRecordNo then
  // finds a record by index instead of walking.
  if (!recordNoCache_.empty()) return;
  recordNoCache_.reserve(static_cast<std::size_t>(recordCount_));
  for (TItemHeader* item = firstItem_; item; item = item->Next)
    if (!OmitRecord(item)) recordNoCache_.push_back(item);
}

// ---- Bookmarks ----

TItemHeader* TMemData::BookmarkItem(const TDataBookmark* bookmark) const {
  // The generation is compared first, so an address from an earlier opening is not even looked up
  // among the blocks.
  if (!bookmark || bookmark->DataGeneration != dataGeneration_ || !bookmark->Item) return nullptr;
  if (!blockManager_.IsItemInUse(bookmark->Item)) return nullptr;
  return static_cast<TItemHeader*>(bookmark->Item);
}

void TMemData::GetBookmark(TDataBookmark* bookmark) {
  bookmark->DataGeneration = dataGeneration_;
  bookmark->Item = currentItem_;
  // The record number serves as the fallback when the item can no longer be resolved; -1 marks a
  // bookmark taken without a current item.
  bookmark->RecordNo = currentItem_ ? RecordNoOf(currentItem_) : -1;
}

void TMemData::SetToBookmark(TDataBookmark* bookmark) {
  if (TItemHeader* item = BookmarkItem(bookmark)) {
    currentItem_ = item;
    bof_ = eof_ = false;
    return;
  }
  TData::SetToBookmark(bookmark);
}

bool TMemData::BookmarkValid(TDataBookmark* bookmark) {
  if (!bookmark) return false;
  // A live item is valid while visible. Its order number alone says nothing: with the record
  // number offset it may exceed the record count on a valid item.
  if (TItemHeader* item = BookmarkItem(bookmark)) return !OmitRecord(item);
  // Without a live item only the number is left to judge by, and it is accepted only when no
  // filter is set.
  return !HasFilter() && bookmark->RecordNo >= 1 && bookmark->RecordNo <= recordCount_;
}

Integer TMemData::CompareBookmarks(TDataBookmark* a, TDataBookmark* b) {
  TItemHeader* itemA = BookmarkItem(a);
  TItemHeader* itemB = BookmarkItem(b);
  if (itemA && itemB) {
    if (itemA == itemB) return 0;
    // Comparing Order directly is enough, since the record number offset is the same for both
    // items.
    return itemA->Order < itemB->Order ? -1 : (itemA->Order > itemB->Order ? 1 : 0);
  }
  return TData::CompareBookmarks(a, b);
}

}  // namespace tervane
