/*
 * Holds the templates that write function calls and macros as PostgreSQL SQL. Both tables are
 * built on first use and shared by the formatters, whose constructor passes the base their
 * addresses. As function-local statics they outlive the call that builds them.
 */
#include "data/postgresql/sql/PgSqlFormatter.h"

namespace tervane {

namespace {

TSqlFormatterTable MakePgFunctions() {
  TSqlFormatterTable table;
  table.Add("USER", "USER");
  table.Add("CHAR_LENGTH", "CHAR_LENGTH(%s)");
  // Indexes count from zero: arguments 'b' and name give STRPOS(name, 'b'), as STRPOS takes the
  // searched string first.
  table.Add("LOCATE", "STRPOS(%1:s, %0:s)");
  table.Add("SUBSTRING", "SUBSTRING(%s, %s, %s)");
  table.Add("CONCAT", "%s || %s");
  table.Add("CHAR", "CHR(%s)");
  table.Add("TRIM", "TRIM(%s)");
  table.Add("TRUNCATE", "TRUNC(%s, %s)");
  table.Add("CEILING", "CEILING(%s)");
  table.Add("CURRENT_DATE", "CURRENT_DATE");
  table.Add("YEAR", "EXTRACT(YEAR FROM %s)");
  table.Add("MONTH", "EXTRACT(MONTH FROM %s)");
  table.Add("DAY", "EXTRACT(DAY FROM %s)");
  // Arguments day, 5 and d give (d + INTERVAL' 5 day'). The amount lands inside the quotes, so it
  // has to be a written constant.
  table.Add("DATEADD", "(%2:s + INTERVAL' %1:s %0:s')");
  table.Add("DATEDIFF", "EXTRACT(%s FROM (%2:s - %1:s))");
  table.Add("__DATE_TIME_LITERAL", "TIMESTAMP %s");
  table.Add("__DATE_LITERAL", "DATE %s");
  table.Add("__TIME_LITERAL", "TIME %s");
  table.Add("TODATE", "CAST(%s AS TIMESTAMP)");
  table.Add("TONUMBER", "CAST(%s AS NUMERIC)");
  table.Add("TOCHAR", "CAST(%s AS VARCHAR)");
  return table;
}

TSqlFormatterTable MakePgMacros() {
  TSqlFormatterTable table;
  table.Add("PROVIDER", "PostgreSQL");
  table.Add("POSTGRESQL", "");
  table.Add("DATETIME", "TIMESTAMP");
  table.Add("DOUBLE", "DOUBLE PRECISION");
  table.Add("VARCHAR", "VARCHAR");
  return table;
}

}  // namespace

const TSqlFormatterTable& TPgSqlFormatter::Functions() {
  static const TSqlFormatterTable table = MakePgFunctions();
  return table;
}

const TSqlFormatterTable& TPgSqlFormatter::PredefinedMacros() {
  static const TSqlFormatterTable table = MakePgMacros();
  return table;
}

TPgSqlFormatter::TPgSqlFormatter() {
  SetFunctions(&Functions());
  SetPredefinedMacros(&PredefinedMacros());
}

}  // namespace tervane
