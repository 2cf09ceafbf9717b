#include "launcher/WebAddress.h"

#include <cstddef>

namespace tervane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The dot-separated parts of `text`; an empty part (a leading, trailing or double dot) makes it
// no host.
template <typename Check>
bool EveryLabel(const AnsiString& text, Check check, std::size_t& count) {
  count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::size_t end = dot == AnsiString::npos ? text.size() : dot;
    if (end == start || !check(text.substr(start, end - start))) return false;
    ++count;
    if (dot == AnsiString::npos) return true;
    start = dot + 1;
  }
}

bool IsDottedAddress(const AnsiString& text) {
  std::size_t parts = 0;
  const bool decimal = EveryLabel(
      text,
      [](const AnsiString& part) {
        if (part.size() > 3) return false;
        for (char c : part)
          if (!IsDigit(c)) return false;
        return std::stoi(part) <= 255;
      },
      parts);
  return decimal && parts == 4;
}

bool IsDnsName(const AnsiString& text) {
  std::size_t labels = 0;
  const bool named = EveryLabel(
      text,
      [](const AnsiString& label) {
        if (label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
          if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
        return true;
      },
      labels);
  if (!named) return false;
  // A name of digits and dots alone would be an address: only a whole one is taken.
  for (char c : text)
    if (!IsDigit(c) && c != '.') return true;
  return false;
}

}  // namespace

AnsiString ProductUrl(const AnsiString& host, const AnsiString& path) {
  AnsiString url = !host.empty() && host[0] == '1' ? "http://" : "http://www.";
  url.append(host).append(path);
  return url;
}

bool IsHostName(const AnsiString& text) {
  if (text.empty() || text.size() > 253) return false;
  return IsDottedAddress(text) || IsDnsName(text);
}

}  // namespace tervane
