/*
 * Compares text and maps its case in three families. The Ansi and Wide functions follow the
 * locale: under Windows they wrap the system's calls, and on host they run on small case tables
 * and a staged comparison of UTF-16 text, for which 8-bit text is converted first. CompareStr,
 * CompareText, UpperCase and LowerCase work on bytes, fold nothing but ASCII letters and ask the
 * code page solely about lead bytes. The locale comparisons shift the system-style result to a
 * signed one, and the 8-bit locale functions share a per-thread call counter.
 */
#include "platform/text/Locale.h"

#include <algorithm>
#include <climits>

#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

// The system's results 1, 2 and 3 become -1, 0 and 1, so callers can test the sign.
int ToResult(int compareResult) { return compareResult - compare_result::Equal; }

// Kept per thread, so a count covers the calling thread's work and needs no lock.
// CompareStringAnsi, AnsiUpperCase and AnsiLowerCase add to it; the wide and byte-wise functions
// don't.
thread_local UInt64 ansiLocaleCalls = 0;

// Lengths handed to the system's calls are ints.
int CheckedLength(std::size_t length) {
  // Throws before the cast, which could otherwise turn a larger size into a negative or shortened
  // length.
  if (length > static_cast<std::size_t>(INT_MAX)) throw Exception("Text too long for the locale functions");
  return static_cast<int>(length);
}

}  // namespace

UInt64 AnsiLocaleCallCount() { return ansiLocaleCalls; }

#ifdef _WIN32

// Flags and results are passed through unconverted, so the build has to stop if our values ever
// part from the system's.
static_assert(compare_flags::IgnoreCase == NORM_IGNORECASE);
static_assert(compare_flags::StringSort == SORT_STRINGSORT);
static_assert(compare_result::LessThan == CSTR_LESS_THAN && compare_result::Equal == CSTR_EQUAL &&
              compare_result::GreaterThan == CSTR_GREATER_THAN);

int CompareStringAnsi(unsigned flags, std::string_view a, std::string_view b) {
  ++ansiLocaleCalls;
  // The system refuses null pointers even for empty text.
  int result = ::CompareStringA(LOCALE_USER_DEFAULT, flags, a.empty() ? "" : a.data(), CheckedLength(a.size()),
                                b.empty() ? "" : b.data(), CheckedLength(b.size()));
  // Zero means the call failed; unchecked, ToResult would turn it into -2 and callers would read
  // it as "less".
  if (result == 0) RaiseLastOSError();
  return result;
}

unsigned AnsiCompareCodePage() {
  // CompareStringA reads its texts in the ANSI code page of the locale it is given; a locale
  // without one (a Unicode-only locale) leaves the system's.
  DWORD codePage = 0;
  // LOCALE_RETURN_NUMBER writes the number itself into the buffer instead of digits, so a DWORD
  // serves as the buffer and its size is given as two WCHARs.
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)) == 0 ||
      codePage == 0)
    return code_page::Acp;
  return codePage;
}

int CompareStringWide(unsigned flags, std::u16string_view a, std::u16string_view b) {
  const wchar_t* pa = a.empty() ? L"" : reinterpret_cast<const wchar_t*>(a.data());
  const wchar_t* pb = b.empty() ? L"" : reinterpret_cast<const wchar_t*>(b.data());
  int result = ::CompareStringW(LOCALE_USER_DEFAULT, flags, pa, CheckedLength(a.size()), pb, CheckedLength(b.size()));
  if (result == 0) RaiseLastOSError();
  return result;
}

AnsiString AnsiUpperCase(std::string_view text) {
  ++ansiLocaleCalls;
  AnsiString result(text);
  if (!result.empty()) ::CharUpperBuffA(result.data(), static_cast<DWORD>(CheckedLength(result.size())));
  return result;
}

AnsiString AnsiLowerCase(std::string_view text) {
  ++ansiLocaleCalls;
  AnsiString result(text);
  if (!result.empty()) ::CharLowerBuffA(result.data(), static_cast<DWORD>(CheckedLength(result.size())));
  return result;
}

