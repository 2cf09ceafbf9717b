#pragma once
// TCRMetaData: the abstract metadata object: it answers catalog questions (which tables, columns,
// procedures, indexes, constraints exist) as record stores with fixed column names. The metadata
// component asks it for one kind with restrictions (name=value lines; a missing or empty value
// does not restrict) and shows the store it gets back. A provider derives its metadata object: it
// answers most kinds with a catalog query on its record set, and a few row by row in the local
// store (the kinds and restrictions answers of the base are built so).
//
// An answer stays the metadata object's: the caller closes it before asking again. The local
// store is closed anyway before a new answer is described in it.

#include <initializer_list>
#include <memory>
#include <vector>

#include "data/access/server/DataHelper.h"
#include "data/memory/memstore/MemData.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRConnection;
class TCRRecordSet;
class TCRTransaction;
class TStrings;

// The metadata object's local store. Its columns are set by the metadata object and survive
// closing (the answer's reader closes it, the columns stay described) and a reader's describing
// of the fields again; only the next answer's columns replace them.
class TMetaDataMemData : public TMemData {
  TERVANE_CLASS(TMetaDataMemData, TMemData)

 public:
  ~TMetaDataMemData() override;

  // Closes the store and forgets its columns.
  void ClearColumns();
  // Appends a column; InitFields lays the columns out.
  void AddColumn(const AnsiString& name, Word dataType, Integer length, Integer size);

  void InternalInitFields() override;
  void Close() override;

 private:
  struct TColumn {
    AnsiString Name;
    Word DataType;
    Integer Length;
    Integer Size;
  };
  std::vector<TColumn> columns_;
};

class TCRMetaData : public TObject {
  TERVANE_CLASS(TCRMetaData, TObject)

 public:
  TCRMetaData(const TCRMetaData&) = delete;
  TCRMetaData& operator=(const TCRMetaData&) = delete;
  ~TCRMetaData() override;

  // Hands the record set the connection and the transaction, then answers the kind, trimmed and
  // in lower case. "Unsupported metadata kind" for a kind the object does not answer.
  TData& GetMetaData(TCRConnection* connection, TCRTransaction* transaction, const AnsiString& kind,
                     const TStrings& restrictions);

  // The provider's record set for catalog queries.
  virtual std::unique_ptr<TCRRecordSet> CreateRecordSet() = 0;
  // `kind` is trimmed and in lower case; the empty kind is "metadatakinds".
  virtual TData& InternalGetMetaData(const AnsiString& kind, const TStrings& restrictions);

  virtual void CreateMetaDataKindsFields();
  // The kinds this object answers, in their display spelling.
  virtual void GetMetaDataKindsList(TStrings& list);
  virtual TData& GetMetaDataKinds();
  virtual void CreateRestrictionsFields();
  // The restriction names of `kind` (in lower case); none for a kind without restrictions.
  virtual void GetRestrictionsList(TStrings& list, const AnsiString& kind);
  // With METADATA_NAME given, the restrictions of that kind; otherwise those of every kind of
  // GetMetaDataKindsList, in its order.
  virtual TData& GetRestrictions(const TStrings& restrictions);

  virtual void CreateTablesFields();
  virtual TData& GetTables(const TStrings& restrictions) = 0;
  virtual void CreateColumnsFields();
  virtual TData& GetColumns(const TStrings& restrictions) = 0;
  virtual void CreateProceduresFields();
  virtual TData& GetProcedures(const TStrings& restrictions) = 0;
  virtual void CreateProcedureParametersFields();
  virtual TData& GetProcedureParameters(const TStrings& restrictions) = 0;
  virtual void CreateIndexesFields();
  virtual TData& GetIndexes(const TStrings& restrictions) = 0;
  virtual void CreateIndexColumnsFields();
  virtual TData& GetIndexColumns(const TStrings& restrictions) = 0;
  virtual void CreateConstraintsFields();
  virtual TData& GetConstraints(const TStrings& restrictions) = 0;
  // "Unsupported metadata kind" in the base.
  virtual TData& GetDatabases(const TStrings& restrictions);
  virtual void CreateDatabasesFields();
  // "Unsupported metadata kind" in the base.
  virtual TData& GetDataTypes(const TStrings& restrictions);
  virtual TData& GetUsers(const TStrings& restrictions);
  virtual TData& GetRoles(const TStrings& restrictions);
  virtual TData& GetUserDefinedTypes(const TStrings& restrictions);
  virtual TData& GetPackages(const TStrings& restrictions);

  TMetaDataMemData& MemData() const { return *memData_; }
  // Created by CreateRecordSet on first use: fetches all rows, in records of its own, without
  // mapping rules.
  TCRRecordSet& RecordSet();
  TDataHelper& MemDataWriter() const { return *memDataWriter_; }
  TDataHelper& RecordSetWriter();
  // The comparison operator of restriction conditions: "=".
  const AnsiString& Operator() const { return operator_; }

 protected:
  TCRMetaData();

  // Appends a column to the local store: its size follows from the type and the length (text of
  // `length` characters), its number from its place.
  void AddField(const AnsiString& name, Word dataType, Integer length = 0);
  // Appends `column operator 'value'` (the value normalised as a bare name, inner quotes doubled)
  // to a condition, after " AND " when the condition is not empty; nothing when the value
  // normalises to nothing. With `addNull` an empty value appends `column IS NULL`.
  void AddWhere(AnsiString& condition, const AnsiString& column, bool addNull, const AnsiString& value);
  struct TMetaDataField {
    const char* Name;
    Word DataType;
    Integer Length = 0;
  };
  // The local store's columns: the old ones cleared, these added and laid out.
  void DefineFields(std::initializer_list<TMetaDataField> fields);
  // Closes the local store and forgets its columns (the writer's buffer first: its layout goes).
  void ClearMemDataFields();
  // Opens the local store and gives its writer a buffer for its rows.
  void OpenMemData();
  // The local store, moved to its first row (the writer's buffer released).
  TData& MemDataAnswer();

 private:
  std::unique_ptr<TMetaDataMemData> memData_;
  std::unique_ptr<TCRRecordSet> recordSet_;
  std::unique_ptr<TDataHelper> memDataWriter_;
  std::unique_ptr<TDataHelper> recordSetWriter_;
  AnsiString operator_ = "=";
};

using TCRMetaDataClass = TMetaClass<TCRMetaData>;

}  // namespace tervane
