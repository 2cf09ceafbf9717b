#pragma once
// TPostgreSQLUniProvider: what makes a universal component a PostgreSQL component. It names the
// provider's server classes, declares the PostgreSQL options with their kinds, defaults and
// property ids, and sets four fixed type-mapping switches on every PostgreSQL connection it
// configures (date-time, geometric and composite values as plain types, intervals as text):
// lines cannot change them.
//
// The program registers it at start, after the registry exists (RegisterPostgreSQLProvider),
// before any form's connection looks for "PostgreSQL".

#include "data/access/network/ConnectDialogService.h"
#include "data/access/provider/UniProvider.h"
#include "data/memory/dataset/MemDataSet.h"
#include "platform/core/EnumTypeInfo.h"

namespace tervane {

class TPostgreSQLUniProvider : public TUniProvider {
  TERVANE_CLASS(TPostgreSQLUniProvider, TUniProvider)

 public:
  static constexpr const char* Name = "PostgreSQL";

  using TUniProvider::TUniProvider;
  static AnsiString ClassProviderName() { return Name; }
  AnsiString GetProviderName() const override { return Name; }
  bool IsDatabaseSupported() const override { return true; }
  bool IsPortSupported() const override { return true; }

  TCRConnectionParametersClass GetConnectionParametersClass() const override;
  TCRConnectionPoolManagerClass GetConnectionPoolingManagerClass() const override;
  TCRConnectionClass GetConnectionClass() const override;
  TCRServerEnumeratorClass GetServerEnumeratorClass() const override;
  TCRTransactionClass GetTransactionClass() const override;
  TSQLParserClass GetParserClass() const override;
  TCRCommandClass GetCommandClass() const override;
  TCRRecordSetClass GetRecordSetClass() const override;
  // The dataset service of the provider's datasets.
  TDataSetServiceClass GetDataSetServiceClass() const override;
  // TPgScriptProcessor.
  TDAScriptProcessorClass GetScriptProcessorClass() const override;
  // The component layer's dump processor, until the provider has its own.
  TDADumpProcessorClass GetDumpProcessorClass() const override;
  TCRLoaderClass GetLoaderClass() const override;
  TCRAlerterClass GetAlerterClass() const override;
  TFieldTypeMapClass GetFieldTypeMapClass() const override;
  TCRMetaDataClass GetMetaDataClass() const override;
  TConnectDialogServiceClass GetConnectDialogServiceClass() const override;
  TUniSqlFormatterClass GetSqlFormatterClass() const override;
  TConverterManagerClass GetConverterManagerClass() const override;
  // Blob and memo: TCompressedBlob; the large-object type (ftOraBlob): TPgSQLLargeObject; cursor:
  // TPgRefCursor; "Unknown data type" otherwise.
  TClass GetBlobClass(const TDAParam& param) const override;
  TSharedRef<TBlob> CreateBlob(const TDAParam& param) const override;
  TSharedRef<TCRCursor> CreateCursor(const TDAParam& param) const override;

  // A TPgSQLConnection first gets the four fixed switches; then the base applies the lines.
  void SetObjectProps(TObject& object, const TStrings& options, bool initial) override;

  TOptionsList& GetConnectionOptions() override;
  TOptionsList& GetSQLOptions() override;
  TOptionsList& GetDataSetOptions() override;
  TOptionsList& GetLoaderOptions() override;

  // The enumerations the options name.
  static const TEnumTypeInfo& ProtocolVersionInfo();
  static const TEnumTypeInfo& SSLModeInfo();
  static const TEnumTypeInfo& SequenceModeInfo();
};

// The connect dialog's answers for PostgreSQL: the database offered first is "template1".
class TPgConnectDialogService : public TConnectDialogService {
  TERVANE_CLASS(TPgConnectDialogService, TConnectDialogService)

 public:
  TPgConnectDialogService() = default;
  AnsiString GetDefaultDatabase() const override { return "template1"; }
};

// Registers the provider under "PostgreSQL" (the registry must exist); once.
void RegisterPostgreSQLProvider();
// Frees the registered provider.
void UnRegisterPostgreSQLProvider();

}  // namespace tervane
