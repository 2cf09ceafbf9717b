// The PostgreSQL lexer over any bytes with any options: every lexeme moves the position on,
// nothing is read past the text (AddressSanitizer), a stream gives the same lexemes as the text
// (also when a string's opening quote lies on a window boundary); and the dialect's readers and
// name routines over the same text end, with every expression a piece of the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/access/sql/ColumnsInfo.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/postgresql/sql/PgParser.h"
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
  parser.SetNestedComments(!(options & 8));
  parser.SetKeywordsOff(options & 16);
  parser.SetUpperKeywords(options & 32);
  parser.SetCountLinesInStrings(true);  // as a stream always does, so both modes can be compared
}

void Lex(const std::string& text, std::uint8_t options) {
  CompareTextAndStream<TPgParser>(text, options, Configure);
}

class LowerDialect : public TSQLInfo {
 public:
  LowerDialect() : TSQLInfo(TSQLParserClass::Of<TPgParser>()) {}
  TIdentCase IdentCase() const override { return icLower; }
};

void Read(const std::string& text) {
  LowerDialect info;
  try {
    TCRTablesInfo tables;
    info.ParseTablesInfo(text, tables);
    for (Integer i = 0; i < tables.GetCount(); ++i) Check(tables.IndexByName(tables.GetItem(i).GetTableName()) >= 0);
  } catch (const Exception&) {
  }
  try {
    TColumnsInfo columns;
    info.ParseColumnsInfo(text, columns);
    for (Integer i = 0; i < columns.Count(); ++i) Check(text.find(columns.Items(i).Expr) != std::string::npos);
  } catch (const Exception&) {
  }
  info.NormalizeName(text, false, false);
  info.NormalizeName(text, false, true);
  info.NormalizeName(text, true, false);
  info.SplitObjectName(text);
  info.QuotesNeeded(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::uint8_t options = data[0];
  if ((options & 0xF8) == 0xF8) {
    // Put the text's start just before the second stream window (costly: for a few inputs only).
    std::string padded(static_cast<std::size_t>(TParser::kWindowSize) - (options & 7), ' ');
    Lex(padded + text, options);
  } else {
    Lex(text, options);
  }
  Read(text);
  return 0;
}
