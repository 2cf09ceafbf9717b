#include "platform/classes/Component.h"

#include <algorithm>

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
  EraseFirst(owner_->components_, this);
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
    delete component;
  }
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
  // From the last down, tolerating components that leave the list during the calls.
  Integer index = ComponentCount() - 1;
  while (index >= 0) {
    components_[static_cast<std::size_t>(index)]->Notification(component, operation);
    --index;
    if (index >= ComponentCount()) index = ComponentCount() - 1;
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
  delete component;
}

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
