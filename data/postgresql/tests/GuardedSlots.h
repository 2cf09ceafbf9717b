#pragma once
// Record slots for the converter tests: a fixed slot with guard bytes on both sides, so a read that
// writes outside it is seen, and a slot that refers to an object.

#include <cstddef>
#include <cstring>
#include <string>

#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane::testing {

class GuardedSlot {
 public:
  explicit GuardedSlot(Integer size) : bytes_(static_cast<std::size_t>(size) + 16, '\xAB'), size_(size) {}
  void* Data() { return bytes_.data() + 8; }
  Integer Size() const { return size_; }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < 8; ++i)
      if (bytes_[i] != '\xAB' || bytes_[bytes_.size() - 1 - i] != '\xAB') return false;
    return true;
  }
  std::string Text() const { return std::string(bytes_.data() + 8); }
  std::u16string WideText() const {
    std::u16string text;
    for (std::size_t at = 8;; at += 2) {
      char16_t unit;
      std::memcpy(&unit, bytes_.data() + at, 2);
      if (unit == 0) return text;
      text += unit;
    }
  }
  template <class T>
  T As() const {
    T value;
    std::memcpy(&value, bytes_.data() + 8, sizeof value);
    return value;
  }

 private:
  std::string bytes_;
  Integer size_;
};

struct ObjectSlot {
  void* pointer;
  explicit ObjectSlot(TSharedObject* object) : pointer(object) {}
  void* Data() { return &pointer; }
  static constexpr Integer Size() { return RefFieldSize; }
};

}  // namespace tervane::testing
