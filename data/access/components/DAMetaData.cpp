/*
 * Shows a provider's metadata answer as the rows of a memory dataset. OpenCursor takes a counted
 * use of the connection, InternalOpen asks the metadata object for its answer and lends it to the
 * dataset, and CloseCursor takes the loan back. The metadata object is kept between opens and
 * replaced when the connection changes or names another class. Wherever metaData_ is reset, the
 * borrowed record set is let go first, since it belongs to that object.
 */
#include "data/access/components/DAMetaData.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/common/FailOver.h"
#include "data/access/components/CountedUse.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DATransaction.h"
#include "data/access/server/ServerRecordSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

namespace {

constexpr const char* kMetaDataModule = "DBAccess";

}  // namespace

TDAMetaData::TDAMetaData(TComponent* owner) : TMemDataSet(owner) {
  // The memory dataset made a record store of its own: the rows come from the provider's answer.
  TMemDataSet::SetIRecordSet(nullptr);
  restrictions_ = std::make_unique<TStringList>();
  restrictions_->OnChange = TNotifyEvent(this, &TDAMetaData::RestrictionsChanged);
  // Stays true for a component created in the designer; one read from a stored form has it cleared
  // by Loaded.
  designCreate_ = ComponentState().Contains(csDesigning);
}

TDAMetaData::~TDAMetaData() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // A destructor cannot report: the component goes whatever closing says.
  }
  // The answer is the metadata object's: let it go before the object.
  SetBorrowedIRecordSet(nullptr);
  metaData_.reset();
  // The list is a member and outlives this body, so its handler is taken off before the component
  // it points to is gone.
  restrictions_->OnChange.Clear();
  if (connection_) {
    connection_->UnRegisterClient(this);
    RemoveFreeNotification(connection_);
  }
}

// Properties ------------------------------------------------------------------------------------------

void TDAMetaData::SetConnection(TCustomDAConnection* value) {
  if (value == connection_) return;
  // Closing comes first, while connection_ still names the connection the rows were opened with.
  if (!Reading()) Close();
  if (connection_) {
    connection_->UnRegisterClient(this);
    RemoveFreeNotification(connection_);
  }
  // The metadata object's record set was bound to the old connection's server connection, which
  // may go with it: the next open makes one for the new connection.
  SetBorrowedIRecordSet(nullptr);
  metaData_.reset();
  connection_ = value;
  if (connection_) {
    connection_->RegisterClient(this, TConnectChangeEvent(this, &TDAMetaData::ConnectChangeEvent));
    FreeNotification(connection_);
  }
}

void TDAMetaData::SetTransaction(TDATransaction* value) {
  if (value == transaction_) return;
  if (transaction_) RemoveFreeNotification(transaction_);
  transaction_ = value;
  if (transaction_) FreeNotification(transaction_);
}

void TDAMetaData::SetMetaDataKind(const AnsiString& value) {
  if (value == metaDataKind_) return;
  if (!Reading()) Close();
  metaDataKind_ = value;
}

void TDAMetaData::RestrictionsChanged(TObject* /*sender*/) {
  if (!Reading()) Close();
}

TDATransaction* TDAMetaData::UsedTransaction() const {
  if (!connection_) return nullptr;
  if (connection_->IsMultipleTransactionsSupported() && transaction_) return transaction_;
  return connection_->UsedTransaction();
}

void TDAMetaData::ClientDetachTransaction(TDATransaction* transaction) {
  if (transaction_ == transaction) SetTransaction(nullptr);
}

void TDAMetaData::Loaded() {
  TMemDataSet::Loaded();
  designCreate_ = false;
}

void TDAMetaData::Notification(TComponent* component, TOperation operation) {
  TMemDataSet::Notification(component, operation);
  if (operation != opRemove) return;
  if (connection_ && component == connection_) SetConnection(nullptr);
  if (transaction_ && component == transaction_) SetTransaction(nullptr);
}

// Connection use ----------------------------------------------------------------------------------

void TDAMetaData::BeginConnection() {
  if (!connection_) DatabaseError(AnsiString(da_text::SConnectionNotDefined), this);
  connection_->CountedConnect();
  if (!connection_->IsMultipleTransactionsSupported()) return;
  try {
    TDATransaction* transaction = UsedTransaction();
    Assert(transaction != nullptr, kMetaDataModule, __LINE__, "The metadata component has no transaction");
    // The start is the last step that can fail, so the handler below has only the connect to give
    // back.
    transaction->CountedStart();
  } catch (...) {
    connection_->CountedDisconnect();
    throw;
  }
}

void TDAMetaData::EndConnection() {
  if (connection_) EndCountedUse(*connection_, *this);
}

void TDAMetaData::ConnectChange(TObject* sender, bool connecting) {
  if (connecting) return;
  auto* connection = dynamic_cast<TCustomDAConnection*>(sender);
  if (connection && connection->Options().DisconnectedMode()) {
    // The rows are in memory: only the server's statement goes.
    if (auto* recordSet = dynamic_cast<TCRRecordSet*>(RecordSet())) recordSet->ForceUnprepare();
    return;
  }
  Close();
}

// Open and close --------------------------------------------------------------------------------------

void TDAMetaData::OpenCursor(bool infoQuery) {
  // The local copy makes the pop reach the connection that was pushed, whatever happens to
  // connection_ during the open. Null is let through here because BeginConnection raises the error
  // for it. On the way out the counted use ends first, then the operation is popped.
  TCustomDAConnection* connection = connection_;
  if (connection) connection->PushOperation(clOpen, connection->IsFailOverAllowed());
  TScopeExit pop([connection] {
    if (connection) connection->PopOperation();
  });
  BeginConnection();
  TScopeExit end([this] { EndConnection(); });
  for (;;) {
    try {
      TMemDataSet::OpenCursor(infoQuery);
      return;
    } catch (const EFailOver&) {
      // The connection was lost and is back: its transactions are started again and the whole open
      // is repeated. Any other exception leaves the loop.
      connection->RestartTransactions();
    }
  }
}

void TDAMetaData::InternalOpen() {
  const TCRMetaDataClass metaDataClass = connection_->GetMetaDataClass();
  // Class descriptors are compared by address: the same class keeps its object from open to open,
  // another provider's class gets a new one.
  if (!metaData_ || &metaData_->ClassType() != &metaDataClass.Info()) {
    SetBorrowedIRecordSet(nullptr);
    metaData_.reset();
    metaData_ = metaDataClass.Create();
  }
  TDATransaction* transaction = UsedTransaction();
  TData& answer = metaData_->GetMetaData(connection_->ServerConnection(),
                                         transaction ? transaction->ServerTransaction() : nullptr, metaDataKind_,
                                         *restrictions_);
  SetBorrowedIRecordSet(&answer);
  TMemDataSet::InternalOpen();
}

void TDAMetaData::CloseCursor() {
  // Runs after the base has closed, even when that raises, so the base still finds its record set.
  // The field definitions are marked stale because another kind of metadata can have other
  // columns.
  TScopeExit drop([this] {
    FieldDefs().SetUpdated(false);
    SetBorrowedIRecordSet(nullptr);
  });
  TMemDataSet::CloseCursor();
}

}  // namespace tervane
