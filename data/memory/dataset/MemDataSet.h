#pragma once
// TMemDataSet: the dataset every query, table and metadata component is built on. It runs the
// platform dataset's buffer protocol over a record store (its record set, a TMemData unless a
// descendant installs another), and owns a service object that answers questions about fields and
// owns the updater through which record changes reach a server.
//
// A record buffer of this dataset is
//   [0, data size)             the record exactly as the record set lays it out; the data size is
//                              the record size, plus the calculation area unless CacheCalcFields
//                              keeps calculated fields inside the record
//   [data size, + 7)           record info (TRecInfo): record number, update status, bookmark flag,
//                              reference flag
//   [data size + 7, + bookmark) the record set's bookmark (TDataBookmark)
// A buffer whose reference flag is set holds its own references to the record's complex values
// (shared objects, heap text, blobs) and releases them before it is read again or freed.
//
// The implementation is split by concern:
//   MemDataSet.cpp             buffers, fields, navigation, bookmarks, field definitions, lifecycle
//   MemDataSetEditing.cpp      editing, record-set hooks, cached updates, default values
//   MemDataSetLocate.cpp       locate, lookup, FindRecord, filters, index field names
//   MemDataSetMasterDetail.cpp local master/detail, the detail link, the detail delay
//   BlobStream.cpp             TBlobStream

#include <memory>
#include <vector>

#include "data/memory/store/RecordStore.h"
#include "platform/classes/Streams.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TDataSetService;
class TFieldTypeMapClass;
class TMemDataSet;
class TWin32Timer;

using TDataSetServiceClass = TMetaClass<TDataSetService, TMemDataSet*>;

// The record info after a buffer's data, packed (7 bytes).
#pragma pack(push, 1)
struct TRecInfo {
  Integer RecordNumber;
  Byte UpdateStatus;   // TUpdateStatus
  Byte BookmarkFlag;   // TBookmarkFlag
  Byte RefComplexFields;  // 1 when the buffer holds references to complex values
};
#pragma pack(pop)
static_assert(sizeof(TRecInfo) == 7);

// Options of the extended locate, in the bit order the framework stores them (1, 2, 4, 8, 16, 32).
enum TLocateExOption {
  lxCaseInsensitive,
  lxPartialKey,
  lxNearest,
  lxNext,          // start after the current record
  lxUp,            // search towards the start
  lxPartialCompare  // the key may occur anywhere in the field's text
};
using TLocateExOptions = TFlags<TLocateExOption>;

// The apply handler's answers beyond TUpdateAction, passed back to the record set.
constexpr Integer uaQueuedInBatch = 6;      // the change waits in the updater's batch
constexpr Integer uaDefaultApply = 10;      // OnUpdateRecord asks for the updater's own apply

// One linked field pair of a local master/detail link: the master's value in the key form of the
// detail field's data type. The value is always a copy: a value borrowed from the master's record
// buffer would dangle once the master closes, and some stored forms (currency, heap text) are not
// the forms the record store compares keys in.
struct TLocalMDLink {
  bool IsNull = true;
  const void* Value = nullptr;
  Integer Length = 0;
  std::unique_ptr<Byte[]> Owned;  // Value points into it
  Word FieldNo = 0;               // the detail field's number
  Word DataType = 0;              // the key form's data type
};
using TLocalMDLinks = std::vector<TLocalMDLink>;

// The link through which a detail memory dataset follows its master source.
class TDADetailDataLink : public TDetailDataLink {
  TERVANE_CLASS(TDADetailDataLink, TDetailDataLink)

 public:
  explicit TDADetailDataLink(TMemDataSet* dataSet);
  ~TDADetailDataLink() override;

  TDataSet* GetDetailDataSet() override;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField* field) override;

 private:
  TMemDataSet* dataSet_;
};

// How a memory dataset lets its record set go: it frees the record set unless it is borrowed.
struct TRecordSetRelease {
  bool owned = true;
  void operator()(TData* recordSet) const {
    if (owned) delete recordSet;
  }
};

