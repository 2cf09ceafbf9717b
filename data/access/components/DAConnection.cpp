/*
 * Runs the life of a database connection: it opens and closes a server connection object, lends it
 * to the registered statements and datasets, and keeps the transactions that run on it. An
 * explicit connect and the counted uses of components share one counter; in disconnected mode the
 * link closes when that counter reaches zero outside a transaction. Connecting goes through
 * SetConnected, then the login dialog or PerformConnect, then DoConnect. Disconnecting tells the
 * clients first, then closes the transactions, then the link. Whoever replaces the server
 * connection must rebind clients and transactions before the old one goes.
 */
#include "data/access/components/DAConnection.h"

#include <algorithm>
#include <utility>

#include "data/access/common/DataAccessError.h"
#include "data/access/common/DataAccessText.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/ConnectionClients.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DAMetaData.h"
#include "data/access/components/DASQL.h"
#include "data/access/transport/IOHandler.h"
#include "data/memory/store/RecordStore.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

namespace {

constexpr const char* kDBAccess = "DBAccess";

// Gives a server connection that is no longer wanted back to the pool that lent it, or frees it.
void DisposeServerConnection(std::unique_ptr<TCRConnection> connection) {
  // A first connect replaces nothing, so null has to be accepted here.
  if (!connection) return;
  if (connection->Pool())
    TCRConnection::ReturnToPool(std::move(connection));
  else
    connection.reset();
}

}  // namespace

TCustomDAConnection::TCustomDAConnection(TComponent* owner)
    : TCustomConnection(owner), transactions_(std::make_unique<TDATransactions>()) {
  // With the prompt on from the start, a connect goes through the login dialog unless the program
  // turns it off.
  SetLoginPrompt(true);
}

// The parts come from virtual factories. Called from the constructor, these would run in their
// base versions, and a provider's own transaction, options or type map would not be made.
void TCustomDAConnection::AfterConstruction() {
  std::unique_ptr<TDATransaction> transaction = CreateTransaction();
  // Binding it as this connection's transaction listed it in Transactions already: it stays
  // there once.
  if (!Name().empty()) transaction->SetName("tr" + Name());
  transaction->SetSharesServerTransaction(true);
  // The raw pointer is taken before release() hands ownership to the component list.
  // BeforeDestruction frees the transaction through FreeComponent.
  defaultTransaction_ = transaction.get();
  InsertComponent(transaction.release());
  AddTransaction(defaultTransaction_);

  options_ = CreateOptions();
  poolingOptions_ = CreatePoolingOptions();
  dataTypeMap_ = CreateDataTypeMap();
}

// Takes the connection apart while its virtual methods still answer for the derived class. The
// destructor calls it again, and the flag turns a second call into nothing. The link closes first,
// while the clients are still registered and can hear of it; only then are they detached and the
// transactions released.
void TCustomDAConnection::BeforeDestruction() {
  if (destructionStarted_) return;
  destructionStarted_ = true;
  // Has to precede the disconnect: DoDisconnect swallows fatal errors only in the destroying
  // state.
  Destroying();
  try {
    SetConnected(false);
  } catch (...) {
    // A fatal error was swallowed on the way already; whatever else disconnecting raised, the
    // connection is going and must still let go of everything it holds.
  }
  if (ioHandler_) {
    TCRIOHandlerUtils::UnRegisterClient(ioHandler_, this);
    RemoveFreeNotification(ioHandler_);
    ioHandler_ = nullptr;
  }
  DetachClients();
  internalSQL_.reset();
  // A transaction leaves even when ending it fails; the connection goes on going.
  const auto leave = [this](TDATransaction* transaction) {
    try {
      RemoveTransaction(transaction);
    } catch (...) {
    }
  };
  if (defaultTransaction_) {
    // The field is emptied first, so that it does not point at a freed transaction afterwards.
    TDATransaction* transaction = std::exchange(defaultTransaction_, nullptr);
    leave(transaction);
    FreeComponent(transaction);
  }
  while (transactions_->Count() > 0) leave(transactions_->GetItem(transactions_->Count() - 1));
  SQLMonitorClass().ObjectDestroyedEvent(this);
}

