#pragma once
// TPgSQLRecordSet: the PostgreSQL record set. It owns a TPgSQLCommand, describes its fields from
// the row description of the prepared statement (or of a reference cursor a function returned),
// fetches rows all at once or in blocks of FetchRows through the protocol, converting every value
// from its text or binary wire form straight into the record, makes the value objects PostgreSQL
// columns need (large objects, reference cursors, composite rows, date-time, interval and geometric
// objects), and on request asks the catalog for the real column names, tables, not-null flags and
// defaults. A composite column (with UseCompositeTypes) is followed by its attributes as
// sub-fields, read from and written to the column's row.
//
// A SELECT fetched in blocks needs a transaction for its server cursor: outside one it runs on the
// connection's fetch connection, or, with CursorWithHold, through a WITH HOLD cursor.

#include <vector>

#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/postgresql/server/PgCursor.h"
#include "data/postgresql/server/PgPropIds.h"
#include "data/postgresql/server/PgSQLCommand.h"

namespace tervane {

class TPgSQLConnection;
class TPgSQLNet;

class TPgSQLFieldDesc : public TCRFieldDesc {
  TERVANE_CLASS(TPgSQLFieldDesc, TCRFieldDesc)

 public:
  TPgSQLFieldDesc() = default;

  // The column arrives in text form.
  bool TextFormat() const { return textFormat_; }
  void SetTextFormat(bool value) { textFormat_ = value; }
  // The column's table (0 for a computed column) and attribute number (negative: system column).
  Integer TableOID() const { return tableOID_; }
  void SetTableOID(Integer value) { tableOID_ = value; }
  SmallInt TableColumn() const { return tableColumn_; }
  void SetTableColumn(SmallInt value) { tableColumn_ = value; }

 private:
  bool textFormat_ = false;
  Integer tableOID_ = 0;
  SmallInt tableColumn_ = 0;
};

class TPgSQLRecordSet : public TCRRecordSet {
  TERVANE_CLASS(TPgSQLRecordSet, TCRRecordSet)

 public:
  // FetchAll on, FetchRows 25.
  TPgSQLRecordSet();
  ~TPgSQLRecordSet() override;

  TPgSQLCommand& Command() const { return *command_; }
  // The connection the command runs on (the connection or its fetch connection).
  TPgSQLConnection* UsedConnection() const;

  void CreateCommand() override;
  void SetCommand(std::unique_ptr<TCRCommand> command) override;
  void InternalPrepare() override;
  void InternalUnprepare() override;
  void InternalOpen(bool disableInitFields) override;
  void InternalClose() override;
  void InternalInitFields() override;
  bool IsFullReopen() override;
  void Reopen() override;
  TFieldDescClass GetFieldDescClass() override;
  void ClearFields() override;
  // Date-time values of a column of lower precision are rounded to it.
  void PutFieldData(TFieldDesc* field, void* fieldAddr, bool convert, bool extra, const void* value) override;
  bool IsBlobFieldType(Word dataType) override;
  bool IsComplexFieldType(Word dataType) override;
  void CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs) override;
  // Date-time, interval and geometric objects are copied by value into the destination's objects.
  void CopyComplexFields(void* source, void* dest, bool withBlobs) override;
  // Date-time objects compare with text, a date-time number or an object of their kind; intervals
  // with text or an interval; geometric objects by their text forms.
  int CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field) override;
  void SetToEnd() override;
  bool Fetch(bool backward) override;
  // Nulls sort last, as the server sorts them.
  int CompareFieldValue(void* recA, void* recB, Byte flags, TFieldDesc* field) override;
  // The base's keys with nulls last; the objects compared above keep the record comparison.
  TSortKeyPlan SortKeyPlan(const TSortColumn& column) override;
  bool NeedDescribeAfterExecute() override;
  void InternalOpenBody(bool disableInitFields) override;
  void ExecCommand() override;
  void FetchAll() override;
  bool CanDisconnect() override;
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;

  // One block; `endOfData` is set when the statement has no more rows (or the fetch failed).
  bool FetchBlock(bool backward, bool& endOfData);
  // The catalog query for real column names, tables, defaults and not-null flags.
  void DescribeFieldsExt();

  bool Describing() const { return describing_; }
  // Opening, the statement's result is rows, a lone void column too (an empty value); executed, a
  // void result is no rows.
  bool Opening() const { return opening_; }
  bool CacheBlobs() const { return cacheBlobs_; }
  bool DeferredBlobRead() const { return deferredBlobRead_; }
  bool CursorsAsText() const { return cursorsAsText_; }
  bool UnknownAsString() const { return unknownAsString_; }
  bool CursorWithHold() const { return cursorWithHold_; }
  // The cursor being read: the command's own, or a cursor-valued output parameter's.
  TPgCursor* Cursor() const { return cursor_; }

 private:
  static void ReadFieldProc(void* target, TPgSQLNet& buffer, Integer length, Integer column, Integer row,
                            void* extra);
  void ReadField(TPgSQLNet& buffer, Integer length, Integer column, Integer row, TBlockHeader* block);
  // Whether a fetch holds the field's values as held texts (FetchedText.h): text large objects.
  static bool HoldsText(const TFieldDesc& field) { return field.DataType() == dtMemo || field.DataType() == dtWideMemo; }
  // Sets the flag for a scope and clears it again.
  class THoldingTexts {
   public:
    explicit THoldingTexts(bool& flag) : flag_(flag) { flag_ = true; }
    ~THoldingTexts() { flag_ = false; }
    THoldingTexts(const THoldingTexts&) = delete;
    THoldingTexts& operator=(const THoldingTexts&) = delete;

   private:
    bool& flag_;
  };
  Integer FetchRowsBlock(bool backward);
  void ReadLargeObjects(TItemHeader* from);
  void DescribeField(TPgSQLFieldDesc& field, const TPgSQLItemDesc& desc, Integer fieldNo);
  TPgSQLConnection& Connection() const;

  TPgSQLCommand* command_ = nullptr;
  TPgCursor* cursor_ = nullptr;
  std::vector<Integer> columnMap_;
  bool describing_ = false;
  bool opening_ = false;
  bool extInfoDeferred_ = false;
  Integer fetchedCount_ = 0;
  bool cacheBlobs_ = false;
  bool deferredBlobRead_ = false;
  bool cursorsAsText_ = false;
  bool unknownAsString_ = false;
  bool cursorWithHold_ = false;
  // The statement runs on the record set's own connection outside a transaction: its portal ends
  // with the execution, so every row is read then.
  bool rowsEndWithExecution_ = false;
  // Set while FetchRowsBlock fills a block: CreateComplexField leaves text large objects to ReadField.
  bool holdingTexts_ = false;
};

}  // namespace tervane