class TMemDataSet : public TDataSet {
  TERVANE_CLASS(TMemDataSet, TDataSet)

 public:
  static constexpr Integer kRecInfoSize = static_cast<Integer>(sizeof(TRecInfo));
  static constexpr Integer kBookmarkSize = static_cast<Integer>(sizeof(TDataBookmark));

  explicit TMemDataSet(TComponent* owner);
  ~TMemDataSet() override;

  void AssignTo(TPersistent* dest) const override;

  // Settings ------------------------------------------------------------------------------------
  bool CachedUpdates() const { return cachedUpdates_; }
  void SetCachedUpdates(bool value);
  bool LocalUpdate() const { return localUpdate_; }
  void SetLocalUpdate(bool value);
  const AnsiString& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const AnsiString& value);
  TUpdateRecordTypes UpdateRecordTypes() const { return updateRecordTypes_; }
  void SetUpdateRecordTypes(TUpdateRecordTypes value);
  bool RequiredFields() const { return requiredFields_; }
  void SetRequiredFields(bool value) { requiredFields_ = value; }
  bool NumberRange() const { return numberRange_; }
  void SetNumberRange(bool value) { numberRange_ = value; }
  bool CacheCalcFields() const { return cacheCalcFields_; }
  void SetCacheCalcFields(bool value);
  Integer DetailDelay() const { return detailDelay_; }
  void SetDetailDelay(Integer milliseconds);

  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const AnsiString& MasterFields() const { return masterFields_; }
  void SetMasterFields(const AnsiString& value);
  const AnsiString& DetailFields() const { return detailFields_; }
  void SetDetailFields(const AnsiString& value);

  TUpdateRecordEvent OnUpdateRecord;
  TUpdateErrorEvent OnUpdateError;

  // Preparation ---------------------------------------------------------------------------------
  virtual void Prepare();
  virtual void UnPrepare();
  bool IsPrepared() const;

  // Cached updates ------------------------------------------------------------------------------
  virtual void ApplyUpdates();
  virtual void ApplyUpdates(TFlags<TUpdateKind> updateKinds);
  void CommitUpdates();
  void RevertRecord();
  Byte GetUpdateResult();
  TUpdateStatus UpdateStatus() override;

  // Searching -----------------------------------------------------------------------------------
  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) override;
  bool LocateRecord(const std::vector<TField*>& keyFields, const Variant& keyValues, TLocateOptions options);
  bool LocateEx(const AnsiString& keyFields, const Variant& keyValues, TLocateExOptions options);
  bool LocateRecordEx(const std::vector<TField*>& keyFields, const Variant& keyValues, TLocateExOptions options);
  bool FindRecordByFields(const std::vector<TFieldDesc*>& keyFields, const Variant& keyValues, bool restore,
                          TLocateExOptions options);

  // Fields, blobs and buffers --------------------------------------------------------------------
  TData* RecordSet() const { return recordSet_.get(); }
  TDataSetService* DataSetService() const { return dataSetService_.get(); }
  // The descriptor of a field (data fields by number, calculated and lookup fields by name).
  virtual TFieldDesc* GetFieldDesc(TField* field);
  // The blob of a field in the current record; null when inactive. "Field is not BLOB" for a
  // field of another type.
  TBlob* GetBlob(TField* field);
  TBlob* GetBlobByName(const AnsiString& name);
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // What a TBlobStream opened for reading reads, straight from the record set.
  bool ReadBlobValue(TField* field, AnsiString& value) override;
  // A blob the record set holds as UTF-16 (dtWideMemo), read as it is.
  bool ReadBlobWideValue(TField* field, WideString& value) override;
  void CloseBlob(TField*) override {}

  bool GetFieldData(TField* field, void* buffer) override;
  bool GetFieldData(Integer fieldNo, void* buffer) override;
  bool GetFieldData(TField* field, void* buffer, bool nativeFormat) override;
  void SetFieldData(TField* field, const void* buffer) override;
  void SetFieldData(TField* field, const void* buffer, bool nativeFormat) override;
  void DataConvert(TField* field, const void* source, void* dest, bool toNative) override;
  Variant GetStateFieldValue(TDataSetState state, TField* field) override;
  TFieldClass GetFieldClass(TFieldType type) override;

  // Navigation ----------------------------------------------------------------------------------
  bool IsSequenced() override { return true; }
  void SetRecNo(Integer value) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  Integer CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  void SetBlockReadSize(Integer value) override;
  void Cancel() override;

  // Filters -------------------------------------------------------------------------------------
  void SetFiltered(bool value) override;
  void SetFilterText(const AnsiString& text) override;
  void SetFilterOptions(TFilterOptions options) override;
  void SetOnFilterRecord(const TFilterRecordEvent& handler) override;

  // Master/detail --------------------------------------------------------------------------------
  TDataSource* GetDataSource() override;
  void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) override;
  void DataEvent(TDataEvent event, NativeInt info) override;

  // The buffer the current state reads and writes (none: null).
  TRecordBuffer GetActiveRecBuf();
  TRecordBuffer GetOldValueRecBuf() const { return oldValueBuffer_; }
  TRecordBuffer GetNewValueRecBuf() const { return newValueBuffer_; }
  TRecordBuffer SpareBuffer() const { return spareBuffer_; }
  // The record info and the bookmark of a buffer.
  TRecInfo& RecInfo(TRecordBuffer buffer) const;
  TDataBookmark* BufferBookmark(TRecordBuffer buffer) const;
  Integer DataSize() const { return dataSize_; }
  Integer RecBufSize() const { return recBufSize_; }

 protected:
  friend class TDADetailDataLink;
  friend class TBlobStream;
  friend class TDataSetService;

  // New virtual operations --------------------------------------------------------------------
  virtual void CreateIRecordSet();
  virtual void SetIRecordSet(std::unique_ptr<TData> recordSet);
  // Shows a record store that another object owns (a provider's metadata answer): hooked as the
  // dataset's own, never freed, and unhooked when the dataset lets it go. Null shows none.
  void SetBorrowedIRecordSet(TData* recordSet);
  virtual TDataSetServiceClass GetDataSetServiceClass();
  virtual void SetDataSetService(std::unique_ptr<TDataSetService> service);
  virtual void ReopenRecordSet();
  virtual TFieldTypeMapClass GetFieldTypeMapClass();
  virtual bool NeedInitFieldDefs();
  virtual void CreateFieldDefs();
  virtual bool GetSparseArrays() { return false; }
  virtual AnsiString GetObjectFieldDefName(TFieldDef* parent, Integer index, TObjectType* objectType);
  virtual Integer GetFieldDefSize(TFieldType fieldType, Integer length);
  virtual TFieldType GetFieldType(Word dataType);
  virtual void GetFieldDefInfo(TFieldDesc* desc, TFieldType& fieldType, Integer& size, Integer& precision);
  virtual TFieldClass GetFieldClassFor(TFieldType fieldType);
  virtual void DoApplyPost();
  virtual void ApplyDefaultValues();
  // The value in the form `desc`'s data type is stored in, for comparisons with records; false
  // (no buffer) for Null or Empty. `dataType` receives the type of the value made.
  virtual bool VariantToValueBuffer(const Variant& value, std::unique_ptr<Byte[]>& buffer, Integer& length,
                                    bool convert, TFieldDesc* desc, Word& dataType);
  virtual bool SetMasterParams();
  virtual void RefreshDetail(TObject* sender);
  virtual bool UseLocalMasterDetail();
  virtual void MasterDetailChanged();

  // Non-virtual helpers -------------------------------------------------------------------------
  // Frees the record set, or unhooks a borrowed one, and shows none.
  void FreeIRecordSet();
  void CheckDataSetService();
  void FreeRefBuffers();
  // Releases the references a buffer holds (when its reference flag is set).
  void FreeRefComplexFields(TRecordBuffer buffer);
  void InitLocalMDLinks();
  bool IsMasterActive();
  bool IsMasterDetailLinked();
  void MasterChanged();
  void SetLocalMDFilter();
  TDADetailDataLink& DetailLink() { return *detailLink_; }
  const TLocalMDLinks& LocalMDLinks() const { return localMDLinks_; }
  TWin32Timer* DetailTimer() const { return detailTimer_.get(); }
  bool Applying() const { return applying_; }
  bool SettingDefaults() const { return settingDefaults_; }
  // For a descendant's own ApplyDefaultValues: read-only fields take their defaults meanwhile.
  void SetSettingDefaults(bool value) { settingDefaults_ = value; }

  // Platform overrides ---------------------------------------------------------------------------
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  Integer GetRecordSize() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalHandleException() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalRefresh() override;
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  bool FindRecord(bool restart, bool goForward) override;
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void InitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void DoAfterOpen() override;
  void DoOnNewRecord() override;

 private:
  // Record-set hooks.
  void DoAppendHook();
  void DoDeleteHook();
  void DoUpdateHook();
  void DoApplyRecordHook(TUpdateKind kind, TUpdateAction& action, bool last);
  void DoRevertItemHook();
  void DoUpdatesAppliedHook();
  void DoCancelUpdatesHook();
  void DoExtraFieldsInit();
  void DoCalcFields(void* target, void* source);
  bool FilterRecordCallback(void* recBuf);
  bool LocalMDFilter(void* recBuf);
  // Installs the dataset's filter (text, event, options) in the record set, or removes it.
  void InstallFilter(bool install);
  // Calls the apply-buffers bracket of ApplyUpdates and CommitUpdates.
  void AllocApplyBuffers();
  void FreeApplyBuffers();
  // Field values between the platform's native forms and the record set's exchange forms.
  bool ReadFieldValue(TFieldDesc* desc, TRecordBuffer recBuf, void* dest);
  void WriteFieldValue(TFieldDesc* desc, TRecordBuffer recBuf, const void* value);
  // The descriptor of a calculated or lookup field; Exception "Field <name> not found".
  TFieldDesc* CalcFieldDesc(TField* field);
  // Child definitions of an object or array definition, numbered after the descriptor's sub-fields.
  void AddChildFieldDefs(TFieldDef* parentDef, TFieldDesc* parentDesc);
  // Runs an updater call with the dataset's Modified flag kept, also on an exception.
  template <class Action>
  void KeepModified(Action action);

  // The spare buffer receives old values and is reset by InitRecord.
  TRecordBuffer spareBuffer_ = nullptr;
  // The record the filter event is testing.
  TRecordBuffer filterBuffer_ = nullptr;
  bool cachedUpdates_ = false;
  bool localUpdate_ = false;
  bool insertRefs_ = false;
  bool editRefs_ = false;
  AnsiString indexFieldNames_;
  // The descriptors the record set made for calculated and lookup fields.
  std::vector<std::pair<TFieldDesc*, TField*>> calcFieldLinks_;
  TUpdateRecordTypes updateRecordTypes_{rtModified, rtInserted, rtUnmodified};

  std::unique_ptr<TDADetailDataLink> detailLink_;
  TLocalMDLinks localMDLinks_;
  Integer detailDelay_ = 0;
  std::unique_ptr<TWin32Timer> detailTimer_;
  void InstallIRecordSet(TData* recordSet, bool owned);
  std::unique_ptr<TData, TRecordSetRelease> recordSet_;
  std::unique_ptr<TDataSetService> dataSetService_;

  Integer bookmarkOffset_ = 0;
  Integer dataSize_ = 0;  // also the record info's offset
  Integer recBufSize_ = 0;
  bool applying_ = false;
  TRecordBuffer newValueBuffer_ = nullptr;
  TRecordBuffer oldValueBuffer_ = nullptr;
  bool requiredFields_ = true;
  bool numberRange_ = false;
  bool holdRefs_ = false;
  bool cacheCalcFields_ = false;
  bool settingDefaults_ = false;
  AnsiString masterFields_;
  AnsiString detailFields_;
};

}  // namespace tervane
