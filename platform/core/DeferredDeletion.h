#pragma once
// TDeferredDeletion: the one rule for an object that code it calls may free while one of its own
// calls is still on the stack (a window procedure that runs the program's handlers, a road that
// shows a message box or lets messages through).
//
// Each such call is framed by a TCallScope. A free while no scope is open deletes at once; a free
// while one is open (Defer) only marks the object, and the outermost scope deletes it on its way
// out, also when an exception leaves it. So every frame of the object's own calls runs on a whole
// object; after a call that may have freed it, a frame asks Pending() and does no further work
// (the memory is still there, the object is finished). The owner decides what "finished" means:
// it ends whatever others see of it (a window given back, a listing left) when it is freed, and
// only its memory waits.
//
// The object holds the helper as a member, made with `this`:
//
//   TDeferredDeletion lifetime_{this};
//   void Handle(TMessage& message) {
//     const TDeferredDeletion::TCallScope call(lifetime_);
//     RunProgramCode(message);              // may free this object
//     if (lifetime_.Pending()) return;      // still whole, but finished
//     ...
//   }
//   void Free() { if (!lifetime_.Defer()) delete this; }
//
// A component says so from `DeletionDeferred` (`return lifetime_.Defer();`), and TComponent ends
// all but its memory. The deletion is the object's own `delete` of its most derived class; a
// class whose destructor is not public befriends TDeferredDeletion. Main thread only: nothing here
// is locked.

namespace tervane {

class TDeferredDeletion {
 public:
  template <class Owner>
  explicit TDeferredDeletion(Owner* owner) : owner_(owner), delete_(&DeleteAs<Owner>) {}
  TDeferredDeletion(const TDeferredDeletion&) = delete;
  TDeferredDeletion& operator=(const TDeferredDeletion&) = delete;

  // One call of the object: the object outlives it.
  class TCallScope {
   public:
    explicit TCallScope(TDeferredDeletion& lifetime) : lifetime_(lifetime) { ++lifetime_.depth_; }
    ~TCallScope() {
      if (--lifetime_.depth_ == 0 && lifetime_.pending_ && !lifetime_.deleting_) {
        lifetime_.deleting_ = true;
        lifetime_.delete_(lifetime_.owner_);
      }
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

   private:
    TDeferredDeletion& lifetime_;
  };

  // A call of the object is under way.
  bool Busy() const { return depth_ > 0; }
  // The object was freed during a call (or is being deleted): it does no further work.
  bool Pending() const { return pending_; }

  // The object is freed now. True when the deletion waits for the outermost call (or the object is
  // already being deleted): the caller must not delete it. False when no call is under way: the
  // caller deletes it now (the calls its destructor makes then delete nothing).
  bool Defer() {
    if (pending_) return true;
    pending_ = true;
    if (depth_ > 0) return true;
    deleting_ = true;
    return false;
  }

 private:
  template <class Owner>
  static void DeleteAs(void* owner) {
    delete static_cast<Owner*>(owner);
  }

  void* owner_;
  void (*delete_)(void*);
  int depth_ = 0;
  bool pending_ = false;
  bool deleting_ = false;
};

}  // namespace tervane
