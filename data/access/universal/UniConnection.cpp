/*
 * Binds a connection component to a database provider chosen by name at run time. The provider
 * supplies the classes for the server connection, commands, record sets, metadata and pool.
 * Database, port and specific options are kept in the component until CreateServerConnection
 * copies them to a new or pooled connection; a later change either reaches that connection or
 * closes it first. Macro edits only raise a flag, and ExpandMacros rebuilds the name and value
 * lists before the formatter reads them. Provider errors are wrapped in EUniError, which keeps the
 * original inside.
 */
#include "data/access/universal/UniConnection.h"

#include <algorithm>
#include <utility>

#include "data/access/common/DataAccessText.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/DAMetaData.h"
#include "data/access/components/DASQL.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/server/ConnectionPool.h"
#include "data/access/sql/UniSqlFormatter.h"
#include "data/access/universal/UniDataSet.h"
#include "data/access/universal/UniMetaData.h"
#include "data/access/universal/UniSQL.h"
#include "data/access/universal/UniTransaction.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr std::string_view kActiveConnection = "This operation is not allowed on active connection";
constexpr std::string_view kCyclicMacros = "Cyclic macros conditions";
// The word the universal monitor reports as its name.
constexpr const char* kUniMonitorCaption = "Universal";

// Shared by the whole process: the first universal monitor registered holds this slot until it is
// destroyed.
TUniSQLMonitor* currentUniMonitor = nullptr;
TUniConnection::TConnectDialogClassHook connectDialogClassHook = nullptr;

// Conditions are compared in this form, so " pg " becomes "PG" and matches a macro named "pg",
// whose name is upper-cased before the comparison.
AnsiString MacroKey(const AnsiString& text) { return UpperCase(Trim(text)); }

}  // namespace

// EUniError -----------------------------------------------------------------------------------------

EUniError::EUniError(const EDAError& inner) : EDAError(inner.ErrorCode(), inner.Message()) {
  SetComponent(inner.Component());
  // A clone is kept because the wrapper may outlive the error it was built from.
  SetInnerException(inner.Clone());
}

// The wrapper carries only code, message and component, so the provider's own error has to
// classify itself; without one the answer is false.
bool EUniError::IsFatal() const {
  const EDAError* inner = InnerError();
  return inner && inner->IsFatal();
}

bool EUniError::IsKeyViolation() const {
  const EDAError* inner = InnerError();
  return inner && inner->IsKeyViolation();
}

// Macros ----------------------------------------------------------------------------------------------

void TUniMacro::SetText(AnsiString& field, const AnsiString& value) {
  // Setting the same text again must not report a change, or the macro lists would be rebuilt for
  // nothing.
  if (field == value) return;
  field = value;
  Changed(false);
}

void TUniMacro::Assign(const TPersistent* source) {
  if (auto* macro = dynamic_cast<const TUniMacro*>(source)) {
    SetName(macro->name_);
    SetValue(macro->value_);
    SetCondition(macro->condition_);
    return;
  }
  TCollectionItem::Assign(source);
}

void TUniMacro::AssignTo(TPersistent* dest) const {
  if (auto* macro = dynamic_cast<TUniMacro*>(dest)) {
    macro->Assign(this);
    return;
  }
  TCollectionItem::AssignTo(dest);
}

TUniMacros::TUniMacros(TUniConnection* owner)
    : TOwnedCollection(owner, TCollectionItemClass::Of<TUniMacro>()), connection_(owner) {}

TUniMacros::~TUniMacros() {
  // The connection is going: the items leave without telling it.
  connection_ = nullptr;
  Clear();
}

TUniMacro* TUniMacros::AddMacro(const AnsiString& name, const AnsiString& value, const AnsiString& condition) {
  auto* macro = static_cast<TUniMacro*>(Add());
  macro->SetName(name);
  macro->SetValue(value);
  macro->SetCondition(condition);
  return macro;
}

// Silent while a batch update is open, and once the destructor has cleared connection_.
void TUniMacros::MacrosChanged() {
  if (connection_ && UpdateCount() == 0) connection_->NoteMacrosChanged();
}

void TUniMacros::Update(TCollectionItem* item) {
  TOwnedCollection::Update(item);
  MacrosChanged();
}

// Adding or removing an item changes the macro set as much as editing one does, so both paths end
// in MacrosChanged.
void TUniMacros::Notify(TCollectionItem* item, TCollectionNotification action) {
  TOwnedCollection::Notify(item, action);
  MacrosChanged();
}

