// The component scenarios against the test cluster through the PostgreSQL provider.

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/DataScenarios.h"
#include "data/postgresql/tests/PgScenarioProvider.h"

namespace tervane::testing {

namespace {
// Holds the address of the creating function, not a provider, so initializing this constant opens
// no connection and registers nothing.
const TScenarioProviderFactory postgreSQL{"PostgreSQL", &CreatePgScenarioProvider};
// The same server through the universal connection and query.
const TScenarioProviderFactory universal{"UniversalPostgreSQL", &CreatePgUniScenarioProvider};
}  // namespace

// Takes the first factory alone, while the suites below run with both.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ConnectionScenarioTest, ::testing::Values(postgreSQL), ScenarioProviderName);
// With two values each test of the suite runs twice, once per factory, and ScenarioProviderName
// must give the two runs different names.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, DataSetScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, MasterDetailScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, RefreshScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, UpdaterScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, LockScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);
// The PostgreSQL prefix may repeat on these lines because GoogleTest needs it to be unique only
// within one suite.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, SQLGeneratorScenarioTest, ::testing::Values(postgreSQL, universal), ScenarioProviderName);

}  // namespace tervane::testing