TCustomDAConnection::~TCustomDAConnection() {
  BeforeDestruction();
  {
    TCriticalSectionGuard guard(clientsLock_);
    sqlClients_.clear();
  }
  // By now the transaction list is empty and no statement is listed, so the server connection can
  // go without anyone being told.
  ReleaseServerConnection();
  if (connectDialog_) SetConnectDialog(nullptr);
}

// Settings -------------------------------------------------------------------------------------

AnsiString TCustomDAConnection::GetServer() const { return server_; }

// A new server needs a new login, so the open link is closed; setting the same value again leaves
// it open. The disconnect comes before the assignment: if it raises, the old value stays. User
// name and password follow the same order.
void TCustomDAConnection::SetServer(const AnsiString& value) {
  if (value == server_) return;
  SetConnected(false);
  server_ = value;
}

void TCustomDAConnection::SetUsername(const AnsiString& value) {
  if (value == username_) return;
  SetConnected(false);
  username_ = value;
}

void TCustomDAConnection::SetPassword(const AnsiString& value) {
  if (value == password_) return;
  SetConnected(false);
  password_ = value;
}

void TCustomDAConnection::SetPooling(bool value) {
  if (value == pooling_) return;
  SetConnected(false);
  // Disconnecting is not enough, because DoDisconnect keeps an unpooled server connection object
  // for later use. It is dropped here so that none made under the old setting is carried over.
  ReleaseServerConnection();
  pooling_ = value;
}

void TCustomDAConnection::SetIOHandler(TCRIOHandler* value) {
  if (value == ioHandler_) return;
  if (ioHandler_) {
    TCRIOHandlerUtils::UnRegisterClient(ioHandler_, this);
    RemoveFreeNotification(ioHandler_);
  }
  // Closes the link while the server connection still has the old handler; the new one is handed
  // over only at the end.
  SetConnected(false);
  ioHandler_ = value;
  if (ioHandler_) {
    TCRIOHandlerUtils::RegisterClient(ioHandler_, this);
    FreeNotification(ioHandler_);
  }
  // An unpooled server connection survives the disconnect and would otherwise go on using the
  // previous handler.
  if (serverConnection_) serverConnection_->SetIOHandler(ioHandler_);
}

void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog* value) {
  if (value == connectDialog_) return;
  if (connectDialog_) {
    RemoveFreeNotification(connectDialog_);
    // The dialog may have been given to another connection since, for instance by AssignTo. Its
    // link is cleared only when it still names this one.
    if (connectDialog_->Connection() == this) connectDialog_->SetConnection(nullptr);
  }
  connectDialog_ = value;
  if (connectDialog_) {
    FreeNotification(connectDialog_);
    connectDialog_->SetConnection(this);
  }
}

void TCustomDAConnection::SetDebug(bool value) {
  debug_ = value;
  if (internalSQL_) internalSQL_->SetDebug(value);
}

// Takes effect on the present server connection without a disconnect, unlike the login settings.
void TCustomDAConnection::SetConvertEOL(bool value) {
  convertEOL_ = value;
  if (serverConnection_) serverConnection_->SetProp(prConvertEOL, value);
}

