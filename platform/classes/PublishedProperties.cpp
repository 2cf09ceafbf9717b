/*
 * Keeps a process-wide table of property descriptions per class and reads or writes object
 * properties through it by name. Registration fills the table of one class; lookup starts at the
 * object's own class and climbs to its ancestors. The by-name accessors first have RequireProperty
 * check presence and kind, then call the stored getter or setter. One mutex guards the tables, but
 * it is released before any getter or setter runs, so those may look up properties themselves.
 */
#include "platform/classes/PublishedProperties.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/text/Locale.h"

namespace tervane {

namespace {

using TPropertyTable = std::vector<std::unique_ptr<TPropertyInfo>>;

// The mutex and the registry are function-local statics, built on first use, so static
// initialisers in other source files can publish properties whatever order they run in.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<const TClassInfo*, TPropertyTable>& Registry() {
  static std::map<const TClassInfo*, TPropertyTable> registry;
  return registry;
}

const TPropertyInfo* FindInTable(const TPropertyTable& table, std::string_view name) {
  for (const auto& property : table)
    if (SameText(property->Name(), name)) return property.get();
  return nullptr;
}

// The article is part of the text because RequireProperty builds "Property X is not a set
// property" from it.
const char* KindName(TPropertyKind kind) {
  switch (kind) {
    case pkOrdinal: return "an ordinal";
    case pkSet: return "a set";
    case pkObject: return "an object";
    case pkString: return "a string";
    case pkEvent: return "an event";
  }
  return "a";
}

[[noreturn]] void ReadOnly(const TPropertyInfo& property) {
  throw EPropertyError(AnsiString("Property ") + property.Name() + " is read-only");
}

}  // namespace

// A property is writable when a setter was stored at registration. Events always get one, and
// object properties have none.
bool TPropertyInfo::Writable() const {
  switch (kind_) {
    case pkOrdinal:
    case pkSet: return static_cast<bool>(setOrdinal_);
    case pkString: return static_cast<bool>(setString_);
    case pkEvent: return true;
    case pkObject: return false;
  }
  return false;
}

// Serves ordinals and sets alike, as both fill getOrdinal_. Calling a getter of the wrong kind
// invokes an empty std::function, which throws std::bad_function_call, so check Kind first or go
// through RequireProperty.
Integer TPropertyInfo::GetOrdinal(TObject& object) const { return getOrdinal_(object); }

void TPropertyInfo::SetOrdinal(TObject& object, Integer value) const {
  if (!setOrdinal_) ReadOnly(*this);
  setOrdinal_(object, value);
}

TObject* TPropertyInfo::GetObject(TObject& object) const { return getObject_(object); }

AnsiString TPropertyInfo::GetString(TObject& object) const { return getString_(object); }

void TPropertyInfo::SetString(TObject& object, const AnsiString& value) const {
  if (!setString_) ReadOnly(*this);
  setString_(object, value);
}

bool TPropertyInfo::EventAssigned(TObject& object) const { return eventAssigned_(object); }

void TPropertyInfo::SetEvent(TObject& object, const void* value) const { setEvent_(object, value); }

namespace detail {

void AddPublishedProperty(const TClassInfo& classInfo, std::unique_ptr<TPropertyInfo> property) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // Tables are keyed by the address of the class info, and operator[] creates an empty one on the
  // class's first registration.
  TPropertyTable& table = Registry()[&classInfo];
  for (auto& existing : table) {
    if (SameText(existing->Name(), property->Name())) {
      // The slot keeps its place in the table, but the old TPropertyInfo is destroyed here, so a
      // pointer obtained from an earlier lookup dangles.
      existing = std::move(property);  // published again: the later registration holds
      return;
    }
  }
  table.push_back(std::move(property));
}

const TPropertyInfo& RequireProperty(TObject& object, std::string_view name, TPropertyKind kind) {
  const TPropertyInfo* property = GetPropInfo(&object, name);
  if (!property)
    throw EPropertyError(AnsiString("Class ") + AnsiString(object.ClassName()) + " has no published property " + AnsiString(name));
  // A set can stand in for an ordinal, which lets GetOrdProp and SetOrdProp handle its bits as a
  // number. The reverse is refused: asking for a set when the property is a plain ordinal raises.
  const bool ordinalRead = kind == pkOrdinal && property->Kind() == pkSet;
  if (property->Kind() != kind && !ordinalRead)
    throw EPropertyError(AnsiString("Property ") + property->Name() + " is not " + KindName(kind) + " property");
  return *property;
}

}  // namespace detail

