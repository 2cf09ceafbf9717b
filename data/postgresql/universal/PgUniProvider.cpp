/*
 * Ties the universal components to the PostgreSQL classes: the getters name the class for each
 * role, and the option lists say which property of which class an option line sets, with its
 * default. Options and getters have to agree, since an option reaches only objects of its target
 * classes. Blob and cursor parameters go through one type switch that both creation methods
 * consult. Configuring a connection first sets fixed type-mapping switches and then lets the base
 * class apply the option lines. Registration makes all this available by provider name, and
 * unregistration also ends the connection pool.
 */
#include "data/postgresql/universal/PgUniProvider.h"

#include <memory>
#include <vector>

#include "data/access/common/DataAccessText.h"
#include "data/access/sql/DAParams.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/dataset/PgDumpProcessor.h"
#include "data/postgresql/dataset/PgSQLGenerator.h"
#include "data/postgresql/server/PgConnectionPool.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgPropIds.h"
#include "data/postgresql/server/PgSQLAlerter.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/server/PgSQLMetaData.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/sql/PgScriptProcessor.h"
#include "data/postgresql/sql/PgSqlFormatter.h"
#include "data/postgresql/types/PgDataTypeMap.h"
#include "data/postgresql/universal/PgServerEnumerator.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

// The dataset service's option ids.
constexpr TPropId prServiceAutoDeleteBlob = 101;
// The three service ids are used only by options that target the dataset service; the record set's
// options in the same list use ids declared elsewhere.
constexpr TPropId prServiceKeySequence = 102;
constexpr TPropId prServiceSequenceMode = 103;

// A braced list cannot be kept beyond the call it is written in, so it is copied into a vector
// that several options can share.
std::vector<TClass> Targets(std::initializer_list<TClass> classes) { return std::vector<TClass>(classes); }

}  // namespace

// The names stand in ordinal order, because the option's default is given as the ordinal of pv30.
// Reordering them would change what a stored name means.
const TEnumTypeInfo& TPostgreSQLUniProvider::ProtocolVersionInfo() {
  static const TEnumTypeInfo info{"TProtocolVersion", {"pv20", "pv30"}};
  return info;
}

// The SSLMode option defaults to ordinal 0, which is the first name here, smDisable. A new mode
// put in front would silently change that default.
const TEnumTypeInfo& TPostgreSQLUniProvider::SSLModeInfo() {
  static const TEnumTypeInfo info{"TSSLMode", {"smDisable", "smRequire", "smPrefer", "smAllow"}};
  return info;
}

// Names the values of the SequenceMode option, whose default is the ordinal of _smPost; the order
// has to match the enumeration, as for the protocol versions.
const TEnumTypeInfo& TPostgreSQLUniProvider::SequenceModeInfo() {
  static const TEnumTypeInfo info{"_TSequenceMode", {"_smInsert", "_smPost"}};
  return info;
}

