#pragma once
// TDataSet: the base of every dataset. It keeps a window of record buffers over a cursor that a
// descendant provides, runs the browse / edit / insert state machine with its events, and carries
// the fields, field definitions, data sources, filters and nested datasets.
//
// The buffer protocol. A descendant implements the cursor: GetRecord reads the current, next or
// prior record into a record buffer (raw bytes of its own layout, from AllocRecordBuffer), and the
// bookmark and Internal... operations move the cursor and change records. The base keeps
// BufferCount() buffers (the most any data link asks for, at least one) plus one more:
//   - buffers 0 .. RecordCountInBuffers() - 1 hold consecutive records; ActiveRecord() indexes the
//     current one (ActiveBuffer());
//   - the buffer after the last filled one is TempBuffer(), where the next record is read before it
//     joins the window;
//   - CurrentRecord() is the buffer the cursor stands on (-1 when unknown). UpdateCursorPos moves
//     the cursor to the active record; CursorPosChanged forgets where it is.
// Moving past the window drops a buffer at the far end and shifts the others by one (a scroll);
// Resync re-reads the window around the cursor's record.
//
// Calculated fields are computed (OnCalcFields and lookups, in the calc-fields state) when a
// descendant reads a record into a buffer (it calls GetCalcFields), and in the edit and insert
// states after a data field changes while AutoCalcFields is on.
//
// Events run in this order (Before events may raise to stop the operation; nothing has changed
// then):
//   Open:   BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Close:  BeforeClose, AfterClose
//   Insert: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll (Append the same)
//   Edit:   BeforeEdit, AfterEdit
//   Post:   BeforePost, AfterPost
//   Cancel: BeforeCancel, (BeforeScroll when inserting), AfterCancel, (AfterScroll when inserting)
//   Delete: BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
//   First, Last, MoveBy, GotoBookmark: BeforeScroll, AfterScroll; MoveBy fires AfterScroll only
//   when it tried to move (a Next at the end fires BeforeScroll alone).
//
// Destruction: the base destructor cannot reach a descendant's overrides, so a descendant whose
// cursor needs closing closes the dataset in its own destructor (Destroying(); Close();). Record
// buffers left open then are freed by the base FreeRecordBuffer (delete[]), which an
// AllocRecordBuffer override must therefore allocate with new Byte[].

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Bytes.h"
#include "platform/core/Delegate.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "platform/dataset/BlobFields.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/IndexDefs.h"
#include "platform/dataset/ObjectFields.h"
#include "platform/dataset/ValueFields.h"
#include "platform/values/Variant.h"

namespace tervane {

class TDataSet;
class TDataSource;
class TDataLink;
class TParams;
class TStream;

enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
using TDataSetStates = TFlags<TDataSetState>;
// The states in which field values can be written by the user.
inline constexpr TDataSetStates dsEditModes{dsEdit, dsInsert, dsSetKey};

// Data events, sent by a dataset to its data sources and links. The ordinals are observable:
// the data-access library sends 8 when a dataset's connection changes.
enum TDataEvent {
  deFieldChange,          // a field's value changed; info: the TField*
  deRecordChange,         // the active record changed in place; info: the TField* or 0
  deDataSetChange,        // the window of records was rebuilt
  deDataSetScroll,        // the window scrolled; info: buffer shifts (< 0 toward the end)
  deLayoutChange,         // fields were added, removed or reordered
  deUpdateRecord,         // controls are asked to write their edits to the fields
  deUpdateState,          // the state changed
  deCheckBrowseMode,      // the dataset is about to leave an edit (details post theirs)
  deConnectChange,        // 8: the dataset's connection changed
  dePropertyChange,       // a property that the field definitions depend on changed
  deFieldListChange,      // the fields were recreated
  deFocusControl,         // a field asks for the focus; info: a TField** (FocusControl)
  deParentScroll,         // the record of a nested dataset's parent changed
  deDisabledStateChange,  // controls were disabled or enabled
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
using TUpdateStatusSet = TFlags<TUpdateStatus>;
// The record update states a cached dataset shows, in the platform's bit order.
enum TUpdateRecordType { rtModified, rtInserted, rtDeleted, rtUnmodified };
using TUpdateRecordTypes = TFlags<TUpdateRecordType>;
enum TUpdateKind { ukModify, ukInsert, ukDelete };
// A byte, so that the framework's own answers beyond the list (queued in a batch, default apply)
// are valid values of the type.
enum TUpdateAction : Byte { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
// What an OnEditError, OnPostError or OnDeleteError handler asks for.
enum TDataAction { daFail, daAbort, daRetry };
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TFlags<TLocateOption>;
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TFlags<TFilterOption>;
enum TResyncModeFlag { rmExact, rmCenter };
using TResyncMode = TFlags<TResyncModeFlag>;
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A record buffer: raw bytes laid out by the dataset that allocated it.
using TRecordBuffer = Byte*;
// A bookmark: BookmarkSize() bytes that a dataset can go back to; empty when none.
using TBookmark = TBytes;

using TDataSetNotifyEvent = TDelegate<void(TDataSet* dataSet)>;
using TDataSetErrorEvent = TDelegate<void(TDataSet* dataSet, EDatabaseError& error, TDataAction& action)>;
using TFilterRecordEvent = TDelegate<void(TDataSet* dataSet, bool& accept)>;
using TUpdateRecordEvent = TDelegate<void(TDataSet* dataSet, TUpdateKind updateKind, TUpdateAction& updateAction)>;
using TUpdateErrorEvent =
    TDelegate<void(TDataSet* dataSet, EDatabaseError& error, TUpdateKind updateKind, TUpdateAction& updateAction)>;

// The field class the platform uses for a field type; empty for types without one (unknown,
// cursor, interface).
TFieldClass DefaultFieldClass(TFieldType type);

class TDataSet : public TComponent {
  TERVANE_CLASS(TDataSet, TComponent)

