#pragma once
// TDADataSetService: the service of a server dataset. It answers what writing changes back needs:
// which table of the query is updated, which fields identify a record (key fields) and which are
// written (data fields), which fields are read-only or get server defaults and origins, and
// whether the dataset can be modified. It owns the SQL generator. The dataset asks it around
// opening, executing and closing for what depends on the server (row count, parameter write
// mode, a running statement). The base answers neutrally; each provider derives its own.
//
// Key fields, in this order: the dataset's KeyFields (strict: an unknown name raises), the
// identity field, the first unique index of the updating table read through the metadata
// component (lenient: a column missing from the query gives no key at all).

#include <memory>
#include <vector>

#include "data/access/components/SQLGenerator.h"
#include "data/memory/dataset/DataSetService.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRCommand;
class TCRFieldDesc;
class TCRRecordSet;
class TCRTableInfo;
class TCRTablesInfo;
class TCustomDAConnection;
class TCustomDADataSet;
class TDAParams;
class TField;

class TDADataSetService : public TDataSetService {
  TERVANE_CLASS(TDADataSetService, TDataSetService)

 public:
  // EAssertionFailed unless `dataSet` is a TCustomDADataSet.
  explicit TDADataSetService(TMemDataSet* dataSet);
  ~TDADataSetService() override;

  TCustomDADataSet* DADataSet() const { return dataSet_; }
  // A TDADataSetUpdater.
  void CreateDataSetUpdater() override;
  TDASQLGenerator& SQLGenerator() const { return *sqlGenerator_; }

  // The number of rows the open statement will return, asked from the server; 0 here.
  virtual Integer GetRecCount() { return 0; }
  // Whether a prepare writes the parameters' values too; false here.
  virtual bool ParamsWriteMode() { return false; }
  // Whether one of the service's own statements is running; false here.
  virtual bool IsExecuting() { return false; }
  virtual void BreakExec() {}
  // Finds the updating table and the identity field, sets the descriptors' read-only flags; once
  // until ResetUpdateInfo.
  void PreInitCursor() override;
  // After the dataset's cursor opened: field origins, defaults, hidden fields, required flags.
  virtual void InitCursor();
  virtual void CloseCursor() {}
  // UpdatingTable changed on an open dataset.
  virtual void UpdatingTableChanged();
  // The record set's fields changed: what was learned about the updating table is outdated.
  virtual void ResetUpdateInfo();
  // The master's values for a detail's parameters; nothing here.
  virtual void UpdateMasterParams(TDAParams& /*params*/) {}
  virtual bool CanModify();
  // KeyFields changed: the key lists are found again on their next use.
  void KeyFieldsChanged() { keyValid_ = keyAllValid_ = false; }
  // Every data field with a descriptor takes the server's default text.
  virtual void FillFieldsDefaultValues();
  virtual void OpenNextResult();
  // A provider that knows the key fields by itself gives their names (";"-separated); false here.
  virtual bool KnowsProviderKeyFields(AnsiString& /*keyFields*/) { return false; }

  // The fields for the generator; `allTables` also takes fields of tables other than the updating
  // one (refresh of a multi-table query).
  TKeyAndDataFields GetKeyAndDataFields(bool allTables);
  std::vector<TCRFieldDesc*> GetKeyFieldDescs(bool allTables);
  std::vector<TCRFieldDesc*> GetDataFieldDescs(bool allTables);
  // The updating table's position in the record set's table list; -1 when none.
  Integer UpdatingTableIndex() const { return updatingTableIndex_; }
  // Set when the table list was empty and the table came from UpdatingTable.
  bool UpdatingTableFromProperty() const { return fromProperty_; }
  TCRTableInfo* GetUpdatingTableInfo() const;
  TCRFieldDesc* IdentityField() const { return identityField_; }
  TField* KeyGeneratorField() const { return keyGeneratorField_; }
  bool HasWritableFields() const { return writableFields_; }
  // Quoted when QuoteNames is set or the dialect needs it.
  AnsiString QuoteNameIfNeeded(const AnsiString& name) const;

  // The dataset's pieces the generator and the updater use.
  TCRRecordSet* IRecordSet() const;
  TCRCommand* ICommand() const;
  TCRTablesInfo* TablesInfo() const;
  TCustomDAConnection* UsedConnection() const;
  bool FullRefresh() const;
  bool DMLRefresh() const;
  bool IsApplyingCachedUpdates() const;
  bool AutoCommit() const;
  const AnsiString& KeyFields() const;
  void BeginConnection();
  void EndConnection();

  // Rowset XML: a server descriptor of a named table also gets "rs:basetable".
  void WriteFieldXMLAttributes(TField* field, TFieldDesc* desc, XmlTextWriter& writer,
                               const AnsiString& fieldName) override;

 protected:
  virtual std::unique_ptr<TDASQLGenerator> CreateSQLGenerator();
  void SetSQLGenerator(std::unique_ptr<TDASQLGenerator> generator) { sqlGenerator_ = std::move(generator); }
  // EDatabaseError "Wrong UpdatingTable value - table %s is unknown".
  virtual void FindUpdatingTable();
  virtual void InitFieldsInfo();
  virtual void FillFieldOrigin(TField* field, TCRFieldDesc* desc);
  virtual void SetFieldDescsReadOnly();
  virtual bool ProviderSetsFieldOrigins() { return true; }
  virtual void RequestFieldsInfo() {}
  virtual TCRFieldDesc* DetectIdentityField() { return nullptr; }
  virtual TField* DetectKeyGeneratorField() { return nullptr; }
  virtual std::vector<TField*> GetHiddenFields() { return {}; }
  virtual bool KeyFieldsDependOnTables() { return false; }
  virtual bool IdentityFieldIsData() { return false; }
  virtual std::vector<TCRFieldDesc*> FillKeyFieldDescs(bool allTables);
  virtual std::vector<TCRFieldDesc*> FillDataFieldDescs(bool allTables);
  virtual AnsiString GetCurrentSchema() { return {}; }
  virtual bool ReservedServiceQuery() { return false; }
  // The columns of the table's first unique index (or of the named one), joined by ";".
  virtual AnsiString GetKeyFieldsFromIndex(const AnsiString& tableName, const AnsiString& indexName);

  // EDatabaseError "%s: Key field '%s' not found" in the strict mode; the lenient mode answers an
  // empty list instead.
  std::vector<TCRFieldDesc*> ParseKeyFields(const AnsiString& text, bool strict);
  bool IsDataField(TCRFieldDesc* desc, bool allTables);
  // UpdatingTableChanged: only the data fields' field objects stay writable.
  void SetFieldsReadOnly();

 private:
  TCustomDADataSet* dataSet_;
  std::unique_ptr<TDASQLGenerator> sqlGenerator_;
  Integer updatingTableIndex_ = -1;
  bool fromProperty_ = false;
  bool prepared_ = false;
  TCRFieldDesc* identityField_ = nullptr;
  TField* keyGeneratorField_ = nullptr;
  bool writableFields_ = false;
  std::vector<TCRFieldDesc*> keyFieldDescs_;
  std::vector<TCRFieldDesc*> keyFieldDescsAll_;
  std::vector<TCRFieldDesc*> dataFieldDescs_;
  std::vector<TCRFieldDesc*> dataFieldDescsAll_;
  bool keyValid_ = false;
  bool keyAllValid_ = false;
  bool dataValid_ = false;
  bool dataAllValid_ = false;
};

}  // namespace tervane
