// Every statement the clause routines rewrite from valid SQL must still be valid SQL: PostgreSQL
// prepares each one (on temporary tables, so the shared database is left as it was).

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "data/access/tests/SqlClausesCases.h"

namespace tervane {
namespace {

using namespace testing;

struct ConnectionDeleter {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Empty when the server accepts `sql` as a prepared statement, else its error.
std::string PrepareError(PGconn* connection, const std::string& sql) {
  Result prepared(PQexec(connection, ("PREPARE clause_check AS " + sql).c_str()));
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return PQerrorMessage(connection);
  Result(PQexec(connection, "DEALLOCATE clause_check"));
  return {};
}

TEST(SqlClausesOnServer, RewrittenStatementsStillPrepare) {
  Connection connection(PQconnectdb(("host=" + Env("TERVANE_PG_HOST", "127.0.0.1") + " port=" +
                                     Env("TERVANE_PG_PORT", "5506") +
                                     " dbname=Tervane_Main user=rqvt password=wfxo3962 connect_timeout=10")
                                        .c_str()));
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK)
      << PQerrorMessage(connection.get()) << "(is the cluster of tools/services running?)";
  Result created(PQexec(connection.get(),
                        "create temp table t (a int, b int, c int, s text); create temp table u (a int, b int)"));
  ASSERT_EQ(PQresultStatus(created.get()), PGRES_COMMAND_OK) << PQerrorMessage(connection.get());

  int rewritten = 0;
  for (const TClauseCase& c : ClauseCases()) {
    if (!c.validSql) continue;
    SCOPED_TRACE(c.sql);
    ASSERT_EQ(PrepareError(connection.get(), c.sql), "") << "the table says this input is valid";
    if (!Rewrites(c.routine)) continue;
    EXPECT_EQ(PrepareError(connection.get(), Apply(c)), "") << Apply(c);
    ++rewritten;
  }
  EXPECT_GT(rewritten, 40);
}

}  // namespace
}  // namespace tervane
