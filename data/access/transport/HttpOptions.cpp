/*
 * Copies tunnel and proxy settings field by field between objects of the same kind and compares
 * two sets by value; a destination of another class is left to TPersistent.
 */
#include "data/access/transport/HttpOptions.h"

namespace tervane {

void TProxyOptions::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TProxyOptions*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  target->hostname_ = hostname_;
  target->port_ = port_;
  target->username_ = username_;
  target->password_ = password_;
}

// The proxy object exists from construction on, so AssignTo and Equals dereference it without a
// null check.
THttpOptions::THttpOptions() : proxyOptions_(std::make_unique<TProxyOptions>()) {}

THttpOptions::~THttpOptions() = default;

void THttpOptions::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<THttpOptions*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  target->url_ = url_;
  target->username_ = username_;
  target->password_ = password_;
  // Fills the target's own proxy object instead of sharing the pointer, so each side keeps sole
  // ownership.
  target->proxyOptions_->Assign(proxyOptions_.get());
}

bool THttpOptions::Equals(const THttpOptions* other) const {
  if (!other) return false;
  const TProxyOptions& mine = *proxyOptions_;
  const TProxyOptions& theirs = *other->proxyOptions_;
  return url_ == other->url_ && username_ == other->username_ && password_ == other->password_ &&
         mine.Hostname() == theirs.Hostname() && mine.Port() == theirs.Port() &&
         mine.Username() == theirs.Username() && mine.Password() == theirs.Password();
}

}  // namespace tervane
