#pragma once
// TCRAlerter: the abstract server event alerter: the names of the events to listen for, sending
// an event, and starting and stopping the listening. A provider implements the three operations
// (a provider without event notification refuses them); events received reach OnEvent.

#include <memory>

#include "data/access/common/PropIds.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class Exception;
class TCRConnection;
class TCRTransaction;

using TAlerterEventProc = TDelegate<void(const AnsiString& eventName, const AnsiString& message)>;
using TAlerterErrorProc = TDelegate<void(Exception& error)>;

class TCRAlerter : public TObject {
  TERVANE_CLASS(TCRAlerter, TObject)

 public:
  TCRAlerter(const TCRAlerter&) = delete;
  TCRAlerter& operator=(const TCRAlerter&) = delete;
  ~TCRAlerter() override;

  virtual void SetConnection(TCRConnection* connection);
  virtual void SetTransaction(TCRTransaction* transaction);
  // 5 (auto-commit) is accepted and has no effect. Any other id: EAssertionFailed naming it.
  virtual bool SetProp(TPropId id, const Variant& value);
  // Any id: EAssertionFailed naming it.
  virtual bool GetProp(TPropId id, Variant& value);
  // Whether or not the alerter is listening.
  virtual void SendEvent(const AnsiString& eventName, const AnsiString& message) = 0;
  // Listens for the event names and sets active.
  virtual void Start() = 0;
  // Stops listening and clears active.
  virtual void Stop() = 0;
  virtual bool IsActive() const;

  TCRConnection* GetConnection() const { return connection_; }
  TCRTransaction* GetTransaction() const { return transaction_; }
  // The names to listen for, in the order they were added.
  TStringList& EventNames() const { return *eventNames_; }

  // Called by the provider for each event received.
  TAlerterEventProc OnEvent;
  // The component's error handler; the base never calls it.
  TAlerterErrorProc OnError;

 protected:
  TCRAlerter();

  void SetActive(bool value) { active_ = value; }

 private:
  TCRConnection* connection_ = nullptr;
  TCRTransaction* transaction_ = nullptr;
  std::unique_ptr<TStringList> eventNames_;
  bool active_ = false;
};

using TCRAlerterClass = TMetaClass<TCRAlerter>;

// The alerter of a provider without event notification: sending, starting and stopping raise
// "Event notification is not supported by DBMS or provider".
class TCRDummyAlerter : public TCRAlerter {
  TERVANE_CLASS(TCRDummyAlerter, TCRAlerter)

 public:
  TCRDummyAlerter() = default;
  void SendEvent(const AnsiString& eventName, const AnsiString& message) override;
  void Start() override;
  void Stop() override;
};

}  // namespace tervane