// Options ---------------------------------------------------------------------------------------------

TUniConnectionOptions::TUniConnectionOptions(TUniConnection* owner)
    : TDAConnectionOptions(owner), connection_(owner) {}

// The value lives in the connection; this option only forwards to it, so there is no second copy
// to keep in step.
bool TUniConnectionOptions::ConvertEOL() const { return connection_->ConvertEOL(); }

void TUniConnectionOptions::SetConvertEOL(bool value) { connection_->SetConvertEOL(value); }

TUniConnectionSpecificOptions::TUniConnectionSpecificOptions(TUniConnection* connection,
                                                             TGetProviderFunc getProvider)
    : TSpecificOptionsHolder(getProvider), connection_(connection) {}

void TUniConnectionSpecificOptions::ValuesChanging(TObject* sender) {
  Assert(connection_ != nullptr, "Uni", __LINE__, "No connection");
  // Closed before the base class proceeds with the change, so an open session does not run on with
  // options other than those it was opened with.
  if (connection_->Connected()) connection_->Close();
  TSpecificOptionsHolder::ValuesChanging(sender);
}

// Monitor ---------------------------------------------------------------------------------------------

TUniSQLMonitor::TUniSQLMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) { AfterConstruction(); }

TUniSQLMonitor::~TUniSQLMonitor() {
  // Only the registered monitor empties the slot; destroying another one leaves the registration
  // alone.
  if (currentUniMonitor == this) currentUniMonitor = nullptr;
}

TCustomDASQLMonitor* TUniSQLMonitor::GetMonitor() { return currentUniMonitor; }

void TUniSQLMonitor::RegisterMonitor(TCustomDASQLMonitor* monitor) {
  // A later monitor does not replace the current one, and a monitor of another class leaves the
  // slot null.
  if (!currentUniMonitor) currentUniMonitor = dynamic_cast<TUniSQLMonitor*>(monitor);
}

AnsiString TUniSQLMonitor::GetCaption() { return kUniMonitorCaption; }

TDASQLMonitorClass TUniSQLMonitor::MonitorClass() const { return TDASQLMonitorClass::Of<TUniSQLMonitor>(); }

// Connection ------------------------------------------------------------------------------------------

TUniConnection::TUniConnection(TComponent* owner)
    : TCustomDAConnection(owner),
      specificOptions_(std::make_unique<TUniConnectionSpecificOptions>(
          this, TGetProviderFunc(this, &TUniConnection::GetProvider))),
      macros_(std::make_unique<TUniMacros>(this)),
      macroNames_(std::make_unique<TStringList>()),
      macroValues_(std::make_unique<TStringList>()) {
  AfterConstruction();
  // Serves work done outside the default transaction (see UsedTransaction). It has no owner
  // component, so the unique_ptr alone frees it.
  secondTransaction_ = std::make_unique<TUniTransaction>(nullptr);
  secondTransaction_->SetDefaultConnection(this);
  secondTransaction_->SetIsolationLevel(ilReadCommitted);
}

TUniConnection::~TUniConnection() {
  BeforeDestruction();
  // The transaction refers to this connection and the formatter to the macro lists, so both go
  // while those still exist.
  secondTransaction_.reset();
  sqlFormatter_.reset();
}

void TUniConnection::SetConnectDialogClassHook(TConnectDialogClassHook hook) { connectDialogClassHook = hook; }

void TUniConnection::SetProviderName(const AnsiString& value) {
  const AnsiString name = Trim(value);
  // The comparison ignores case, so a name that differs only in case is no change and is accepted
  // even while connected.
  if (SameText(name, providerName_)) return;
  if (GetConnected()) DatabaseError(AnsiString(kActiveConnection));
  provider_ = name.empty() ? nullptr : UniProviders().GetProvider(name);
  // The server connection was made from the old provider's class, so it cannot serve the new one.
  // CreateServerConnection makes another when needed.
  ReleaseServerConnection();
  providerName_ = name;
  // Conditions may test macros the provider's formatter defines, so the same macro set can give
  // other results under a new provider.
  macrosChanged_ = true;
}

void TUniConnection::SetDatabase(const AnsiString& value) {
  const AnsiString database = Trim(value);
  if (database == database_) return;
  // A server connection that can switch databases stays open and gets the new name below;
  // otherwise the session ends first.
  if (GetConnected() && !ServerConnection()->CanChangeDatabase()) Close();
  database_ = database;
  SetServerProp(prDatabase, database_);
}

