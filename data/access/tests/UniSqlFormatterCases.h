#pragma once
// A formatter with function and macro tables like the PostgreSQL provider's and a few connection
// macros, and statements it expands: shared by the formatter's tests and the check that every
// expansion of valid input prepares on the test server.

#include <vector>

#include "data/access/sql/UniSqlFormatter.h"
#include "platform/classes/Strings.h"

namespace tervane::testing {

class PgLikeFormatter : public TUniSqlFormatter {
 public:
  PgLikeFormatter();

  TStringList& MacroNames() { return names_; }
  TStringList& MacroValues() { return values_; }

 private:
  TStringList names_;
  TStringList values_;
};

struct ExpansionCase {
  const char* name;
  AnsiString input;
  AnsiString expected;
};

// Valid statements over the test database's tables and their expansions.
const std::vector<ExpansionCase>& ExpansionCases();

}  // namespace tervane::testing
