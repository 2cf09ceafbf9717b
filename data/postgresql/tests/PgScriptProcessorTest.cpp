// The PostgreSQL script processor against the test cluster: a script with a function body in
// dollar quotes, escaped strings and comments holding the delimiter runs statement by statement,
// and a statement the server refuses is skipped or stops the script as the error action says.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "data/access/tests/DataScenarios.h"
#include "data/access/tests/ScriptTestSupport.h"
#include "data/postgresql/sql/PgScriptProcessor.h"
#include "data/postgresql/tests/PgScenarioProvider.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class PgScriptProcessorTest : public DataScenarioTest {
 protected:
  // A script of five statements over table `items` and function `note`; the fourth inserts a
  // duplicate key.
  static AnsiString Script(const AnsiString& items, const AnsiString& note) {
    return "CREATE TABLE " + items + " (id integer PRIMARY KEY, note text);\n"
           "CREATE FUNCTION " + note + "(n integer) RETURNS text AS $body$\n"
           "BEGIN\n"
           "  -- a semicolon; inside the body\n"
           "  RETURN 'note ' || n || ';';\n"
           "END;\n"
           "$body$ LANGUAGE plpgsql;\n"
           "INSERT INTO " + items + " VALUES (1, " + note + "(1));\n"
           "INSERT INTO " + items + " VALUES (1, 'duplicate');\n"
           "/* a comment; with the delimiter */\n"
           "INSERT INTO " + items + " VALUES (2, E'it\\'s; fine');\n";
  }

  void TearDown() override {
    Exec("DROP FUNCTION IF EXISTS " + UniqueName("script_note") + "(integer)");
    Exec("DROP TABLE IF EXISTS " + UniqueName("script_items"));
    DataScenarioTest::TearDown();
  }
};

TEST_P(PgScriptProcessorTest, TheErrorActionDecidesWhatFollowsAStatementTheServerRefuses) {
  struct ActionCase {
    TErrorAction action;
    bool raises;
    std::vector<std::string> rows;
  };
  const AnsiString items = UniqueName("script_items");
  const AnsiString note = UniqueName("script_note");
  for (const ActionCase& c : {ActionCase{eaContinue, false, {"1|note 1;", "2|it's; fine"}},
                              ActionCase{eaFail, true, {"1|note 1;"}}}) {
    SCOPED_TRACE(c.action);
    Exec("DROP FUNCTION IF EXISTS " + note + "(integer)");
    Exec("DROP TABLE IF EXISTS " + items);
    TTestScript script(*connection);
    script.sql.SetText(Script(items, note));
    script.errorAction = c.action;
    TPgScriptProcessor processor(script);

    std::optional<AnsiString> raised;
    try {
      while (processor.ExecuteNext()) {
      }
    } catch (const Exception& error) {
      raised = error.Message();
    }

    EXPECT_EQ(raised.has_value(), c.raises);
    ASSERT_THAT(script.errors, SizeIs(1));
    EXPECT_THAT(script.errors[0], HasSubstr("VALUES (1, 'duplicate')"));
    EXPECT_THAT(script.errors[0], HasSubstr("duplicate key value"));
    EXPECT_EQ(Rows("SELECT id, note FROM " + items + " ORDER BY id"), c.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, PgScriptProcessorTest,
                         ::testing::Values(TScenarioProviderFactory{"PostgreSQL", &CreatePgScenarioProvider},
                                           TScenarioProviderFactory{"UniversalPostgreSQL", &CreatePgUniScenarioProvider}),
                         ScenarioProviderName);

}  // namespace
}  // namespace tervane::testing
