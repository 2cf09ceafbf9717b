#pragma once
// TCustomConnection: the base of connection components. It keeps the components that use the
// connection (its clients, each with an optional connect-change event; the datasets among them
// are its DataSets), the LoginPrompt flag and the five events, and runs the connect and
// disconnect roads around a descendant's DoConnect and DoDisconnect:
//
//   connect:     BeforeConnect, DoConnect, clients told (connecting), AfterConnect
//   disconnect:  BeforeDisconnect, clients told (disconnecting), DoDisconnect, AfterDisconnect
//
// A client's event is how a dataset learns that its connection opened or closed (it closes
// itself on a disconnect). Connected set to true while the component is being read is recorded
// and applied by Loaded.
//
// Components belong to the main thread; a descendant that lets clients register from other
// threads guards RegisterClient and UnRegisterClient itself.

#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TDataSet;

// Sent to a client when its connection has connected (true) or is disconnecting (false).
using TConnectChangeEvent = TDelegate<void(TObject* sender, bool connecting)>;
// A descendant's login step may fire it with the user name and password it is about to use.
using TLoginEvent = TDelegate<void(TObject* sender, const AnsiString& username, const AnsiString& password)>;

class TCustomConnection : public TComponent {
  TERVANE_CLASS(TCustomConnection, TComponent)

 public:
  explicit TCustomConnection(TComponent* owner);
  ~TCustomConnection() override;

  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool Connected() const { return GetConnected(); }
  virtual void SetConnected(bool value);

  bool LoginPrompt() const { return loginPrompt_; }
  void SetLoginPrompt(bool value) { loginPrompt_ = value; }

  // The registered clients that are datasets, in the order they registered.
  Integer DataSetCount() const { return static_cast<Integer>(dataSets_.size()); }
  TDataSet* DataSets(Integer index) const;
  Integer ClientCount() const { return static_cast<Integer>(clients_.size()); }

  // Registers `client` with the event it wants to hear connects and disconnects through (may be
  // empty); registering a client again replaces its event. A dataset joins DataSets.
  virtual void RegisterClient(TObject* client, TConnectChangeEvent event = {});
  // Forgets the client; nothing when it is not registered.
  virtual void UnRegisterClient(TObject* client);

  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;
  TLoginEvent OnLogin;

 protected:
  void Loaded() override;

  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  // The base is never connected.
  virtual bool GetConnected() const { return false; }

  // Tells every client, in the order they registered, through its event. A client that an
  // earlier one's event unregistered is not told; one registered meanwhile is told next time.
  void SendConnectEvent(bool connecting);

  bool StreamedConnected() const { return streamedConnected_; }

 private:
  struct TClient {
    TObject* client;
    TConnectChangeEvent event;
  };

  std::vector<TClient> clients_;
  std::vector<TDataSet*> dataSets_;
  bool loginPrompt_ = false;
  bool streamedConnected_ = false;
};

}  // namespace tervane
