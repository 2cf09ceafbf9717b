// The clause routines over any SQL text and argument: nothing is read past the text
// (AddressSanitizer), the getters answer parts of the text, and a blank condition changes nothing.
// Only the lexer's own error may be raised.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/access/sql/SqlClauses.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool skipComments = data[0] & 1;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  // The argument follows the first NUL; the SQL text comes before it.
  std::size_t split = input.find('\0');
  AnsiString sql = input.substr(0, split);
  AnsiString argument = split == std::string::npos ? AnsiString() : input.substr(split + 1);
  const auto parser = TSQLParserClass::Of<TSQLParser>();
  try {
    for (const AnsiString& part : {GetFrom(sql, parser, skipComments), GetWhere(sql, parser, skipComments),
                                   GetOrderBy(sql, parser)})
      Check(sql.find(part) != AnsiString::npos);
    Check(AddWhere(sql, " \r\n", parser, skipComments) == sql);
    AddWhere(sql, argument, parser, skipComments);
    SetWhere(sql, argument, parser);
    SetOrderBy(sql, argument, parser);
  } catch (const Exception&) {
    // An unknown control character in the text.
  }
  return 0;
}