 public:
  // The most buffers a dataset keeps (data links asking for more get this many).
  static constexpr Integer MaxBufferCount = 1024;

  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;

  // Opening and closing.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive; }
  // While the component is being read the value is kept and applied by Loaded.
  virtual void SetActive(bool value);
  TDataSetState State() const { return state_; }
  // EDatabaseError "Cannot perform this operation on a closed dataset" when inactive.
  void CheckActive() const;
  // An open dataset raises "... on an open dataset" (it is closed instead while designing or
  // updating).
  virtual void CheckInactive();
  // Posts a modified edit or cancels an unmodified one; posts a set-key edit.
  void CheckBrowseMode();
  // Reads the field definitions (opening the cursor for them when closed).
  void InitFieldDefs();

  // Navigation.
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves up to `distance` records (back when negative); answers how far it got.
  Integer MoveBy(Integer distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return activeRecord_ >= recordCount_; }
  void Refresh();
  // Re-reads the window around the cursor's record: with rmExact that record must exist (else
  // "Record not found"), otherwise the next or prior one is taken; rmCenter puts it mid-window.
  virtual void Resync(TResyncMode mode);
  void UpdateCursorPos();
  void CursorPosChanged() { currentRecord_ = -1; }

  // Bookmarks.
  Integer BookmarkSize() const { return bookmarkSize_; }
  // A bookmark of the active record, empty when there is none to take.
  TBookmark GetBookmark();
  // Goes to the record; an empty bookmark does nothing.
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark = TBookmark(); }
  TBookmark Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
  bool BookmarkAvailable();
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // < 0, 0 or > 0 in record order; the base compares nothing and answers 0.
  virtual Integer CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // Counts and positions (-1 where the cursor cannot tell).
  Integer RecordCount() { return GetRecordCount(); }
  Integer RecNo() { return GetRecNo(); }
  // Goes to the record of that number; the base cannot and does nothing.
  virtual void SetRecNo(Integer) {}
  virtual bool IsSequenced() { return false; }
  bool IsUniDirectional() const { return uniDirectional_; }

  // Editing.
  void Insert();
  void Append();
  // Edits the active record; on an empty dataset, inserts.
  void Edit();
  void Post();
  virtual void Cancel();
  void Delete();
  // Inserts (appends) a record with these values in field order (Unassigned skips a field) and
  // posts it: BeforeInsert, BeforeScroll, OnNewRecord, BeforePost, AfterPost, AfterScroll. The
  // record is stored with InternalAddRecord.
  void InsertRecord(std::initializer_list<Variant> values);
  void AppendRecord(std::initializer_list<Variant> values);
  // Assigns the values to the fields in order (Unassigned skips a field).
  void SetFields(std::initializer_list<Variant> values);
  // Asks the controls to write their edits (a deUpdateRecord event); outside the edit states
  // "Dataset not in edit or insert mode".
  void UpdateRecord();
  bool Modified() const { return modified_; }
  bool CanModify() { return GetCanModify(); }
  virtual TUpdateStatus UpdateStatus() { return usUnmodified; }

