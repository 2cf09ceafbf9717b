// The universal SQL formatter over any text, with the generic or the PostgreSQL lexer: it ends
// (macros that use themselves and deep nesting raise), a failed expansion leaves the text as it
// was, and a text without escapes and comments comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/access/UniSqlFormatter.h"
#include "data/postgresql/PgParser.h"
#include "platform/Exceptions.h"
#include "platform/Strings.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const TSqlFormatterTable& Functions() {
  static const TSqlFormatterTable table = [] {
    TSqlFormatterTable t;
    t.Add("USER", "USER");
    t.Add("CHAR_LENGTH", "CHAR_LENGTH(%s)");
    t.Add("LOCATE", "STRPOS(%1:s, %0:s)");
    t.Add("SUBSTRING", "SUBSTRING(%s, %s, %s)");
    t.Add("CONCAT", "%s || %s");
    t.Add("DATEADD", "(%2:s + INTERVAL' %1:s %0:s')");
    t.Add("__DATE_TIME_LITERAL", "TIMESTAMP %s");
    t.Add("__DATE_LITERAL", "DATE %s");
    t.Add("__TIME_LITERAL", "TIME %s");
    return t;
  }();
  return table;
}

const TSqlFormatterTable& Predefined() {
  static const TSqlFormatterTable table = [] {
    TSqlFormatterTable t;
    t.Add("POSTGRESQL", "");
    t.Add("DATETIME", "TIMESTAMP");
    return t;
  }();
  return table;
}

class FuzzFormatter : public TUniSqlFormatter {
 public:
  FuzzFormatter() {
    SetFunctions(&Functions());
    SetPredefinedMacros(&Predefined());
    const std::pair<const char*, const char*> macros[] = {
        {"M", "{fn CHAR_LENGTH(x)}"}, {"N", "{M} {if POSTGRESQL}{M}{else}{N}{endif}"},
        {"SELF", "{SELF}"},           {"A", "{B}"},
        {"B", "{A}"},                 {"E", ""},
    };
    for (const auto& [name, value] : macros) {
      names_.Add(name);
      values_.Add(value);
    }
    SetMacros(&names_, &values_);
  }

 private:
  TStringList names_;
  TStringList values_;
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
