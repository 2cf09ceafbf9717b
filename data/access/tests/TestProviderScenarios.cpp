// The connection scenarios over the test provider.

#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/TestProviderScenario.h"

namespace tervane::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(TestProvider, ConnectionScenarioTest,
                         ::testing::Values(TScenarioProviderFactory{"TestProvider", &CreateTestScenarioProvider}),
                         ScenarioProviderName);

}  // namespace
}  // namespace tervane::testing
