/*
 * Pins the transaction a connection use began with, so that UsedTransaction keeps answering the
 * same one until the dataset is neither prepared nor active.
 */
#include "data/access/universal/UniMetaData.h"

#include "data/access/components/DAConnection.h"
#include "data/access/components/DATransaction.h"
#include "data/access/universal/UniConnection.h"

namespace tervane {

TUniConnection* TUniMetaData::UniConnection() const { return dynamic_cast<TUniConnection*>(Connection()); }

TDATransaction* TUniMetaData::UsedTransaction() const {
  return usedTransaction_ ? usedTransaction_ : TDAMetaData::UsedTransaction();
}

void TUniMetaData::SetTransaction(TDATransaction* value) {
  TCustomDAConnection* connection = Connection();
  // The pinned transaction would go on overriding the new value, so the dataset is closed and the
  // pin dropped first; a dataset that is still prepared keeps it.
  if (usedTransaction_ && value != usedTransaction_ && connection && connection->IsMultipleTransactionsSupported()) {
    Close();
    ForgetUsedTransaction();
  }
  TDAMetaData::SetTransaction(value);
}

void TUniMetaData::BeginConnection() {
  TDAMetaData::BeginConnection();
  // Nested uses keep the first one.
  if (!usedTransaction_) usedTransaction_ = TDAMetaData::UsedTransaction();
}

void TUniMetaData::EndConnection() {
  TDAMetaData::EndConnection();
  ForgetUsedTransaction();
}

void TUniMetaData::CloseCursor() {
  TDAMetaData::CloseCursor();
  if (!IsPrepared()) usedTransaction_ = nullptr;
}

void TUniMetaData::ForgetUsedTransaction() {
  if (!IsPrepared() && !Active()) usedTransaction_ = nullptr;
}

}  // namespace tervane
