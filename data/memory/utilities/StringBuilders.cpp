/*
 * Implements the two text builders, which keep their characters at the front of a vector and count
 * the used part in length_. Each method that adds text first makes room through Reserve or GrowTo,
 * then writes, and only then raises length_. Growing may move the buffer, so pointers and
 * iterators into it are taken after that step.
 */
#include "data/memory/utilities/StringBuilders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "data/memory/utilities/RangeCheck.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CLRClasses";

// The buffer length for the growth rule, refused when it would not fit an Integer.
template <class Buffer>
void GrowTo(Buffer& buffer, Int64 newSize) {
  // Sizes are summed as Int64 by the callers, so an overlong request is refused here instead of
  // wrapping to a negative one.
  if (newSize > std::numeric_limits<Integer>::max()) throw std::length_error("string builder too long");
  buffer.resize(static_cast<std::size_t>(newSize));
}

Int64 HalfOf(std::size_t size) { return static_cast<Int64>(size / 2); }

Integer CheckedBuilderLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<Integer>::max()))
    throw std::length_error("string builder too long");
  return static_cast<Integer>(length);
}

}  // namespace

// ---- AnsiStringBuilder ----

AnsiStringBuilder::AnsiStringBuilder(Integer capacity) : buffer_(static_cast<std::size_t>(std::max(capacity, 0))) {}

void AnsiStringBuilder::Reserve(Integer adding) {
  // With capacity 10 and 8 used, adding 5 exceeds the free 2, and the buffer grows to 8 + 5 + 5 =
  // 18.
  if (Capacity() - length_ < adding) GrowTo(buffer_, Int64{length_} + adding + HalfOf(buffer_.size()));
}

void AnsiStringBuilder::Append(std::string_view text) {
  if (text.empty()) return;
  Integer count = CheckedBuilderLength(text.size());
  Reserve(count);
  std::memcpy(buffer_.data() + length_, text.data(), text.size());
  length_ += count;
}

void AnsiStringBuilder::AppendSubstring(std::string_view text, Integer start, Integer count) {
  // A count of 0 returns before the range check, so any start is accepted with it.
  if (count == 0) return;
  detail::CheckRange(text.size(), start, count, kModule, __LINE__);
  Append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

void AnsiStringBuilder::AppendChar(AnsiChar c) {
  // The extra 1 lets an empty buffer grow at all: 0 + 0 + 1 gives room for one character.
  if (Capacity() == length_) GrowTo(buffer_, Int64{length_} + HalfOf(buffer_.size()) + 1);
  buffer_[static_cast<std::size_t>(length_++)] = c;
}

void AnsiStringBuilder::AppendBuilder(const AnsiStringBuilder* other) {
  if (other && other->length_ > 0) Append(AnsiString(other->View()));  // a copy: `other` may be this builder
}

void AnsiStringBuilder::Insert(Integer index, std::string_view text) {
  // A count of 0 allows an index equal to the length, which appends. The index is checked even
  // when text is empty.
  detail::CheckRange(static_cast<std::size_t>(length_), index, 0, kModule, __LINE__);
  if (text.empty()) return;
  Integer count = CheckedBuilderLength(text.size());
  Reserve(count);
  char* at = buffer_.data() + index;
  // Source and target overlap when the tail is longer than the inserted text, hence memmove.
  // Inserting "cd" at 2 in "abef" moves "ef" from 2 to 4.
  std::memmove(at + count, at, static_cast<std::size_t>(length_ - index));
  std::memcpy(at, text.data(), text.size());
  length_ += count;
}

void AnsiStringBuilder::SetLength(Integer length) {
  if (length < 0) throw EAssertionFailed("Negative length", kModule, __LINE__);
  if (length > Capacity() - length_) GrowTo(buffer_, Int64{length_} + length + HalfOf(buffer_.size()));
  // Lengthening writes no characters: the added part shows what the buffer already held there, or
  // zeros where it has just grown.
  length_ = length;
}

// ---- WideStringBuilder ----

WideStringBuilder::WideStringBuilder(Integer capacity) : buffer_(static_cast<std::size_t>(std::max(capacity, 0))) {}

WideStringBuilder WideStringBuilder::CreateWithText(std::u16string_view text, Integer capacity) {
  WideStringBuilder builder(capacity);
  builder.Append(text);
  return builder;
}

void WideStringBuilder::Reserve(Integer adding) {
  if (Capacity() - length_ < adding) GrowTo(buffer_, Int64{length_} + adding + HalfOf(buffer_.size()));
}

void WideStringBuilder::Append(std::u16string_view text) {
  if (text.empty()) return;
  Integer count = CheckedBuilderLength(text.size());
  Reserve(count);
  std::copy(text.begin(), text.end(), buffer_.begin() + length_);
  length_ += count;
}

void WideStringBuilder::Replace(std::u16string_view oldText, std::u16string_view newText) {
  // An empty text is found at every position, so the loop below could not end.
  if (oldText.empty()) return;
  // Copies: either text may lie inside this builder's buffer, which moves as it grows.
  const WideString oldCopy(oldText), newCopy(newText);
  const Integer oldLength = CheckedBuilderLength(oldCopy.size());
  const Integer newLength = CheckedBuilderLength(newCopy.size());
  std::size_t found = View().find(oldCopy);
  while (found != std::u16string_view::npos) {
    Integer at = static_cast<Integer>(found);
    Integer tail = length_ - at - oldLength;  // characters after the occurrence
    if (newLength < oldLength) {
      std::copy(newCopy.begin(), newCopy.end(), buffer_.begin() + at);
      // The tail moves left, so a front-to-back copy reads each character before it is
      // overwritten.
      std::copy(buffer_.begin() + at + oldLength, buffer_.begin() + at + oldLength + tail,
                buffer_.begin() + at + newLength);
    } else if (newLength > oldLength) {
      // The first oldLength characters overwrite the occurrence; the rest fill the gap opened
      // behind it once the tail has moved.
      std::copy(newCopy.begin(), newCopy.begin() + oldLength, buffer_.begin() + at);
      Integer extra = newLength - oldLength;
      Reserve(extra);
      auto tailBegin = buffer_.begin() + at + oldLength;
      // The tail moves right over itself, so it is copied from its end backwards.
      std::copy_backward(tailBegin, tailBegin + tail, tailBegin + tail + extra);
      std::copy(newCopy.begin() + oldLength, newCopy.end(), tailBegin);
    } else {
      std::copy(newCopy.begin(), newCopy.end(), buffer_.begin() + at);
    }
    length_ += newLength - oldLength;
    // Searching resumes after the new text, so replacing "a" by "aa" ends. The view is taken
    // afresh because the buffer may have moved.
    found = View().find(oldCopy, static_cast<std::size_t>(at + newLength));
  }
}

}  // namespace tervane
