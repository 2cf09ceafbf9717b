/*
 * Switches a connection on and off and tells its clients. SetConnected compares the wanted state
 * with GetConnected, which a descendant must override along with DoConnect and DoDisconnect,
 * because the base answers false and would ignore every Close. dataSets_ repeats the datasets
 * found in clients_, in the same order, so both lists must change together. Neither list owns its
 * objects.
 */
#include "platform/dataset/Connection.h"

#include <algorithm>

#include "platform/classes/List.h"
#include "platform/core/ApplicationException.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

TCustomConnection::TCustomConnection(TComponent* owner) : TComponent(owner) {}

TCustomConnection::~TCustomConnection() = default;

TDataSet* TCustomConnection::DataSets(Integer index) const {
  if (index < 0 || index >= DataSetCount()) ListIndexError(index);
  return dataSets_[static_cast<std::size_t>(index)];
}

void TCustomConnection::SetConnected(bool value) {
  // A stored Connected is applied once every component of the form exists (Loaded).
  if (ComponentState().Contains(csReading)) {
    streamedConnected_ = value;
    return;
  }
  if (value == GetConnected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    // An exception raised here skips the client events and AfterConnect, so clients hear only of
    // connects that succeeded.
    DoConnect();
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    SendConnectEvent(false);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::RegisterClient(TObject* client, TConnectChangeEvent event) {
  auto found = std::find_if(clients_.begin(), clients_.end(), [client](const TClient& c) { return c.client == client; });
  if (found != clients_.end()) {
    found->event = event;
    return;
  }
  clients_.push_back({client, event});
  if (auto* dataSet = dynamic_cast<TDataSet*>(client)) dataSets_.push_back(dataSet);
}

void TCustomConnection::UnRegisterClient(TObject* client) {
  std::erase_if(clients_, [client](const TClient& c) { return c.client == client; });
  // Compared as addresses: a dataset may unregister from its destructor, past its own class.
  std::erase_if(dataSets_, [client](TDataSet* d) { return static_cast<TObject*>(d) == client; });
}

void TCustomConnection::SendConnectEvent(bool connecting) {
  // An event may register or unregister clients, which would invalidate iterators into clients_,
  // so the walk uses a copy and looks each client up again. With A, B and C registered, if A's
  // event removes B, C is told next.
  const std::vector<TClient> snapshot = clients_;
  for (const TClient& entry : snapshot) {
    auto current = std::find_if(clients_.begin(), clients_.end(),
                                [&entry](const TClient& c) { return c.client == entry.client; });
    if (current == clients_.end()) continue;
    const TConnectChangeEvent event = current->event;
    if (event) event(this, connecting);
  }
}

void TCustomConnection::Loaded() {
  TComponent::Loaded();
  if (!streamedConnected_) return;
  // Cleared before the attempt, so a later Loaded does not repeat a failed connect.
  streamedConnected_ = false;
  try {
    SetConnected(true);
  } catch (...) {
    // A designer shows the failure and keeps the form; a running program gets it.
    if (!ComponentState().Contains(csDesigning)) throw;
    HandleApplicationException(this);
  }
}

}  // namespace tervane
