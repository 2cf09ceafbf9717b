#pragma once
// The option objects a connection component owns. TDAConnectionOptions passes its values to the
// connection's server connection as property ids as soon as one exists (the connection passes
// them again to each new one); TPoolingOptions is read when a server connection is borrowed from
// the pool.

#include "data/memory/memstore/MemData.h"
#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCustomDAConnection;

class TDAConnectionOptions : public TPersistent {
  TERVANE_CLASS(TDAConnectionOptions, TPersistent)

 public:
  // The owner is not owned.
  explicit TDAConnectionOptions(TCustomDAConnection* owner) : owner_(owner) {}

  TCustomDAConnection* Owner() const { return owner_; }

  // Read by the connection when it is loaded with Connected stored true.
  bool KeepDesignConnected() const { return keepDesignConnected_; }
  void SetKeepDesignConnected(bool value) { keepDesignConnected_ = value; }
  // A change disconnects the connection first; id 31.
  bool DisconnectedMode() const { return disconnectedMode_; }
  void SetDisconnectedMode(bool value);
  // Reconnect after a lost connection, and repeat the interrupted operation where that is safe.
  bool LocalFailover() const { return localFailover_; }
  void SetLocalFailover(bool value) { localFailover_ = value; }
  // Id 48, passed on a change.
  TSortType DefaultSortType() const { return defaultSortType_; }
  void SetDefaultSortType(TSortType value);
  // Ids 41 and 42, passed on every set.
  bool EnableBCD() const { return enableBCD_; }
  void SetEnableBCD(bool value);
  bool EnableFMTBCD() const { return enableFMTBCD_; }
  void SetEnableFMTBCD(bool value);

 protected:
  // Into other connection options: everything but DefaultSortType, through the setters.
  void AssignTo(TPersistent* dest) const override;

 private:
  void PassToServer(Integer propId, bool value) const;

  TCustomDAConnection* owner_;
  bool keepDesignConnected_ = true;
  bool disconnectedMode_ = false;
  bool localFailover_ = false;
  TSortType defaultSortType_ = stCaseSensitive;
  bool enableBCD_ = false;
  bool enableFMTBCD_ = false;
};

class TPoolingOptions : public TPersistent {
  TERVANE_CLASS(TPoolingOptions, TPersistent)

 public:
  // The owner is not owned.
  explicit TPoolingOptions(TCustomDAConnection* owner) : owner_(owner) {}

  TCustomDAConnection* Owner() const { return owner_; }

  Integer MaxPoolSize() const { return maxPoolSize_; }
  void SetMaxPoolSize(Integer value) { maxPoolSize_ = value; }
  Integer MinPoolSize() const { return minPoolSize_; }
  void SetMinPoolSize(Integer value) { minPoolSize_ = value; }
  // How long a pooled connection may live; 0: without limit.
  Integer ConnectionLifetime() const { return connectionLifetime_; }
  void SetConnectionLifetime(Integer value) { connectionLifetime_ = value; }
  bool Validate() const { return validate_; }
  void SetValidate(bool value) { validate_ = value; }

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  TCustomDAConnection* owner_;
  Integer maxPoolSize_ = 100;
  Integer minPoolSize_ = 0;
  Integer connectionLifetime_ = 0;
  bool validate_ = false;
};

}  // namespace tervane
