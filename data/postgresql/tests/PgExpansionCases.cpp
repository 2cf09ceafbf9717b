/*
 * Pairs statements holding escapes in braces with the text they must expand to, for a formatter
 * that follows PostgreSQL's quoting and comment rules.
 */
#include "data/postgresql/tests/PgExpansionCases.h"

namespace tervane::testing {

const std::vector<ExpansionCase>& PgExpansionCases() {
  // Built once, on the first call, and shared by later callers. In name'\'::text the backslash is
  // plain text, so the literal ends there and CHAR(66) outside it is expanded.
  static const std::vector<ExpansionCase> cases = {
      {"escapes in an escape string stay", "SELECT E'it\\'s {fn NOSUCH()}', e'\\\\' || {fn CHAR(65)}",
       "SELECT E'it\\'s {fn NOSUCH()}', e'\\\\' || CHR(65)"},
      {"a name ending in e before a quote makes no escape string", "SELECT name'\\'::text || {fn CHAR(66)}",
       "SELECT name'\\'::text || CHR(66)"},
      {"escapes in dollar quotes stay", "SELECT $$ {fn x} ' $$, $fn$ {if} $$ $fn$, {fn CHAR(67)}",
       "SELECT $$ {fn x} ' $$, $fn$ {if} $$ $fn$, CHR(67)"},
      {"escapes in nested comments stay", "SELECT /* a /* {fn x} */ {fn y} */ {fn CHAR(68)}",
       "SELECT /* a /* {fn x} */ {fn y} */ CHR(68)"},
      {"a parameter and a cast", "SELECT {fn CHAR_LENGTH($1::text)}", "SELECT CHAR_LENGTH($1::text)"},
      {"limit and offset", "SELECT * FROM {TABLE_NAME} ORDER BY 1 LIMIT {fn CHAR_LENGTH('ab')} OFFSET 1",
       "SELECT * FROM tb_user ORDER BY 1 LIMIT CHAR_LENGTH('ab') OFFSET 1"},
  };
  return cases;
}

}  // namespace tervane::testing
