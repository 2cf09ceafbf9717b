/*
 * Supplies a formatter ready for use and pairs of SQL text with the expansion expected from it. A
 * {fn ...} escape takes its format from the function table, while a bare {name} is looked up among
 * the connection macros before the predefined ones. The constructor hands all of these to the base
 * class by pointer. Tables and cases are built on first use and shared from then on, whereas the
 * macro lists belong to each formatter. The expected texts repeat the formats to the blank, so a
 * format and the cases using it must change together.
 */
#include "data/access/tests/UniSqlFormatterCases.h"

namespace tervane::testing {

namespace {

// Keys are in upper case, yet {fn char_length(...)} finds its entry, as the lookup ignores case.
// The table is static because formatters are given its address.
const TSqlFormatterTable& Functions() {
  static const TSqlFormatterTable table = [] {
    TSqlFormatterTable t;
    // The server has no USER(): USER stands alone.
    t.Add("USER", "USER");
    t.Add("CHAR_LENGTH", "CHAR_LENGTH(%s)");
    // Numbered items swap the arguments: LOCATE('a', shop_name) becomes STRPOS( shop_name, 'a').
    // The blank after the bracket is the argument's own, as arguments are not trimmed.
    t.Add("LOCATE", "STRPOS(%1:s, %0:s)");
    t.Add("SUBSTRING", "SUBSTRING(%s, %s, %s)");
    // Here too the second argument brings its blank along, so CONCAT(shop_code, 'x') shows two
    // blanks after the bars.
    t.Add("CONCAT", "%s || %s");
    t.Add("CHAR", "CHR(%s)");
    t.Add("TRIM", "TRIM(%s)");
    t.Add("TRUNCATE", "TRUNC(%s, %s)");
    t.Add("CEILING", "CEILING(%s)");
    t.Add("CURRENT_DATE", "CURRENT_DATE");
    t.Add("YEAR", "EXTRACT(YEAR FROM %s)");
    t.Add("MONTH", "EXTRACT(MONTH FROM %s)");
    t.Add("DAY", "EXTRACT(DAY FROM %s)");
    // The unit is item 0, the amount item 1 and the date item 2. DATEADD(day, 1, CURRENT_DATE)
    // gives ( CURRENT_DATE + INTERVAL'  1 day'), with one blank from the format and one from the
    // argument.
    t.Add("DATEADD", "(%2:s + INTERVAL' %1:s %0:s')");
    // The plain %s takes the unit, and the numbered items then subtract the second argument from
    // the third, so a later third date gives a positive difference.
    t.Add("DATEDIFF", "EXTRACT(%s FROM (%2:s - %1:s))");
    // The three literal entries serve {timestamp '...'}, {date '...'} and {time '...'}. The string
    // arrives with its quotes, so the format must not add any: {date '2010-01-31'} becomes DATE
    // '2010-01-31'.
    t.Add("__DATE_TIME_LITERAL", "TIMESTAMP %s");
    t.Add("__DATE_LITERAL", "DATE %s");
    t.Add("__TIME_LITERAL", "TIME %s");
    t.Add("TODATE", "CAST(%s AS TIMESTAMP)");
    t.Add("TONUMBER", "CAST(%s AS NUMERIC)");
    t.Add("TOCHAR", "CAST(%s AS VARCHAR)");
    return t;
  }();
  return table;
}

const TSqlFormatterTable& PredefinedMacros() {
  static const TSqlFormatterTable table = [] {
    TSqlFormatterTable t;
    t.Add("PROVIDER", "PostgreSQL");
    // Being in the table is what makes {if POSTGRESQL} keep its first branch. ORACLE is missing
    // here, so a condition on it takes the {else} branch.
    t.Add("POSTGRESQL", "");
    t.Add("DATETIME", "TIMESTAMP");
    t.Add("DOUBLE", "DOUBLE PRECISION");
    // Maps to itself on purpose: a name that is not defined expands to nothing, so without this
    // entry {VARCHAR (10)} would lose its type name.
    t.Add("VARCHAR", "VARCHAR");
    return t;
  }();
  return table;
}

}  // namespace

PgLikeFormatter::PgLikeFormatter() {
  SetFunctions(&Functions());
  SetPredefinedMacros(&PredefinedMacros());
  // SELF and the LOOP pair are there to raise errors: LOOP_A leads to LOOP_B, whose condition
  // holds and leads back to LOOP_A. DROPPED_SELF names itself too, but NOSUCH is undefined, so
  // that branch is dropped unexpanded and 2 is left. OUTER_MACRO may stand before INNER_MACRO, as
  // a value is expanded when it is used.
  const std::pair<const char*, const char*> macros[] = {
      {"TABLE_NAME", "tb_user"},
      {"SHOP_LENGTH", "{fn CHAR_LENGTH(shop_name)}"},
      {"DOUBLE", "FLOAT8"},  // a connection macro wins over a predefined one
      {"OUTER_MACRO", "({INNER_MACRO}) + 1"},
      {"INNER_MACRO", "{fn CHAR_LENGTH('ab')} * 2"},
      {"SELF", "1 + {SELF}"},
      {"LOOP_A", "{LOOP_B}"},
      {"LOOP_B", "{if POSTGRESQL}{LOOP_A}{endif}"},
      {"DROPPED_SELF", "{if NOSUCH}{DROPPED_SELF}{endif}2"},
  };
  // A name and its value share an index in the two lists, so they must be added, and later
  // changed, in step.
  for (const auto& [name, value] : macros) {
    names_.Add(name);
    values_.Add(value);
  }
  SetMacros(&names_, &values_);
}

// Macro values are themselves expanded: {OUTER_MACRO} becomes ({INNER_MACRO}) + 1, then ({fn
// CHAR_LENGTH('ab')} * 2) + 1, and at last (CHAR_LENGTH('ab') * 2) + 1. Add just statements that
// expand without an error here; failing input belongs with the tests of messages.
const std::vector<ExpansionCase>& ExpansionCases() {
  static const std::vector<ExpansionCase> cases = {
      {"no escapes", "SELECT shop_code, 'a' || \"shop_name\" FROM tb_user WHERE shop_branch = '001'",
       "SELECT shop_code, 'a' || \"shop_name\" FROM tb_user WHERE shop_branch = '001'"},
      {"function", "SELECT {fn CHAR_LENGTH(shop_name)} FROM tb_user", "SELECT CHAR_LENGTH(shop_name) FROM tb_user"},
      {"function name in lower case", "SELECT {fn char_length(shop_name)} FROM tb_user",
       "SELECT CHAR_LENGTH(shop_name) FROM tb_user"},
      {"arguments keep their blanks, in their format's order", "SELECT {fn LOCATE('a', shop_name)} FROM tb_user",
       "SELECT STRPOS( shop_name, 'a') FROM tb_user"},
      {"three arguments", "SELECT {fn SUBSTRING( shop_name ,1, 2)} FROM tb_user",
       "SELECT SUBSTRING( shop_name , 1,  2) FROM tb_user"},
      {"commas in brackets and strings do not split",
       "SELECT {fn CONCAT(coalesce(shop_code, ','), ')')} FROM tb_user",
       "SELECT coalesce(shop_code, ',') ||  ')' FROM tb_user"},
      {"an inner escape first", "SELECT {fn CHAR_LENGTH({fn CONCAT(shop_code, 'x')})} FROM tb_user",
       "SELECT CHAR_LENGTH(shop_code ||  'x') FROM tb_user"},
      {"no argument list", "SELECT {fn USER}, {fn CURRENT_DATE}", "SELECT USER, CURRENT_DATE"},
      {"empty brackets are one empty argument", "SELECT {fn USER()}", "SELECT USER"},
      {"date arithmetic", "SELECT {fn DATEADD(day, 1, CURRENT_DATE)}, {fn YEAR(CURRENT_DATE)}",
       "SELECT ( CURRENT_DATE + INTERVAL'  1 day'), EXTRACT(YEAR FROM CURRENT_DATE)"},
      {"date difference",
       "SELECT {fn DATEDIFF(day, TIMESTAMP '2010-01-01', TIMESTAMP '2010-01-31')}",
       "SELECT EXTRACT(day FROM ( TIMESTAMP '2010-01-31' -  TIMESTAMP '2010-01-01'))"},
      {"numbers and characters", "SELECT {fn TRUNCATE(1.25, 1)}, {fn CEILING(1.2)}, {fn CHAR(65)}, {fn TRIM(' x ')}",
       "SELECT TRUNC(1.25,  1), CEILING(1.2), CHR(65), TRIM(' x ')"},
      {"conversions", "SELECT {fn TODATE('2010-01-31')}, {fn TONUMBER('12.5')}, {fn TOCHAR(12)}",
       "SELECT CAST('2010-01-31' AS TIMESTAMP), CAST('12.5' AS NUMERIC), CAST(12 AS VARCHAR)"},
      {"literals", "SELECT {date '2010-01-31'}, {time '10:20:30'}, {TIMESTAMP   '2010-01-31 10:20:30'  }",
       "SELECT DATE '2010-01-31', TIME '10:20:30', TIMESTAMP '2010-01-31 10:20:30'"},
      {"a defined condition keeps the first branch", "SELECT {if POSTGRESQL}1{else}2{endif}", "SELECT 1"},
      {"an undefined condition keeps the second branch", "SELECT {If oracle}1{ELSE}2{EndIf}", "SELECT 2"},
      {"nested conditions", "SELECT {if postgresql}{if ORACLE}1{else}2{endif}{else}3{endif}, 4", "SELECT 2, 4"},
      {"a dropped branch is not expanded", "SELECT {if NOSUCH}{fn NOSUCH({fn ALSO_NOT()})}{endif}1", "SELECT 1"},
      {"a condition without name holds", "SELECT {if}1{endif}", "SELECT 1"},
      {"a connection macro's condition", "SELECT {if table_name}1{else}2{endif}", "SELECT 1"},
      {"predefined macros", "SELECT CAST(NULL AS {DATETIME}){POSTGRESQL}, '{PROVIDER}', {NOSUCH}1",
       "SELECT CAST(NULL AS TIMESTAMP), '{PROVIDER}', 1"},
      {"a macro with arguments", "SELECT CAST('x' AS {VARCHAR (10)})", "SELECT CAST('x' AS VARCHAR (10))"},
      {"connection macros", "SELECT {SHOP_LENGTH}, CAST(1 AS {double}) FROM {Table_Name}",
       "SELECT CHAR_LENGTH(shop_name), CAST(1 AS FLOAT8) FROM tb_user"},
      {"macro values are expanded again", "SELECT {OUTER_MACRO}", "SELECT (CHAR_LENGTH('ab') * 2) + 1"},
      {"a macro may name itself in a dropped branch", "SELECT {DROPPED_SELF}", "SELECT 2"},
      {"escapes in strings and quoted names stay", "SELECT '{fn NOSUCH()} {if x}' AS \"{else}\"",
       "SELECT '{fn NOSUCH()} {if x}' AS \"{else}\""},
      {"a -- comment becomes a block comment", "SELECT 1 -- note {fn x}\n, 2 --\n, 3 -- end",
       "SELECT 1 /* note {fn x}*/\n, 2 /**/\n, 3 /* end*/"},
      {"a -- comment holding a block delimiter stays", "SELECT 1 -- a */ b\n, 2 -- c /* d\n, 3 -- e/\n",
       "SELECT 1 -- a */ b\n, 2 -- c /* d\n, 3 -- e/\n"},
      {"block comments stay", "SELECT /* {fn x} */ 1", "SELECT /* {fn x} */ 1"},
  };
  return cases;
}

}  // namespace tervane::testing
