/*
 * Finds how many bytes a character takes in a server encoding, and where text can be cut without
 * splitting one. An encoding name is first turned into a width class, which the caller then passes
 * to the byte functions. Both of these judge a character by its leading bytes through one shared
 * helper, so the text they get must start on a character boundary. The UTF-16 cut stands apart and
 * needs no class, as surrogates show themselves by their value.
 */
#include "data/postgresql/types/PgCharBoundary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tervane {

namespace {

struct EncodingWidths {
  const char* name;
  TPgCharWidths widths;
};

// The server's names, with the Windows aliases it accepts for them.
constexpr std::array kEncodings = {
    EncodingWidths{"UTF8", TPgCharWidths::Utf8},          EncodingWidths{"UNICODE", TPgCharWidths::Utf8},
    EncodingWidths{"UHC", TPgCharWidths::DoubleByte},     EncodingWidths{"WIN949", TPgCharWidths::DoubleByte},
    EncodingWidths{"EUC_KR", TPgCharWidths::DoubleByte},  EncodingWidths{"JOHAB", TPgCharWidths::DoubleByte},
    EncodingWidths{"BIG5", TPgCharWidths::DoubleByte},    EncodingWidths{"WIN950", TPgCharWidths::DoubleByte},
    EncodingWidths{"GBK", TPgCharWidths::DoubleByte},     EncodingWidths{"WIN936", TPgCharWidths::DoubleByte},
    EncodingWidths{"EUC_CN", TPgCharWidths::DoubleByte},  EncodingWidths{"SJIS", TPgCharWidths::ShiftJis},
    EncodingWidths{"WIN932", TPgCharWidths::ShiftJis},    EncodingWidths{"SHIFT_JIS_2004", TPgCharWidths::ShiftJis},
    EncodingWidths{"EUC_JP", TPgCharWidths::EucJp},       EncodingWidths{"EUC_JIS_2004", TPgCharWidths::EucJp},
    EncodingWidths{"EUC_TW", TPgCharWidths::EucTw},       EncodingWidths{"GB18030", TPgCharWidths::Gb18030},
    EncodingWidths{"MULE_INTERNAL", TPgCharWidths::Mule},
};

// Gives at least 1 for any byte, even one that cannot lead a character, so a scan adding up widths
// moves forward on malformed text too. `second` matters to GB18030 alone.
Integer WidthOfLead(Byte lead, Byte second, TPgCharWidths widths) {
  switch (widths) {
    case TPgCharWidths::Single:
      return 1;
    case TPgCharWidths::Utf8:
      return lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
    case TPgCharWidths::DoubleByte:
      return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    case TPgCharWidths::ShiftJis:
      return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    case TPgCharWidths::EucJp:
      return lead == 0x8F ? 3 : lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE) ? 2 : 1;
    case TPgCharWidths::EucTw:
      return lead == 0x8E ? 4 : lead >= 0xA1 && lead <= 0xFE ? 2 : 1;
    case TPgCharWidths::Gb18030:
      if (lead < 0x81 || lead > 0xFE) return 1;
      // The lead byte is the same for both lengths here: 0x81 0x30 opens four bytes, 0x81 0x40 is
      // a whole character of two.
      return second >= 0x30 && second <= 0x39 ? 4 : 2;
    case TPgCharWidths::Mule:
      if (lead >= 0x81 && lead <= 0x8D) return 2;
      if (lead >= 0x90 && lead <= 0x9B) return 3;
      if (lead == 0x9C || lead == 0x9D) return 4;
      return 1;
  }
  return 1;
}

}  // namespace

// Case is ignored but punctuation is not: "utf8" matches, while "UTF-8" falls through to Single
// like any name not in the table.
TPgCharWidths PgCharWidthsOf(std::string_view encoding) {
  std::string upper(encoding);
  // The unsigned parameter matters: `toupper` is undefined for a negative `char`.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const EncodingWidths& entry : kEncodings)
    if (upper == entry.name) return entry.widths;
  return TPgCharWidths::Single;
}

// Never more than the bytes at hand: a UTF-8 lead of 0xE2 with one byte after it gives 2, not 3.
Integer PgCharLength(std::string_view text, TPgCharWidths widths) {
  if (text.empty()) return 0;
  Byte second = text.size() > 1 ? static_cast<Byte>(text[1]) : 0;
  Integer width = WidthOfLead(static_cast<Byte>(text[0]), second, widths);
  return std::min(width, static_cast<Integer>(text.size()));
}

// Walks from the start because a trail byte can have the value of a lead byte, so looking back
// from the limit could misjudge it. In UTF-8, "aé" (61 C3 A9) with limit 2 gives 1: the é would
// end at 3.
Integer PgCutAtCharBoundary(std::string_view text, Integer limit, TPgCharWidths widths) {
  auto size = static_cast<Integer>(text.size());
  if (limit <= 0) return 0;
  if (widths == TPgCharWidths::Single) return std::min(limit, size);
  // `text` may be only the start of a value: a character whose bytes run past the limit (or past
  // the text) is left out whole.
  Integer at = 0;
  while (at < std::min(limit, size)) {
    Byte second = at + 1 < size ? static_cast<Byte>(text[static_cast<std::size_t>(at) + 1]) : 0;
    Integer width = WidthOfLead(static_cast<Byte>(text[static_cast<std::size_t>(at)]), second, widths);
    if (at + width > limit) break;
    at += width;
  }
  return std::min(at, size);
}

// Counts in UTF-16 units: "a😀" has three, and limit 2 gives 1, as the second unit is the high
// surrogate 0xD83D.
Integer PgCutAtUtf16Boundary(std::u16string_view text, Integer limit) {
  if (limit <= 0) return 0;
  if (static_cast<std::size_t>(limit) >= text.size()) return static_cast<Integer>(text.size());
  // A high surrogate as the last unit kept would lose its pair.
  char16_t last = text[static_cast<std::size_t>(limit) - 1];
  return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

}  // namespace tervane
