/*
 * Trims blanks from text and adds or removes quotes. The trimming functions narrow a view and copy
 * only the result, while the quoting ones walk 8-bit text character by character in the ANSI code
 * page. Both dequoting functions share Extract, which reports where it stopped and whether the
 * text was closed.
 */
#include "platform/text/StrUtils.h"

#include "platform/text/CodePage.h"

namespace tervane {

namespace {

template <typename Char>
std::basic_string_view<Char> TrimView(std::basic_string_view<Char> text, bool left, bool right) {
  // Control characters and NUL count as blanks too. The cast matters where char is signed: bytes
  // from 0x80 up are negative and would otherwise be trimmed as blanks.
  auto blank = [](Char c) { return static_cast<unsigned>(c) <= ' '; };
  if (left)
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  if (right)
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// The result points into the caller's text and is valid only as long as that is.
std::string_view TrimmedView(std::string_view text) { return TrimView(text, true, true); }
AnsiString Trim(std::string_view text) { return AnsiString(TrimView(text, true, true)); }
AnsiString TrimLeft(std::string_view text) { return AnsiString(TrimView(text, true, false)); }
AnsiString TrimRight(std::string_view text) { return AnsiString(TrimView(text, false, true)); }
WideString Trim(std::u16string_view text) { return WideString(TrimView(text, true, true)); }
WideString TrimLeft(std::u16string_view text) { return WideString(TrimView(text, true, false)); }
WideString TrimRight(std::u16string_view text) { return WideString(TrimView(text, false, true)); }

AnsiString AnsiQuotedStr(std::string_view text, char quote) {
  unsigned codePage = GetAnsiCodePage();
  AnsiString result(1, quote);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The trail byte is copied unexamined, so one that equals the quote is not doubled. A lead
    // byte at the very end is handled as a single character.
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(c)) && i + 1 < text.size()) {
      result += c;
      result += text[++i];
      continue;
    }
    if (c == quote) result += quote;
    result += c;
  }
  result += quote;
  return result;
}

AnsiString QuotedStr(std::string_view text) { return AnsiQuotedStr(text, '\''); }

namespace {

// The dequoted text and whether a closing quote was found.
AnsiString Extract(std::string_view text, std::size_t& pos, char quote, bool& closed) {
  closed = false;
  // Without an opening quote at `pos` the result is empty and `pos` stays put.
  if (pos >= text.size() || text[pos] != quote) return {};
  unsigned codePage = GetAnsiCodePage();
  AnsiString result;
  std::size_t i = pos + 1;
  while (i < text.size()) {
    char c = text[i];
    if (IsDBCSLeadByte(codePage, static_cast<Byte>(c)) && i + 1 < text.size()) {
      result.append(text, i, 2);
      i += 2;
      continue;
    }
    if (c == quote) {
      // A doubled quote stands for one and does not close: 'it''s' gives it's.
      if (i + 1 < text.size() && text[i + 1] == quote) {
        result += quote;
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    result += c;
    ++i;
  }
  // Just past the closing quote, or the end of the text when there was none.
  pos = i;
  return result;
}

}  // namespace

AnsiString AnsiExtractQuotedStr(std::string_view text, std::size_t& pos, char quote) {
  bool closed = false;
  return Extract(text, pos, quote, closed);
}

AnsiString AnsiDequotedStr(std::string_view text, char quote) {
  std::size_t pos = 0;
  bool closed = false;
  AnsiString result = Extract(text, pos, quote, closed);
  // Unquoted or unclosed text comes back unchanged; after a closing quote the rest is dropped, so
  // 'ab'cd gives ab.
  return closed ? result : AnsiString(text);
}

}  // namespace tervane