WideString WideUpperCase(std::u16string_view text) {
  WideString result(text);
  if (!result.empty())
    ::CharUpperBuffW(reinterpret_cast<wchar_t*>(result.data()), static_cast<DWORD>(CheckedLength(result.size())));
  return result;
}

WideString WideLowerCase(std::u16string_view text) {
  WideString result(text);
  if (!result.empty())
    ::CharLowerBuffW(reinterpret_cast<wchar_t*>(result.data()), static_cast<DWORD>(CheckedLength(result.size())));
  return result;
}

#else  // host

namespace {

// Lower-case letters [first, last] whose upper case is at a fixed distance.
struct ShiftedRange {
  char16_t first, last;
  int toUpper;
};
constexpr ShiftedRange kShiftedRanges[] = {
    {0x0061, 0x007A, -32},  {0x00E0, 0x00F6, -32}, {0x00F8, 0x00FE, -32}, {0x03AD, 0x03AF, -37},
    {0x03B1, 0x03C1, -32},  {0x03C3, 0x03CB, -32}, {0x03CD, 0x03CE, -63}, {0x0430, 0x044F, -32},
    {0x0450, 0x045F, -80},  {0xFF41, 0xFF5A, -32},
};

// Ranges of alternating upper and lower case letters, starting with an upper one.
struct AlternatingRange {
  char16_t first, last;
};
// Each range has to start on an upper-case letter, since the parity of the offset decides the
// case, not that of the code: 0x0139 is upper case at offset 0, and 0x013A is its lower case at
// offset 1.
constexpr AlternatingRange kAlternatingRanges[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177}, {0x0179, 0x017E},
    {0x03D8, 0x03EF}, {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F},
};

// Single pairs. Final sigma has no upper case of its own here, as the system's mapping has none.
struct CasePair {
  char16_t lower, upper;
};
constexpr CasePair kCasePairs[] = {
    {0x00FF, 0x0178}, {0x03AC, 0x0386}, {0x03CC, 0x038C}, {0x04CF, 0x04C0},
};

char16_t ToUpperChar(char16_t c) {
  for (const auto& r : kShiftedRanges)
    if (c >= r.first && c <= r.last) return static_cast<char16_t>(c + r.toUpper);
  for (const auto& r : kAlternatingRanges)
    if (c >= r.first && c <= r.last) return (c - r.first) % 2 ? static_cast<char16_t>(c - 1) : c;
  for (const auto& p : kCasePairs)
    if (c == p.lower) return p.upper;
  return c;
}

// Reverses ToUpperChar by testing the shifted bounds: 0x0041 lies between 0x0061 - 32 and 0x007A -
// 32 and becomes 0x0061. Characters in none of the tables come back unchanged.
char16_t ToLowerChar(char16_t c) {
  for (const auto& r : kShiftedRanges)
    if (c >= r.first + r.toUpper && c <= r.last + r.toUpper) return static_cast<char16_t>(c - r.toUpper);
  for (const auto& r : kAlternatingRanges)
    if (c >= r.first && c <= r.last) return (c - r.first) % 2 ? c : static_cast<char16_t>(c + 1);
  for (const auto& p : kCasePairs)
    if (c == p.upper) return p.lower;
  return c;
}

bool IsUpperChar(char16_t c) { return ToLowerChar(c) != c; }

// Blanks and punctuation (0) sort before digits (1), digits before letters (2).
int SortClass(char16_t c) {
  if (c < 0x80) {
    if (c >= '0' && c <= '9') return 1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
    return 0;
  }
  if (c <= 0xBF || c == 0xD7 || c == 0xF7) return 0;
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F)) return 0;
  if (c >= 0xFF10 && c <= 0xFF19) return 1;
  if ((c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
      (c >= 0xFF5B && c <= 0xFF65))
    return 0;
  return 2;
}

