/*
 * Checks how PostgreSQL server errors become EPgError objects. Severity words and old-style
 * message texts are first turned into a severity and a bare text; the later tests build errors
 * from a server's fields and ask them what the rest of the program needs, such as whether they are
 * fatal or a key violation. The last one clones an error and raises the clone. No server is
 * needed.
 */
#include "data/postgresql/protocol/PgErrors.h"

#include <gtest/gtest.h>

namespace tervane {
namespace pg_errors_test {
namespace {

// Matching is case-sensitive: "fatal" in small letters, a translated word and an empty one all
// fall back to Error.
TEST(PgErrors, SeverityWordsAreMatchedExactly) {
  const struct {
    const char* word;
    PgErrorSeverity severity;
  } cases[] = {{"ERROR", PgErrorSeverity::Error},    {"FATAL", PgErrorSeverity::Fatal},
               {"PANIC", PgErrorSeverity::Panic},    {"WARNING", PgErrorSeverity::Warning},
               {"NOTICE", PgErrorSeverity::Notice},  {"DEBUG", PgErrorSeverity::Debug},
               {"INFO", PgErrorSeverity::Info},      {"LOG", PgErrorSeverity::Log},
               {"fatal", PgErrorSeverity::Error},    {"\xEC\xB9\x98\xEB\xAA\x85\xEC\xA0\x81", PgErrorSeverity::Error},
               {"", PgErrorSeverity::Error}};
  for (const auto& c : cases) EXPECT_EQ(GetSeverity(c.word), c.severity) << c.word;
}

TEST(PgErrors, OldStyleTextsAreSplitAtTheFirstColon) {
  PgErrorSeverity severity = PgErrorSeverity::Log;
  EXPECT_EQ(ParseErrorText("ERROR:  relation \"x\" does not exist\n", severity), "relation \"x\" does not exist");
  EXPECT_EQ(severity, PgErrorSeverity::Error);
  EXPECT_EQ(ParseErrorText("FATAL:  unsupported frontend protocol 3.0: server supports 1.0 to 2.0\n", severity),
            "unsupported frontend protocol 3.0: server supports 1.0 to 2.0");
  EXPECT_EQ(severity, PgErrorSeverity::Fatal);
  // Set to another value first, so that Error afterwards shows that a text without a colon sets
  // the severity too.
  severity = PgErrorSeverity::Fatal;
  EXPECT_EQ(ParseErrorText("  no colon here \n", severity), "no colon here");
  EXPECT_EQ(severity, PgErrorSeverity::Error);
}

TEST(PgErrors, ServerFieldsAndTheFrameworkQuestions) {
  EPgError unique(PgErrorSeverity::Error, 0, 0, "", "", "", "", "", "duplicate key", "23505");
  EXPECT_TRUE(unique.IsKeyViolation());
  EXPECT_FALSE(unique.IsFatal());
  EXPECT_EQ(unique.ErrorCode(), 23505);
  EXPECT_EQ(unique.Detail(), "");
  EXPECT_EQ(unique.Position(), 0);

  EPgError foreign(PgErrorSeverity::Error, 0, 0, "", "", "", "", "", "fk", "23503");
  EXPECT_FALSE(foreign.IsKeyViolation());
  // A SQLSTATE with letters has no number.
  EPgError lettered(PgErrorSeverity::Fatal, 0, 0, "", "", "", "", "", "x", "28P01");
  EXPECT_EQ(lettered.ErrorCode(), 0);
  EXPECT_TRUE(lettered.IsFatal());
  EXPECT_TRUE(EPgError(PgErrorSeverity::Panic, "p").IsFatal());
  EXPECT_FALSE(EPgError(PgErrorSeverity::Warning, "w").IsFatal());
}

TEST(PgErrors, APendingErrorIsRaisedAgainWithItsClassAndFields) {
  // The temporary error is gone after this statement; the clone lives on. It is raised through an
  // Exception pointer and must still be caught as EPgError, with its fields kept.
  std::unique_ptr<Exception> pending =
      EPgError(PgErrorSeverity::Fatal, 12, 7, "routine", "file.c", "where", "hint", "detail", "message", "3D000")
          .Clone();
  try {
    pending->Raise();
    FAIL();
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "message");
    EXPECT_EQ(e.SqlState(), "3D000");
    EXPECT_EQ(e.Line(), 12);
    EXPECT_EQ(e.Position(), 7);
    EXPECT_EQ(e.Hint(), "hint");
    EXPECT_TRUE(e.IsFatal());
  }
}

}  // namespace
}  // namespace pg_errors_test
}  // namespace tervane