// Goes through the setters, so a target that is connected closes as soon as a login setting
// differs. The I/O handler and the debug setting are not copied. The dialog is shared, not cloned,
// and names the target connection afterwards.
void TCustomDAConnection::AssignTo(TPersistent* dest) const {
  auto* connection = dynamic_cast<TCustomDAConnection*>(dest);
  if (!connection) {
    TCustomConnection::AssignTo(dest);
    return;
  }
  connection->SetUsername(username_);
  connection->SetPassword(password_);
  connection->SetServer(server_);
  connection->SetLoginPrompt(LoginPrompt());
  connection->PoolingOptions().Assign(poolingOptions_.get());
  connection->SetPooling(pooling_);
  connection->SetConnectDialog(connectDialog_);
  connection->OnError = OnError;
  connection->SetConvertEOL(convertEOL_);
  connection->Options().Assign(options_.get());
  connection->autoCommit_ = autoCommit_;
  connection->DataTypeMap().Assign(dataTypeMap_.get());
  connection->BeforeConnect = BeforeConnect;
  connection->AfterConnect = AfterConnect;
  connection->BeforeDisconnect = BeforeDisconnect;
  connection->AfterDisconnect = AfterDisconnect;
  connection->OnLogin = OnLogin;
}

// Loading and notifications ---------------------------------------------------------------------

void TCustomDAConnection::Loaded() {
  TCustomConnection::Loaded();
  try {
    // Acts on the connect request that SetConnected put off while the component was being read. A
    // running program follows it only with KeepDesignConnected; a designer follows it either way.
    if (connectedWhenLoaded_ && (options_->KeepDesignConnected() || Designing())) SetConnected(true);
  } catch (...) {
    connectedWhenLoaded_ = false;
    // A designer shows the failure and keeps the form; a running program gets it.
    if (!Designing()) throw;
    HandleApplicationException(this);
  }
  // Cleared only after the attempt. While it runs, the flag keeps a designer from showing the
  // login dialog and makes ConnectThroughDialog report a cancelled login as an error rather than
  // abort.
  connectedWhenLoaded_ = false;
}

void TCustomDAConnection::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    // Taken from its owner: nothing holds the connection open any more. (Its owner's destruction
    // tells it too; its own destructor closes it then.)
    if (component == this && !ComponentState().Contains(csDestroying)) {
      try {
        SetConnected(false);
      } catch (...) {
        // The owner's removal runs on to detach the connection; a connection left in its list
        // would be freed by the owner as well as by whoever took it.
      }
    }
    // Only the pointer is dropped; SetConnectDialog would call into a component that is being
    // removed.
    if (component == connectDialog_) connectDialog_ = nullptr;
    if (component == ioHandler_) {
      // The handler is going (its transports have already forgotten its handles): forget it
      // without calling it. This runs inside the handler's destructor, so nothing may leave.
      ioHandler_ = nullptr;
      try {
        SetConnected(false);
      } catch (...) {
        // The connection is closed as far as it can be; its server side went with the handler.
      }
      // The server connection object can outlive the disconnect and must not keep a pointer to the
      // handler.
      if (serverConnection_) serverConnection_->SetIOHandler(nullptr);
    }
  }
  TCustomConnection::Notification(component, operation);
}

// Clients ---------------------------------------------------------------------------------------

void TCustomDAConnection::RegisterClient(TObject* client, TConnectChangeEvent event) {
  // One lock covers the base class's client list and sqlClients_, so the two change together. The
  // search keeps a statement that registers twice from being listed twice.
  TCriticalSectionGuard guard(clientsLock_);
  TCustomConnection::RegisterClient(client, event);
  if (auto* sql = dynamic_cast<IDAConnectionSQL*>(client))
    if (std::find(sqlClients_.begin(), sqlClients_.end(), sql) == sqlClients_.end()) sqlClients_.push_back(sql);
}

void TCustomDAConnection::UnRegisterClient(TObject* client) {
  TCriticalSectionGuard guard(clientsLock_);
  TCustomConnection::UnRegisterClient(client);
  // The client must still be a whole object here. Once its destructor has passed the class that
  // implements the interface, the cast gives null and a stale pointer would stay in the list.
  if (auto* sql = dynamic_cast<IDAConnectionSQL*>(client)) std::erase(sqlClients_, sql);
}

