#pragma once
// TCRLoader: the abstract bulk loader: values put column by column and row by row into one table,
// which a provider turns into its fast load protocol. The owner sets the connection, the
// transaction, the table name and the columns, then Prepare starts the load; PutColumnData takes
// the values (rows from 1, columns from 0, row after row), DoLoad writes the last row and Finish
// ends the load; Reset before another load.

#include <memory>

#include "data/access/common/PropIds.h"
#include "data/access/server/ServerRecordSet.h"
#include "platform/classes/List.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCRConnection;
class TCRTransaction;
class TFieldDesc;

// One target column. A provider derives its own with attributes of its protocol.
class TCRLoaderColumn : public TObject {
  TERVANE_CLASS(TCRLoaderColumn, TObject)

 public:
  TCRLoaderColumn() = default;

  // The name as the load statement names it.
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { name_ = value; }
  // The internal data type code.
  Word DataType() const { return dataType_; }
  void SetDataType(Word value) { dataType_ = value; }
  // Non-numeric types: characters of text, bytes of byte values; and the size in a record.
  Integer Size() const { return size_; }
  void SetSize(Integer value) { size_ = value; }
  Integer DataSize() const { return dataSize_; }
  void SetDataSize(Integer value) { dataSize_ = value; }
  // Numeric types.
  Integer Precision() const { return precision_; }
  void SetPrecision(Integer value) { precision_ = value; }
  Integer Scale() const { return scale_; }
  void SetScale(Integer value) { scale_ = value; }

 private:
  AnsiString name_;
  Word dataType_ = 0;
  Integer size_ = 0;
  Integer dataSize_ = 0;
  Integer precision_ = 0;
  Integer scale_ = 0;
};

using TCRLoaderColumnClass = TMetaClass<TCRLoaderColumn>;

// The loader's columns; the list owns them.
class TCRLoaderColumns : public TObjectList {
  TERVANE_CLASS(TCRLoaderColumns, TObjectList)

 public:
  TCRLoaderColumns() : TObjectList(true) {}

  Integer Add(std::unique_ptr<TCRLoaderColumn> column) { return TObjectList::Add(std::move(column)); }
  // From 0.
  TCRLoaderColumn* GetItem(Integer index) const { return static_cast<TCRLoaderColumn*>(Items(index)); }
};

class TCRLoader : public TObject {
  TERVANE_CLASS(TCRLoader, TObject)

 public:
  TCRLoader();
  TCRLoader(const TCRLoader&) = delete;
  TCRLoader& operator=(const TCRLoader&) = delete;
  ~TCRLoader() override;

  // The provider's record set class: EAssertionFailed in the base.
  virtual TCRRecordSetClass GetRecordSetClass() const;
  virtual void SetConnection(TCRConnection* connection);
  virtual void SetTransaction(TCRTransaction* transaction);
  // Copies a record set's field description: name and type; precision and scale for numeric
  // types, size and data size for the others. A provider copies its own attributes after it.
  virtual void FillColumn(TCRLoaderColumn& column, const TFieldDesc& field);
  // The provider starts the load (the last step of Prepare); nothing in the base.
  virtual void BeginLoad();
  // The provider takes a value PutColumnData has accepted; nothing in the base.
  virtual void DoPutColumnData(Integer column, Integer row, const Variant& value);
  // Any id: EAssertionFailed naming it.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);
  virtual TCRLoaderColumnClass GetColumnClass() const;
  // "TableName must be defined" for a blank table name; then Reset and BeginLoad.
  virtual void Prepare();
  // No row is being filled, none loaded.
  virtual void Reset();
  // The provider writes the row still being filled; nothing in the base.
  virtual void DoLoad();
  // The provider ends the load; nothing in the base.
  virtual void Finish();
  // Accepts a value of the row being filled (last row + 1) or of the next one (last row + 2), at
  // least row 1, for a column from 0 to the column count - 1. "Invalid column number" is checked
  // before "Invalid row number"; a refused value changes nothing.
  virtual void PutColumnData(Integer column, Integer row, const Variant& value);

  TCRConnection* GetConnection() const { return connection_; }
  TCRTransaction* GetTransaction() const { return transaction_; }
  const AnsiString& TableName() const { return tableName_; }
  void SetTableName(const AnsiString& value) { tableName_ = value; }
  TCRLoaderColumns& Columns() const { return *columns_; }
  // The row being filled, from 0; -1 when none.
  Integer LastRow() const { return lastRow_; }
  // Rows written to the server so far; providers count them.
  Integer LoadedRows() const { return loadedRows_; }
  bool SkipReadOnlyFieldDescs() const { return skipReadOnlyFieldDescs_; }
  void SetSkipReadOnlyFieldDescs(bool value) { skipReadOnlyFieldDescs_ = value; }

 protected:
  void SetLoadedRows(Integer value) { loadedRows_ = value; }
  // PutColumnData's checks and bookkeeping, for a provider whose override takes the value itself
  // (inline: a bulk load passes here for every value).
  void AcceptColumnData(Integer column, Integer row) {
    if (column < 0 || column >= columns_->Count()) RaiseInvalidColumnNumber();
    // Wide arithmetic: last row + 2 must not overflow for the largest row numbers.
    const Int64 filling = Int64{lastRow_} + 1;
    if (row < filling || row < 1 || row > filling + 1) RaiseInvalidRowNumber();
    lastRow_ = row - 1;
  }

 private:
  [[noreturn]] static void RaiseInvalidColumnNumber();
  [[noreturn]] static void RaiseInvalidRowNumber();

  TCRConnection* connection_ = nullptr;
  TCRTransaction* transaction_ = nullptr;
  AnsiString tableName_;
  std::unique_ptr<TCRLoaderColumns> columns_;
  Integer lastRow_ = -1;
  Integer loadedRows_ = 0;
  bool skipReadOnlyFieldDescs_ = true;
};

using TCRLoaderClass = TMetaClass<TCRLoader>;

}  // namespace tervane
