#pragma once
// The metadata dataset of a universal connection: the provider's answer about tables, columns,
// indexes... (MetaDataKind, Restrictions). The transaction a use of the connection started with
// is kept until that use ends, unless the dataset stays open or prepared.

#include "data/access/components/DAMetaData.h"

namespace tervane {

class TUniConnection;

class TUniMetaData : public TDAMetaData {
  TERVANE_CLASS(TUniMetaData, TDAMetaData)

 public:
  explicit TUniMetaData(TComponent* owner) : TDAMetaData(owner) {}

  // The connection as a universal one (null for none or another kind).
  TUniConnection* UniConnection() const;

  TDATransaction* UsedTransaction() const override;
  // Another transaction on a connection that runs several closes the dataset first.
  void SetTransaction(TDATransaction* value) override;

 protected:
  void BeginConnection() override;
  void EndConnection() override;
  void CloseCursor() override;

 private:
  void ForgetUsedTransaction();

  TDATransaction* usedTransaction_ = nullptr;
};

}  // namespace tervane
