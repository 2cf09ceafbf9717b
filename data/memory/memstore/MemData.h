#pragma once
// TMemData: the record store that keeps its records in memory. Each record lives in an item; the
// items form a doubly linked list in display order and are carved out of blocks by a
// TBlockManager. Over the list it keeps a cursor, visibility (filters and, in cached mode, item
// states), order numbers and record numbers, bookmarks, sorting by index field names and the
// update cache of cached updates.
//
// Record numbers are order number + the store's record number offset: an insert or delete in the
// first half of the list renumbers the items before it (moving the offset) instead of those after
// it. Order numbers can therefore be 0 or negative on visible items; visibility is the item's
// filter result, never its order number.
//
// Item and block headers are packed: a record follows its item header directly, and header and
// record sizes are odd so that every record starts at an even distance from its block's start.

#include <cstring>
#include <list>
#include <string_view>
#include <memory>
#include <vector>

#include "data/memory/memstore/BlockAddressSet.h"
#include "data/memory/store/RecordStore.h"
#include "data/memory/utilities/PointerArithmetic.h"

namespace tervane {

struct TBlockHeader;
class TSortKeys;

#pragma pack(push, 1)
struct TItemHeader {
  TBlockHeader* Block;
  TItemHeader* Prev;
  TItemHeader* Next;
  TItemHeader* Rollback;  // the values before the first cached change
  Byte Status;            // TItemStatus
  Byte UpdateResult;      // TUpdateAction, or TData::kNotApplied
  Integer Order;          // order number (record number - offset)
  Byte Flag;              // kItemFree or kItemUsed
  Byte FilterResult;      // TItemFilterState
  Byte Spare;
};

struct TBlockHeader {
  Word ItemCount;
  Word UsedItems;
  TBlockHeader* Prev;
  TBlockHeader* Next;
  Byte Spare;
};
#pragma pack(pop)

constexpr Integer kItemHeaderSize = static_cast<Integer>(sizeof(TItemHeader));
constexpr Integer kBlockHeaderSize = static_cast<Integer>(sizeof(TBlockHeader));
static_assert(kItemHeaderSize == 4 * static_cast<Integer>(sizeof(void*)) + 9 && kItemHeaderSize % 2 == 1);
static_assert(kBlockHeaderSize == 2 * static_cast<Integer>(sizeof(void*)) + 5 && kBlockHeaderSize % 2 == 1);
#if defined(__i386__) || defined(_M_IX86)
static_assert(kItemHeaderSize == 25 && kBlockHeaderSize == 13, "the 32-bit item and block layout");
#endif

constexpr Byte kItemFree = 0xDD;
constexpr Byte kItemUsed = 0xEE;

enum TItemStatus : Byte { isUnmodified = 0, isUpdated = 1, isAppended = 2, isDeleted = 3 };
enum TItemFilterState : Byte { fsNotChecked = 0, fsNotOmitted = 1, fsOmitted = 2 };
// The change UpdateItemNumbers follows.
enum TItemNumberChange { ncInsert = 0, ncDelete = 1, ncWholeList = 2 };

// Hands out item slots from blocks of several items and frees a block with its last item.
class TBlockManager {
 public:
  static constexpr SmallInt kDefaultItemCount = 10;

  TBlockManager() = default;
  ~TBlockManager() { FreeAllBlocks(); }
  TBlockManager(const TBlockManager&) = delete;
  TBlockManager& operator=(const TBlockManager&) = delete;

  // A block of `count` slots, all counted as used; the caller fills and links them.
  TBlockHeader* AllocBlock(Integer count);
  void FreeBlock(TBlockHeader* block);
  void FreeAllBlocks();
  TItemHeader* AllocItem();
  void FreeItem(TItemHeader* item);