  // Fields.
  TFields& Fields() const { return *fields_; }
  Integer FieldCount() const { return fields_->Count(); }
  TFieldDefs& FieldDefs() const { return *fieldDefs_; }
  TFieldDefList& FieldDefList() const { return *fieldDefList_; }
  // Every field, children of object fields after their parents.
  const std::vector<TField*>& FieldList() const;
  // By name, compared without case; children of object fields by full name. Null when absent.
  TField* FindField(const AnsiString& name) const;
  // EDatabaseError "Field '<name>' not found" when absent.
  TField* FieldByName(const AnsiString& name) const;
  // The data field of that number, children of object fields included; null when none.
  TField* FieldByNumber(Integer fieldNo) const;
  // The fields named in a ";"-list; "Field '<name>' not found" for one that is absent.
  void GetFieldList(std::vector<TField*>& list, const AnsiString& names) const;
  void GetFieldNames(TStrings& list) const;
  // One name: that field's value; several: a Variant array of their values.
  Variant FieldValues(const AnsiString& names) const;
  void SetFieldValues(const AnsiString& names, const Variant& values);
  // True while the dataset's fields are the ones it created from the definitions at open.
  bool DefaultFields() const { return defaultFields_; }
  // With ObjectView the children of object fields stay inside their parents; without it every
  // leaf is a top-level field named by its full name.
  bool ObjectView() const { return objectView_; }
  void SetObjectView(bool value);
  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
  // Bytes of the calculation area that calculated and lookup fields need (see TField::Offset).
  Integer CalcFieldsSize() const { return calcFieldsSize_; }
  virtual TFieldClass GetFieldClass(TFieldType type);
  // The field's value in a state's buffer (old value, new value...); Null for calculated fields.
  virtual Variant GetStateFieldValue(TDataSetState state, TField* field);
  virtual void SetStateFieldValue(TDataSetState state, TField* field, const Variant& value);

  // Field data (see Fields.h). The base reads nothing and stores nothing.
  virtual bool GetFieldData(TField* field, void* buffer);
  virtual bool GetFieldData(Integer fieldNo, void* buffer);
  // The form the field asks for: the native form, or the other form made by DataConvert.
  virtual bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
  virtual void SetFieldData(TField* field, const void* buffer);
  virtual void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // Converts a value between the native form and the form a field asks for.
  virtual void DataConvert(TField* field, const void* source, void* dest, bool toNative);
  // A stream over a blob field of the active record; the base has none and answers null.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // The whole value of a blob field of the active record, as its stream would read it, without
  // making the stream (a blob field's AsString comes here for every record read); false where the
  // value can only be read through CreateBlobStream, as in the base.
  virtual bool ReadBlobValue(TField* field, AnsiString& value);
  // The same as UTF-16 text, where the dataset holds the value as such (a memo's AsWideString then
  // keeps what the code page cannot show); false where it holds 8-bit text or has no such read.
  virtual bool ReadBlobWideValue(TField* field, WideString& value);
  // Releases what the dataset holds for a written blob once its record is posted or cancelled.
  virtual void CloseBlob(TField*) {}

  // Filters: the dataset applies them in its own way when Filtered is on.
  const AnsiString& Filter() const { return filterText_; }
  void SetFilter(const AnsiString& text) { SetFilterText(text); }
  virtual void SetFilterText(const AnsiString& text);
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  virtual void SetFilterOptions(TFilterOptions options);
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& handler);
  // Go to the first, next, prior or last record that passes the filter (through FindRecord).
  bool FindFirst();
  bool FindNext();
  bool FindPrior();
  bool FindLast();
  bool Found() const { return found_; }

  // Searches; the base finds nothing (false, Null).
  virtual bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  virtual Variant Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields);

  // Block reads: with a size above 0 the dataset reads ahead in the block-read state, without
  // notifying its controls; 0 returns to browsing.
  Integer BlockReadSize() const { return blockReadSize_; }
  virtual void SetBlockReadSize(Integer value);

