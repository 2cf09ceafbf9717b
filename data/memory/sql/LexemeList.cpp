/*
 * Keeps the entries sorted by bytes as they are added, so that a lookup can halve the range. Find
 * depends on the order that Add keeps, and Compare must agree with that order.
 */
#include "data/memory/sql/LexemeList.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tervane {

TLexemeList::TLexemeList(std::initializer_list<std::pair<std::string_view, Integer>> entries) {
  for (const auto& [text, code] : entries) Add(text, code);
}

void TLexemeList::Add(std::string_view text, Integer code) {
  if (code < 1) throw EAssertionFailed("Lexeme code below 1 in a list", "CRParser", __LINE__);
  Entry entry{AnsiString(text), code};
  // Inserting after equal entries keeps duplicates in the order they were added, so Find answers
  // the first one added.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry,
                             [](const Entry& a, const Entry& b) { return a.text < b.text; });
  entries_.insert(at, std::move(entry));
  // An empty entry has no first byte to record.
  if (!text.empty()) starts_.Add(static_cast<Byte>(text[0]));
}

int TLexemeList::Compare(std::string_view entry, std::string_view text) {
  std::size_t common = std::min(entry.size(), text.size());
  for (std::size_t i = 0; i < common; ++i) {
    int e = static_cast<Byte>(entry[i]);
    int t = static_cast<Byte>(text[i]);
    // Folding applies to the searched side alone: an entry "a" (97) differs from the text "a",
    // which counts as 65.
    if (t >= 'a' && t <= 'z') t -= 'a' - 'A';
    if (e != t) return e - t;
  }
  return entry.size() < text.size() ? -1 : entry.size() > text.size() ? 1 : 0;
}

Integer TLexemeList::Find(std::string_view text) const {
  Integer low = 0;
  Integer high = Count() - 1;
  Integer found = -1;
  while (low <= high) {
    Integer middle = low + (high - low) / 2;
    int order = Compare(entries_[static_cast<std::size_t>(middle)].text, text);
    if (order < 0) {
      low = middle + 1;
    } else {
      if (order == 0) found = middle;  // keep going left for the lowest match
      high = middle - 1;
    }
  }
  return found;
}

}  // namespace tervane
