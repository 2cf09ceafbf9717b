#pragma once
// Published properties: a per-class registry of properties that can be read and set by name at run
// time. Code that meets objects of classes it does not know (the skinning code with a control of
// another library) asks for a property by name and skips it when the object's class does not
// publish one of that name; a class that registers none answers "absent" for every name.
//
// A class publishes its properties once, at start-up, before they are looked up:
//
//   TPublished<TTreeControl>()
//       .Ordinal("Themed", &TTreeControl::Themed, &TTreeControl::SetThemed)
//       .Set("Options", {"hoVisible", "hoOwnerDraw"}, &TTreeControl::Options, &TTreeControl::SetOptions)
//       .Object("Header", &TTreeControl::Header)
//       .Event("OnAdvancedHeaderDraw", &TTreeControl::OnAdvancedHeaderDraw);
//
// Getters and setters are members or any callables taking the object (and the value). A class
// inherits the properties of its ancestors; one it publishes again under the same name hides the
// ancestor's. Names are compared without regard to ASCII case.
//
// Kinds:
//   ordinal  integers, enumerations, Booleans and colours, read and written as Integer;
//   set      a set of at most 32 named elements: its bits as an ordinal (element i is bit i), or its
//            text form, the element names joined by "," ("hoVisible,hoOwnerDraw");
//   object   the object the property holds (may be null);
//   string   8-bit text;
//   event    a delegate field: tested for being assigned, cleared, or given a delegate of its exact
//            type.
// Reading or writing a property that is absent, of another kind or read-only raises EPropertyError.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"

namespace tervane {

class EPropertyError : public Exception {
  TERVANE_EXCEPTION(EPropertyError, Exception)
 public:
  using Exception::Exception;
};

enum TPropertyKind { pkOrdinal, pkSet, pkObject, pkString, pkEvent };

class TPropertyInfo {
 public:
  using TOrdinalGetter = std::function<Integer(TObject&)>;
  using TOrdinalSetter = std::function<void(TObject&, Integer)>;
  using TObjectGetter = std::function<TObject*(TObject&)>;
  using TStringGetter = std::function<AnsiString(TObject&)>;
  using TStringSetter = std::function<void(TObject&, const AnsiString&)>;
  using TEventAssigned = std::function<bool(TObject&)>;
  // Stores the delegate `value` points to (of EventType()); a null pointer clears the event.
  using TEventSetter = std::function<void(TObject&, const void* value)>;

  TPropertyInfo(AnsiString name, TPropertyKind kind) : name_(std::move(name)), kind_(kind) {}

  const AnsiString& Name() const { return name_; }
  TPropertyKind Kind() const { return kind_; }
  bool Writable() const;
  // The element names of a set, in bit order.
  const std::vector<AnsiString>& ElementNames() const { return elements_; }
  // The delegate type of an event.
  const std::type_info* EventType() const { return eventType_; }

  Integer GetOrdinal(TObject& object) const;
  void SetOrdinal(TObject& object, Integer value) const;
  TObject* GetObject(TObject& object) const;
  AnsiString GetString(TObject& object) const;
  void SetString(TObject& object, const AnsiString& value) const;
  bool EventAssigned(TObject& object) const;
  void SetEvent(TObject& object, const void* value) const;

 private:
  template <class C>
  friend class TPublished;

  AnsiString name_;
  TPropertyKind kind_;
  std::vector<AnsiString> elements_;
  const std::type_info* eventType_ = nullptr;
  TOrdinalGetter getOrdinal_;
  TOrdinalSetter setOrdinal_;
  TObjectGetter getObject_;
  TStringGetter getString_;
  TStringSetter setString_;
  TEventAssigned eventAssigned_;
  TEventSetter setEvent_;
};

// The property `name` that the class (or an ancestor) publishes, or null.
const TPropertyInfo* FindPublishedProperty(const TClassInfo& classInfo, std::string_view name);
const TPropertyInfo* GetPropInfo(const TObject* object, std::string_view name);
bool IsPublishedProp(const TObject* object, std::string_view name);
// Every property the class publishes, its own after its ancestors'.
std::vector<const TPropertyInfo*> GetPropList(const TClassInfo& classInfo);

// Ordinal and set properties as numbers.
Integer GetOrdProp(TObject& object, std::string_view name);
void SetOrdProp(TObject& object, std::string_view name, Integer value);
TObject* GetObjectProp(TObject& object, std::string_view name);
AnsiString GetStrProp(TObject& object, std::string_view name);
void SetStrProp(TObject& object, std::string_view name, const AnsiString& value);
// Set properties as the text of their element names; an unknown element raises EPropertyError.
AnsiString GetSetProp(TObject& object, std::string_view name);
void SetSetProp(TObject& object, std::string_view name, std::string_view text);
// Event properties.
bool IsEventAssigned(TObject& object, std::string_view name);
void ClearEventProp(TObject& object, std::string_view name);
template <class Signature>
void SetEventProp(TObject& object, std::string_view name, const TDelegate<Signature>& handler);

namespace detail {

void AddPublishedProperty(const TClassInfo& classInfo, std::unique_ptr<TPropertyInfo> property);
const TPropertyInfo& RequireProperty(TObject& object, std::string_view name, TPropertyKind kind);

template <class T>
struct IsFlags : std::false_type {};
template <class E>
struct IsFlags<TFlags<E>> : std::true_type {
  using Enum = E;
};

template <class V>
Integer ToOrdinal(const V& value) {
  if constexpr (IsFlags<V>::value) {
    return static_cast<Integer>(static_cast<LongWord>(value.Raw() & 0xFFFFFFFFu));
  } else {
    return static_cast<Integer>(value);
  }
}

template <class V>
V FromOrdinal(Integer value) {
  if constexpr (IsFlags<V>::value) {
    V flags;
    using E = typename IsFlags<V>::Enum;
    for (int bit = 0; bit < 32; ++bit)
      if (static_cast<LongWord>(value) & (LongWord{1} << bit)) flags.Include(static_cast<E>(bit));
    return flags;
  } else if constexpr (std::is_same_v<V, bool>) {
    return value != 0;
  } else {
    return static_cast<V>(value);
  }
}

}  // namespace detail

// Publishes properties of class C (see the header comment).
template <class C>
class TPublished {
 public:
  TPublished() = default;

