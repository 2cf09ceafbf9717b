#pragma once
// TFlags<E>: a small set of the values of an enumeration (at most 64 values, numbered from 0), for
// the runtime's state and style sets (ComponentState and the like).
//
//   TComponentState state{csLoading, csReading};
//   state.Exclude(csReading);
//   if (state.Contains(csLoading)) ...

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace tervane {

template <class E>
class TFlags {
  static_assert(std::is_enum_v<E>, "TFlags holds values of an enumeration");

 public:
  using Bits = std::uint64_t;

  constexpr TFlags() = default;
  constexpr TFlags(E value) : bits_(Bit(value)) {}
  constexpr TFlags(std::initializer_list<E> values) {
    for (E value : values) bits_ |= Bit(value);
  }

  constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Bits Raw() const { return bits_; }

  constexpr TFlags& Include(E value) {
    bits_ |= Bit(value);
    return *this;
  }
  constexpr TFlags& Exclude(E value) {
    bits_ &= ~Bit(value);
    return *this;
  }

  constexpr TFlags& operator|=(TFlags other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr TFlags& operator&=(TFlags other) {
    bits_ &= other.bits_;
    return *this;
  }
  constexpr TFlags& operator-=(TFlags other) {
    bits_ &= ~other.bits_;
    return *this;
  }

  friend constexpr TFlags operator|(TFlags a, TFlags b) { return a |= b; }
  friend constexpr TFlags operator&(TFlags a, TFlags b) { return a &= b; }
  friend constexpr TFlags operator-(TFlags a, TFlags b) { return a -= b; }
  friend constexpr bool operator==(TFlags a, TFlags b) { return a.bits_ == b.bits_; }

 private:
  static constexpr Bits Bit(E value) {
    const auto index = static_cast<std::make_unsigned_t<std::underlying_type_t<E>>>(value);
    return index < 64 ? Bits{1} << index : 0;
  }

  Bits bits_ = 0;
};

}  // namespace tervane