  void GetRecord(const TItemHeader* item, void* recBuf) const {
    std::memcpy(recBuf, reinterpret_cast<const Byte*>(item) + kItemHeaderSize, static_cast<std::size_t>(recordSize_));
  }
  void PutRecord(TItemHeader* item, const void* recBuf) const {
    std::memcpy(GetRecordPtr(item), recBuf, static_cast<std::size_t>(recordSize_));
  }
  static Byte* GetRecordPtr(TItemHeader* item) { return reinterpret_cast<Byte*>(item) + kItemHeaderSize; }
  // Starts fetching an item's header and record into the cache: a walk along the list reads the
  // next item while it works on the current one, instead of waiting for memory at each step.
  void PrefetchItem(const TItemHeader* item) const {
    PrefetchForRead(item);
    PrefetchForRead(reinterpret_cast<const Byte*>(item) + kItemHeaderSize + recordSize_ - 1);
  }
  // The same for a whole block of the default size: the items of a block mostly follow each other
  // in the list, so a walk that enters a block fetches the rest of it at once.
  void PrefetchBlock(const TBlockHeader* block) const {
    const auto* start = reinterpret_cast<const Byte*>(block);
    const std::size_t bytes = BlockBytes(defaultItemCount_);
    for (std::size_t offset = 0; offset < bytes; offset += kCacheLineBytes) PrefetchForRead(start + offset);
  }
  void CopyRecord(const TItemHeader* from, TItemHeader* to) const;
  // The slot at `index` of a block.
  TItemHeader* Slot(TBlockHeader* block, Integer index) const;

  // Whether `item` is a slot of a live block that holds a record: a bookmark's item may name a
  // slot whose block has been freed, which must not be read.
  bool IsItemInUse(const void* item) const;

  Integer RecordSize() const { return recordSize_; }
  void SetRecordSize(Integer size) { recordSize_ = size; }
  SmallInt DefaultItemCount() const { return defaultItemCount_; }
  void SetDefaultItemCount(SmallInt count) { defaultItemCount_ = count; }
  TBlockHeader* FirstBlock() const { return firstBlock_; }
  TItemHeader* FirstFree() const { return firstFree_; }
  // Empties the free list (the blocks stay).
  void ClearFreeList() { firstFree_ = nullptr; }

 private:
  static constexpr std::size_t kCacheLineBytes = 64;
  Integer SlotSize() const { return kItemHeaderSize + recordSize_; }
  std::size_t BlockBytes(Integer count) const {
    return static_cast<std::size_t>(kBlockHeaderSize) + static_cast<std::size_t>(count) * static_cast<std::size_t>(SlotSize());
  }
  void Unlink(TBlockHeader* block);

  TItemHeader* firstFree_ = nullptr;
  TBlockHeader* firstBlock_ = nullptr;
  Integer recordSize_ = 0;
  SmallInt defaultItemCount_ = kDefaultItemCount;
  TBlockAddressSet liveBlocks_;
};

enum TSortType : Byte { stCaseSensitive = 0, stCaseInsensitive = 1, stBinary = 2 };

// Comparison flags.
constexpr Byte cfCaseInsensitive = 1;
constexpr Byte cfPartialKey = 2;
constexpr Byte cfContainedKey = 4;
constexpr Byte cfBinary = 8;
constexpr Byte cfNullsLast = 16;

struct TSortColumn {
  TFieldDesc* FieldDesc = nullptr;
  bool DescendingOrder = false;
  TSortType SortType = stCaseSensitive;
  Byte Flags() const;
};
using TSortColumns = std::vector<std::unique_ptr<TSortColumn>>;

// How a sort reads and compares a column's values (SortKeys.h): a key of one of these kinds read
// once per record, or no key and the record comparison for every comparison.
enum class TSortKeyKind : Byte {
  ByRecord,    // CompareBySortColumn on the two records
  Integer,     // the integer types and booleans, as a 64-bit integer
  Float,       // the types held as a double: floats, money, dates and times
  Text,        // 8-bit text compared where the record holds it (CompareStrBuf)
  LocaleText,  // 8-bit text in the locale's order (CompareStr without cfBinary), each key in the
               // UTF-16 form that comparison compares, converted once
  TextPair,    // 8-bit text as each side of CompareFields reads it (trimmed; CompareStrValues)
  WideText,    // UTF-16 text as each side of CompareFields reads it (CompareWideStrValues)
};
struct TSortKeyPlan {
  TSortKeyKind Kind = TSortKeyKind::ByRecord;
  // The flags CompareFieldValue compares the column's values with.
  Byte Flags = 0;
};

class TMemData : public TData {
  TERVANE_CLASS(TMemData, TData)

