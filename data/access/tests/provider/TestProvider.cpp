/*
 * Names the concrete classes that make up the test provider and enters the provider in the
 * registry. The class getters return class references: the test classes where behaviour is
 * recorded or scripted, the library's own for the server enumerator, dump processor, connect
 * dialog and SQL formatter. The option lists tie an option's name to a property id and to the
 * class that receives it. Cursor parameters are the one kind of value handled here; other
 * parameters go to the base.
 */
#include "data/access/tests/provider/TestProvider.h"

#include "data/access/sql/DAParams.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestConnectionPool.h"
#include "data/access/tests/provider/TestDataSetService.h"
#include "data/access/tests/provider/TestMetaData.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestTransaction.h"
#include "data/memory/sql/SQLParser.h"

namespace tervane::testing {

TCRConnectionParametersClass TTestUniProvider::GetConnectionParametersClass() const {
  return TCRConnectionParametersClass::Of<TTestConnectionParameters>();
}
TCRConnectionPoolManagerClass TTestUniProvider::GetConnectionPoolingManagerClass() const {
  return TCRConnectionPoolManagerClass::Of<TTestConnectionPoolManager>();
}
TCRConnectionClass TTestUniProvider::GetConnectionClass() const { return TCRConnectionClass::Of<TTestConnection>(); }
TCRServerEnumeratorClass TTestUniProvider::GetServerEnumeratorClass() const {
  return TCRServerEnumeratorClass::Of<TCRServerEnumerator>();
}
TCRTransactionClass TTestUniProvider::GetTransactionClass() const {
  return TCRTransactionClass::Of<TTestTransaction>();
}
// Asks the command for its parser, so the provider and the command cannot disagree on how a
// statement is read. The script processor names its own parser below.
TSQLParserClass TTestUniProvider::GetParserClass() const { return TTestCommand::GetParserClass(); }
TCRCommandClass TTestUniProvider::GetCommandClass() const { return TCRCommandClass::Of<TTestCommand>(); }
TCRRecordSetClass TTestUniProvider::GetRecordSetClass() const { return TCRRecordSetClass::Of<TTestRecordSet>(); }
TParserClass TTestScriptProcessor::GetParserClass() { return TParserClass::Of<TSQLParser>(); }

TDAScriptProcessorClass TTestUniProvider::GetScriptProcessorClass() const {
  return TDAScriptProcessorClass::Of<TTestScriptProcessor>();
}
TDADumpProcessorClass TTestUniProvider::GetDumpProcessorClass() const {
  return TDADumpProcessorClass::Of<TDADumpProcessor>();
}
// The test provider has no loader, field type map or converter manager of its own.
TCRLoaderClass TTestUniProvider::GetLoaderClass() const { return TCRLoaderClass(); }
TFieldTypeMapClass TTestUniProvider::GetFieldTypeMapClass() const { return TFieldTypeMapClass(); }
TCRMetaDataClass TTestUniProvider::GetMetaDataClass() const { return TCRMetaDataClass::Of<TTestMetaData>(); }
TConnectDialogServiceClass TTestUniProvider::GetConnectDialogServiceClass() const {
  return TConnectDialogServiceClass::Of<TConnectDialogService>();
}
TUniSqlFormatterClass TTestUniProvider::GetSqlFormatterClass() const {
  return TUniSqlFormatterClass::Of<TUniSqlFormatter>();
}
TConverterManagerClass TTestUniProvider::GetConverterManagerClass() const { return TConverterManagerClass(); }

// Must pick out the same parameters as CreateCursor: the class told here is the class of the
// object made there.
TClass TTestUniProvider::GetBlobClass(const TDAParam& param) const {
  if (param.DataType() == ftCursor) return &TTestCursor::StaticClass();
  return TUniProvider::GetBlobClass(param);
}

TSharedRef<TCRCursor> TTestUniProvider::CreateCursor(const TDAParam& param) const {
  // Adopt takes over the new cursor, so the returned reference is its owner.
  if (param.DataType() == ftCursor) return TSharedRef<TCRCursor>::Adopt(new TTestCursor());
  return TUniProvider::CreateCursor(param);
}

TOptionsList& TTestUniProvider::GetConnectionOptions() {
  return OptionsList(okConnection, [](TOptionsList& list) {
    // The arguments are the option's name, the property id it sets, the class it is meant for and
    // its default value.
    list.Add(std::make_unique<TBooleanOption>("ConvertEOL", prConvertEOL,
                                              std::vector<TClass>{&TTestConnection::StaticClass()}, Variant(false)));
  });
}

TOptionsList& TTestUniProvider::GetSQLOptions() {
  return OptionsList(okSQL, [](TOptionsList& list) {
    // On by default, unlike the other two Boolean options here.
    list.Add(std::make_unique<TBooleanOption>("AutoCommit", prAutoCommit,
                                              std::vector<TClass>{&TTestCommand::StaticClass()}, Variant(true)));
  });
}

TOptionsList& TTestUniProvider::GetDataSetOptions() {
  return OptionsList(okDataSet, [](TOptionsList& list) {
    list.Add(std::make_unique<TBooleanOption>("FetchAll", prFetchAll,
                                              std::vector<TClass>{&TTestRecordSet::StaticClass()}, Variant(false)));
    // The id is the test provider's own constant, and the option goes to the dataset service
    // rather than to the record set as FetchAll does.
    list.Add(std::make_unique<TStringOption>("KeySequence", TestKeySequenceProp,
                                             std::vector<TClass>{&TTestDataSetService::StaticClass()}, Variant("")));
  });
}

TDataSetServiceClass TTestUniProvider::GetDataSetServiceClass() const {
  return TDataSetServiceClass::Of<TTestDataSetService>();
}

void RegisterTestProvider() {
  // The description goes in before the provider class, which is registered under it by the same
  // name.
  UniProviders().RegisterProviderDesc(TTestUniProvider::Name, "Test", "", "Test provider", "testprovider");
  UniProviders().RegisterProvider(TUniProviderClass::Of<TTestUniProvider>());
}

void UnRegisterTestProvider() {
  UniProviders().UnRegisterProvider(TUniProviderClass::Of<TTestUniProvider>());
  // Comes after the provider has left the registry, so that a lookup there no longer leads to the
  // pool manager being freed.
  TTestConnectionPoolManager::FreeInstance();
}

}  // namespace tervane::testing
