#pragma once
// Where a text of the client encoding may be cut: a value copied into a record slot is cut to the
// slot, and never inside a character. The widths follow the server's multi-byte client encodings;
// every other encoding has one byte per character.

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

enum class TPgCharWidths : Byte { Single, Utf8, DoubleByte, ShiftJis, EucJp, EucTw, Gb18030, Mule };

// The widths of an encoding named as the server names it (case is ignored; "UNICODE" is UTF-8).
TPgCharWidths PgCharWidthsOf(std::string_view encoding);
// The byte count of the character that starts at text[0] (at least 1, at most what is left).
Integer PgCharLength(std::string_view text, TPgCharWidths widths);
// The length of the longest prefix of `text` of at most `limit` bytes that ends on a character
// boundary. `text` may be the start of a longer value: a character cut short by its end is left out
// when it would reach past `limit`.
Integer PgCutAtCharBoundary(std::string_view text, Integer limit, TPgCharWidths widths);
// The number of UTF-16 units of the longest prefix of `text` of at most `limit` units that does not
// split a surrogate pair.
Integer PgCutAtUtf16Boundary(std::u16string_view text, Integer limit);

}  // namespace tervane