 public:
  TMemData();
  ~TMemData() override;

  // TData -----------------------------------------------------------------------------------------
  void InitData() override;
  void FreeData() override;
  void Reopen() override;
  void InitFields() override;
  void ClearFields() override;
  bool GetEOF() override;
  bool GetBOF() override;
  void SetToBegin() override;
  void SetToEnd() override;
  void GetRecord(void* recBuf) override;
  void GetNextRecord(void* recBuf) override;
  void GetPriorRecord(void* recBuf) override;
  void PutRecord(void* recBuf) override;
  void AppendRecord(void* recBuf) override;
  void AppendBlankRecord(void* recBuf) override;
  void UpdateRecord(void* recBuf) override;
  void DeleteRecord() override;
  Integer GetRecordCount() override { return recordCount_; }
  Integer GetRecordNo() override;
  void SetRecordNo(Integer recordNo) override;
  void GetBookmark(TDataBookmark* bookmark) override;
  void SetToBookmark(TDataBookmark* bookmark) override;
  bool BookmarkValid(TDataBookmark* bookmark) override;
  Integer CompareBookmarks(TDataBookmark* a, TDataBookmark* b) override;
  void FilterUpdated() override;
  void SetFilterItemTypes(Byte itemTypes) override;

  // Cached updates
  void SetCachedUpdates(bool value) override;
  bool GetUpdatesPending() override;
  bool HasPendingModifications() override;
  Byte GetUpdateStatus() override;
  Byte GetUpdateResult() override;
  void GetOldRecord(void* recBuf) override;
  void SetCacheRecBuf(void* newBuf, void* oldBuf) override;
  void ApplyUpdates(Byte updateKinds) override;
  void CommitUpdates() override;
  void CancelUpdates() override;
  void RestoreUpdates() override;
  void RevertRecord() override;

  // New operations -------------------------------------------------------------------------------
  // Brings more rows; false when there are none (the base has none).
  virtual bool Fetch(bool backwards);
  virtual void InitSortColumn(TSortColumn& column);
  virtual int CompareStrBuf(const char* key, const char* value, Byte flags);
  virtual int CompareStr(std::string_view key, std::string_view value, Byte flags);
  virtual int CompareWideStrBuf(std::u16string_view key, std::u16string_view value, Byte flags);
  virtual int CompareWideStr(std::u16string_view key, std::u16string_view value, Byte flags);
  virtual int CompareStrValues(std::string_view key, std::string_view value, Byte flags);
  virtual int CompareWideStrValues(std::u16string_view key, std::u16string_view value, Byte flags);
  // `key` points to a value in the key form of `keyType`; the field's value is read from `recBuf`.
  virtual int CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field);
  // The contents of a binary blob field as 8-bit text (empty without a blob).
  AnsiString BinaryBlobText(void* recBuf, const TFieldDesc* field);
  virtual int CompareBySortColumn(void* recA, void* recB, TSortColumn& column);
  virtual int CompareFieldValue(void* recA, void* recB, Byte flags, TFieldDesc* field);
  // How a sort reads and compares the column: it must order as CompareBySortColumn does, so a
  // descendant that compares some field kinds its own way (CompareFields, CompareFieldValue, the
  // text comparisons) answers for them here.
  virtual TSortKeyPlan SortKeyPlan(const TSortColumn& column);
  virtual void SetIndexFieldNames(const AnsiString& text);
  virtual void Resort();

