/*
 * Pairs one WSAStartup with one WSACleanup over the client's lifetime.
 */
#include "platform/internet/IcmpClient.h"

#include <winsock2.h>

#include "platform/core/Exceptions.h"

namespace tervane {

TIdIcmpClient::TIdIcmpClient(TComponent* owner) : TComponent(owner) {
  WSADATA data;
  int rc = ::WSAStartup(MAKEWORD(2, 2), &data);
  // WSAStartup returns its error code directly; WSAGetLastError does not serve here.
  if (rc != 0) RaiseLastOSError(static_cast<LongWord>(rc));
  started_ = true;
}

TIdIcmpClient::~TIdIcmpClient() {
  if (started_) ::WSACleanup();
}

}  // namespace tervane