void TCustomDAConnection::DetachClients() {
  // Each client unregisters itself as it leaves.
  for (IDAConnectionSQL* sql : std::vector<IDAConnectionSQL*>(sqlClients_)) sql->ClientDetachConnection();
  // Collected first because each detach shortens the list. Walking it by index with three entries,
  // removing entry 0 would move the second into its place, and index 1 would then reach the third,
  // skipping one.
  std::vector<IDAConnectionClient*> dataSets;
  for (Integer i = 0; i < DataSetCount(); ++i)
    if (auto* client = dynamic_cast<IDAConnectionClient*>(DataSets(i))) dataSets.push_back(client);
  for (IDAConnectionClient* client : dataSets) client->ClientDetachConnection();
}

// Class-level operations ------------------------------------------------------------------------

TCRConnectionClass TCustomDAConnection::GetServerConnectionClass() {
  // A provider's connection has to override this and the three class getters after it.
  // CreateServerCommand and CreateServerRecordSet build their objects from the classes named
  // there.
  Assert(false, kDBAccess, __LINE__, da_text::SMustBeOverrided);
  return {};
}

TCRCommandClass TCustomDAConnection::GetCommandClass() {
  Assert(false, kDBAccess, __LINE__, da_text::SMustBeOverrided);
  return {};
}

TCRRecordSetClass TCustomDAConnection::GetRecordSetClass() {
  Assert(false, kDBAccess, __LINE__, da_text::SMustBeOverrided);
  return {};
}

TCRMetaDataClass TCustomDAConnection::GetMetaDataClass() {
  Assert(false, kDBAccess, __LINE__, da_text::SMustBeOverrided);
  return {};
}

// While this is false, UsedTransaction looks for whichever transaction is active, and
// EndCountedUse gives back no transaction use.
bool TCustomDAConnection::IsMultipleTransactionsSupported() { return false; }

// A provider's connection makes its own; the base has none to offer, so it keeps none either.
void TCustomDAConnection::CreateServerConnection() { ReleaseServerConnection(); }

TDAFieldTypeMapClass TCustomDAConnection::GetFieldTypeMapClass() {
  // The map class is known to the statement component, so one is made on demand; this needs no
  // open connection.
  CheckInternalSQL();
  return internalSQL_->GetFieldTypeMapClass();
}

std::unique_ptr<TDAMapRules> TCustomDAConnection::CreateDataTypeMap() {
  return std::make_unique<TDAConnectionMapRules>(this);
}

TDASQLMonitorClass TCustomDAConnection::SQLMonitorClass() { return TDASQLMonitorClass::OfBase(); }

// An override that returns an empty class turns the dialog off: SetConnected then connects
// directly even with the login prompt on.
TConnectDialogClass TCustomDAConnection::ConnectDialogClass() {
  return TConnectDialogClass::Of<TCustomConnectDialog>();
}

std::unique_ptr<TDAConnectionOptions> TCustomDAConnection::CreateOptions() {
  return std::make_unique<TDAConnectionOptions>(this);
}

std::unique_ptr<TPoolingOptions> TCustomDAConnection::CreatePoolingOptions() {
  return std::make_unique<TPoolingOptions>(this);
}

AnsiString TCustomDAConnection::GetCurrentSchema() { return {}; }

// The server connection --------------------------------------------------------------------------

void TCustomDAConnection::SetServerConnection(std::unique_ptr<TCRConnection> connection) {
  // Clients are moved to the new object before the old one is freed or returned to its pool, so
  // none is left pointing at it. The statement list is copied in case a client changes it while
  // being told. With null, clients are told only if there was a server connection and the
  // component is not being destroyed.
  TCRConnection* bound = connection.get();
  if (bound || (serverConnection_ && !ComponentState().Contains(csDestroying))) {
    for (IDAConnectionSQL* sql : std::vector<IDAConnectionSQL*>(sqlClients_)) sql->ClientSetServerConnection(bound);
    for (Integer i = 0; i < DataSetCount(); ++i)
      if (auto* dataSet = dynamic_cast<IDAConnectionDataSet*>(DataSets(i))) dataSet->ClientSetServerConnection(bound);
  }
  std::unique_ptr<TCRConnection> previous = std::exchange(serverConnection_, std::move(connection));
  DisposeServerConnection(std::move(previous));
  if (!bound) return;
  bound->OnError = TConnectionErrorProc(this, &TCustomDAConnection::HandleError);
  bound->OnReconnectError = TConnectionEvent(this, &TCustomDAConnection::ReconnectFailed);
  bound->OnReconnectSuccess = TConnectionEvent(this, &TCustomDAConnection::ReconnectSucceeded);
  bound->SetComponent(this);
}

