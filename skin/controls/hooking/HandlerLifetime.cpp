#include "skin/controls/hooking/HandlerLifetime.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tervane {

namespace {

// Handlers alive in the process (main thread only); few at a time, so a vector serves.
std::vector<const TacHandlerCore*>& LiveHandlers() {
  static std::vector<const TacHandlerCore*> handlers;
  return handlers;
}

}  // namespace

TacHandlerCore::TacHandlerCore() { LiveHandlers().push_back(this); }

TacHandlerCore::~TacHandlerCore() {
  auto& live = LiveHandlers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool TacHandlerCore::IsLiveHandler(const void* address) {
  if (!address) return false;
  const auto& live = LiveHandlers();
  return std::find(live.begin(), live.end(), address) != live.end();
}

void TacHandlerCore::Hook(std::unique_ptr<TacHandlerRoute> route) {
  route_ = std::move(route);
  unhooked_ = false;
  route_->SetProperty();
  try {
    route_->Install();
  } catch (...) {
    // Not hooked: the property must not name a handler the window never routes to.
    route_->RemoveProperty();
    route_.reset();
    throw;
  }
}

void TacHandlerCore::Dispatch(TMessage& message) {
  // The object must outlive this frame: a release inside only marks it, and the outermost
  // dispatch frees it on the way out, also when WndProc raises.
  const TDispatchScope scope(lifetime_);
  if (Released()) {
    CallPrevious(message);
    return;
  }
  WndProc(message);
}

void TacHandlerCore::CallPrevious(TMessage& message) {
  if (route_)
    route_->CallPrevious(message);
  else
    message.Result = 0;
}

bool TacHandlerCore::Unhook() {
  if (unhooked_ || !route_) return true;
  bool ok = true;
  if (!route_->WindowAlive() || route_->OnTop())
    route_->Restore();
  else
    ok = false;
  route_->RemoveProperty();
  unhooked_ = ok;
  return ok;
}

void TacHandlerCore::LetGo() {
  if (!route_ || unhooked_) return;
  route_->Restore();
  route_->RemoveProperty();
  unhooked_ = true;
}

void TacHandlerCore::Release() {
  if (Released()) return;
  // Letting go may send the window messages (a frame redrawn, a style given back); they come
  // through Dispatch, which must not free the object while this frame still uses it: the release
  // is a call of its own, and the outermost call deletes the handler.
  const TDispatchScope release(lifetime_);
  lifetime_.Defer();
  BeforeRelease();
  LetGo();
}

}  // namespace tervane
