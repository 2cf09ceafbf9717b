#pragma once
// Statements whose expansion depends on the PostgreSQL lexer (escape strings, dollar quotes,
// nested comments), for a formatter that uses it.

#include <vector>

#include "data/access/tests/UniSqlFormatterCases.h"

namespace tervane::testing {

const std::vector<ExpansionCase>& PgExpansionCases();

}  // namespace tervane::testing
