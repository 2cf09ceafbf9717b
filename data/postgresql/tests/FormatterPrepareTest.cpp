// The formatter's expansions of valid universal SQL are statements the server accepts: each one
// is prepared (not run) on the test database, with the PostgreSQL lexer as the formatter's lexer.

#include <gtest/gtest.h>

#include <string>

#include "data/postgresql/sql/PgParser.h"
#include "data/postgresql/sql/PgSqlFormatter.h"
#include "data/postgresql/tests/LibpqSession.h"
#include "data/postgresql/tests/PgExpansionCases.h"

namespace tervane {
namespace {

// The server's answer to preparing `sql`: empty when it was accepted.
std::string PrepareError(PGconn* connection, const std::string& sql) {
  testing::LibpqResult result(PQprepare(connection, "", sql.c_str(), 0, nullptr));
  if (PQresultStatus(result.get()) == PGRES_COMMAND_OK) return {};
  return PQresultErrorMessage(result.get());
}

class FormatterPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = testing::ConnectToTestDatabase();
    ASSERT_EQ(PQstatus(connection_.get()), CONNECTION_OK)
        << PQerrorMessage(connection_.get()) << "(is the cluster of tools/services running?)";
    formatter_.SetParserClass(TSQLParserClass::Of<TPgParser>());
  }

  void ExpectPrepared(const std::vector<testing::ExpansionCase>& cases) {
    for (const testing::ExpansionCase& c : cases) {
      SCOPED_TRACE(c.name);
      AnsiString text = c.input;
      formatter_.Expand(text);
      EXPECT_EQ(text, c.expected);
      EXPECT_EQ(PrepareError(connection_.get(), text), "") << text;
    }
  }

  testing::LibpqConnection connection_;
  testing::PgLikeFormatter formatter_;
};

TEST_F(FormatterPrepare, TheServerAcceptsEveryExpansion) {
  ExpectPrepared(testing::ExpansionCases());
  ExpectPrepared(testing::PgExpansionCases());
}

// The provider's own formatter, with the same connection macros, expands every case as the model
// does, and the server accepts the result; {fn USER} becomes what the server knows.
TEST_F(FormatterPrepare, TheProvidersFormatterExpandsEveryCaseTheServerAccepts) {
  TPgSqlFormatter provider;
  provider.SetParserClass(TSQLParserClass::Of<TPgParser>());
  provider.SetMacros(&formatter_.MacroNames(), &formatter_.MacroValues());
  for (const auto* cases : {&testing::ExpansionCases(), &testing::PgExpansionCases()}) {
    for (const testing::ExpansionCase& c : *cases) {
      SCOPED_TRACE(c.name);
      AnsiString text = c.input;
      provider.Expand(text);
      EXPECT_EQ(text, c.expected);
      EXPECT_EQ(PrepareError(connection_.get(), text), "") << text;
    }
  }
  AnsiString user = "SELECT {fn USER}, {fn LOCATE('q', 'abq')}, {date '2010-01-31'}";
  provider.Expand(user);
  EXPECT_EQ(user, "SELECT USER, STRPOS( 'abq', 'q'), DATE '2010-01-31'");
  testing::LibpqResult result(PQexec(connection_.get(), user.c_str()));
  ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(connection_.get());
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "rqvt");
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 1), "3");
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 2), "2010-01-31");
}

// What the lexer's escape strings follow: e'...' is an escape string like E'...'; an e that ends
// a name before a quote is not.
TEST_F(FormatterPrepare, TheServerReadsLowerCaseEscapeStrings) {
  testing::LibpqResult result(PQexec(connection_.get(), "SELECT e'it\\'s', E'a\\\\', name'\\'"));
  ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(connection_.get());
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 0), "it's");
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 1), "a\\");
  EXPECT_STREQ(PQgetvalue(result.get(), 0, 2), "\\");
}

TEST_F(FormatterPrepare, TheCheckCanFail) {
  // The input of these is valid; the server refuses what a careless rewrite would make of it.
  EXPECT_NE(PrepareError(connection_.get(), "SELECT 1 /* a /* b*/"), "");
  EXPECT_NE(PrepareError(connection_.get(), "SELECT 1 /* e/*/"), "");
  EXPECT_NE(PrepareError(connection_.get(), "SELECT USER()"), "");
}

}  // namespace
}  // namespace tervane