// The class sits above the 16 bits of the character, so it outranks the code: "1" gives 0x10031,
// while "a" and "A" both give 0x20061, which leaves case to a later stage.
std::uint32_t PrimaryWeight(char16_t c) {
  return (static_cast<std::uint32_t>(SortClass(c)) << 16) | ToLowerChar(c);
}

// Word sort leaves hyphens and apostrophes out of the primary comparison.
bool IsWordSortIgnorable(char16_t c) { return c == u'-' || c == u'\''; }

// Answers compare_result values like the system's call. A later stage is reached when the earlier
// ones find no difference, so a different letter further on outweighs case: "Ab" sorts before
// "ac", although lower case goes first when the letters are the same.
int CompareWideHost(unsigned flags, std::u16string_view a, std::u16string_view b) {
  const bool wordSort = (flags & compare_flags::StringSort) == 0;
  const bool ignoreCase = (flags & compare_flags::IgnoreCase) != 0;
  auto skip = [&](std::u16string_view s, std::size_t i) {
    while (wordSort && i < s.size() && IsWordSortIgnorable(s[i])) ++i;
    return i;
  };
  auto order = [](bool less) { return less ? compare_result::LessThan : compare_result::GreaterThan; };

  // 1. Primary weights.
  std::size_t i = skip(a, 0), j = skip(b, 0);
  while (i < a.size() && j < b.size()) {
    std::uint32_t wa = PrimaryWeight(a[i]), wb = PrimaryWeight(b[j]);
    if (wa != wb) return order(wa < wb);
    i = skip(a, i + 1);
    j = skip(b, j + 1);
  }
  if (i < a.size() || j < b.size()) return order(i == a.size());

  // 2. Case: the first letter that differs in case decides, lower case first.
  if (!ignoreCase) {
    // Testing i alone is enough: the first stage showed that both texts have the same number of
    // compared characters, so j runs out together with i.
    for (i = skip(a, 0), j = skip(b, 0); i < a.size(); i = skip(a, i + 1), j = skip(b, j + 1)) {
      bool ua = IsUpperChar(a[i]), ub = IsUpperChar(b[j]);
      if (ua != ub) return order(ub);
    }
  }

  // 3. The code units (folded under IgnoreCase), so only equal texts compare equal.
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    char16_t ca = ignoreCase ? ToLowerChar(a[k]) : a[k];
    char16_t cb = ignoreCase ? ToLowerChar(b[k]) : b[k];
    if (ca != cb) return order(ca < cb);
  }
  if (a.size() != b.size()) return order(a.size() < b.size());
  return compare_result::Equal;
}

// Maps each character of 8-bit text; a double-byte character goes through UTF-16 and is kept as
// it was when its mapping has no two-byte form.
template <class Map>
AnsiString MapAnsi(std::string_view text, Map map) {
  AnsiString result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    Byte b = static_cast<Byte>(result[i]);
    // The tables map ASCII to ASCII, so the single byte can be written back without a conversion.
    if (b < 0x80) {
      result[i] = static_cast<char>(map(b));
      continue;
    }
    if (!IsDBCSLeadByte(code_page::Acp, b) || i + 1 >= result.size()) continue;
    WideChar wide[2];
    // Requiring exactly one unit leaves alone an invalid pair and one that doesn't decode to a
    // single UTF-16 unit.
    if (MultiByteToWide(code_page::Acp, mb_flags::ErrInvalidChars, result.data() + i, 2, wide, 2) == 1) {
      WideChar mapped = map(wide[0]);
      char bytes[4];
      bool usedDefault = false;
      // The mapped character is written only if it again takes two bytes without a replacement, so
      // the text keeps its length and the bytes after it stay in place.
      if (mapped != wide[0] &&
          WideToMultiByte(code_page::Acp, 0, &mapped, 1, bytes, sizeof bytes, nullptr, &usedDefault) == 2 &&
          !usedDefault) {
        result[i] = bytes[0];
        result[i + 1] = bytes[1];
      }
    }
    // Steps over the trail byte whether or not the pair changed; read on its own it could pass for
    // an ASCII letter.
    ++i;
  }
  return result;
}

