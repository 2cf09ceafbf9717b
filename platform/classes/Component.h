#pragma once
// TComponent: a named object in an ownership tree, with free notification and the loading and
// destroying states.
//
// Ownership rule: a component constructed with an owner belongs to that owner, which deletes it
// in its own destruction (owned components go last-inserted first). Create owned components with
// `new TButton(form)` (the owner is the owner of that `new`), or through a class reference with
// `componentClass.Create(owner).release()`; create unowned ones into a unique_ptr
// (`std::make_unique<TConnection>(nullptr)`). Deleting an owned component earlier is allowed
// (`delete`, or a unique_ptr member of the owner that goes before the owner's base destructor):
// the component takes itself out of its owner first. Never hold an owned component in a
// unique_ptr that can outlive its owner.
//
// Notifications: the owner gets Notification(c, opInsert) when c joins it and (c, opRemove) when
// c leaves it or is destroyed, and TComponent::Notification passes each one on to every owned
// component, so siblings hear of each other. FreeNotification links two components that are not
// siblings: whichever is destroyed first sends the other opRemove, and the link goes both ways.
//
// Destruction order (~TComponent): csDestroying on this component and everything it owns; opRemove
// to the free-notification partners; the owned components deleted; opRemove to the owner. These
// run in the base destructor, so a receiver of opRemove sees the dying component as a TComponent:
// it may compare the pointer and read Name/Owner/ComponentState, not ask for its class or call
// its virtuals. Likewise opInsert for a component being constructed arrives from TComponent's
// constructor. A descendant's destructor that must see csDestroying calls Destroying() first (an
// owner does so for its owned components before deleting them).
//
// Groups: FreeComponents frees many components at once (a dataset's field list), and a
// TComponentJoinBatch on an owner lets many join it at once; the members of a group do not hear of
// each other, everyone else hears as above, so N components cost N notifications, not N².
//
// Loading: forms are built in code. TComponentLoader puts each component into the loading state
// (csLoading, csReading) as it is created, and Finish() ends reading for all of them and then calls
// Loaded() on each in creation order; each Loaded clears that component's csLoading.
//
// Components are used on one thread (the main thread); nothing here is locked.

#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"

namespace tervane {

class EComponentError : public Exception {
  TERVANE_EXCEPTION(EComponentError, Exception)
 public:
  using Exception::Exception;
};

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TFlags<TComponentStateFlag>;

class TComponent;
using TComponentClass = TMetaClass<TComponent, TComponent*>;

// True for a non-empty identifier: a letter or '_' followed by letters, digits or '_'.
bool IsValidIdent(const AnsiString& ident);

class TComponent : public TPersistent {
  TERVANE_CLASS(TComponent, TPersistent)

 public:
  explicit TComponent(TComponent* owner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }

  const AnsiString& Name() const { return name_; }
  // Empty, or a valid identifier unique (case-insensitively) among the owner's components.
  virtual void SetName(const AnsiString& name);

  Integer ComponentCount() const { return static_cast<Integer>(components_.size()); }
  TComponent* Components(Integer index) const;
  // The position in the owner's list (-1 without an owner); setting it moves the component,
  // clamped to the list.
  Integer ComponentIndex() const;
  void SetComponentIndex(Integer index);
  // The owned component of that name, compared case-insensitively; null when none or empty.
  TComponent* FindComponent(const AnsiString& name) const;

  // Makes this component the owner of `component`, taking it from its current owner.
  void InsertComponent(TComponent* component);
  // Takes `component` out of this owner; it then belongs to nobody and the caller must own it.
  void RemoveComponent(TComponent* component);
  // Deletes every owned component, last first.
  void DestroyComponents();

  TComponentState ComponentState() const { return state_; }

  // Links this component and `component`: whichever is destroyed first sends the other
  // Notification(itself, opRemove). Siblings (one owner) need no link: the owner tells them.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  NativeInt Tag() const { return tag_; }
  void SetTag(NativeInt tag) { tag_ = tag; }

