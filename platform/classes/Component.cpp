#include "platform/classes/Component.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "platform/classes/List.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

// Component names are identifiers, so ASCII folding is the whole comparison.
bool SameName(const AnsiString& a, const AnsiString& b) { return SameText(a, b); }

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

void EraseFirst(std::vector<TComponent*>& list, TComponent* component) {
  auto found = std::find(list.begin(), list.end(), component);
  if (found != list.end()) list.erase(found);
}

// Components mostly leave in the reverse of their joining (an owner deletes the last-inserted
// first): looking from the end finds them at once.
void EraseLast(std::vector<TComponent*>& list, TComponent* component) {
  auto found = std::find(list.rbegin(), list.rend(), component);
  if (found != list.rend()) list.erase(std::next(found).base());
}

}  // namespace

bool IsValidIdent(const AnsiString& ident) {
  return !ident.empty() && IsIdentStart(ident.front()) && std::all_of(ident.begin() + 1, ident.end(), IsIdentChar);
}

// TComponent

TComponent::TComponent(TComponent* owner) {
  if (!owner) return;
  try {
    owner->InsertComponent(this);
  } catch (...) {
    // The owner's Notification threw: this object will never exist, so no list may keep it.
    DetachFromOwner();
    throw;
  }
}

TComponent::~TComponent() {
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
  // A receiver of the notifications above may have linked to this component again.
  RemoveFreeNotifications();
}

void TComponent::DetachFromOwner() {
  if (!owner_) return;
  EraseLast(owner_->components_, this);
  owner_ = nullptr;
}

void TComponent::SetName(const AnsiString& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_) owner_->ValidateRename(this, name_, name);
  name_ = name;
}

void TComponent::ValidateRename(TComponent* component, const AnsiString& curName, const AnsiString& newName) const {
  if (newName.empty() || SameName(curName, newName)) return;
  TComponent* found = FindComponent(newName);
  if (found && found != component) throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return components_[static_cast<std::size_t>(index)];
}

Integer TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  const auto& siblings = owner_->components_;
  return static_cast<Integer>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TComponent::SetComponentIndex(Integer index) {
  if (!owner_) return;
  auto& siblings = owner_->components_;
  Integer current = ComponentIndex();
  index = std::clamp(index, Integer{0}, static_cast<Integer>(siblings.size()) - 1);
  if (index == current) return;
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + index, this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_)
    if (SameName(component->name_, name)) return component;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component) throw EComponentError("Cannot insert a nil component");
  if (component->owner_ == this) return;
  // An ownership cycle would have each delete the other.
  for (const TComponent* owner = this; owner; owner = owner->owner_)
    if (owner == component) throw EComponentError("A component cannot own itself or one of its owners");
  ValidateRename(component, AnsiString(), component->name_);
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  // Told while still in the list, so the owner and the siblings can look at it one last time.
  Notification(component, opRemove);
  component->DetachFromOwner();
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* component = components_.back();
    component->Destroying();
    // A component others asked to hear about is removed with notification (its siblings may hold
    // it); the others simply leave.
    component->BeforeDestruction();
    // BeforeDestruction may have taken it out of the list already.
    if (component->owner_ == this) {
      if (component->state_.Contains(csFreeNotification)) {
        RemoveComponent(component);
      } else {
        component->DetachFromOwner();
      }
    }
    component->DeleteAfterBeforeDestruction();
  }
}

void TComponent::DeleteAfterBeforeDestruction() {
  if (!DeletionDeferred()) {
    delete this;
    return;
  }
  Destroying();
  RemoveFreeNotifications();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (!owner_ || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
      freeNotifies_.push_back(component);
      component->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  EraseFirst(freeNotifies_, component);
  EraseFirst(component->freeNotifies_, this);
}

void TComponent::RemoveFreeNotifications() {
  while (!freeNotifies_.empty()) {
    TComponent* partner = freeNotifies_.back();
    // Unlinked before the call, so an override that skips the inherited Notification cannot
    // leave a dangling link (or loop here).
    RemoveFreeNotification(partner);
    partner->Notification(this, opRemove);
  }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // A newcomer of an open join batch is announced to the components from before the batch only.
  const bool batched = operation == opInsert && joinBatchStart_ >= 0 && component && component->owner_ == this;
  auto last = [&] { return (batched ? std::min(joinBatchStart_, ComponentCount()) : ComponentCount()) - 1; };
  // From the last down, tolerating components that leave the list during the calls.
  Integer index = last();
  while (index >= 0) {
    components_[static_cast<std::size_t>(index)]->Notification(component, operation);
    --index;
    index = std::min(index, last());
  }
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* component : components_) component->Destroying();
}

void TComponent::BeginLoading() {
  state_.Include(csLoading);
  state_.Include(csReading);
}

void TComponent::EndLoading() {
  state_.Exclude(csReading);
  Loaded();
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::SetDesigning(bool value) {
  if (value) {
    state_.Include(csDesigning);
  } else {
    state_.Exclude(csDesigning);
  }
  for (TComponent* component : components_) component->SetDesigning(value);
}

void FreeComponent(TComponent* component) {
  if (!component) return;
  component->BeforeDestruction();
  component->DeleteAfterBeforeDestruction();
}

void FreeComponents(const std::vector<TComponent*>& group) {
  std::vector<TComponent*> members;
  members.reserve(group.size());
  std::unordered_set<TComponent*> leaving;
  for (TComponent* component : group)
    if (component && leaving.insert(component).second) members.push_back(component);
  for (TComponent* component : members) component->Destroying();
  // Each owner's list loses the whole group in one pass.
  std::unordered_set<TComponent*> owners;
  for (TComponent* component : members)
    if (component->owner_) owners.insert(component->owner_);
  for (TComponent* owner : owners)
    std::erase_if(owner->components_, [&](TComponent* c) { return leaving.count(c) != 0; });
  for (TComponent* component : members) {
    TComponent* owner = std::exchange(component->owner_, nullptr);
    if (owner) owner->Notification(component, opRemove);
  }
  for (TComponent* component : members) FreeComponent(component);
}

// TComponentJoinBatch

TComponentJoinBatch::TComponentJoinBatch(TComponent& owner) : owner_(owner), previous_(owner.joinBatchStart_) {
  if (previous_ < 0) owner_.joinBatchStart_ = owner_.ComponentCount();
}

TComponentJoinBatch::~TComponentJoinBatch() { owner_.joinBatchStart_ = previous_; }

// TComponentLoader

void TComponentLoader::Begin(TComponent* component) {
  if (!component) throw EComponentError("Cannot load a nil component");
  component->BeginLoading();
  if (std::find(loading_.begin(), loading_.end(), component) != loading_.end()) return;
  loading_.push_back(component);
  FreeNotification(component);
}

void TComponentLoader::Finish() {
  for (TComponent* component : loading_) component->state_.Exclude(csReading);
  // In the order added, skipping any that a Loaded before it deleted (they left loading_).
  const std::vector<TComponent*> order = loading_;
  for (TComponent* component : order)
    if (std::find(loading_.begin(), loading_.end(), component) != loading_.end()) component->EndLoading();
  for (TComponent* component : loading_) RemoveFreeNotification(component);
  loading_.clear();
}

void TComponentLoader::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) EraseFirst(loading_, component);
  TComponent::Notification(component, operation);
}

}  // namespace tervane