void TUniConnection::SetPort(Integer value) {
  if (value == port_) return;
  Close();
  port_ = value;
  SetServerProp(prPort, port_);
}

void TUniConnection::SetServerProp(TPropId id, const Variant& value) {
  // Without a server connection there is nothing to update: the field holds the value and
  // CreateServerConnection passes it on.
  if (TCRConnection* connection = ServerConnection()) connection->SetProp(id, value);
}

void TUniConnection::CheckProvider() const {
  if (!provider_) RaiseProviderError(providerName_);
}

TUniProvider* TUniConnection::GetProvider() const {
  CheckProvider();
  return provider_;
}

// Only marks the lists as stale. The rebuild waits for the next ExpandMacros, so a run of edits
// costs one rebuild.
void TUniConnection::NoteMacrosChanged() {
  macrosChanged_ = true;
  ++macroVersion_;
}

void TUniConnection::ExpandMacros(AnsiString& sql) {
  if (!provider_) return;
  const TUniSqlFormatterClass formatterClass = provider_->GetSqlFormatterClass();
  // The formatter is kept between calls and replaced only when the provider asks for another
  // class. It is handed the two list objects once, so PrepareMacros must refill those same lists
  // and not replace them.
  if (!sqlFormatter_ || &sqlFormatter_->ClassType() != &formatterClass.Info()) {
    sqlFormatter_ = formatterClass.Create();
    sqlFormatter_->SetMacros(macroNames_.get(), macroValues_.get());
    sqlFormatter_->SetParserClass(provider_->GetParserClass());
  }
  // Must follow the creation of the formatter, because CheckMacroCondition asks it which macros
  // are predefined.
  if (macrosChanged_) PrepareMacros();
  sqlFormatter_->Expand(sql);
}

// Rebuilds the lists from the macros whose condition holds; names and values share an index. For a
// repeated name, a conditional macro that holds replaces an earlier unconditional one: T = "a"
// with no condition, then T = "b" on a condition that holds, gives "b". An unconditional repeat
// leaves the stored value as it is.
void TUniConnection::PrepareMacros() {
  macroNames_->Clear();
  macroValues_->Clear();
  std::vector<AnsiString> unconditional;
  for (Integer i = 0; i < macros_->Count(); ++i) {
    const TUniMacro& macro = *macros_->Items(i);
    const AnsiString condition = MacroKey(macro.Condition());
    if (!condition.empty() && !CheckMacroCondition(1, condition)) continue;
    const AnsiString name = UpperCase(macro.Name());
    const Integer index = macroNames_->IndexOf(name);
    if (index < 0) {
      macroNames_->Add(name);
      macroValues_->Add(macro.Value());
    } else if (!condition.empty()) {
      auto it = std::find(unconditional.begin(), unconditional.end(), name);
      if (it != unconditional.end()) {
        macroValues_->SetStrings(index, macro.Value());
        // The name no longer counts as a default, so the next conditional macro of that name does
        // not replace this value.
        unconditional.erase(it);
      }
    }
    if (condition.empty()) unconditional.push_back(name);
  }
  // Cleared last: if a cyclic condition raises above, the flag stays set and the next expansion
  // rebuilds again instead of using half-filled lists.
  macrosChanged_ = false;
}

bool TUniConnection::CheckMacroCondition(Integer depth, const AnsiString& name) {
  // A chain without a cycle visits each macro at most once, so it cannot go deeper than the macro
  // count. With two macros, A on condition B and B on condition A, checking A looks up B at depth
  // 1, A at depth 2, and raises at depth 3.
  if (depth > macros_->Count()) throw Exception(AnsiString(kCyclicMacros));
  if (name.empty() || macroNames_->IndexOf(name) >= 0) return true;
  if (sqlFormatter_ && sqlFormatter_->IsDefinedMacro(name)) return true;
  // Several macros may share a name; one whose own condition holds is enough. A name found nowhere
  // makes the condition false and raises nothing.
  for (Integer i = 0; i < macros_->Count(); ++i) {
    const TUniMacro& macro = *macros_->Items(i);
    if (UpperCase(macro.Name()) != name) continue;
    const AnsiString condition = MacroKey(macro.Condition());
    if (condition.empty() || CheckMacroCondition(depth + 1, condition)) return true;
  }
  return false;
}

// Replaced operations ---------------------------------------------------------------------------------

TCRConnectionClass TUniConnection::GetServerConnectionClass() { return provider_->GetConnectionClass(); }