// Like the getters below, this returns a class reference and creates nothing. The same class is a
// target of the connection options, so a replacement has to understand their property ids.
TCRConnectionParametersClass TPostgreSQLUniProvider::GetConnectionParametersClass() const {
  return TCRConnectionParametersClass::Of<TPgConnectionParameters>();
}
TCRConnectionPoolManagerClass TPostgreSQLUniProvider::GetConnectionPoolingManagerClass() const {
  return TCRConnectionPoolManagerClass::Of<TPgConnectionPoolManager>();
}
// SetObjectProps casts to this class and the connection options target it. Naming an unrelated
// class here would leave its objects without the fixed switches.
TCRConnectionClass TPostgreSQLUniProvider::GetConnectionClass() const {
  return TCRConnectionClass::Of<TPgSQLConnection>();
}
TCRServerEnumeratorClass TPostgreSQLUniProvider::GetServerEnumeratorClass() const {
  return TCRServerEnumeratorClass::Of<TPgServerEnumerator>();
}
TCRTransactionClass TPostgreSQLUniProvider::GetTransactionClass() const {
  return TCRTransactionClass::Of<TPgSQLTransaction>();
}
// Asked of the command class instead of being named here, so that the provider and its commands
// cannot disagree on the parser.
TSQLParserClass TPostgreSQLUniProvider::GetParserClass() const { return TPgSQLCommand::GetParserClass(); }
TCRCommandClass TPostgreSQLUniProvider::GetCommandClass() const { return TCRCommandClass::Of<TPgSQLCommand>(); }
TCRRecordSetClass TPostgreSQLUniProvider::GetRecordSetClass() const {
  return TCRRecordSetClass::Of<TPgSQLRecordSet>();
}
// Also the target of AutoDeleteBlob, KeySequence and SequenceMode in GetDataSetOptions; change
// both places together.
TDataSetServiceClass TPostgreSQLUniProvider::GetDataSetServiceClass() const {
  return TDataSetServiceClass::Of<TCustomPgDataSetService>();
}
TDAScriptProcessorClass TPostgreSQLUniProvider::GetScriptProcessorClass() const {
  return TDAScriptProcessorClass::Of<TPgScriptProcessor>();
}
TDADumpProcessorClass TPostgreSQLUniProvider::GetDumpProcessorClass() const {
  return TDADumpProcessorClass::Of<TCustomPgDumpProcessor>();
}
TCRLoaderClass TPostgreSQLUniProvider::GetLoaderClass() const { return TCRLoaderClass::Of<TPgSQLLoader>(); }
TCRAlerterClass TPostgreSQLUniProvider::GetAlerterClass() const { return TCRAlerterClass::Of<TPgSQLAlerter>(); }
TFieldTypeMapClass TPostgreSQLUniProvider::GetFieldTypeMapClass() const {
  return TFieldTypeMapClass::Of<TCustomPgFieldTypeMap>();
}
TCRMetaDataClass TPostgreSQLUniProvider::GetMetaDataClass() const { return TCRMetaDataClass::Of<TPgSQLMetaData>(); }
TConnectDialogServiceClass TPostgreSQLUniProvider::GetConnectDialogServiceClass() const {
  return TConnectDialogServiceClass::Of<TPgConnectDialogService>();
}
TUniSqlFormatterClass TPostgreSQLUniProvider::GetSqlFormatterClass() const {
  return TUniSqlFormatterClass::Of<TPgSqlFormatter>();
}
// Names the class only. The instance the mapping rules share is the one RegisterPgDataTypeMap
// creates, and this getter neither needs nor touches it.
TConverterManagerClass TPostgreSQLUniProvider::GetConverterManagerClass() const {
  return TConverterManagerClass::Of<TPgConverterManager>();
}

// The one place that decides which parameter types have an object value. CreateBlob and
// CreateCursor both start from its answer, so a new type needs a case here and a branch in one of
// them.
TClass TPostgreSQLUniProvider::GetBlobClass(const TDAParam& param) const {
  switch (param.DataType()) {
    case ftBlob:
    case ftMemo:
      return &TCompressedBlob::StaticClass();
    case ftCursor:
      return &TPgRefCursor::StaticClass();
    case ftOraBlob:
      return &TPgSQLLargeObject::StaticClass();
    default:
      throw Exception(AnsiString(da_text::SUnknownDataType));
  }
}

// Class references are compared by address, which works because each class has a single static
// class object. A cursor parameter passes GetBlobClass but matches neither branch, so it ends in
// the exception below; an unsupported type already throws inside GetBlobClass.
TSharedRef<TBlob> TPostgreSQLUniProvider::CreateBlob(const TDAParam& param) const {
  const TClass blobClass = GetBlobClass(param);
  if (blobClass == &TPgSQLLargeObject::StaticClass())
    return TSharedRef<TBlob>::Adopt(new TPgSQLLargeObject(nullptr));
  if (blobClass == &TCompressedBlob::StaticClass()) return TSharedRef<TBlob>::Adopt(new TCompressedBlob());
  throw Exception(AnsiString(da_text::SUnknownDataType));
}

