// The SQL and base lexers over any bytes with any options: every lexeme moves the position on,
// nothing is read past the text (AddressSanitizer), a stream gives the same lexemes as the text,
// and the scans that search (ToLexem, ToLexemInList, ToLexemText) end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/SQLParser.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Lexeme {
  Integer code;
  AnsiString text;
  Int64 previous, current, line, column;
  bool operator==(const Lexeme&) const = default;
};

void Configure(TParser& parser, std::uint8_t options) {
  parser.SetSkipBlanks(options & 1);
  parser.SetSkipComments(options & 2);
  parser.SetKeepQuotes(options & 4);
  parser.SetDollarQuoting(options & 8);
  parser.SetKeywordsOff(options & 16);
  parser.SetUpperKeywords(options & 32);
  parser.SetNestedComments(options & 64);
  parser.SetCountLinesInStrings(true);  // as a stream always does, so both modes can be compared
}

// The lexemes up to the end or to an unknown byte (which ends the list, position unmoved).
std::vector<Lexeme> LexAll(TParser& parser, std::size_t length) {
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

template <class Parser>
void Exercise(const std::string& text, std::uint8_t options) {
  Parser fromText(text);
  Configure(fromText, options);
  std::vector<Lexeme> expected = LexAll(fromText, text.size());

  TStringStream stream(text);
  Parser fromStream(stream, nullptr);
  Configure(fromStream, options);
  Check(LexAll(fromStream, text.size()) == expected);

  try {
    Parser search(text);
    Configure(search, options);
    search.ToLexem(lxFROM, true);
    search.Reset();
    const Integer codes[] = {lxWHERE, lcNumber};
    search.ToLexemInList(codes);
    search.Reset();
    search.ToLexemText(":");
    search.Back();
    search.ToLexemText("x");
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Exercise<TSQLParser>(text, data[0]);
  Exercise<TParser>(text, data[0]);
  return 0;
}
