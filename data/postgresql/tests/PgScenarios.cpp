// The connection component's scenarios against the test cluster through the PostgreSQL provider.

#include "data/access/tests/ConnectionScenarios.h"
#include "data/postgresql/tests/PgScenarioProvider.h"

namespace tervane::testing {

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ConnectionScenarioTest,
                         ::testing::Values(TScenarioProviderFactory{"PostgreSQL", &CreatePgScenarioProvider}),
                         ScenarioProviderName);

}  // namespace tervane::testing
