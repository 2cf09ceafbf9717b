#pragma once
// TCustomConnectDialog as far as a connection's login prompt needs it: the component a connection
// runs to ask for the login data and connect. The dialog service proper (label sets, registry
// history, server list) comes with the connect dialog service.

#include "platform/ClassInfo.h"
#include "platform/Component.h"

namespace tervane {

class TCustomDAConnection;

class TCustomConnectDialog : public TComponent {
  TERVANE_CLASS(TCustomConnectDialog, TComponent)

 public:
  explicit TCustomConnectDialog(TComponent* owner) : TComponent(owner) {}

  // Not owned; the connection clears it when it goes.
  TCustomDAConnection* Connection() const { return connection_; }
  void SetConnection(TCustomDAConnection* value) { connection_ = value; }

  // Asks for the login data and connects; answers whether the user confirmed. Without a
  // connection the database error "Connection is not defined". The base shows nothing and
  // answers false.
  virtual bool Execute();

 private:
  TCustomDAConnection* connection_ = nullptr;
};

using TConnectDialogClass = TMetaClass<TCustomConnectDialog, TComponent*>;

}  // namespace tervane