void TCustomDAConnection::ReleaseServerConnection() {
  if (!serverConnection_) return;
  // The transactions hold the server connection too and must let go before it is disposed of.
  for (Integer i = 0; i < transactions_->Count(); ++i)
    transactions_->GetItem(i)->DetachServerConnection(serverConnection_.get());
  SetServerConnection(nullptr);
}

// Holding a server connection object is not enough: after a disconnect an unpooled one stays here,
// closed.
bool TCustomDAConnection::GetConnected() const { return serverConnection_ && serverConnection_->GetConnected(); }

// Connecting and disconnecting --------------------------------------------------------------------

void TCustomDAConnection::SetConnected(bool value) {
  // Setting the present state again does nothing, so a second explicit connect does not add
  // another use.
  if (GetConnected() == value) return;
  if (!value) {
    // Clients that end their uses while they hear of the disconnect (a prepared statement
    // unprepares) must not start a second disconnect in disconnected mode.
    const bool disconnecting = std::exchange(disconnecting_, true);
    TScopeExit restore([this, disconnecting] { disconnecting_ = disconnecting; });
    // An explicit disconnect cancels all counted uses at once. Components that give theirs back
    // later find zero, and CountedDisconnect does not go below it.
    connectCount_ = 0;
    // After an explicit disconnect the next counted connect may ask for the login again.
    promptAllowed_ = true;
    if (BeforeDisconnect) BeforeDisconnect(this);
    SendDisconnectEvent();
    if (Reading()) {
      connectedWhenLoaded_ = false;
      return;
    }
    // The rest of the platform's disconnect: BeforeDisconnect has fired and the clients have
    // heard already.
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
    return;
  }
  if (Reading()) {
    connectedWhenLoaded_ = true;
    return;
  }
  ++connectCount_;
  if (NeedConnectDialog() && ConnectDialogClass()) {
    ConnectThroughDialog();
    return;
  }
  // An explicit connect counts one user, whatever the connect steps counted.
  const Integer count = connectCount_;
  try {
    PerformConnect();
  } catch (...) {
    // Starting from 0, the count is 1 here and PerformConnect makes it 2. Success sets it back to
    // 1. If AfterConnect raises, the link is up and the use stays at 1; if the link itself failed,
    // it returns to 0.
    connectCount_ = GetConnected() ? count : count - 1;
    throw;
  }
  connectCount_ = count;
}

void TCustomDAConnection::SendDisconnectEvent() {
  // A dataset that closes over a lost connection raises a fatal error: the others must still
  // hear of the disconnect. Bounded: a client that raises on every call cannot hold the
  // disconnect for ever.
  const Integer attempts = ClientCount() + 1;
  // Three clients allow four passes: if each raises a fatal error once, the first three passes
  // fail and the fourth gets through. When the last pass fails too, the disconnect goes on
  // regardless. An error that is not fatal leaves at once.
  for (Integer attempt = 1;; ++attempt) {
    try {
      SendConnectEvent(false);
      return;
    } catch (const EDAError& error) {
      if (!error.IsFatal()) throw;
      if (attempt >= attempts) return;
    }
  }
}

