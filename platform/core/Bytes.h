#pragma once
// TBytes: a shared, reference-counted byte array with the semantics of the runtime's dynamic
// arrays. Copies share the same bytes (a write through one is seen by all); SetLength makes the
// array unique before resizing; an empty array is a null reference.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/core/Types.h"

namespace tervane {

class TBytes {
 public:
  TBytes() = default;
  explicit TBytes(std::size_t length) { SetLength(length); }
  TBytes(std::initializer_list<Byte> bytes) { Assign(bytes.begin(), bytes.size()); }
  TBytes(const void* data, std::size_t length) { Assign(data, length); }

  static TBytes FromString(const std::string& text) { return TBytes(text.data(), text.size()); }

  std::size_t Length() const { return data_ ? data_->size() : 0; }
  bool IsEmpty() const { return !data_; }
  explicit operator bool() const { return static_cast<bool>(data_); }

  // Resizes, keeping the leading bytes and zero-filling new ones. A shared array is copied first,
  // so other references keep their bytes. A length of 0 releases the reference.
  void SetLength(std::size_t length) {
    if (length == 0) {
      data_.reset();
      return;
    }
    if (!data_) {
      data_ = std::make_shared<std::vector<Byte>>(length);
    } else {
      if (data_.use_count() > 1) data_ = std::make_shared<std::vector<Byte>>(*data_);
      data_->resize(length);
    }
  }

  Byte* Data() { return data_ ? data_->data() : nullptr; }
  const Byte* Data() const { return data_ ? data_->data() : nullptr; }
  Byte& operator[](std::size_t index) { return (*data_)[index]; }
  const Byte& operator[](std::size_t index) const { return (*data_)[index]; }

  Byte* begin() { return Data(); }
  Byte* end() { return Data() + Length(); }
  const Byte* begin() const { return Data(); }
  const Byte* end() const { return Data() + Length(); }

  // A new array holding a copy of [start, start + count), clipped to the array.
  TBytes Copy(std::size_t start = 0, std::size_t count = SIZE_MAX) const {
    std::size_t length = Length();
    if (start >= length) return {};
    if (count > length - start) count = length - start;
    return TBytes(Data() + start, count);
  }

  std::string ToString() const {
    return std::string(reinterpret_cast<const char*>(Data()), Length());
  }

  // True when both refer to the same array (the runtime compares dynamic arrays by reference).
  bool SameReference(const TBytes& other) const { return data_ == other.data_; }
  // True when both hold the same bytes.
  bool SameContent(const TBytes& other) const {
    return Length() == other.Length() && (Length() == 0 || std::memcmp(Data(), other.Data(), Length()) == 0);
  }
  long UseCount() const { return data_.use_count(); }

 private:
  void Assign(const void* data, std::size_t length) {
    if (length == 0) return;
    data_ = std::make_shared<std::vector<Byte>>(length);
    std::memcpy(data_->data(), data, length);
  }

  std::shared_ptr<std::vector<Byte>> data_;
};

}  // namespace tervane