// The counterpart of CreateBlob: only ftCursor gets an object. A blob or memo parameter gets a
// class from GetBlobClass that is not the cursor's and is refused here.
TSharedRef<TCRCursor> TPostgreSQLUniProvider::CreateCursor(const TDAParam& param) const {
  if (GetBlobClass(param) == &TPgRefCursor::StaticClass()) return TSharedRef<TCRCursor>::Adopt(new TPgRefCursor());
  throw Exception(AnsiString(da_text::SUnknownDataType));
}

void TPostgreSQLUniProvider::SetObjectProps(TObject& object, const TStrings& options, bool initial) {
  // The cast also matches classes derived from the connection and skips every other object, such
  // as commands or connection parameters. The switches are set whether or not this is the initial
  // call, and before the base applies the lines. None of the four ids appears in
  // GetConnectionOptions, which is why no line can override them.
  if (auto* connection = dynamic_cast<TPgSQLConnection*>(&object)) {
    connection->SetProp(prUseDateTimeObjects, false);
    connection->SetProp(prUseGeometricObjects, false);
    connection->SetProp(prUseCompositeTypes, false);
    connection->SetProp(prIntervalsAsText, true);
  }
  TUniProvider::SetObjectProps(object, options, initial);
}

// Gives the base an option kind and a function that fills the list of that kind; the other three
// getters work the same way with their own kinds.
TOptionsList& TPostgreSQLUniProvider::GetConnectionOptions() {
  return OptionsList(okConnection, [](TOptionsList& list) {
    // Each connection option targets both the connection and its parameters object, so both
    // classes have to accept every property id in this list.
    const std::vector<TClass> targets =
        Targets({&TPgSQLConnection::StaticClass(), &TPgConnectionParameters::StaticClass()});
    list.Add(std::make_unique<TStringOption>("ApplicationName", prApplicationName, targets, Variant("")));
    list.Add(std::make_unique<TStringOption>("Charset", prCharset, targets, Variant("")));
    list.Add(std::make_unique<TIntegerOption>("ConnectionTimeout", prConnectionTimeout, targets, Variant(15)));
    // An enumeration's default is passed as a byte ordinal, and the type info beside it supplies
    // the names that option lines use.
    list.Add(std::make_unique<TEnumeratorOption>("ProtocolVersion", prProtocolVersion, targets,
                                                 Variant(static_cast<Byte>(pv30)), ProtocolVersionInfo()));
    list.Add(std::make_unique<TStringOption>("Schema", prSchema, targets, Variant("")));
    list.Add(std::make_unique<TStringOption>("SSLCACert", prSSLCACert, targets, Variant("")));
    list.Add(std::make_unique<TStringOption>("SSLCert", prSSLCert, targets, Variant("")));
    list.Add(std::make_unique<TStringOption>("SSLCipherList", prSSLCipherList, targets, Variant("")));
    list.Add(std::make_unique<TStringOption>("SSLKey", prSSLKey, targets, Variant("")));
    list.Add(std::make_unique<TEnumeratorOption>("SSLMode", prSSLMode, targets, Variant(static_cast<Byte>(0)),
                                                 SSLModeInfo()));
    // While this is off, 8-bit texts are taken to be in the client encoding, which decides where
    // TPgConnectionSettings::TextWidths lets them be cut.
    list.Add(std::make_unique<TBooleanOption>("UseUnicode", prUseUnicode, targets, Variant(false)));
  });
}

TOptionsList& TPostgreSQLUniProvider::GetSQLOptions() {
  return OptionsList(okSQL, [](TOptionsList& list) {
    const std::vector<TClass> targets = Targets({&TPgSQLCommand::StaticClass()});
    // All three options return in GetDataSetOptions with the same names, ids and defaults, but
    // aimed at the record set. Keep the two lists in step, or a command and a dataset will start
    // from different settings.
    list.Add(std::make_unique<TIntegerOption>("CommandTimeout", prCommandTimeout, targets, Variant(0)));
    list.Add(std::make_unique<TBooleanOption>("UnpreparedExecute", prUnpreparedExecute, targets, Variant(false)));
    list.Add(std::make_unique<TBooleanOption>("UseParamTypes", prUseParamTypes, targets, Variant(false)));
  });
}

