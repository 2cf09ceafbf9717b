#pragma once
// TArrayDataSet: a small dataset over records held in a vector, built on the platform's TDataSet
// the way a real one is: record buffers of raw bytes (one null byte and the native value per field,
// the calculation area, then the record's id and bookmark flag), bookmarks that are record ids,
// filtering through OnFilterRecord, blob streams and variant values kept beside the bytes.
//
// The field definitions are set in FieldDefs before opening; the records stay across a close.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"

namespace tervane::testing {

class TArrayDataSet : public TDataSet {
  TERVANE_CLASS(TArrayDataSet, TDataSet)

 public:
  explicit TArrayDataSet(TComponent* owner = nullptr);
  ~TArrayDataSet() override;

  // Records in store order (what the filter hides included).
  Integer StoredCount() const { return static_cast<Integer>(records_.size()); }
  // How often GetRecord ran, and with which modes ("C", "N", "P").
  const std::string& GetRecordLog() const { return getRecordLog_; }
  void ClearGetRecordLog() { getRecordLog_.clear(); }
  void SetReadOnly(bool value) { readOnly_ = value; }
  using TDataSet::SetUniDirectional;
  // The blobs the dataset was told to close.
  std::vector<std::string> ClosedBlobs() const { return closedBlobs_; }
  void CloseBlob(TField* field) override { closedBlobs_.push_back(field->FieldName()); }

  bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  Integer CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  bool IsSequenced() override { return !Filtered(); }
  void SetRecNo(Integer recNo) override;
  void SetFiltered(bool value) override;

  bool GetFieldData(TField* field, void* buffer) override;
  using TDataSet::GetFieldData;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::SetFieldData;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

  // The buffer the current state reads (what a descendant's state table gives).
  TRecordBuffer StateBuffer();
  // Protected members the tests look at.
  using TDataSet::ActiveBuffer;
  using TDataSet::ActiveRecord;
  using TDataSet::BufferCount;
  using TDataSet::CreateFields;
  using TDataSet::RecordCountInBuffers;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  Integer GetRecordSize() override { return recordSize_; }
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<Integer>(records_.size()); }
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  Integer GetRecordCount() override;
  Integer GetRecNo() override;
  bool GetCanModify() override { return !readOnly_; }

 private:
  // Values that are objects rather than bytes, kept per buffer and per record.
  struct Extras {
    std::map<Integer, TBytes> blobs;
    std::map<Integer, Variant> variants;
  };
  struct Record {
    Integer id = 0;
    std::vector<Byte> data;
    Extras extras;
  };
  struct Slot {
    Integer offset = 0;
    Integer size = 0;
  };
  class BlobStream;

  const Slot* SlotOf(const TField* field) const;
  Integer IdOf(TRecordBuffer buffer) const;
  Integer IndexOfId(Integer id) const;
  void ReadRecord(Integer index, TRecordBuffer buffer);
  void WriteRecord(TRecordBuffer buffer, Record& record);
  void StoreNewRecord(TRecordBuffer buffer, Integer position);
  bool Accepts(Integer index);
  Integer FindRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  Integer InfoOffset() const { return dataSize_ + CalcFieldsSize(); }

  std::vector<Record> records_;
  std::map<const Byte*, Extras> extras_;
  std::map<Integer, Slot> slots_;  // by field number
  Integer dataSize_ = 0;
  Integer recordSize_ = 0;
  Integer cursor_ = -1;
  Integer nextId_ = 1;
  bool open_ = false;
  bool readOnly_ = false;
  TRecordBuffer filterBuffer_ = nullptr;
  TRecordBuffer oldBuffer_ = nullptr;
  std::string getRecordLog_;
  std::vector<std::string> closedBlobs_;
};

// Records the dataset's events by name ("BeforeInsert", "AfterScroll"...). A name put in
// FailOn makes that event raise EDatabaseError "<name> refused".
class TEventLog : public TObject {
 public:
  explicit TEventLog(TDataSet& dataSet);

  std::vector<std::string> events;
  std::string failOn;

  std::string Joined() const;
  void Clear() { events.clear(); }

 private:
  void Record(const char* name);
  void BeforeOpen(TDataSet*) { Record("BeforeOpen"); }
  void AfterOpen(TDataSet*) { Record("AfterOpen"); }
  void BeforeClose(TDataSet*) { Record("BeforeClose"); }
  void AfterClose(TDataSet*) { Record("AfterClose"); }
  void BeforeInsert(TDataSet*) { Record("BeforeInsert"); }
  void AfterInsert(TDataSet*) { Record("AfterInsert"); }
  void BeforeEdit(TDataSet*) { Record("BeforeEdit"); }
  void AfterEdit(TDataSet*) { Record("AfterEdit"); }
  void BeforePost(TDataSet*) { Record("BeforePost"); }
  void AfterPost(TDataSet*) { Record("AfterPost"); }
  void BeforeCancel(TDataSet*) { Record("BeforeCancel"); }
  void AfterCancel(TDataSet*) { Record("AfterCancel"); }
  void BeforeDelete(TDataSet*) { Record("BeforeDelete"); }
  void AfterDelete(TDataSet*) { Record("AfterDelete"); }
  void BeforeScroll(TDataSet*) { Record("BeforeScroll"); }
  void AfterScroll(TDataSet*) { Record("AfterScroll"); }
  void OnNewRecord(TDataSet*) { Record("OnNewRecord"); }
};

}  // namespace tervane::testing