void TCustomDAConnection::ConnectThroughDialog() {
  std::unique_ptr<TCustomConnectDialog> created;
  TCustomConnectDialog* dialog = connectDialog_;
  // Without an assigned dialog, a temporary one serves this login only and is freed on return,
  // also when Execute raises.
  if (!dialog) {
    created = ConnectDialogClass().Create(nullptr);
    dialog = created.get();
  }
  const Integer count = connectCount_;
  // Bound again before each showing, since a shared dialog may name another connection.
  dialog->SetConnection(this);
  bool confirmed = false;
  try {
    confirmed = dialog->Execute();
  } catch (...) {
    connectCount_ = count - 1;
    throw;
  }
  // Whatever was counted while the dialog ran is overwritten: a confirmed login leaves one
  // explicit use, a cancelled or failed one gives it back.
  connectCount_ = confirmed ? count : count - 1;
  if (confirmed) return;
  // A cancelled login does not return normally, so that the caller does not go on as if connected.
  if (connectedWhenLoaded_ || Designing()) DatabaseError(AnsiString(da_text::SCannotConnect));
  Abort();
}

void TCustomDAConnection::PerformConnect() {
  if (Reading()) {
    connectedWhenLoaded_ = true;
    return;
  }
  if (GetConnected()) return;
  if (BeforeConnect) BeforeConnect(this);
  DoConnect();
  // This extra use is temporary for SetConnected, which writes its own count back afterwards.
  ++connectCount_;
  SendConnectEvent(true);
  if (AfterConnect) AfterConnect(this);
}

void TCustomDAConnection::DoConnect() {
  const TDASQLMonitorClass monitor = SQLMonitorClass();
  Integer messageID = 0;
  monitor.ConnectEvent(this, messageID, true);
  CreateServerConnection();
  // CreateServerConnection must leave an object behind. The base version only releases the old
  // one, so a connection without a provider stops here.
  Assert(serverConnection_ != nullptr, kDBAccess, __LINE__, "No server connection");
  PushOperation(clConnect, true);
  StartWait();
  {
    // Ends the wait state and the operation even when the login raises; HandleError and later
    // operations must not find clConnect still pushed.
    TScopeExit steps([this] {
      StopWait();
      PopOperation();
    });
    // Type mapping and login data have to be on the server connection before Connect, which is
    // given no connect string of its own.
    dataTypeMap_->WriteTo(serverConnection_->MapRules());
    defaultTransaction_->CheckServerTransaction();
    serverConnection_->SetUsername(username_);
    serverConnection_->SetPassword(password_);
    serverConnection_->SetServer(GetServer());
    serverConnection_->Connect(AnsiString());
  }
  monitor.ConnectEvent(this, messageID, false);
}

void TCustomDAConnection::DoDisconnect() {
  try {
    CloseTransactions();
    if (GetConnected()) {
      const TDASQLMonitorClass monitor = SQLMonitorClass();
      Integer messageID = 0;
      monitor.DisconnectEvent(this, messageID, true);
      // Only a pooled connection that is still valid goes back to be lent again. A broken one, or
      // one without a pool, is disconnected and stays as this component's object.
      if (serverConnection_->Pool() && serverConnection_->IsValid())
        SetServerConnection(nullptr);  // back to its pool
      else
        serverConnection_->Disconnect();
      monitor.DisconnectEvent(this, messageID, false);
    }
  } catch (const EDAError& error) {
    // While the component is being destroyed, a fatal error only means that the link is already
    // lost; at other times the caller has to hear of it.
    if (!(ComponentState().Contains(csDestroying) && error.IsFatal())) throw;
  }
}

void TCustomDAConnection::CloseTransactions() {
  // Works on a copy, so the list may change while transactions close. Detaching waits until all
  // have been closed, as closing may still need the server connection; the null check comes after
  // it because the object may be gone by then.
  const std::vector<TDATransaction*> transactions = TransactionList();
  for (TDATransaction* transaction : transactions) {
    try {
      transaction->CloseTransaction(true);
    } catch (...) {
      // Tolerated: the connection closes anyway.
    }
  }
  if (!serverConnection_) return;
  for (TDATransaction* transaction : transactions) transaction->DetachServerConnection(serverConnection_.get());
}