  // Hidden by the filters or, in cached mode, by its state; remembered in the item.
  bool OmitRecord(TItemHeader* item) {
    if (!item) return true;
    if (item->FilterResult != fsNotChecked) return item->FilterResult == fsOmitted;
    return CheckOmitRecord(item);
  }
  TItemHeader* InsertItem();
  TItemHeader* AppendItem();
  void DeleteItem(TItemHeader* item);
  void InsertRecord(void* recBuf);
  void RemoveRecord();
  void UpdateItemNumbers(TItemHeader* item, TItemNumberChange change);
  void RenumberItems(TItemHeader* start, bool keepCount, bool backwards);
  void ForEachItem(TItemHeader* first, TItemHeader* last);
  void BuildRecordNoCache();
  void ClearFilterResults();

  void ParseIndexFieldNames();
  // -1, 0, 1 over the sort columns.
  int CompareRecords(void* recA, void* recB);
  void MoveSortedItem(int direction);
  void ExchangeItems(TItemHeader* a, TItemHeader* b);
  static int CompareBinary(const Byte* key, Integer keyLength, Byte flags, Integer valueLength, const Byte* value);

  TBlockManager& BlockManager() { return blockManager_; }
  TItemHeader* FirstItem() const { return firstItem_; }
  TItemHeader* LastItem() const { return lastItem_; }
  TItemHeader* CurrentItem() const { return currentItem_; }
  void SetCurrentItem(TItemHeader* item) { currentItem_ = item; }
  Integer RecordNoOffset() const { return recordNoOffset_; }
  Integer DataGeneration() const { return dataGeneration_; }
  const AnsiString& IndexFieldNames() const { return indexFieldNames_; }
  const TSortColumns& SortColumns() const { return sortColumns_; }
  // The items of the update cache, oldest change first.
  const std::list<TItemHeader*>& UpdateCache() const { return updateCache_; }

 protected:
  void FirstLinkedItem(TItemHeader* item);
  // For descendants that link items in themselves (a server record set linking a fetched block).
  void SetFirstItem(TItemHeader* item) { firstItem_ = item; }
  void SetLastItem(TItemHeader* item) { lastItem_ = item; }
  // Record numbers must be looked up again: items came or went without the numbering operations.
  void InvalidateRecordNoCache() { recordNoCache_.clear(); }
  // Releases the complex values of an item's record (with blobs) when the store has any.
  void FreeItemComplexFields(TItemHeader* item);

 private:
  Integer RecordNoOf(const TItemHeader* item) const { return item->Order + recordNoOffset_; }
  // OmitRecord for an item not checked yet.
  bool CheckOmitRecord(TItemHeader* item);
  // The live item a bookmark names, or null.
  TItemHeader* BookmarkItem(const TDataBookmark* bookmark) const;
  // Sorts the items from first to last by relinking them; answers whether it numbered them too
  // (a sort of the whole list does).
  bool SortItems(TItemHeader* first, TItemHeader* last);
  // The whole list in its order, found through the blocks and the order numbers (reading the sort
  // keys on the way when given); false when they do not give it.
  bool ListByOrderNumbers(std::vector<TItemHeader*>& items, TSortKeys* keys);

  // Cached updates
  std::list<TItemHeader*>::iterator FindCacheEntry(TItemHeader* item);
  void AddCacheEntry(TItemHeader* item) { updateCache_.push_back(item); }
  void CacheUpdate(TItemHeader* item);
  void CacheDelete();
  // After the current record was deleted: a visible one lowers the count and the numbers behind
  // it; a hidden one was never counted.
  void CountDeletedRecord(bool visible);
  // Puts the values before the first change back into the item and frees its rollback item.
  void RestoreFromRollback(TItemHeader* item);
  void RevertItem(TItemHeader* item);
  void FreeRollback(TItemHeader* item);

  std::list<TItemHeader*> updateCache_;
  Integer dataGeneration_ = 0;
  AnsiString indexFieldNames_;
  TSortColumns sortColumns_;
  std::vector<TItemHeader*> recordNoCache_;
  TItemHeader* firstItem_ = nullptr;
  TItemHeader* lastItem_ = nullptr;
  TItemHeader* currentItem_ = nullptr;
  TBlockManager blockManager_;
};

}  // namespace tervane
