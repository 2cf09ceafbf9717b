#pragma once
// The SQL statement component's scenarios, written once over a provider given as a parameter (as
// the connection's are, ConnectionScenarios.h): the test provider runs them, and a real provider
// runs them against its server. A provider's test executable adds SQLStatementScenarios.cpp and
// ConnectionScenarios.cpp to its sources and instantiates this suite with its provider.

#include "data/access/tests/ConnectionScenarios.h"

namespace tervane::testing {

class SQLStatementScenarioTest : public ConnectionScenarioTest {};

}  // namespace tervane::testing
