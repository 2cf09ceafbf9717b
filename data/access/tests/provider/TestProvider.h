#pragma once
// The test provider's provider object, with its cursor and script processor. RegisterTestProvider
// adds the test-only description "Test" to the registry and registers TTestUniProvider under it.
// Its connection parameters and pool classes are in TestConnectionPool.h.

#include "data/access/provider/UniProvider.h"
#include "data/access/server/ServerCursor.h"

namespace tervane::testing {

// The test provider's cursor parameter value.
class TTestCursor : public TCRCursor {
  TERVANE_CLASS(TTestCursor, TCRCursor)

 public:
  bool CanFetch() const override { return true; }
};

// The test provider's script processor: statements split with the generic SQL lexer.
class TTestScriptProcessor : public TDAScriptProcessor {
  TERVANE_CLASS(TTestScriptProcessor, TDAScriptProcessor)

 public:
  using TDAScriptProcessor::TDAScriptProcessor;
  TParserClass GetParserClass() override;
};

class TTestUniProvider : public TUniProvider {
  TERVANE_CLASS(TTestUniProvider, TUniProvider)

 public:
  static constexpr const char* Name = "Test";

  using TUniProvider::TUniProvider;
  static AnsiString ClassProviderName() { return Name; }
  AnsiString GetProviderName() const override { return Name; }
  // The test connection knows a database and a port (ids 38 and 39).
  bool IsDatabaseSupported() const override { return true; }
  bool IsPortSupported() const override { return true; }
  // Off unless a test switches it on.
  bool IsMultipleTransactionsSupported() const override { return multipleTransactions_; }
  void SetMultipleTransactions(bool value) { multipleTransactions_ = value; }
  bool NeedIndexedArrayFieldNames() const override { return indexedArrayFieldNames_; }
  void SetIndexedArrayFieldNames(bool value) { indexedArrayFieldNames_ = value; }
  // On, as in the base, unless a test switches it off.
  bool IsInOutParamSupported() const override { return inOutParams_; }
  void SetInOutParams(bool value) { inOutParams_ = value; }

  TCRConnectionParametersClass GetConnectionParametersClass() const override;
  TCRConnectionPoolManagerClass GetConnectionPoolingManagerClass() const override;
  TCRConnectionClass GetConnectionClass() const override;
  TCRServerEnumeratorClass GetServerEnumeratorClass() const override;
  TCRTransactionClass GetTransactionClass() const override;
  TSQLParserClass GetParserClass() const override;
  TCRCommandClass GetCommandClass() const override;
  TCRRecordSetClass GetRecordSetClass() const override;
  TDAScriptProcessorClass GetScriptProcessorClass() const override;
  TCRLoaderClass GetLoaderClass() const override;
  // The base dump processor.
  TDADumpProcessorClass GetDumpProcessorClass() const override;
  TFieldTypeMapClass GetFieldTypeMapClass() const override;
  TCRMetaDataClass GetMetaDataClass() const override;
  TConnectDialogServiceClass GetConnectDialogServiceClass() const override;
  TUniSqlFormatterClass GetSqlFormatterClass() const override;
  TConverterManagerClass GetConverterManagerClass() const override;
  // The base's blobs; a cursor parameter gets a TTestCursor.
  TClass GetBlobClass(const TDAParam& param) const override;
  TSharedRef<TCRCursor> CreateCursor(const TDAParam& param) const override;

  // The recording TTestDataSetService.
  TDataSetServiceClass GetDataSetServiceClass() const override;

  // Connection: "ConvertEOL" (Boolean, 28) for TTestConnection. SQL: "AutoCommit" (Boolean, 5) for
  // TTestCommand. Dataset: "FetchAll" (Boolean, 22, default false) for TTestRecordSet and
  // "KeySequence" (text, TestKeySequenceProp) for TTestDataSetService.
  static constexpr TPropId TestKeySequenceProp = 1101;
  TOptionsList& GetConnectionOptions() override;
  TOptionsList& GetSQLOptions() override;
  TOptionsList& GetDataSetOptions() override;

 private:
  bool multipleTransactions_ = false;
  bool indexedArrayFieldNames_ = false;
  bool inOutParams_ = true;
};

// Adds the "Test" description (the registry must exist) and registers the provider.
void RegisterTestProvider();
// Unregisters it and frees the test provider's pool manager.
void UnRegisterTestProvider();

}  // namespace tervane::testing