const TPropertyInfo* FindPublishedProperty(const TClassInfo& classInfo, std::string_view name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto& registry = Registry();
  // Going from the class upwards makes the nearest declaration win, so a descendant's property
  // hides its ancestor's. Classes that published nothing have no table and are passed over.
  for (const TClassInfo* info = &classInfo; info; info = info->ClassParent()) {
    auto found = registry.find(info);
    if (found == registry.end()) continue;
    // The pointer outlives the lock: each info sits in its own heap block, so it stays put even
    // when the table's vector reallocates.
    if (const TPropertyInfo* property = FindInTable(found->second, name)) return property;
  }
  return nullptr;
}

// A null object counts as publishing nothing, so IsPublishedProp answers false for it.
const TPropertyInfo* GetPropInfo(const TObject* object, std::string_view name) {
  return object ? FindPublishedProperty(object->ClassType(), name) : nullptr;
}

bool IsPublishedProp(const TObject* object, std::string_view name) { return GetPropInfo(object, name) != nullptr; }

std::vector<const TPropertyInfo*> GetPropList(const TClassInfo& classInfo) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* info = &classInfo; info; info = info->ClassParent()) chain.push_back(info);
  std::vector<const TPropertyInfo*> list;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // The chain was collected from the class up to its root, so it is walked backwards to put
  // ancestors first. If the base publishes A and B and the descendant B and C, the list is A, the
  // descendant's B, then C.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto found = Registry().find(*it);
    if (found == Registry().end()) continue;
    for (const auto& property : found->second) {
      // A property published again by a descendant takes its ancestor's place.
      auto same = std::find_if(list.begin(), list.end(),
                               [&](const TPropertyInfo* p) { return SameText(p->Name(), property->Name()); });
      if (same != list.end()) {
        *same = property.get();
      } else {
        list.push_back(property.get());
      }
    }
  }
  return list;
}

Integer GetOrdProp(TObject& object, std::string_view name) {
  return detail::RequireProperty(object, name, pkOrdinal).GetOrdinal(object);
}

void SetOrdProp(TObject& object, std::string_view name, Integer value) {
  detail::RequireProperty(object, name, pkOrdinal).SetOrdinal(object, value);
}

TObject* GetObjectProp(TObject& object, std::string_view name) {
  return detail::RequireProperty(object, name, pkObject).GetObject(object);
}

AnsiString GetStrProp(TObject& object, std::string_view name) {
  return detail::RequireProperty(object, name, pkString).GetString(object);
}

void SetStrProp(TObject& object, std::string_view name, const AnsiString& value) {
  detail::RequireProperty(object, name, pkString).SetString(object, value);
}

AnsiString GetSetProp(TObject& object, std::string_view name) {
  const TPropertyInfo& property = detail::RequireProperty(object, name, pkSet);
  const auto bits = static_cast<LongWord>(property.GetOrdinal(object));
  AnsiString text;
  const auto& elements = property.ElementNames();
  for (std::size_t bit = 0; bit < elements.size() && bit < 32; ++bit) {
    // With elements hoVisible and hoOwnerDraw, the value 2 gives "hoOwnerDraw" and 3 gives both
    // names. Bits that have no element name are left out of the text.
    if (!(bits & (LongWord{1} << bit))) continue;
    if (!text.empty()) text += ',';
    text += elements[bit];
  }
  return text;
}

// Replaces the whole set. For the elements hoVisible and hoOwnerDraw, "[hoVisible, hoOwnerDraw]"
// becomes 1 | 2 = 3, while an empty text or "[]" becomes 0. A repeated name sets the same bit
// again.
void SetSetProp(TObject& object, std::string_view name, std::string_view text) {
  const TPropertyInfo& property = detail::RequireProperty(object, name, pkSet);
  const auto& elements = property.ElementNames();
  LongWord bits = 0;
  // Element names separated by ","; blanks around them and the brackets of "[a,b]" are allowed.
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == ']') rest.remove_suffix(1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view element = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!element.empty() && element.front() == ' ') element.remove_prefix(1);
    while (!element.empty() && element.back() == ' ') element.remove_suffix(1);
    // Skips empty pieces, such as the one between two adjacent commas.
    if (element.empty()) continue;
    std::size_t bit = 0;
    while (bit < elements.size() && !SameText(elements[bit], element)) ++bit;
    if (bit == elements.size() || bit >= 32)
      throw EPropertyError(AnsiString("'") + AnsiString(element) + "' is not an element of property " + property.Name());
    bits |= LongWord{1} << bit;
  }
  // Written once, after the whole text has parsed, so an unknown name raises with the property
  // unchanged.
  property.SetOrdinal(object, static_cast<Integer>(bits));
}

bool IsEventAssigned(TObject& object, std::string_view name) {
  return detail::RequireProperty(object, name, pkEvent).EventAssigned(object);
}

void ClearEventProp(TObject& object, std::string_view name) {
  // The null pointer makes the stored setter assign a default-constructed delegate.
  detail::RequireProperty(object, name, pkEvent).SetEvent(object, nullptr);
}

}  // namespace tervane