TOptionsList& TPostgreSQLUniProvider::GetDataSetOptions() {
  return OptionsList(okDataSet, [](TOptionsList& list) {
    // A dataset's options are split between two objects: most go to the record set, and those with
    // a prService id go to the dataset service. An id sent to the wrong target would be read by a
    // class that numbers its properties separately.
    const std::vector<TClass> recordSet = Targets({&TPgSQLRecordSet::StaticClass()});
    const std::vector<TClass> service = Targets({&TCustomPgDataSetService::StaticClass()});
    list.Add(std::make_unique<TBooleanOption>("AutoDeleteBlob", prServiceAutoDeleteBlob, service, Variant(true)));
    list.Add(std::make_unique<TBooleanOption>("CacheBlobs", prCacheBlobs, recordSet, Variant(true)));
    list.Add(std::make_unique<TIntegerOption>("CommandTimeout", prCommandTimeout, recordSet, Variant(0)));
    list.Add(std::make_unique<TBooleanOption>("CursorWithHold", prCursorWithHold, recordSet, Variant(false)));
    list.Add(std::make_unique<TBooleanOption>("DeferredBlobRead", prDeferredBlobRead, recordSet, Variant(false)));
    list.Add(std::make_unique<TBooleanOption>("ExtendedFieldsInfo", prExtendedFieldsInfo, recordSet, Variant(true)));
    list.Add(std::make_unique<TBooleanOption>("FetchAll", prFetchAll, recordSet, Variant(true)));
    list.Add(std::make_unique<TStringOption>("KeySequence", prServiceKeySequence, service, Variant("")));
    list.Add(std::make_unique<TBooleanOption>("OIDAsInt", prOIDAsInt, recordSet, Variant(false)));
    // The default is _smPost, passed as its ordinal like the other enumeration options.
    list.Add(std::make_unique<TEnumeratorOption>("SequenceMode", prServiceSequenceMode, service,
                                                 Variant(static_cast<Byte>(_smPost)), SequenceModeInfo()));
    list.Add(std::make_unique<TBooleanOption>("UnknownAsString", prUnknownAsString, recordSet, Variant(false)));
    list.Add(std::make_unique<TBooleanOption>("UnpreparedExecute", prUnpreparedExecute, recordSet, Variant(false)));
    list.Add(std::make_unique<TBooleanOption>("UseParamTypes", prUseParamTypes, recordSet, Variant(false)));
  });
}

TOptionsList& TPostgreSQLUniProvider::GetLoaderOptions() {
  return OptionsList(okLoader, [](TOptionsList& list) {
    // Loader options reach TPgSQLLoader alone, the class GetLoaderClass names.
    const std::vector<TClass> targets = Targets({&TPgSQLLoader::StaticClass()});
    list.Add(std::make_unique<TIntegerOption>("BufferSize", prBufferSize, targets, Variant(8192)));
    list.Add(std::make_unique<TBooleanOption>("TextMode", prTextMode, targets, Variant(false)));
  });
}

void RegisterPostgreSQLProvider() {
  // Hands over the class, not an instance. Unregistration has to name the same class to find it
  // again.
  UniProviders().RegisterProvider(TUniProviderClass::Of<TPostgreSQLUniProvider>());
}

void UnRegisterPostgreSQLProvider() {
  // The provider leaves the registry before the pool is freed, so a lookup by name no longer finds
  // it while the pooled sessions are being closed.
  UniProviders().UnRegisterProvider(TUniProviderClass::Of<TPostgreSQLUniProvider>());
  // The pool's validation thread and pooled sessions end with the provider, not at static
  // destruction, when the runtime they need may be gone.
  TPgConnectionPoolManager::FreeInstance();
}

}  // namespace tervane
