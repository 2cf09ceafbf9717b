/*
 * Reads past casts and rebuilds schema lists, both from parser lexemes. SkipTypeCast advances the
 * caller's parser, while NormalizeSchemaList runs one of its own.
 */
#include "data/postgresql/sql/PgSQLInfo.h"

#include "data/postgresql/sql/PgParser.h"

namespace tervane {

void TPgSQLInfo::SkipTypeCast(TSQLParser& parser, Integer& code, AnsiString& lexem) const {
  if (code != lxColon) return;
  AnsiString next;
  if (parser.GetNext(next) != lxColon) {
    parser.Back();
    return;
  }
  parser.GetNext(next);  // the type name
  code = parser.GetNext(lexem);
}

AnsiString TPgSQLInfo::NormalizeSchemaList(const AnsiString& text) const {
  TPgParser parser(text);
  parser.SetSkipBlanks(true);
  parser.SetSkipComments(true);
  parser.SetKeywordsOff(true);
  // With its quotes kept, a quoted name made of a single comma differs from the separator tested
  // below.
  parser.SetKeepQuotes(true);
  parser.SetUpperKeywords(false);
  parser.Reset();
  AnsiString result;
  AnsiString element;
  bool first = true;
  auto flush = [&] {
    if (!first) result += ',';
    result += QuoteIfNeed(element);
    element.clear();
    first = false;
  };
  AnsiString lexem;
  for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
    if (lexem == ",")
      flush();
    else
      element += lexem;
  }
  // No comma follows the last element, so it is added here.
  flush();
  return result;
}

}  // namespace tervane
