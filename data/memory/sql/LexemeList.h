#pragma once
// TLexemeList: the symbols or keywords a lexer knows, each with its lexeme code (1 and above).
// Entries are kept in ordinal (byte) order and searched by halving with the lexer's comparison:
// the searched text's "a"-"z" count as upper case, nothing else is folded. So entries are written
// in upper case; "select" finds "SELECT".

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Types.h"

namespace tervane {

// Bit n is set when some entry begins with byte n.
class TSymbolStarts {
 public:
  void Add(Byte first) { bits_[first / 64] |= std::uint64_t{1} << (first % 64); }
  bool Contains(Byte first) const { return (bits_[first / 64] >> (first % 64)) & 1; }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

class TLexemeList {
 public:
  TLexemeList() = default;
  TLexemeList(std::initializer_list<std::pair<std::string_view, Integer>> entries);

  // A code below 1 is an internal assertion: codes 0 and below are the lexer's own.
  void Add(std::string_view text, Integer code);

  Integer Count() const { return static_cast<Integer>(entries_.size()); }
  const AnsiString& Text(Integer index) const { return entries_[static_cast<std::size_t>(index)].text; }
  Integer Code(Integer index) const { return entries_[static_cast<std::size_t>(index)].code; }
  // The lowest index whose entry equals `text` under the lexer's comparison, or -1.
  Integer Find(std::string_view text) const;
  const TSymbolStarts& Starts() const { return starts_; }

  // entry <=> text: the first differing byte decides (text "a"-"z" upper-cased); on equal prefixes
  // the longer is greater.
  static int Compare(std::string_view entry, std::string_view text);

 private:
  struct Entry {
    AnsiString text;
    Integer code;
  };

  std::vector<Entry> entries_;
  TSymbolStarts starts_;
};

}  // namespace tervane
