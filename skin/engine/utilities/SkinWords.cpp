/*
 * Finds, extracts and counts delimiter-separated words, and removes or replaces text. The word
 * look-ups share one scan that works with 0-based offsets; only WordStartBySet turns the result
 * into a 1-based position, which leaves 0 free to mean no such word.
 */
#include "skin/engine/utilities/SkinWords.h"

namespace tervane {

namespace {

// The 0-based start of the n-th word, or npos.
std::size_t WordOffset(Integer n, std::string_view text, const TacCharSet& delimiters) {
  if (n < 1) return std::string_view::npos;
  Integer count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A word starts at a non-delimiter that is first in the text or follows a delimiter. In "a, b"
    // with comma and space as delimiters, words start at offsets 0 and 3, so WordStartBySet
    // answers 4 for the second.
    const bool starts = !delimiters.Contains(text[i]) && (i == 0 || delimiters.Contains(text[i - 1]));
    if (starts && ++count == n) return i;
  }
  return std::string_view::npos;
}

}  // namespace

Integer WordStartBySet(Integer n, std::string_view text, const TacCharSet& delimiters) {
  const std::size_t offset = WordOffset(n, text, delimiters);
  return offset == std::string_view::npos ? 0 : static_cast<Integer>(offset + 1);
}

AnsiString ExtractWordBySet(Integer n, std::string_view text, const TacCharSet& delimiters) {
  const std::size_t start = WordOffset(n, text, delimiters);
  if (start == std::string_view::npos) return {};
  std::size_t end = start;
  while (end < text.size() && !delimiters.Contains(text[end])) ++end;
  return AnsiString(text.substr(start, end - start));
}

Integer CountWordsBySet(std::string_view text, const TacCharSet& delimiters) {
  Integer count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!delimiters.Contains(text[i]) && (i == 0 || delimiters.Contains(text[i - 1]))) ++count;
  return count;
}

AnsiString RemoveChar(std::string_view text, char c) {
  AnsiString result;
  result.reserve(text.size());
  for (char each : text)
    if (each != c) result += each;
  return result;
}

AnsiString ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // An empty `find` would match at every position without moving `from` on, and the loop would not
  // end.
  if (find.empty()) return AnsiString(text);
  AnsiString result;
  std::size_t from = 0;
  // Matches do not overlap: replacing "aa" in "aaa" by "b" matches at 0, goes on from 2 and gives
  // "ba".
  for (std::size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    result.append(text.substr(from, at - from)).append(replacement);
    from = at + find.size();
  }
  result.append(text.substr(from));
  return result;
}

}  // namespace tervane
