/*
 * Stores the option values of a connection and forwards some of them to its server connection. The
 * setters for the mode, sort type and BCD flags write their field first and then call SetProp,
 * which is skipped while there is no owner or no server connection. Assigning between option
 * objects reuses those setters, so it can have the same effects on the target's connection.
 */
#include "data/access/components/DAConnectionOptions.h"

#include "data/access/components/DAConnection.h"
#include "data/access/common/PropIds.h"
#include "data/access/server/ServerConnection.h"

namespace tervane {

void TDAConnectionOptions::SetDisconnectedMode(bool value) {
  if (value == disconnectedMode_) return;
  // The disconnect comes before the field changes, so it still runs under the old mode. Setting
  // the current value again returns above and leaves the connection open.
  if (owner_) owner_->SetConnected(false);
  disconnectedMode_ = value;
  PassToServer(prDisconnectedMode, value);
}

void TDAConnectionOptions::SetDefaultSortType(TSortType value) {
  if (value == defaultSortType_) return;
  defaultSortType_ = value;
  if (owner_ && owner_->ServerConnection())
    owner_->ServerConnection()->SetProp(prDefaultSortType, Integer{value});
}

void TDAConnectionOptions::SetEnableBCD(bool value) {
  enableBCD_ = value;
  PassToServer(prEnableBCD, value);
}

void TDAConnectionOptions::SetEnableFMTBCD(bool value) {
  enableFMTBCD_ = value;
  PassToServer(prEnableFMTBCD, value);
}

void TDAConnectionOptions::PassToServer(Integer propId, bool value) const {
  if (owner_ && owner_->ServerConnection()) owner_->ServerConnection()->SetProp(propId, value);
}

void TDAConnectionOptions::AssignTo(TPersistent* dest) const {
  auto* options = dynamic_cast<TDAConnectionOptions*>(dest);
  if (!options) {
    TPersistent::AssignTo(dest);
    return;
  }
  options->keepDesignConnected_ = keepDesignConnected_;
  options->SetDisconnectedMode(disconnectedMode_);
  options->localFailover_ = localFailover_;
  options->SetEnableBCD(enableBCD_);
  options->SetEnableFMTBCD(enableFMTBCD_);
}

void TPoolingOptions::AssignTo(TPersistent* dest) const {
  auto* options = dynamic_cast<TPoolingOptions*>(dest);
  if (!options) {
    TPersistent::AssignTo(dest);
    return;
  }
  options->maxPoolSize_ = maxPoolSize_;
  options->minPoolSize_ = minPoolSize_;
  options->connectionLifetime_ = connectionLifetime_;
  options->validate_ = validate_;
}

}  // namespace tervane