// Takes one use for a component and connects if needed. From 0, count is 1; SetConnected raises
// the field to 2 and PerformConnect to 3 for a while, and the scope exit writes 1 back. An open
// connection merely goes from, say, 1 to 2.
void TCustomDAConnection::CountedConnect() {
  Integer count = ++connectCount_;
  const bool loginPrompt = LoginPrompt();
  // The login prompt is switched off for this call when prompting is not allowed, so a reconnect
  // between uses does not ask again. The scope exit restores the user's setting.
  SetLoginPrompt(loginPrompt && promptAllowed_);
  TScopeExit finish([this, &count, loginPrompt] {
    connectCount_ = count;
    SetLoginPrompt(loginPrompt);
    promptAllowed_ = !GetConnected();
  });
  try {
    SetConnected(true);
  } catch (const EFailOver&) {
    // The connection was lost while connecting and is connected again.
  } catch (...) {
    // The use is kept when the link is up in spite of the error, so the caller must then still
    // give it back.
    if (!GetConnected()) --count;
    throw;
  }
}

void TCustomDAConnection::CountedDisconnect() {
  // Uses left over from before an explicit disconnect may arrive at zero; the count stays there
  // instead of reaching -1, which would swallow the next use.
  connectCount_ = std::max(connectCount_ - 1, 0);
  // Transactions that close while the connection disconnects give their uses back: the
  // disconnect under way is the one that would follow.
  if (connectCount_ == 0 && options_->DisconnectedMode() && !GetInTransaction() && !disconnecting_)
    SetConnected(false);
  // Set after the disconnect, which allows the prompt again: a link that closed between uses must
  // reopen without asking.
  promptAllowed_ = false;
}

// In disconnected mode the link comes and goes with its uses, so an open state there is not worth
// storing.
bool TCustomDAConnection::IsConnectedStored() { return GetConnected() && !options_->DisconnectedMode(); }

bool TCustomDAConnection::NeedConnectDialog() {
  // A designer with neither user name nor password gets the dialog even with the prompt off, but
  // not while the component is being read or a deferred connect runs.
  const bool wanted = LoginPrompt() || (Designing() && username_.empty() && password_.empty());
  return wanted && !(Designing() && (Reading() || connectedWhenLoaded_));
}

void TCustomDAConnection::ReconnectSucceeded() {
  // The flag is used up here, so a further reconnect does not count the same use twice.
  if (std::exchange(reconnectCountsUse_, false)) ++connectCount_;
  if (AfterConnect) AfterConnect(this);
}

void TCustomDAConnection::ReconnectFailed() {
  // A failed reconnect gains no use, so the request is dropped before the connection closes.
  reconnectCountsUse_ = false;
  SetConnected(false);
}

// Transactions ------------------------------------------------------------------------------------

std::vector<TDATransaction*> TCustomDAConnection::TransactionList() const {
  std::vector<TDATransaction*> transactions;
  for (Integer i = 0; i < transactions_->Count(); ++i) transactions.push_back(transactions_->GetItem(i));
  return transactions;
}

bool TCustomDAConnection::IsInTransaction(bool /*defaultOnly*/) {
  // The argument has no effect: an active transaction anywhere in the list counts, not just the
  // default one. That is what keeps CountedDisconnect from closing the link under it.
  for (Integer i = 0; i < transactions_->Count(); ++i)
    if (transactions_->GetItem(i)->Active()) return true;
  return false;
}

bool TCustomDAConnection::GetInTransaction() { return IsInTransaction(false); }

TDATransaction* TCustomDAConnection::UsedTransaction() {
  // Without multiple transactions, the first active one in the list is the one in use; failing
  // that, the default. With them, the default is the answer whatever else is active.
  if (!IsMultipleTransactionsSupported())
    for (Integer i = 0; i < transactions_->Count(); ++i)
      if (transactions_->GetItem(i)->Active()) return transactions_->GetItem(i);
  return defaultTransaction_;
}