template <class Map>
WideString MapWide(std::u16string_view text, Map map) {
  WideString result(text);
  for (auto& c : result) c = map(c);
  return result;
}

}  // namespace

int CompareStringWide(unsigned flags, std::u16string_view a, std::u16string_view b) {
  return CompareWideHost(flags, a, b);
}

unsigned AnsiCompareCodePage() { return code_page::Acp; }

int CompareStringAnsi(unsigned flags, std::string_view a, std::string_view b) {
  ++ansiLocaleCalls;
  // Called for the check alone, so over-long text throws on host as it does under Windows.
  CheckedLength(a.size());
  CheckedLength(b.size());
  return CompareWideHost(flags, AnsiToWide(a, AnsiCompareCodePage()), AnsiToWide(b, AnsiCompareCodePage()));
}

AnsiString AnsiUpperCase(std::string_view text) {
  ++ansiLocaleCalls;
  return MapAnsi(text, ToUpperChar);
}
AnsiString AnsiLowerCase(std::string_view text) {
  ++ansiLocaleCalls;
  return MapAnsi(text, ToLowerChar);
}
WideString WideUpperCase(std::u16string_view text) { return MapWide(text, ToUpperChar); }
WideString WideLowerCase(std::u16string_view text) { return MapWide(text, ToLowerChar); }

#endif

int AnsiCompareStr(std::string_view a, std::string_view b) { return ToResult(CompareStringAnsi(0, a, b)); }

int AnsiCompareText(std::string_view a, std::string_view b) {
  return ToResult(CompareStringAnsi(compare_flags::IgnoreCase, a, b));
}

bool AnsiSameStr(std::string_view a, std::string_view b) { return AnsiCompareStr(a, b) == 0; }
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

int WideCompareStr(std::u16string_view a, std::u16string_view b) { return ToResult(CompareStringWide(0, a, b)); }

int WideCompareText(std::u16string_view a, std::u16string_view b) {
  return ToResult(CompareStringWide(compare_flags::IgnoreCase, a, b));
}

bool WideSameText(std::u16string_view a, std::u16string_view b) { return WideCompareText(a, b) == 0; }

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <class Map>
AnsiString MapAscii(std::string_view text, Map map) {
  AnsiString result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(result[i])))
      ++i;  // the trail byte is part of a character, not a letter
    else
      result[i] = map(result[i]);
  }
  return result;
}

// Byte order, with ASCII letters folded when `fold`; the trail byte of a double-byte character is
// never folded (both texts are equal up to it, so one lead-byte state serves both).
int CompareBytes(std::string_view a, std::string_view b, bool fold) {
  const std::size_t n = std::min(a.size(), b.size());
  bool trail = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that 0x80 and above sort after ASCII even where char is
    // signed.
    Byte ca = static_cast<Byte>(a[i]), cb = static_cast<Byte>(b[i]);
    if (fold && !trail) {
      ca = static_cast<Byte>(AsciiUpper(static_cast<char>(ca)));
      cb = static_cast<Byte>(AsciiUpper(static_cast<char>(cb)));
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    // A byte that was itself a trail byte can't open a new pair, hence !trail. Without folding the
    // state isn't needed and the code page isn't asked.
    trail = !trail && fold && IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(a[i]));
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

// Neither code page nor locale takes part here, so the order is the same on both builds.
int CompareStr(std::string_view a, std::string_view b) { return CompareBytes(a, b, false); }
int CompareText(std::string_view a, std::string_view b) { return CompareBytes(a, b, true); }
bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
AnsiString UpperCase(std::string_view text) { return MapAscii(text, AsciiUpper); }
AnsiString LowerCase(std::string_view text) { return MapAscii(text, AsciiLower); }

}  // namespace tervane
