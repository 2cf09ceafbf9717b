/*
 * Passes coding calls down a chain of protection objects and keeps the links valid. A link is
 * recorded at both ends, in the user's chain_ and the target's chainedBy_, so SetChain and Unlink
 * change the two together. Code brackets one buffer between CodeInit and CodeDone, even when the
 * buffer fails.
 */
#include "data/crypto/ProtectionChain.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tervane {

TProtection::TProtection(TProtection* chain) { SetChain(chain); }

TProtection::~TProtection() {
  Unlink();
  // Cleared directly, since Unlink would erase from the list this loop is walking.
  for (TProtection* user : chainedBy_) user->chain_ = nullptr;
}

void TProtection::CodeInit(TProtectionAction action) {
  if (chain_) chain_->CodeInit(action);
}

void TProtection::CodeDone(TProtectionAction action) {
  if (chain_) chain_->CodeDone(action);
}

void TProtection::CodeBuf(void* buffer, Integer size, TProtectionAction action) {
  if (chain_) chain_->CodeBuf(buffer, size, action);
}

Integer TProtection::Code(void* buffer, Integer size, TProtectionAction action) {
  CodeInit(action);
  try {
    CodeBuf(buffer, size, action);
  } catch (...) {
    // The buffer's failure is the one the caller hears of.
    try {
      CodeDone(action);
    } catch (...) {
    }
    throw;
  }
  CodeDone(action);
  return size;
}

void TProtection::SetChain(TProtection* chain) {
  if (chain == chain_) return;
  // Checked before Unlink, so a refused chain leaves the old link in place.
  for (TProtection* link = chain; link; link = link->chain_) {
    if (link == this) throw Exception("Circular Protection detected, Protection Object is invalid");
  }
  Unlink();
  chain_ = chain;
  if (chain_) chain_->chainedBy_.push_back(this);
}

void TProtection::Unlink() {
  if (!chain_) return;
  auto& users = chain_->chainedBy_;
  users.erase(std::find(users.begin(), users.end(), this));
  chain_ = nullptr;
}

}  // namespace tervane
