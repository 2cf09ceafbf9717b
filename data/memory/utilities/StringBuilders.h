#pragma once
// Growable character buffers for building 8-bit and UTF-16 text. The buffer's length is the
// capacity; the text is its first Length() characters.
//
// Growth: when the free room is smaller than what is added, the buffer grows to the used length
// plus the added characters plus half the old buffer, so repeated appends cost amortised constant
// time. Indexes are 0-based and checked against the text.

#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace tervane {

class AnsiStringBuilder {
 public:
  explicit AnsiStringBuilder(Integer capacity);

  void Append(std::string_view text);
  // `count` characters of `text` from `start`.
  void AppendSubstring(std::string_view text, Integer start, Integer count);
  void AppendChar(AnsiChar c);
  // Nothing for no builder.
  void AppendBuilder(const AnsiStringBuilder* other);
  // Moves the characters from `index` right and puts `text` there.
  void Insert(Integer index, std::string_view text);
  // Sets the used length (also shortening), growing first when `length` exceeds the free room.
  void SetLength(Integer length);

  Integer Length() const { return length_; }
  Integer Capacity() const { return static_cast<Integer>(buffer_.size()); }
  std::string_view View() const { return {buffer_.data(), static_cast<std::size_t>(length_)}; }
  AnsiString ToString() const { return AnsiString(View()); }

 private:
  void Reserve(Integer adding);

  std::vector<AnsiChar> buffer_;
  Integer length_ = 0;
};

class WideStringBuilder {
 public:
  explicit WideStringBuilder(Integer capacity);
  static WideStringBuilder CreateWithText(std::u16string_view text, Integer capacity);

  void Append(std::u16string_view text);
  // Replaces every occurrence of `oldText` (not empty) by `newText`, left to right; text brought
  // in by a replacement is not searched again.
  void Replace(std::u16string_view oldText, std::u16string_view newText);

  Integer Length() const { return length_; }
  Integer Capacity() const { return static_cast<Integer>(buffer_.size()); }
  std::u16string_view View() const { return {buffer_.data(), static_cast<std::size_t>(length_)}; }
  WideString ToString() const { return WideString(View()); }

 private:
  void Reserve(Integer adding);

  std::vector<WideChar> buffer_;
  Integer length_ = 0;
};

}  // namespace tervane
