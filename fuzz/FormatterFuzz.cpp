// The universal SQL formatter over any text, with the generic or the PostgreSQL lexer: it ends
// (macros that use themselves and deep nesting raise), a failed expansion leaves the text as it
// was, and a text without escapes and comments comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "data/access/sql/UniSqlFormatter.h"
#include "data/access/tests/UniSqlFormatterCases.h"
#include "data/postgresql/sql/PgParser.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The tests' formatter with the provider's functions and macros (including macros that use
// themselves), and a few short macros the fuzzer reaches easily.
class FuzzFormatter : public tervane::testing::PgLikeFormatter {
 public:
  FuzzFormatter() {
    const std::pair<const char*, const char*> macros[] = {
        {"M", "{fn CHAR_LENGTH(x)}"}, {"N", "{M} {if POSTGRESQL}{M}{else}{N}{endif}"},
        {"A", "{B}"},                 {"B", "{A}"},
        {"E", ""},
    };
    for (const auto& [name, value] : macros) {
      MacroNames().Add(name);
      MacroValues().Add(value);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static FuzzFormatter formatters[2];
  static const bool postgres = (formatters[1].SetParserClass(TSQLParserClass::Of<TPgParser>()), true);
  (void)postgres;
  FuzzFormatter& formatter = formatters[data[0] & 1];

  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  AnsiString expanded = text;
  try {
    formatter.Expand(expanded);
  } catch (const Exception&) {
    Check(expanded == text);
    return 0;
  }
  if (text.find('{') == std::string::npos && text.find('-') == std::string::npos) Check(expanded == text);
  formatter.IsDefinedMacro(text);
  return 0;
}