// Going through GetProvider turns a missing provider into a provider error instead of a null
// dereference; the next three methods do the same.
TCRCommandClass TUniConnection::GetCommandClass() { return GetProvider()->GetCommandClass(); }

TCRRecordSetClass TUniConnection::GetRecordSetClass() { return GetProvider()->GetRecordSetClass(); }

TCRMetaDataClass TUniConnection::GetMetaDataClass() { return GetProvider()->GetMetaDataClass(); }

bool TUniConnection::IsMultipleTransactionsSupported() { return GetProvider()->IsMultipleTransactionsSupported(); }

// The pool manager gets only these parameters and the monitor class, so login, limits, database,
// port and specific options must all be filled in before the request. The caller has already
// checked provider_.
std::unique_ptr<TCRConnection> TUniConnection::CreatePooledConnection() {
  std::unique_ptr<TCRConnectionParameters> parameters = provider_->GetConnectionParametersClass().Create();
  parameters->MinPoolSize = PoolingOptions().MinPoolSize();
  parameters->MaxPoolSize = PoolingOptions().MaxPoolSize();
  parameters->ConnectionLifeTime = PoolingOptions().ConnectionLifetime();
  parameters->Validate = PoolingOptions().Validate();
  parameters->Username = Username();
  parameters->Password = Password();
  parameters->Server = GetServer();
  parameters->IOHandler = IOHandler();
  parameters->OnError = TConnectionErrorProc(this, &TUniConnection::HandleError);
  if (provider_->IsDatabaseSupported()) parameters->SetProp(prDatabase, database_);
  if (provider_->IsPortSupported()) parameters->SetProp(prPort, port_);
  provider_->SetObjectProps(*parameters, SpecificOptions(), true);
  return provider_->GetConnectionPoolingManagerClass().GetConnection(*parameters,
                                                                      TDASQLMonitorClass::Of<TUniSQLMonitor>());
}

// Makes the server connection if there is none, then brings an existing one up to date with
// changed specific options. A new connection is handed to the base only after its properties are
// set, so a failure on the way leaves none half configured.
void TUniConnection::CreateServerConnection() {
  CheckProvider();
  if (!ServerConnection()) {
    std::unique_ptr<TCRConnection> connection;
    if (Pooling() && provider_->IsPoolingSupported()) {
      connection = CreatePooledConnection();
    } else {
      connection = GetServerConnectionClass().Create();
      connection->SetIOHandler(IOHandler());
      if (provider_->IsDatabaseSupported()) connection->SetProp(prDatabase, database_);
      if (provider_->IsPortSupported()) connection->SetProp(prPort, port_);
    }
    // Set here for both kinds, since the pool parameters do not carry these three.
    connection->SetProp(prDisconnectedMode, Options().DisconnectedMode());
    connection->SetProp(prEnableBCD, Options().EnableBCD());
    connection->SetProp(prEnableFMTBCD, Options().EnableFMTBCD());
    provider_->SetObjectProps(*connection, SpecificOptions(), true);
    // The new connection has just received the options; without this they would be applied a
    // second time below.
    specificOptions_->SetIsModified(false);
    SetServerConnection(std::move(connection));
  }
  if (specificOptions_->IsModified()) {
    provider_->SetObjectProps(*ServerConnection(), SpecificOptions(), false);
    specificOptions_->SetIsModified(false);
  }
}

void TUniConnection::SetServerConnection(std::unique_ptr<TCRConnection> connection) {
  // The base keeps the one reference; ServerConnection() reads it.
  TCustomDAConnection::SetServerConnection(std::move(connection));
}

TDASQLMonitorClass TUniConnection::SQLMonitorClass() { return TDASQLMonitorClass::Of<TUniSQLMonitor>(); }

TConnectDialogClass TUniConnection::ConnectDialogClass() {
  // With no hook installed the answer is an empty class reference.
  return connectDialogClassHook ? connectDialogClassHook() : TConnectDialogClass();
}

void TUniConnection::HandleError(EDAError& error, bool& fail, bool& reconnect, bool& reexecute,
                                 Integer reconnectAttempt, TConnLostCause& connLostCause) {
  // An error already wrapped goes on as it is, so wrappers never nest here.
  if (dynamic_cast<EUniError*>(&error)) {
    TCustomDAConnection::HandleError(error, fail, reconnect, reexecute, reconnectAttempt, connLostCause);
    return;
  }
  // The wrapper lives only for this call; the handler's decisions return to the caller through the
  // reference parameters.
  EUniError wrapped(error);
  TCustomDAConnection::HandleError(wrapped, fail, reconnect, reexecute, reconnectAttempt, connLostCause);
}

