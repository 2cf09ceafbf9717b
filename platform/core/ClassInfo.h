#pragma once
// Class references. Every class of the runtime and of the frameworks that is looked up, compared
// or created through its class carries a TClassInfo: its name and its parent's info. A class
// declares it with TERVANE_CLASS(Name, Parent) (TERVANE_ROOT_CLASS for a hierarchy's root) in its
// body; ClassType() then answers the object's exact class and StaticClass() the named class.
//
// Virtual constructors: a TMetaClass<Base, Args...> is a class reference to Base or a descendant
// that can create an instance with Base's constructor arguments. A hierarchy that needs class-level
// virtual methods derives its own meta class from TMetaClass and adds them as function pointers
// filled in by Of<Derived>().

#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace tervane {

class TClassInfo {
 public:
  constexpr TClassInfo(const char* name, const TClassInfo* parent) : name_(name), parent_(parent) {}
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const char* ClassName() const { return name_; }
  const TClassInfo* ClassParent() const { return parent_; }

  // True for this class and every descendant of `ancestor`.
  bool InheritsFrom(const TClassInfo& ancestor) const {
    for (const TClassInfo* info = this; info; info = info->parent_)
      if (info == &ancestor) return true;
    return false;
  }
  // True when this class or one of its ancestors is called `name` (exact case).
  bool IsClassByName(std::string_view name) const {
    for (const TClassInfo* info = this; info; info = info->parent_)
      if (name == info->name_) return true;
    return false;
  }

 private:
  const char* name_;
  const TClassInfo* parent_;
};

using TClass = const TClassInfo*;

#define TERVANE_CLASS_INFO_(Class, ParentInfo)                                    \
 public:                                                                         \
  static const ::tervane::TClassInfo& StaticClass() {                            \
    static const ::tervane::TClassInfo info(#Class, ParentInfo);                 \
    return info;                                                                 \
  }

// For the root class of a hierarchy: declares the virtual ClassType().
#define TERVANE_ROOT_CLASS(Class)                                                \
  TERVANE_CLASS_INFO_(Class, nullptr)                                            \
  virtual const ::tervane::TClassInfo& ClassType() const { return StaticClass(); } \
  const char* ClassName() const { return ClassType().ClassName(); }              \
  bool InheritsFrom(const ::tervane::TClassInfo& ancestor) const {               \
    return ClassType().InheritsFrom(ancestor);                                   \
  }                                                                              \
  bool IsClassByName(std::string_view name) const { return ClassType().IsClassByName(name); }

#define TERVANE_CLASS(Class, Parent)                                             \
  TERVANE_CLASS_INFO_(Class, &Parent::StaticClass())                             \
  const ::tervane::TClassInfo& ClassType() const override { return StaticClass(); }

// The root of the runtime's classes.
class TObject {
  TERVANE_ROOT_CLASS(TObject)
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

// True when `object` is exactly of class T (not a descendant).
template <class T, class U>
bool IsExactly(const U& object) {
  return &object.ClassType() == &T::StaticClass();
}

// A class reference to Base or one of its descendants, with a virtual constructor taking Args.
template <class Base, class... Args>
class TMetaClass {
 public:
  using Factory = std::unique_ptr<Base> (*)(Args...);

  TMetaClass() = default;

  template <class Derived>
  static TMetaClass Of() {
    static_assert(std::is_base_of_v<Base, Derived>);
    return TMetaClass(&Derived::StaticClass(),
                      [](Args... args) -> std::unique_ptr<Base> {
                        return std::make_unique<Derived>(std::forward<Args>(args)...);
                      });
  }

  explicit operator bool() const { return info_ != nullptr; }
  const TClassInfo& Info() const { return *info_; }
  const char* ClassName() const { return info_->ClassName(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return info_->InheritsFrom(ancestor); }
  std::unique_ptr<Base> Create(Args... args) const { return factory_(std::forward<Args>(args)...); }

  friend bool operator==(const TMetaClass& a, const TMetaClass& b) { return a.info_ == b.info_; }

 protected:
  TMetaClass(const TClassInfo* info, Factory factory) : info_(info), factory_(factory) {}

 private:
  const TClassInfo* info_ = nullptr;
  Factory factory_ = nullptr;
};

}  // namespace tervane
