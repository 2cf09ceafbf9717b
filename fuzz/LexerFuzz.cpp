// The SQL and base lexers over any bytes with any options: every lexeme moves the position on,
// nothing is read past the text (AddressSanitizer), a stream gives the same lexemes as the text,
// and the scans that search (ToLexem, ToLexemInList, ToLexemText) end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/sql/SQLParser.h"
#include "fuzz/LexerFuzzSupport.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"

using namespace tervane;
using namespace tervane::fuzzing;

namespace {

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

template <class Parser>
void Exercise(const std::string& text, std::uint8_t options) {
  CompareTextAndStream<Parser>(text, options, Configure);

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
