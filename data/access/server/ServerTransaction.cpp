/*
 * Keeps the local state of a transaction and exchanges nothing with the server. Starting,
 * committing and rolling back assert here, and the retaining and savepoint calls throw, so a
 * derived class does the real work and records the outcome through SetInTransaction. The activity
 * checks ask the virtual GetInTransaction, so overriding it changes their answers as well.
 */
#include "data/access/server/ServerTransaction.h"

#include "data/access/common/DataAccessText.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

TCRTransaction::TCRTransaction() : connections_(std::make_unique<TCRConnections>()) {}

TCRTransaction::~TCRTransaction() = default;

bool TCRTransaction::AddConnection(TCRConnection* connection) {
  // Keeps the list free of duplicates, so a single RemoveConnection takes a connection out
  // completely.
  if (connections_->IndexOf(connection) >= 0) return false;
  connections_->Add(connection);
  return true;
}

bool TCRTransaction::RemoveConnection(TCRConnection* connection) { return connections_->Remove(connection) >= 0; }

bool TCRTransaction::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prIsolationLevel:
      isolationLevel_ = static_cast<TCRIsolationLevel>(value.AsInteger());
      return true;
    case prTransactionReadOnly:
      readOnly_ = value.AsBoolean();
      return true;
    default:
      // Must not return, as no result follows it in this branch.
      UnknownPropId(id, kModule, __LINE__);
  }
}

bool TCRTransaction::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prIsolationLevel:
      value = Integer{isolationLevel_};
      return true;
    case prTransactionReadOnly:
      value = readOnly_;
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

bool TCRTransaction::GetInTransaction() const { return inTransaction_; }

bool TCRTransaction::GetActive() const { return GetInTransaction(); }

void TCRTransaction::AssignConnect(TCRTransaction* source) {
  inTransaction_ = source->inTransaction_;
  // Ownership is only ever given up here: an inactive source leaves the flag as it was.
  // Connections, isolation level and read-only flag are not copied.
  if (inTransaction_) ownsServerTransaction_ = false;
}

void TCRTransaction::StartTransaction() { Assert(false, kModule, __LINE__); }

void TCRTransaction::Commit() { Assert(false, kModule, __LINE__); }

void TCRTransaction::Rollback() { Assert(false, kModule, __LINE__); }

void TCRTransaction::CommitRetaining() { throw Exception(AnsiString(da_text::SOperationNotSupported)); }

void TCRTransaction::RollbackRetaining() { throw Exception(AnsiString(da_text::SOperationNotSupported)); }

void TCRTransaction::Savepoint(const AnsiString& /*name*/) {
  throw Exception(AnsiString(da_text::SOperationNotSupported));
}

void TCRTransaction::ReleaseSavepoint(const AnsiString& /*name*/) {
  throw Exception(AnsiString(da_text::SOperationNotSupported));
}

void TCRTransaction::RollbackToSavepoint(const AnsiString& /*name*/) {
  throw Exception(AnsiString(da_text::SOperationNotSupported));
}

// Connections, properties and the ownership flag stay as they are.
void TCRTransaction::Reset() { inTransaction_ = false; }

bool TCRTransaction::KeepsRefCountOnReset() const { return false; }

void TCRTransaction::CheckInactive() const {
  if (GetInTransaction()) throw Exception(AnsiString(da_text::STransactionActive));
}

void TCRTransaction::CheckActive() const {
  if (!GetInTransaction()) throw Exception(AnsiString(da_text::STransactionInactive));
}

}  // namespace tervane
