#pragma once
// TData: the abstract record store under every dataset of the framework. It owns the field
// descriptors, lays out a record buffer from them, owns the string heap of heap-text values and
// defines the virtual interface through which a dataset reads, writes, navigates, bookmarks and
// caches records. It stores no records itself (the memory record store does).
//
// A record buffer is plain bytes:
//   [0, data size)                  each data field's value (inline) or pointer-sized reference
//   [data size, + field count)      null indicators: byte k-1 for field number k, 1 = null
//   (one spare byte to make the record size odd)
//   [record size, + calc size)      the calculation area (dataset buffers only)
// Values are read and written through Marshal-style copies: offsets are not aligned, except that
// UTF-16 text starts at an even offset.
//
// Field numbers are 1-based (the descriptor's FieldNo). The exchange forms of the accessors are
// listed in DataTypes.h. A Variant field (dtVariant) exchanges a Variant object: the target or
// value pointer then points to a constructed Variant.
//
// A descendant that overrides Close, InternalClose or FreeData closes the store in its own
// destructor: the base destructor can reach only the base operations.

#include <array>
#include <memory>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "data/memory/utilities/StringHeap.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataSet.h"
#include "platform/values/DateTime.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TDBObject;
class TFetchedText;
class TObjectType;
class TSharedObject;
struct PieceHeader;

// The record handed to the bookmark operations; the memory dataset keeps one after each record
// buffer, at any address, hence packed (12 bytes with 4-byte pointers).
#pragma pack(push, 1)
struct TDataBookmark {
  Integer DataGeneration = 0;
  void* Item = nullptr;
  Integer RecordNo = -1;
};
#pragma pack(pop)
static_assert(sizeof(TDataBookmark) == 8 + sizeof(void*));
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(TDataBookmark) == 12, "the 32-bit bookmark layout");
#endif

// The forms of GetDateFromBuf and PutDateToBuf; the record always holds a date-time double.
enum TDateForm {
  dfMSecs = 0,     // double: day number (0001-01-01 is day 1) * 86400000 + milliseconds of the day
  dfDateTime = 1,  // the date-time double itself
  dfTime = 2,      // int32 milliseconds since midnight (stored with the date 1899-12-30)
  dfDate = 3       // int32 day number (stored with the time 00:00)
};

class TData;

// A parsed filter expression, evaluated on a record buffer.
class TRecordFilter {
 public:
  virtual ~TRecordFilter() = default;
  virtual bool Eval(void* recBuf) = 0;
};

// Parses a filter text for a store; set at start-up by the filter expression module. Unset, a
// non-blank filter text raises "Filter parser is not linked".
using TFilterParserProc = std::unique_ptr<TRecordFilter> (*)(TData& data, const AnsiString& text);
extern TFilterParserProc FilterParserProc;

// Module services: wait signals and the application's name, procedure variables that start unset
// (then they signal nothing and the name is empty).
using TWaitProc = void (*)();
using TApplicationNameProc = AnsiString (*)();
extern TWaitProc StartWaitProc;
extern TWaitProc StopWaitProc;
extern TApplicationNameProc ApplicationNameProc;
void StartWait();
void StopWait();
AnsiString GetApplicationName();

using TDataHook = TDelegate<void()>;
// The action in and out of the apply-record hook: a TUpdateAction, or 6 for an entry whose result
// is decided together with a later one.
using TApplyRecordHook = TDelegate<void(TUpdateKind kind, TUpdateAction& action, bool last)>;
using TFilterRecordHook = TDelegate<bool(void* recBuf)>;
// Fills the calculated fields of `target` (record size + calculation size), from `source` or, when
// that is null, from the target's own record.
using TCalcFieldsHook = TDelegate<void(void* target, void* source)>;

class TData : public TObject {
  TERVANE_CLASS(TData, TObject)

 public:
  static constexpr Byte kNullIndicator = 1;
  // The update result of a record whose change was not applied.
  static constexpr Byte kNotApplied = 5;

