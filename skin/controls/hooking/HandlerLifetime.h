#pragma once
// The bookkeeping every window handler keeps, apart from any window system: how it is hooked into
// its window's message routing, when it lets go, and when the object may be freed.
//
// Hooking. The handler is registered under the window's handler property first, and only then made
// the window's routine, so anything its routine sets off already finds it through the property.
//
// Unhooking (the owner or the window's destruction asks). The routine that was replaced is put
// back only while the handler's is still the window's, that is no one hooked the window after it;
// otherwise the handler stays in the chain (Unhooked stays false: it still sees the messages) and
// the later party keeps a working predecessor. The property is taken off in both cases.
//
// Releasing (the owner frees the handler, through TacHandlerPtr). The handler always lets go: its
// routine is put back when on top, or left behind as a forwarder to the routine before it until the
// window goes; the property is taken off. The object itself is destroyed at once when none of its
// dispatches is running, otherwise when the outermost one returns, so a routine that frees its own
// handler (directly or through a message it sends) never runs on a freed object.
//
// Handlers are found from a window through the property; the address read there is used only when
// it names a living handler (IsLiveHandler), never followed blindly.

#include <memory>

#include "platform/core/DeferredDeletion.h"
#include "platform/core/Messages.h"

namespace tervane {

// The routing of one window as a handler sees it: its property, its routine and what came before.
class TacHandlerRoute {
 public:
  virtual ~TacHandlerRoute() = default;
  // Registers the handler under the window's handler property.
  virtual void SetProperty() = 0;
  // Takes the property off, when it still names this handler.
  virtual void RemoveProperty() = 0;
  // Makes the handler's routine the window's; messages then come to the handler's Dispatch.
  virtual void Install() = 0;
  // The handler's routine is the window's (no one hooked the window after it).
  virtual bool OnTop() const = 0;
  // The window (or its control) still exists.
  virtual bool WindowAlive() const = 0;
  // Lets go: the previous routine is put back when on top, otherwise the routine stays behind as a
  // plain forwarder until the window goes. The handler receives nothing afterwards.
  virtual void Restore() = 0;
  // Passes the message to the routine that was in place before the handler's.
  virtual void CallPrevious(TMessage& message) = 0;
};

class TacHandlerCore {
 public:
  TacHandlerCore();
  TacHandlerCore(const TacHandlerCore&) = delete;
  TacHandlerCore& operator=(const TacHandlerCore&) = delete;

  // The window gave the handler up, or the handler gave the window up: it handles nothing more.
  bool Unhooked() const { return unhooked_; }
  // The handler is in the window's routing (hooked and not unhooked).
  bool Hooked() const { return route_ != nullptr && !unhooked_; }
  // Every message the route brings: the handler's WndProc, counted, so that a release in the
  // middle waits for it.
  void Dispatch(TMessage& message);

  // `UnhookHandlerWindow` without freeing: true when the handler let go (the routine given back,
  // or the window gone), false when another party hooked the window later and the handler stays in
  // the chain. The property is taken off either way. Nothing when already unhooked (true).
  bool Unhook();

  // Lets go for good and frees the object now, or when its outermost dispatch returns.
  void Release();
  // The window's last message came (WM_NCDESTROY): the handler lets go whatever is on top, as the
  // route lets go of a window that is gone.
  void WindowGoing() { LetGo(); }

  // True for the address of a handler that exists (not yet destroyed).
  static bool IsLiveHandler(const void* address);

  // A road of the handler that does not come through its route (a routine of one of its
  // sub-windows, such as a list view's header; a loop another window's routine runs for it) opens a
  // scope of its own: while one lives, a release frees the object only when the outermost ends.
  using TDispatchScope = TDeferredDeletion::TCallScope;
  TDeferredDeletion& Lifetime() { return lifetime_; }

 protected:
  virtual ~TacHandlerCore();

  // The handler was released; a scope still keeps the object.
  bool Released() const { return lifetime_.Pending(); }

  // Hooks through `route`: property, then routine.
  void Hook(std::unique_ptr<TacHandlerRoute> route);
  // The message to the routine before the handler's; a handler without a route answers 0.
  void CallPrevious(TMessage& message);
  TacHandlerRoute* Route() const { return route_.get(); }

  virtual void WndProc(TMessage& message) = 0;
  // Called once when the handler is released, before it lets go of the window (the window may
  // already be gone); descendants give the control its own look back here.
  virtual void BeforeRelease() {}

 private:
  void LetGo();

  friend class TDeferredDeletion;

  std::unique_ptr<TacHandlerRoute> route_;
  TDeferredDeletion lifetime_{this};
  bool unhooked_ = false;
};

// Frees a handler through Release (never a plain delete).
struct TacHandlerRelease {
  void operator()(TacHandlerCore* handler) const {
    if (handler) handler->Release();
  }
};
template <class Handler>
using TacHandlerPtr = std::unique_ptr<Handler, TacHandlerRelease>;

}  // namespace tervane