  // Sets csDestroying on this component and everything it owns.
  void Destroying();
  // Called before the component is deleted by its owner (DestroyComponents) or by FreeComponent,
  // while the object is still whole: a class that must run code of its most derived class before
  // it goes (a form's OnDestroy) overrides it. A plain `delete` does not call it.
  virtual void BeforeDestruction() {}
  // Asked once, right after BeforeDestruction, by FreeComponent and the owner's DestroyComponents:
  // true when the component cannot be deleted yet because a call of its own is still on the stack
  // (its window procedure ran program code that freed it). It then ends all but its memory now
  // (csDestroying, opRemove to its partners and its owner, out of the owner's list), and deletes
  // itself once that call returns: an override answers `lifetime_.Defer()` of its
  // TDeferredDeletion (platform/core/DeferredDeletion.h).
  virtual bool DeletionDeferred() { return false; }
  // Puts the component into the loading state (csLoading, csReading).
  void BeginLoading();
  // Ends reading and calls Loaded().
  void EndLoading();
  // Sets or clears csDesigning on this component and everything it owns.
  void SetDesigning(bool value);

 protected:
  // Called once the component and its siblings have been loaded; clears csLoading.
  virtual void Loaded();
  // See the header comment. Overrides call the inherited one, which drops a free-notification
  // link on opRemove and passes the notification on to the owned components.
  virtual void Notification(TComponent* component, TOperation operation);
  // Raises EComponentError when `component`, an owned one or one joining, cannot be called
  // `newName` here because another owned component has that name.
  virtual void ValidateRename(TComponent* component, const AnsiString& curName, const AnsiString& newName) const;

  void Updating() { state_.Include(csUpdating); }
  void Updated() { state_.Exclude(csUpdating); }

 private:
  friend class TComponentLoader;
  friend class TComponentJoinBatch;
  friend void FreeComponents(const std::vector<TComponent*>& group);
  friend void FreeComponent(TComponent* component);

  // Deletes the component, or only ends its links when its deletion is deferred.
  void DeleteAfterBeforeDestruction();
  void RemoveFreeNotifications();
  void DetachFromOwner();

  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::vector<TComponent*> components_;  // owned, in insertion order
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_;
  NativeInt tag_ = 0;
  // While a join batch is open: the number of owned components before it; newcomers are
  // announced to those only. -1 when none is open.
  Integer joinBatchStart_ = -1;
};

// Deletes `component` (which may be null) after its BeforeDestruction.
void FreeComponent(TComponent* component);

// Frees a group of components (nulls and repeats allowed): each is put in the destroying state and
// leaves its owner in one pass over the owner's list; then the owner hears opRemove of each (and
// through it the siblings outside the group), and each is deleted after its BeforeDestruction.
// Members of the group do not hear of each other's removal: they all go.
void FreeComponents(const std::vector<TComponent*>& group);

// While it lives, components that join `owner` are announced (opInsert) to the owner and to the
// components the owner had when the batch began, not to each other. Batches on one owner nest.
class TComponentJoinBatch {
 public:
  explicit TComponentJoinBatch(TComponent& owner);
  ~TComponentJoinBatch();
  TComponentJoinBatch(const TComponentJoinBatch&) = delete;
  TComponentJoinBatch& operator=(const TComponentJoinBatch&) = delete;

 private:
  TComponent& owner_;
  Integer previous_;
};

// Runs the loading protocol for components built in code:
//
//   TComponentLoader loader;
//   auto* connection = loader.Add(new TConnection(form));
//   connection->SetServer(...);                 // properties in their stored order
//   ...
//   loader.Finish();                            // Loaded() on each, in the order added
//
// A component deleted before Finish is dropped from the list (the loader holds a free-notification
// link to each). Without Finish (an exception while building) nothing more is called.
class TComponentLoader : public TComponent {
  TERVANE_CLASS(TComponentLoader, TComponent)

 public:
  TComponentLoader() : TComponent(nullptr) {}

  template <class T>
  T* Add(T* component) {
    Begin(component);
    return component;
  }
  void Finish();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void Begin(TComponent* component);

  std::vector<TComponent*> loading_;
};

}  // namespace tervane