  // Data sources and events.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ != 0; }
  // Tells the data sources (and through them the links) about the event, and reacts to it.
  virtual void DataEvent(TDataEvent event, NativeInt info);
  // The data source this dataset is a detail of (master/detail), if any.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // The datasets linked to this one as details through its data sources.
  void GetDetailDataSets(std::vector<TDataSet*>& list);
  // The master fields and the matching detail fields of a master/detail link; the base has none.
  virtual void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields);
  const std::vector<TDataSource*>& DataSources() const { return dataSources_; }

  // Nested datasets: a dataset whose records belong to the current record of a parent's
  // dataset field.
  TDataSetField* DataSetField() const { return dataSetField_; }
  void SetDataSetField(TDataSetField* field);
  const std::vector<TDataSet*>& NestedDataSets() const { return nestedDataSets_; }

  // Provider support: what a data provider asks of a dataset. The base is not SQL-based.
  virtual bool PSInTransaction() { return false; }
  virtual void PSStartTransaction() {}
  virtual void PSEndTransaction(bool commit);
  virtual void PSExecute();
  virtual Integer PSExecuteStatement(const AnsiString& sql, TParams* params, std::unique_ptr<TDataSet>* resultSet);
  virtual std::unique_ptr<TIndexDef> PSGetDefaultOrder() { return nullptr; }
  // The fields flagged pfInKey, ";"-separated.
  virtual AnsiString PSGetKeyFields();
  virtual TParams* PSGetParams() { return nullptr; }
  virtual char PSGetQuoteChar() { return '"'; }
  virtual AnsiString PSGetTableName() { return {}; }
  virtual bool PSIsSQLBased() { return false; }
  virtual bool PSIsSQLSupported() { return false; }
  virtual void PSReset() {}
  virtual void PSSetParams(TParams* params);
  virtual void PSSetCommandText(const AnsiString& commandText);
  virtual bool PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta);

  TDataSetNotifyEvent BeforeOpen;
  TDataSetNotifyEvent AfterOpen;
  TDataSetNotifyEvent BeforeClose;
  TDataSetNotifyEvent AfterClose;
  TDataSetNotifyEvent BeforeInsert;
  TDataSetNotifyEvent AfterInsert;
  TDataSetNotifyEvent BeforeEdit;
  TDataSetNotifyEvent AfterEdit;
  TDataSetNotifyEvent BeforePost;
  TDataSetNotifyEvent AfterPost;
  TDataSetNotifyEvent BeforeCancel;
  TDataSetNotifyEvent AfterCancel;
  TDataSetNotifyEvent BeforeDelete;
  TDataSetNotifyEvent AfterDelete;
  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;
  TDataSetNotifyEvent BeforeRefresh;
  TDataSetNotifyEvent AfterRefresh;
  TDataSetNotifyEvent OnCalcFields;
  TDataSetNotifyEvent OnNewRecord;
  TDataSetErrorEvent OnEditError;
  TDataSetErrorEvent OnPostError;
  TDataSetErrorEvent OnDeleteError;

 protected:
  friend class TDataLink;
  friend class TDataSource;
  friend class TField;
  friend class TFields;
  friend class TFieldDefs;

  // The cursor (a descendant implements these).
  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& buffer);
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  virtual Integer GetRecordSize() { return 0; }
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() {}
  virtual void InternalLast() {}
  virtual void InternalHandleException() {}
  virtual void InternalInitRecord(TRecordBuffer) {}
  virtual void InternalSetToRecord(TRecordBuffer) {}
  virtual void InternalGotoBookmark(const void*) {}
  virtual void InternalRefresh() {}
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  // The base checks required fields: "Field '<name>' must have a value".
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete() {}
  virtual void InternalAddRecord(TRecordBuffer, bool) {}
  virtual void GetBookmarkData(TRecordBuffer, void*) {}
  virtual void SetBookmarkData(TRecordBuffer, const void*) {}
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer) { return bfCurrent; }
  virtual void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) {}
  virtual Integer GetRecordCount() { return -1; }
  virtual Integer GetRecNo() { return -1; }
  virtual bool GetCanModify() { return true; }
  virtual bool FindRecord(bool, bool) { return false; }

  // Opening: OpenCursor(false) runs InternalOpen and fills the buffers; OpenCursor(true) only
  // reads the field definitions. CloseCursor frees the buffers and runs InternalClose.
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  void Loaded() override;

  // Records.
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void ClearCalcFields(TRecordBuffer) {}
  // Computes the calculated fields of `buffer` in the calc-fields state (when there are any).
  virtual void GetCalcFields(TRecordBuffer buffer);
  // Lookup values, then OnCalcFields.
  virtual void CalculateFields(TRecordBuffer buffer);
  virtual bool GetNextRecord();
  virtual bool GetPriorRecord();
  virtual void BlockReadNext() { MoveBy(1); }

  // Fields.
  virtual void CreateFields();
  virtual void DestroyFields();
  // Numbers the data fields from their definitions (checking them with CheckFieldCompatibility),
  // lays out the calculation area and binds lookup fields; false unbinds.
  void BindFields(bool binding);
  virtual void CheckFieldCompatibility(TField* field, TFieldDef* fieldDef);
  void SetBookmarkSize(Integer size) { bookmarkSize_ = size; }
  void SetUniDirectional(bool value) { uniDirectional_ = value; }
  void SetModified(bool value) { modified_ = value; }
  void SetFound(bool value) { found_ = value; }
  void SetDefaultFields(bool value) { defaultFields_ = value; }

  // State.
  void SetState(TDataSetState value);
  // Switches to a state for a moment (reads in the old-value state, filter tests...) without
  // telling the controls; RestoreState with the answer switches back.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);

  // Buffers.
  TRecordBuffer ActiveBuffer() const;
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  TRecordBuffer TempBuffer() const;
  TRecordBuffer Buffers(Integer index) const;
  Integer BufferCount() const { return bufferCount_; }
  Integer RecordCountInBuffers() const { return recordCount_; }
  Integer ActiveRecord() const { return activeRecord_; }
  Integer CurrentRecord() const { return currentRecord_; }

  // Events.
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

 private:
  friend class TDataSetField;

  void DoInternalOpen();
  void SetBufListSize(Integer value);
  void SetBufferCount(Integer value);
  void UpdateBufferCount();
  void ClearBuffers();
  void ActivateBuffers();
  void MoveBuffer(Integer curIndex, Integer newIndex);
  void SetCurrentRecord(Integer index);
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void BeginInsertAppend();
  void EndInsertAppend();
  void PrepareInsertBuffer(bool append);
  void AddRecord(std::initializer_list<Variant> values, bool append);
  void CheckCanModify();
  void CheckBiDirectional() const;
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);
  void FreeFieldBuffers();
  void UpdateCalcFields();
  void AddDataSource(TDataSource* dataSource);
  void RemoveDataSource(TDataSource* dataSource);
  void NotifyNested(TDataEvent event);
  void FieldListChanged() { fieldListBuilt_ = false; }
  void SetActiveRecordIndex(Integer index);
  // Detaches from the dataset field without the inactive check (the field is going away).
  void ReleaseDataSetField();
  template <class Function>
  void ForEachLink(Function function) const;

  std::unique_ptr<TFields> fields_;
  std::unique_ptr<TFieldDefs> fieldDefs_;
  std::unique_ptr<TFieldDefList> fieldDefList_;
  mutable std::vector<TField*> fieldList_;
  mutable bool fieldListBuilt_ = false;

  TDataSetState state_ = dsInactive;
  std::vector<TRecordBuffer> buffers_;  // bufferCount_ + 1 when open, else empty
  Integer bufferCount_ = 0;
  Integer recordCount_ = 0;
  Integer activeRecord_ = 0;
  Integer currentRecord_ = -1;
  TRecordBuffer calcBuffer_ = nullptr;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool found_ = false;
  bool streamedActive_ = false;
  bool defaultFields_ = false;
  bool internalOpenComplete_ = false;
  bool objectView_ = false;
  bool autoCalcFields_ = true;
  bool internalCalcFields_ = false;
  bool uniDirectional_ = false;
  Integer bookmarkSize_ = 0;
  Integer calcFieldsSize_ = 0;
  Integer blockReadSize_ = 0;

  Integer disableCount_ = 0;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;

  AnsiString filterText_;
  bool filtered_ = false;
  TFilterOptions filterOptions_;
  TFilterRecordEvent onFilterRecord_;

  std::vector<TDataSource*> dataSources_;
  TDataSetField* dataSetField_ = nullptr;
  TDataSet* parentDataSet_ = nullptr;  // the dataset of dataSetField_, whose nested list holds this one
  std::vector<TDataSet*> nestedDataSets_;
};

}  // namespace tervane