  template <class Getter, class Setter = std::nullptr_t>
  TPublished& Ordinal(AnsiString name, Getter getter, Setter setter = nullptr) {
    auto property = std::make_unique<TPropertyInfo>(std::move(name), pkOrdinal);
    SetOrdinalAccess(*property, getter, setter);
    detail::AddPublishedProperty(C::StaticClass(), std::move(property));
    return *this;
  }

  template <class Getter, class Setter = std::nullptr_t>
  TPublished& Set(AnsiString name, std::initializer_list<const char*> elements, Getter getter,
                  Setter setter = nullptr) {
    auto property = std::make_unique<TPropertyInfo>(std::move(name), pkSet);
    for (const char* element : elements) property->elements_.emplace_back(element);
    SetOrdinalAccess(*property, getter, setter);
    detail::AddPublishedProperty(C::StaticClass(), std::move(property));
    return *this;
  }

  template <class Getter>
  TPublished& Object(AnsiString name, Getter getter) {
    auto property = std::make_unique<TPropertyInfo>(std::move(name), pkObject);
    property->getObject_ = [getter](TObject& object) -> TObject* {
      return std::invoke(getter, Cast(object));
    };
    detail::AddPublishedProperty(C::StaticClass(), std::move(property));
    return *this;
  }

  template <class Getter, class Setter = std::nullptr_t>
  TPublished& String(AnsiString name, Getter getter, Setter setter = nullptr) {
    auto property = std::make_unique<TPropertyInfo>(std::move(name), pkString);
    property->getString_ = [getter](TObject& object) { return AnsiString(std::invoke(getter, Cast(object))); };
    if constexpr (!std::is_same_v<Setter, std::nullptr_t>) {
      property->setString_ = [setter](TObject& object, const AnsiString& value) {
        std::invoke(setter, Cast(object), value);
      };
    }
    detail::AddPublishedProperty(C::StaticClass(), std::move(property));
    return *this;
  }

  template <class Signature>
  TPublished& Event(AnsiString name, TDelegate<Signature> C::*field) {
    using D = TDelegate<Signature>;
    auto property = std::make_unique<TPropertyInfo>(std::move(name), pkEvent);
    property->eventType_ = &typeid(D);
    property->eventAssigned_ = [field](TObject& object) { return (Cast(object).*field).Assigned(); };
    property->setEvent_ = [field](TObject& object, const void* value) {
      Cast(object).*field = value ? *static_cast<const D*>(value) : D();
    };
    detail::AddPublishedProperty(C::StaticClass(), std::move(property));
    return *this;
  }

 private:
  static C& Cast(TObject& object) { return dynamic_cast<C&>(object); }

  template <class Getter, class Setter>
  static void SetOrdinalAccess(TPropertyInfo& property, Getter getter, Setter setter) {
    property.getOrdinal_ = [getter](TObject& object) {
      return detail::ToOrdinal(std::invoke(getter, Cast(object)));
    };
    if constexpr (!std::is_same_v<Setter, std::nullptr_t>) {
      using V = std::decay_t<std::invoke_result_t<Getter, C&>>;
      property.setOrdinal_ = [setter](TObject& object, Integer value) {
        std::invoke(setter, Cast(object), detail::FromOrdinal<V>(value));
      };
    }
  }
};

template <class Signature>
void SetEventProp(TObject& object, std::string_view name, const TDelegate<Signature>& handler) {
  const TPropertyInfo& property = detail::RequireProperty(object, name, pkEvent);
  if (*property.EventType() != typeid(TDelegate<Signature>))
    throw EPropertyError(AnsiString("Property ") + AnsiString(name) + " is an event of another type");
  property.SetEvent(object, &handler);
}

}  // namespace tervane
