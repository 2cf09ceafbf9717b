#pragma once
// TIdIcmpClient: the ICMP echo client of the internet components. Creating one starts the
// socket layer (WSAStartup) and destroying it ends that start again, so holding one keeps
// sockets usable for the holder's lifetime. It sends nothing by itself.

#include "platform/classes/Component.h"
#include "platform/core/Types.h"

namespace tervane {

class TIdIcmpClient : public TComponent {
  TERVANE_CLASS(TIdIcmpClient, TComponent)

 public:
  explicit TIdIcmpClient(TComponent* owner);
  ~TIdIcmpClient() override;

  const AnsiString& Host() const { return host_; }
  void SetHost(AnsiString host) { host_ = std::move(host); }

  // True when the socket layer was started by this client.
  bool SocketsStarted() const { return started_; }

 private:
  AnsiString host_;
  bool started_ = false;
};

}  // namespace tervane
