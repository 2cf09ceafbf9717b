#pragma once
// TPgSqlFormatter: the universal SQL formatter with PostgreSQL's function and predefined-macro
// tables (the tables live as long as the program; the formatter only borrows them).
//
// {fn USER} becomes USER: PostgreSQL knows USER only without parentheses, and "USER()" is a
// syntax error on the server.

#include "data/access/sql/UniSqlFormatter.h"

namespace tervane {

class TPgSqlFormatter : public TUniSqlFormatter {
  TERVANE_CLASS(TPgSqlFormatter, TUniSqlFormatter)

 public:
  TPgSqlFormatter();

  // The process-wide tables, in their order of entry.
  static const TSqlFormatterTable& Functions();
  static const TSqlFormatterTable& PredefinedMacros();
};

}  // namespace tervane
