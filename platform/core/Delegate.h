#pragma once
// TDelegate: an event or hook, bound to an object and one of its member functions. It may be
// empty (Assigned() is false), and two delegates are equal when they name the same object and the
// same member, so a handler can be found again and removed.
//
//   TNotifyEvent OnClick;
//   OnClick = TNotifyEvent(this, &TLogonForm::BtnLoginClick);
//   if (OnClick) OnClick(sender);

#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tervane {

template <class Signature>
class TDelegate;

template <class R, class... Args>
class TDelegate<R(Args...)> {
 public:
  TDelegate() = default;
  TDelegate(std::nullptr_t) {}

  template <class C>
  TDelegate(C* object, R (C::*method)(Args...)) {
    Bind<C, R (C::*)(Args...)>(object, method);
  }
  template <class C>
  TDelegate(const C* object, R (C::*method)(Args...) const) {
    Bind<const C, R (C::*)(Args...) const>(object, method);
  }

  bool Assigned() const { return thunk_ != nullptr; }
  explicit operator bool() const { return Assigned(); }
  void Clear() { *this = TDelegate(); }

  // The bound object (the "Data" half of a method pointer).
  void* Object() const { return object_; }

  R operator()(Args... args) const {
    if (!thunk_) throw std::logic_error("call of an unassigned delegate");
    return thunk_(object_, method_, std::forward<Args>(args)...);
  }

  friend bool operator==(const TDelegate& a, const TDelegate& b) {
    return a.object_ == b.object_ && a.thunk_ == b.thunk_ &&
           std::memcmp(a.method_, b.method_, sizeof a.method_) == 0;
  }

 private:
  // Member function pointers are at most two words under the Itanium ABI that both compilers use.
  static constexpr std::size_t kMethodSize = 2 * sizeof(void*);
  using Thunk = R (*)(void*, const unsigned char*, Args...);

  template <class C, class M>
  void Bind(C* object, M method) {
    static_assert(sizeof(M) <= kMethodSize);
    object_ = const_cast<void*>(static_cast<const void*>(object));
    std::memcpy(method_, &method, sizeof method);
    thunk_ = [](void* target, const unsigned char* stored, Args... args) -> R {
      M member;
      std::memcpy(&member, stored, sizeof member);
      return (static_cast<C*>(target)->*member)(std::forward<Args>(args)...);
    };
  }

  void* object_ = nullptr;
  unsigned char method_[kMethodSize] = {};
  Thunk thunk_ = nullptr;
};

class TObject;
using TNotifyEvent = TDelegate<void(TObject* sender)>;

}  // namespace tervane
