#pragma once
// What the lexer fuzz targets share: the lexemes of a whole scan, checked as they come, and the
// comparison of a scan over the text with the same scan over a stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/memory/sql/Parser.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"

namespace tervane::fuzzing {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

struct Lexeme {
  Integer code;
  AnsiString text;
  Int64 previous, current, line, column;
  bool operator==(const Lexeme&) const = default;
};

// The lexemes up to the end or to an unknown byte (which ends the list, position unmoved).
inline std::vector<Lexeme> LexAll(TParser& parser, std::size_t length) {
  std::vector<Lexeme> lexemes;
  AnsiString text;
  for (;;) {
    Int64 before = parser.CurrentPosition();
    Integer code;
    try {
      code = parser.GetNext(text);
    } catch (const Exception&) {
      Check(parser.CurrentPosition() < static_cast<Int64>(length));
      lexemes.push_back({-1, {}, 0, parser.CurrentPosition(), 0, 0});
      return lexemes;
    }
    if (code == lcEnd) return lexemes;
    Check(parser.CurrentPosition() > before);
    Check(parser.CurrentPosition() <= static_cast<Int64>(length));
    Check(text.size() <= length);
    lexemes.push_back({code, text, parser.PreviousPosition(), parser.CurrentPosition(), parser.CurrentLine(),
                       parser.PreviousColumn()});
  }
}

// Scans `text` as a string and as a stream with the same options; both must give the same lexemes.
template <class Parser, class ConfigureFn>
void CompareTextAndStream(const std::string& text, std::uint8_t options, ConfigureFn configure) {
  Parser fromText(text);
  configure(fromText, options);
  std::vector<Lexeme> expected = LexAll(fromText, text.size());

  TStringStream stream(text);
  Parser fromStream(stream, nullptr);
  configure(fromStream, options);
  Check(LexAll(fromStream, text.size()) == expected);
}

}  // namespace tervane::fuzzing