  TData();
  ~TData() override;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  // Lifecycle ----------------------------------------------------------------------------------
  virtual void InternalPrepare() {}
  virtual void InternalUnprepare() {}
  // Open passes false; a descendant that reopens over fields it has already described passes true
  // to skip describing them again.
  virtual void InternalOpen(bool /*disableInitFields*/) {}
  virtual void InternalClose() {}
  // BOF and EOF set, no records.
  virtual void InitData();
  virtual void FreeData();
  // Providers create the descriptors here.
  virtual void InternalInitFields() {}
  // "[" + index + "]": the name of an array element sub-field.
  virtual AnsiString GetArrayFieldName(TObjectType* objectType, Integer index);
  virtual Integer GetIndicatorSize();
  // Whether text fields convert line ends (LF to CR LF) when read into a target.
  virtual bool GetConvertEOL();
  virtual bool GetEOF();
  virtual bool GetBOF();
  virtual Integer GetRecordCount();
  virtual Integer GetRecordNo();
  virtual void SetRecordNo(Integer recordNo);

  virtual void DoAppend();
  virtual void DoDelete();
  virtual void DoUpdate();
  // Parses the text at once when the store is open (an error leaves no filter and the old text).
  virtual void SetFilterText(const AnsiString& text);
  virtual void DoRevertItem();
  virtual void DoUpdatesApplied();
  virtual void DoCancelUpdates();
  virtual bool GetUpdatesPending();
  virtual void SetFilterItemTypes(Byte itemTypes);

  // Nothing when open. On failure the store stays closed with its data freed.
  virtual void Open();
  // Closes even when InternalClose fails (the failure then propagates).
  virtual void Close();
  virtual void Prepare();
  virtual void Unprepare();
  virtual bool IsFullReopen();
  virtual void Reopen();

  virtual TFieldDescClass GetFieldDescClass();
  // Rebuilds the descriptors (InternalInitFields, the extra-fields hook), makes the top-level
  // names unique and lays out the record.
  virtual void InitFields();
  virtual void ExplicitInitFields();
  virtual void ClearFields();

  // Field values -------------------------------------------------------------------------------
  // Reports the null state and, with a target, copies the value in its exchange form (trimmed as
  // the trim options say). A null value copies nothing, except the references of Variant and blob
  // fields.
  virtual void GetField(Integer fieldNo, void* recBuf, bool& isNull, bool raw, void* dest);
  virtual void GetFieldData(TFieldDesc* field, void* valueAddr, bool raw, void* dest);
  // Stores a value in its exchange form; no value sets the field null. A text stored empty with
  // EmptyStrToNull on sets it null.
  virtual void PutField(Integer fieldNo, void* recBuf, bool raw, bool extra, const void* value);
  virtual void PutFieldData(TFieldDesc* field, void* fieldAddr, bool raw, bool extra, const void* value);
  // The value of a UTF-16 text field arrives as the address of a pointer to its characters.
  virtual const void* GetMappedFieldBuf(TFieldDesc* field, const void* value);
  // A blob field whose indicator says null but whose blob holds bytes is not null (the indicator
  // is put right).
  virtual bool GetNull(Integer fieldNo, void* recBuf);
  virtual void SetNull(Integer fieldNo, void* recBuf, bool isNull);
  // The value at `valueAddr` (the field's place in a record) as a Variant. EConvertError "Cannot
  // convert type <code>" for types without a Variant form.
  virtual void GetDataAsVariant(TFieldDesc* field, void* recBuf, Variant& value, void* valueAddr);
  // A Null or Empty Variant sets the field null. EConvertError "Cannot convert type" for kinds
  // the field's type cannot take.
  virtual void PutFieldAsVariant(Integer fieldNo, void* recBuf, const Variant& value, bool raw);
  virtual void GetDateFromBuf(const void* valueAddr, TFieldDesc* field, TDateForm form, void* dest);
  virtual void PutDateToBuf(void* fieldAddr, TFieldDesc* field, TDateForm form, const void* value);

  virtual bool IsBlobFieldType(Word dataType);
  virtual bool IsComplexFieldType(Word dataType);
  virtual bool IsFieldListChanged();

