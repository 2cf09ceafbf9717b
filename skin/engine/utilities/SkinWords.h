#pragma once
// Words of a text divided by a set of delimiter bytes, and plain text edits, as the skinning code
// uses them on captions and link texts. Positions are 1-based, as in the platform's strings.

#include <bitset>
#include <initializer_list>
#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

// A set of byte values (the delimiters of the word functions).
class TacCharSet {
 public:
  TacCharSet() = default;
  TacCharSet(std::initializer_list<char> characters) {
    for (char c : characters) Include(c);
  }
  void Include(char c) { bits_.set(static_cast<Byte>(c)); }
  bool Contains(char c) const { return bits_.test(static_cast<Byte>(c)); }

 private:
  std::bitset<256> bits_;
};

inline bool CharInSet(char c, const TacCharSet& set) { return set.Contains(c); }

// Words are maximal runs of characters that are not delimiters.
// `WordStartBySet`: the position of the first character of the n-th word, 0 when there are fewer.
Integer WordStartBySet(Integer n, std::string_view text, const TacCharSet& delimiters);
// `ExtractWordBySet`: the n-th word, empty when missing.
AnsiString ExtractWordBySet(Integer n, std::string_view text, const TacCharSet& delimiters);
// `CountWordsBySet`: the number of words.
Integer CountWordsBySet(std::string_view text, const TacCharSet& delimiters);

// `RemoveChar`: the text without any occurrence of c.
AnsiString RemoveChar(std::string_view text, char c);
// `ReplaceAll`: every occurrence of `find` replaced, scanning on after each replacement (a
// replacement is never searched again); an empty `find` leaves the text as it is.
AnsiString ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

}  // namespace tervane