AnsiString TUniConnection::GetCurrentSchema() {
  if (providerName_.empty()) DatabaseError(AnsiString(da_text::SProviderNotDefined));
  // Looked up by name again rather than read from provider_. No open connection is needed, and a
  // blank name raises a different error from one without a provider.
  TUniProvider* provider = UniProviders().GetProvider(providerName_);
  if (!provider) RaiseProviderError(providerName_);
  return provider->GetCurrentSchema();
}

// Only the default transaction counts; work running in the second one does not make this true.
bool TUniConnection::GetInTransaction() { return DefaultTransaction()->Active(); }

TDATransaction* TUniConnection::UsedTransaction() {
  // When the provider allows several transactions and the default one is idle, work goes to the
  // second, which leaves the default free for an explicit StartTransaction.
  if (!IsMultipleTransactionsSupported() || DefaultTransaction()->Active())
    return TCustomDAConnection::UsedTransaction();
  return secondTransaction_.get();
}

void TUniConnection::AssignConnect(TCustomDAConnection* source) {
  TCustomDAConnection::AssignConnect(source);
  auto* uni = dynamic_cast<TUniConnection*>(source);
  if (!uni) return;
  // The provider goes first: changing it drops the old server connection, so the database and port
  // that follow are just stored for the next one. It raises if this connection is still open under
  // another provider.
  SetProviderName(uni->providerName_);
  SetDatabase(uni->database_);
  SetPort(uni->port_);
  SpecificOptions().Clear();
  for (Integer i = 0; i < uni->SpecificOptions().Count(); ++i) SpecificOptions().Add(uni->SpecificOptions().Strings(i));
}

std::unique_ptr<TDAConnectionOptions> TUniConnection::CreateOptions() {
  return std::make_unique<TUniConnectionOptions>(this);
}

void TUniConnection::StartTransaction() {
  TDATransaction* transaction = DefaultTransaction();
  // The transaction object is reused, so settings left on it are reset to read committed and
  // writable. An active one keeps its settings and goes to the base as it is.
  if (!transaction->Active()) {
    transaction->SetIsolationLevel(ilReadCommitted);
    transaction->SetReadOnly(false);
  }
  TCustomDAConnection::StartTransaction();
}

std::unique_ptr<TDATransaction> TUniConnection::CreateTransaction() {
  // No owner component is given, here or in the three methods below, so the returned unique_ptr is
  // the only owner.
  auto transaction = std::make_unique<TUniTransaction>(nullptr);
  transaction->SetDefaultConnection(this);
  return transaction;
}

std::unique_ptr<TCustomDASQL> TUniConnection::CreateSQL() {
  auto sql = std::make_unique<TUniSQL>(nullptr);
  sql->SetConnection(this);
  return sql;
}

std::unique_ptr<TCustomDADataSet> TUniConnection::CreateDataSet() {
  auto dataSet = std::make_unique<TUniQuery>(nullptr);
  dataSet->SetConnection(this);
  return dataSet;
}

std::unique_ptr<TDAMetaData> TUniConnection::CreateMetaData() {
  auto metaData = std::make_unique<TUniMetaData>(nullptr);
  metaData->SetConnection(this);
  return metaData;
}

void TUniConnection::AssignTo(TPersistent* dest) const {
  TCustomDAConnection::AssignTo(dest);
  auto* uni = dynamic_cast<TUniConnection*>(dest);
  if (!uni) return;
  uni->SetProviderName(providerName_);
  uni->SetDatabase(database_);
  uni->SetPort(port_);
  // Goes through the target's own collection, which marks its macro lists for rebuilding.
  uni->Macros().Assign(macros_.get());
  uni->SpecificOptions().Assign(&SpecificOptions());
}

void TUniConnection::DoConnect() {
  RaiseUniErrors([this] { TCustomDAConnection::DoConnect(); });
  // With no database named, the one the server connection reports is remembered. The field is
  // written directly because SetDatabase would send the value straight back to the connection.
  if (provider_->IsDatabaseSupported() && database_.empty()) {
    Variant value;
    ServerConnection()->GetProp(prDatabase, value);
    database_ = value.AsString();
  }
}

void TUniConnection::DoDisconnect() {
  RaiseUniErrors([this] { TCustomDAConnection::DoDisconnect(); });
}

}  // namespace tervane
