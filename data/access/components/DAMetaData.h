#pragma once
// TDAMetaData: a read-only dataset whose rows describe the database. MetaDataKind names what
// ("Tables", "Columns", "IndexColumns", ...; empty: the kinds themselves) and Restrictions
// narrows it with name=value lines. Opening asks the provider's metadata object (TCRMetaData,
// of the class the connection names, made on demand and kept) for its answer and shows it like
// any memory dataset: filters, IndexFieldNames, navigation.
//
// The answer stays the metadata object's: the dataset shows it without owning it and lets it go
// when it closes. A change of MetaDataKind or Restrictions closes the dataset (not while a form
// description is read); the next open asks again.
//
// Connection use: opening is one counted use (the failover frame with cause clOpen around it);
// the rows are in memory once open, so in disconnected mode a connection that closes leaves them
// readable.

#include <memory>

#include "data/access/components/ConnectionClients.h"
#include "data/access/server/ServerMetaData.h"
#include "data/memory/dataset/MemDataSet.h"
#include "platform/classes/Strings.h"
#include "platform/core/Types.h"

namespace tervane {

class TCustomDAConnection;
class TDATransaction;

class TDAMetaData : public TMemDataSet, public IDAConnectionMetaData {
  TERVANE_CLASS(TDAMetaData, TMemDataSet)

 public:
  explicit TDAMetaData(TComponent* owner);
  ~TDAMetaData() override;

  TCustomDAConnection* Connection() const { return connection_; }
  // Closes (not while reading), leaves the old connection and registers with the new one.
  void SetConnection(TCustomDAConnection* value);
  TDATransaction* Transaction() const { return GetTransaction(); }
  // Stored only when assigned.
  bool StoresTransaction() const { return transaction_ != nullptr; }
  const AnsiString& MetaDataKind() const { return metaDataKind_; }
  // A different kind closes the dataset (not while reading).
  void SetMetaDataKind(const AnsiString& value);
  // Owned; every change closes the dataset (not while reading).
  TStrings& Restrictions() const { return *restrictions_; }
  void SetRestrictions(const TStrings& value) { restrictions_->Assign(&value); }
  // The provider's metadata object of the last open; null before it.
  TCRMetaData* MetaDataObject() const { return metaData_.get(); }
  bool DesignCreate() const { return designCreate_; }

  // Introduced operations, in the order of their slots.
  // Null without connection; Transaction where the connection runs several transactions and it
  // is set; otherwise the connection's.
  virtual TDATransaction* UsedTransaction() const;
  virtual TDATransaction* GetTransaction() const { return transaction_; }
  // Free-notified: cleared when that transaction goes.
  virtual void SetTransaction(TDATransaction* value);

  // IDAConnectionClient
  void ClientDetachConnection() override { SetConnection(nullptr); }
  TDATransaction* ClientUsedTransaction() const override { return UsedTransaction(); }
  void ClientDetachTransaction(TDATransaction* transaction) override;
  void ClientConnectChange(TObject* sender, bool connecting) override { ConnectChange(sender, connecting); }

 protected:
  // "Connection is not defined" without connection; a counted connect, and the used
  // transaction's counted start where the connection runs several. A failure gives back what it
  // took.
  virtual void BeginConnection();
  // Ends the transaction's counted use, then the connection's.
  virtual void EndConnection();

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  // The provider's answer becomes the dataset's record set.
  void InternalOpen() override;

 private:
  bool Reading() const { return ComponentState().Contains(csReading); }
  void ConnectChange(TObject* sender, bool connecting);
  void ConnectChangeEvent(TObject* sender, bool connecting) { ConnectChange(sender, connecting); }
  void RestrictionsChanged(TObject* sender);

  TCustomDAConnection* connection_ = nullptr;
  TDATransaction* transaction_ = nullptr;
  AnsiString metaDataKind_;
  std::unique_ptr<TStringList> restrictions_;
  std::unique_ptr<TCRMetaData> metaData_;
  bool designCreate_ = false;
};

}  // namespace tervane
