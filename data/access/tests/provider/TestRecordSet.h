#pragma once
// The test provider's record set: it describes its fields from the columns of its command's result
// and fetches the rows in blocks of FetchRows (at least 1) rows through the command's cursor, so
// a test chooses the block size and sees every fetch, the end of the data and unidirectional mode
// at work. It can fetch back (SetCanFetchBack) over the rows before the command's start row.

#include "data/access/server/ServerRecordSet.h"
#include "data/access/tests/provider/TestCallLog.h"
#include "data/access/tests/provider/TestCommand.h"

namespace tervane::testing {

class TTestRecordSet : public TCRRecordSet {
  TERVANE_CLASS(TTestRecordSet, TCRRecordSet)

 public:
  TTestRecordSet();

  TTestCommand& Command() const { return static_cast<TTestCommand&>(*GetCommand()); }
  // The property ids and values it was given.
  const TTestCallLog& Log() const { return log_; }
  TTestCallLog& Log() { return log_; }

  // Records the call, then the base's; a refused property raises instead of the base's call.
  bool SetProp(TPropId id, const Variant& value) override;
  void RefuseProp(TPropId id) { refusedProp_ = id; }

  void CreateCommand() override;
  bool CanFetchBack() override { return canFetchBack_; }
  void SetCanFetchBack(bool value) { canFetchBack_ = value; }
  // The statement's kind becomes known on the server.
  void InternalPrepare() override;
  void ExecCommand() override;
  void InternalInitFields() override;
  // A fetch of all rows runs as such on the cursor (csFetchingAll) until it ends or is broken off.
  void FetchAll() override;
  // Fetches every row first, as a provider's record set does before it goes to the last one.
  void SetToEnd() override;
  // One block; nothing before the statement is executed, nor forward once its rows are all read.
  bool Fetch(bool backward) override;
  // Object, array and nested-table columns hold a TTestObject.
  bool IsComplexFieldType(Word dataType) override;
  void CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs) override;
  // An edited record's stored copy gets the object values too.
  void CopyComplexFields(void* source, void* dest, bool withBlobs) override;

 private:
  bool FetchBlock(bool backward);
  void PutRow(void* record, const TTestCommand::TRow& row);
  // The sub-fields of an object column from a Variant array of their values in order.
  void PutObject(void* record, TFieldDesc* field, const Variant& values);

  TTestCallLog log_;
  bool canFetchBack_ = false;
  TPropId refusedProp_ = -1;
};

}  // namespace tervane::testing
