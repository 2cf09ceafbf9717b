#pragma once
// Locale-aware text comparison and case mapping, and their plain ASCII counterparts.
//
// Under Windows the locale functions are the system's (CompareStringA/W with the user's default
// locale, CharUpperBuffA/W and CharLowerBuffA/W). On host they approximate the system's sort:
//   1. primary: characters compared without case; blanks and punctuation before digits, digits
//      before letters (every other character, Hangul included, counts as a letter), otherwise by
//      code point. Without compare_flags::StringSort (word sort) '-' and '\'' take no part here;
//   2. case, unless compare_flags::IgnoreCase: at the first difference lower case comes first;
//   3. the code units themselves (case-folded under IgnoreCase), so different strings are only
//      equal under IgnoreCase when they differ in case alone.
// That is a total order with the same case rules as the system's; exact locale order (how
// symbols interleave, accents, Hanja) is only what the system gives.
// Case mapping on host covers Latin (ASCII, Latin-1, Latin Extended-A), Greek, Cyrillic and full-
// width Latin; everything else (Hangul included) has no case.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

namespace compare_flags {
constexpr unsigned IgnoreCase = 0x00000001;  // the system's NORM_IGNORECASE
constexpr unsigned StringSort = 0x00001000;  // the system's SORT_STRINGSORT
}  // namespace compare_flags

// Results of CompareStringAnsi/Wide, as the system's CompareString answers them.
namespace compare_result {
constexpr int LessThan = 1;
constexpr int Equal = 2;
constexpr int GreaterThan = 3;
}  // namespace compare_result

// 8-bit text is in the ANSI code page. Answers 1, 2 or 3 (compare_result).
int CompareStringAnsi(unsigned flags, std::string_view a, std::string_view b);
int CompareStringWide(unsigned flags, std::u16string_view a, std::u16string_view b);
// The code page CompareStringAnsi reads its texts in. CompareStringWide on two texts converted
// from it (AnsiToWide) answers what CompareStringAnsi answers on the texts, so a caller comparing
// each text many times (a sort) converts each one once instead of at every comparison.
unsigned AnsiCompareCodePage();

// Locale comparisons answering < 0, 0 or > 0.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
int WideCompareStr(std::u16string_view a, std::u16string_view b);
int WideCompareText(std::u16string_view a, std::u16string_view b);
bool WideSameText(std::u16string_view a, std::u16string_view b);

// Locale case mapping; double-byte characters are mapped as characters, never byte by byte.
AnsiString AnsiUpperCase(std::string_view text);
AnsiString AnsiLowerCase(std::string_view text);
WideString WideUpperCase(std::u16string_view text);
WideString WideLowerCase(std::u16string_view text);

// How many locale calls on 8-bit text (comparisons and case mappings, each of which converts its
// text from the code page) this thread has made. Tests count them to show that a lookup by name
// converts each name once instead of once per comparison.
UInt64 AnsiLocaleCallCount();

// Ordinal byte comparisons; CompareText and SameText fold ASCII letters only.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// ASCII-only case mapping. It skips the trail bytes of double-byte characters (under code page
// 949 they include ASCII letters), so Korean text passes through unchanged.
AnsiString UpperCase(std::string_view text);
AnsiString LowerCase(std::string_view text);

}  // namespace tervane