void TCustomDAConnection::AssignConnect(TCustomDAConnection* source) {
  // Copies the login only; a value that differs closes this connection.
  SetUsername(source->username_);
  SetPassword(source->password_);
  SetServer(source->server_);
}

void TCustomDAConnection::AddTransaction(TDATransaction* transaction) {
  // The link is kept on both sides, and each side is checked by itself, so a pair that is half
  // linked gets just the missing half.
  if (transactions_->IndexOf(transaction) < 0) transactions_->Add(transaction);
  if (transaction->Connections().IndexOf(this) < 0) transaction->AddConnection(this);
}

void TCustomDAConnection::RemoveTransaction(TDATransaction* transaction) {
  if (transaction->Connections().IndexOf(this) >= 0) transaction->RemoveConnection(this);
  transactions_->Remove(transaction);
}

// This and the calls after it act on the default transaction, even when another one in the list is
// active.
void TCustomDAConnection::CommitRetaining() { defaultTransaction_->CommitRetaining(); }

void TCustomDAConnection::RollbackRetaining() { defaultTransaction_->RollbackRetaining(); }

void TCustomDAConnection::Savepoint(const AnsiString& name) { defaultTransaction_->Savepoint(name); }

void TCustomDAConnection::RollbackToSavepoint(const AnsiString& name) {
  defaultTransaction_->RollbackToSavepoint(name);
}

void TCustomDAConnection::ReleaseSavepoint(const AnsiString& name) { defaultTransaction_->ReleaseSavepoint(name); }

void TCustomDAConnection::StartTransaction() { defaultTransaction_->StartTransaction(); }

void TCustomDAConnection::Commit() { defaultTransaction_->Commit(); }

void TCustomDAConnection::Rollback() { defaultTransaction_->Rollback(); }

void TCustomDAConnection::CheckInternalSQL() {
  if (!internalSQL_) internalSQL_ = CreateSQL();
  // Applied on each call, since a newly created statement does not know the connection's debug
  // setting yet.
  internalSQL_->SetDebug(debug_);
}

std::unique_ptr<TCustomDASQL> TCustomDAConnection::CreateSQL() {
  // Made without a component owner, because the returned pointer owns it; an owner as well would
  // free it twice. The dataset and metadata factories do the same.
  auto sql = std::make_unique<TCustomDASQL>(nullptr);
  sql->SetConnection(this);
  return sql;
}

std::unique_ptr<TCustomDADataSet> TCustomDAConnection::CreateDataSet() {
  auto dataSet = std::make_unique<TCustomDADataSet>(nullptr);
  dataSet->SetConnection(this);
  return dataSet;
}

std::unique_ptr<TDAMetaData> TCustomDAConnection::CreateMetaData() {
  auto metaData = std::make_unique<TDAMetaData>(nullptr);
  metaData->SetConnection(this);
  return metaData;
}

std::unique_ptr<TCRCommand> TCustomDAConnection::CreateServerCommand() {
  std::unique_ptr<TCRCommand> command = GetCommandClass().Create();
  // A command starts unbound, whereas a record set gets the present server connection, which may
  // be null before the first connect.
  command->SetConnection(nullptr);
  return command;
}

std::unique_ptr<TCRRecordSet> TCustomDAConnection::CreateServerRecordSet() {
  std::unique_ptr<TCRRecordSet> recordSet = GetRecordSetClass().Create();
  recordSet->SetConnection(serverConnection_.get());
  return recordSet;
}

std::unique_ptr<TDATransaction> TCustomDAConnection::CreateTransaction() {
  auto transaction = std::make_unique<TDATransaction>(nullptr);
  // Binding also lists the transaction with this connection, so the caller owns an object that
  // Transactions already refers to.
  transaction->SetDefaultConnection(this);
  return transaction;
}

}  // namespace tervane