  // Records (the memory record store supplies these) -------------------------------------------
  virtual void GetRecord(void* recBuf) = 0;
  virtual void GetNextRecord(void* recBuf) = 0;
  virtual void GetPriorRecord(void* recBuf) = 0;
  virtual void PutRecord(void* recBuf) = 0;
  virtual void AppendBlankRecord(void* recBuf) = 0;
  virtual void AppendRecord(void* recBuf) = 0;
  virtual void UpdateRecord(void* recBuf) = 0;
  virtual void DeleteRecord() = 0;

  // Complex fields (references to shared objects and heap chunks) -----------------------------
  // Returns every blob of the buffer to its rollback copy, then releases the other complex values.
  virtual void RevertBlobs(void* recBuf);
  virtual void CreateComplexFields(void* recBuf, bool withBlobs);
  // `fieldIndex` is 0-based in the descriptor list.
  virtual void CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs);
  virtual void FreeComplexFields(void* recBuf, bool withBlobs);
  // Gives the target its own copies of the source's Variant and heap values (never the blobs).
  virtual void CopyComplexFields(void* source, void* dest, bool withBlobs);
  virtual void AddRefComplexFields(void* recBuf);

  // Navigation and bookmarks --------------------------------------------------------------------
  virtual void SetToBegin();
  virtual void SetToEnd();
  virtual void GetBookmark(TDataBookmark* bookmark);
  virtual void SetToBookmark(TDataBookmark* bookmark);
  virtual bool BookmarkValid(TDataBookmark* bookmark);
  // -1, 0 or 1; a missing bookmark sorts after a present one.
  virtual Integer CompareBookmarks(TDataBookmark* a, TDataBookmark* b);
  virtual bool IsRecordRefreshNeeded();

  // Cached updates (the memory record store supplies them) -------------------------------------
  virtual Byte GetUpdateStatus();
  virtual Byte GetUpdateResult();
  virtual bool HasPendingModifications();
  virtual void SetCacheRecBuf(void* newBuf, void* oldBuf);
  virtual void ApplyUpdates(Byte updateKinds);
  virtual void CommitUpdates();
  virtual void CancelUpdates();
  virtual void RestoreUpdates();
  virtual void RevertRecord();
  virtual void DoApplyRecord(TUpdateKind kind, TUpdateAction& action, bool last);
  virtual void GetOldRecord(void* recBuf);
  virtual void FilterUpdated();

  // Non-virtual operations ---------------------------------------------------------------------
  Integer FieldCount() const { return fields_.Count(); }
  TFieldDescs& Fields() { return fields_; }
  const TFieldDescs& Fields() const { return fields_; }
  TFieldDesc* FindField(const AnsiString& name) const { return fields_.FindField(name); }
  TFieldDesc* FindFieldByName(const AnsiString& name) const { return fields_.FindFieldByName(name); }
  TFieldDesc* FindFieldByActualName(const AnsiString& name) const { return fields_.FindFieldByActualName(name); }
  TFieldDesc* FieldByName(const AnsiString& name) const { return fields_.FieldByName(name); }
  // The descriptor of a field number; EAssertionFailed outside 1..FieldCount.
  TFieldDesc* FieldByNumber(Integer fieldNo) const {
    if (fieldNo < 1 || fieldNo > FieldCount()) [[unlikely]]
      RaiseFieldNumberError();
    return fields_.Items(fieldNo - 1);
  }

  // A buffer of RecordSize bytes (uninitialised) and its release.
  Byte* AllocRecBuf();
  void FreeRecBuf(void* recBuf);
  // Zeroes the record and sets every field null.
  void InitRecord(void* recBuf);
  // Adds the sub-field descriptors of an object or array field.
  void InitObjectFields(TObjectType* objectType, TFieldDesc* parent);
  // Whether `type` is `expanding` or the type of `parent` or of one of its parents.
  static bool ExpandedOnPath(const TObjectType* type, const TObjectType* expanding, const TFieldDesc* parent);
  // The path of a sub-field below its top-level field (ADDR.CITY -> CITY, LINES[0]) and that field.
  static AnsiString SubFieldPath(const TFieldDesc* field, const TFieldDesc*& root);
  bool HasFilter() const { return OnFilterRecord.Assigned() || FilterFunc.Assigned() || parsedFilter_; }
  // The stored record gets its own copies of the buffer's Variant and heap values.
  void EditRecord(void* recBuf);
  // Updates the current record from the buffer, commits its blobs and releases the replaced values.
  void PostRecord(void* recBuf);

  Variant GetFieldAsVariant(Integer fieldNo, void* recBuf);
  // As GetFieldAsVariant, except that an object, array or nested table the record keeps as a value
  // object (which has no variant form) is that object, held by reference: what a statement
  // parameter given the field's value carries to the provider.
  Variant GetFieldValueOrObject(Integer fieldNo, void* recBuf);
  // The shared object a reference field holds (null when none).
  TSharedObject* GetObject(Integer fieldNo, void* recBuf);
  // Exception "Field is not BLOB" for another type; EAssertionFailed when the record holds none.
  TBlob* GetBlob(Integer fieldNo, void* recBuf);
  // Stores the reference without changing its count.
  void SetObject(Integer fieldNo, void* recBuf, TSharedObject* object);
  // Blob accessors. `asUnicode` names the form of positions, lengths and bytes: UTF-16 or 8-bit in
  // the ANSI code page; a blob of the other form is converted. `fromRollback` reads the rollback
  // copy when the blob has one.
  Cardinal ReadBlob(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback, Cardinal position,
                    Cardinal count, void* dest);
  void WriteBlob(Integer fieldNo, void* recBuf, bool asUnicode, const void* data, Cardinal count, Cardinal position);
  void TruncateBlob(Integer fieldNo, void* recBuf, bool asUnicode, Cardinal length);
  Cardinal GetBlobSize(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback);
  // The whole value in 8-bit form, converted once straight from what the record holds (a held
  // ASCII text is its bytes); for a value that is not null.
  AnsiString ReadBlobAsString(Integer fieldNo, void* recBuf, bool fromRollback);
  void SetBlobSize(Integer fieldNo, void* recBuf, bool asUnicode, bool fromRollback, Cardinal length);
  // The data of a blob piece (null for none).
  static Byte* PieceData(PieceHeader* piece);

  // State and options --------------------------------------------------------------------------
  Integer RecordSize() const { return recordSize_; }
  Integer CalcRecordSize() const { return calcRecordSize_; }
  Integer DataSize() const { return dataSize_; }
  Integer CalcDataSize() const { return calcDataSize_; }
  bool Active() const { return active_; }
  bool Prepared() const { return prepared_; }
  bool HasComplexFields() const { return hasComplexFields_; }
  bool HasBlobFields() const;
  TStringHeap& StringHeap() { return *stringHeap_; }

  bool CachedUpdates() const { return cachedUpdates_; }
  virtual void SetCachedUpdates(bool value) { cachedUpdates_ = value; }
  bool LocalUpdate() const { return localUpdate_; }
  void SetLocalUpdate(bool value) { localUpdate_ = value; }
  bool TrimFixedChar() const { return trimFixedChar_; }
  void SetTrimFixedChar(bool value) { trimFixedChar_ = value; }
  bool TrimVarChar() const { return trimVarChar_; }
  void SetTrimVarChar(bool value) { trimVarChar_ = value; }
  bool EmptyStrToNull() const { return emptyStrToNull_; }
  void SetEmptyStrToNull(bool value) { emptyStrToNull_ = value; }
  bool SparseArrays() const { return sparseArrays_; }
  void SetSparseArrays(bool value) { sparseArrays_ = value; }
  const AnsiString& FilterText() const { return filterText_; }
  bool FilterCaseInsensitive() const { return filterCaseInsensitive_; }
  void SetFilterCaseInsensitive(bool value) { filterCaseInsensitive_ = value; }
  bool FilterNoPartialCompare() const { return filterNoPartialCompare_; }
  void SetFilterNoPartialCompare(bool value) { filterNoPartialCompare_ = value; }
  Byte FilterItemTypes() const { return filterItemTypes_; }
  TRecordFilter* ParsedFilter() const { return parsedFilter_.get(); }

  // Hooks
  TDataHook OnAppend, OnDelete, OnUpdate;
  TApplyRecordHook OnApplyRecord;
  TDataHook OnRevertItem, OnUpdatesApplied, OnCancelUpdates;
  TDataHook OnFieldsChanged;
  TFilterRecordHook OnFilterRecord;
  TFilterRecordHook FilterFunc;
  TDataHook OnExtraFieldsInit;
  TCalcFieldsHook OnCalcFields;

 protected:
  // Parses `text` into the parsed filter (none for a blank text); FreeFilter drops it.
  void ParseFilter(const AnsiString& text);
  void FreeFilter();
  // The address of a field's value in a record buffer.
  static Byte* FieldAddress(void* recBuf, const TFieldDesc* field) {
    return static_cast<Byte*>(recBuf) + field->Offset();
  }
  // Where a field's null indicator lies in a record buffer.
  Integer IndicatorOffset(Integer fieldNo) const { return dataSize_ + fieldNo - 1; }
  // The pointer-sized reference a complex field holds.
  static void* ReadRef(const void* recBuf, const TFieldDesc* field);
  static void WriteRef(void* recBuf, const TFieldDesc* field, const void* reference);
  // The blob a blob field's slot holds (null for none); a held text there (FetchedText.h) gives its
  // blob, made when needed. A sub-field's slot is in its object, not in the record.
  TBlob* SlotBlob(void* recBuf, const TFieldDesc* field);
  // The arena of the running fetch (TArenaFill), or null.
  TValueArena* FillArena() const { return fillArena_; }
  // Commits every blob of the buffer.
  void CommitBlobs(void* recBuf) {
    if (hasBlobFields_ || hasBlobSubFields_) CommitBlobFields(recBuf);
  }
  // The answers of IsBlobFieldType and IsComplexFieldType for a type code. They depend on the code
  // alone, so the record paths, which test them per field and record, ask once per code and layout.
  bool BlobType(Word dataType) { return (TypeFlags(dataType) & kTypeBlob) != 0; }
  bool ComplexType(Word dataType) { return (TypeFlags(dataType) & kTypeComplex) != 0; }
  // For descendants whose Prepare describes more than InternalPrepare does.
  void SetPrepared(bool value) { prepared_ = value; }

  // While one lives, the blobs CreateComplexField makes are carved from the store's value arena,
  // and so are the pieces a provider makes for them with TBlob::NewPiece: a fetch sets one up around
  // a block of rows, so that its values take no heap block each.
  class TArenaFill {
   public:
    explicit TArenaFill(TData& data);
    TArenaFill(const TArenaFill&) = delete;
    TArenaFill& operator=(const TArenaFill&) = delete;
    ~TArenaFill() { data_.fillArena_ = previous_; }

   private:
    TData& data_;
    TValueArena* previous_;
  };

  bool eof_ = true;
  bool bof_ = true;
  Integer recordCount_ = 0;
  Integer recordNoOffset_ = 0;
  void* newCacheRecBuf_ = nullptr;
  void* oldCacheRecBuf_ = nullptr;

 private:
  enum : Byte { kTypeAsked = 1, kTypeBlob = 2, kTypeComplex = 4 };
  Byte TypeFlags(Word dataType) {
    if (dataType < kTypeFlagCodes && typeFlags_[dataType] != 0) return typeFlags_[dataType];
    return AskTypeFlags(dataType);
  }
  Byte AskTypeFlags(Word dataType);
  void CommitBlobFields(void* recBuf);
  template <typename Visit>
  void ForEachMadeBlob(void* recBuf, Visit visit);
  [[noreturn]] static void RaiseFieldNumberError();
  // Makes the top-level names unique: the first of equal names keeps it, the others get "_1",
  // "_2"..., an unnamed field "_" + its place.
  void MakeUniqueNames();
  void LayOutFields();
  TDBObject* SubFieldObject(const TFieldDesc* field, void* recBuf, AnsiString& path);
  void PutSubFieldValue(const TFieldDesc* field, void* recBuf, const void* value);
  bool SubFieldIsNull(const TFieldDesc* field, void* recBuf);
  // The object an object-kind sub-field (a blob attribute) holds in its object; null for none.
  TSharedObject* SubFieldSlotObject(const TFieldDesc* field, void* recBuf);
  // Marks a blob sub-field as holding its blob's value; an object without one makes it first.
  void SetSubFieldBlobPresent(const TFieldDesc* field, void* recBuf);
  // The blob a write changes, keeping its rollback copy: a blob sub-field is made present first.
  TBlob* WritableBlob(Integer fieldNo, void* recBuf);
  // A sub-field's value (in exchange form) from its object, as a Variant.
  Variant SubFieldAsVariant(const TFieldDesc* field, void* recBuf);
  bool TrimFor(const TFieldDesc* field) const { return field->Fixed() ? trimFixedChar_ : trimVarChar_; }
  // Heap values of a field at `fieldAddr`: the old chunk is released, the new one stored.
  void PutHeapText(void* fieldAddr, const AnsiString& text);
  void PutHeapWideText(void* fieldAddr, const WideString& text);
  void PutHeapBytes(void* fieldAddr, const void* bytes, Integer count);
  void DisposeHeapRef(void* fieldAddr);
  // Copies a sub-field's value, as its object hands it out, into a target.
  void CopySubFieldValue(const TFieldDesc* field, void* recBuf, void* dest);
  // Blob lengths between the two forms: a length or position in the requested form as one in the
  // blob's own (a place past the other form's end is the blob's end).
  static Cardinal ToBlobForm(TBlob& blob, bool asUnicode, Cardinal position);
  // The object a blob field's slot holds; "Field is not BLOB" for another field.
  TSharedObject* BlobSlotObject(Integer fieldNo, void* recBuf);
  // ReadBlob of a held text that has no blob.
  static Cardinal ReadHeldText(const TFetchedText& text, bool asUnicode, Cardinal position, Cardinal count, void* dest);

  Integer recordSize_ = 0;
  Integer calcRecordSize_ = 0;
  Integer dataSize_ = 0;
  Integer calcDataSize_ = 0;
  bool cachedUpdates_ = false;
  bool localUpdate_ = false;
  bool trimFixedChar_ = false;
  bool trimVarChar_ = false;
  AnsiString filterText_;
  bool filterCaseInsensitive_ = false;
  bool filterNoPartialCompare_ = false;
  Byte filterItemTypes_ = 0;
  std::unique_ptr<TRecordFilter> parsedFilter_;
  bool emptyStrToNull_ = false;
  bool hasComplexFields_ = false;
  // Some data field holds a blob (set with the layout).
  bool hasBlobFields_ = false;
  // Some sub-field is a blob its object holds (set with the layout).
  bool hasBlobSubFields_ = false;
  bool sparseArrays_ = false;
  static constexpr Word kTypeFlagCodes = 128;
  std::array<Byte, kTypeFlagCodes> typeFlags_{};
  // The fields of a complex type, found with the layout: creating, sharing and freeing a record's
  // references walks these instead of asking every field's type for every record.
  struct TComplexSlot {
    TFieldDesc* field;
    Integer index;
    bool inRecord;  // not a sub-field, not in the calculation area
    bool heap;      // a string heap chunk, not a shared object
    bool blob;
  };
  const std::vector<TComplexSlot>& ComplexSlots() {
    // Fields added after the layout (none of this store's own paths do) make it again.
    if (complexSlotsFieldCount_ != FieldCount()) PlanComplexSlots();
    return complexSlots_;
  }
  void PlanComplexSlots();
  std::vector<TComplexSlot> complexSlots_;
  Integer complexSlotsFieldCount_ = -1;
  TFieldDescs fields_;
  std::unique_ptr<TStringHeap> stringHeap_;
  // Made by the first TArenaFill; set while one lives.
  std::unique_ptr<TValueArena> valueArena_;
  TValueArena* fillArena_ = nullptr;
  bool active_ = false;
  bool prepared_ = false;
};

}  // namespace tervane
