/*
 * Checks what a database error carries and that a provider's subclass keeps its own answers when
 * it is stored and raised later. The second test throws the subclass, catches it as a general
 * database error, clones it, and raises the clone after the original is gone.
 */
#include "data/access/common/DataAccessError.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/Component.h"

namespace tervane {
namespace {

// A provider's error answers the tests for its own server's codes.
class EServerError : public EDAError {
  TERVANE_EXCEPTION(EServerError, EDAError)

 public:
  EServerError(Integer code, AnsiString message, bool fatal) : EDAError(code, std::move(message)), fatal_(fatal) {}
  bool IsFatal() const override { return fatal_; }
  bool IsKeyViolation() const override { return ErrorCode() == 23505; }

 private:
  bool fatal_;
};

TEST(DAError, CarriesCodeMessageAndComponent) {
  EDAError error(42, "server says no");
  EXPECT_EQ(error.ErrorCode(), 42);
  EXPECT_EQ(error.Message(), "server says no");
  EXPECT_EQ(error.Component(), nullptr);
  EXPECT_FALSE(error.IsFatal());
  EXPECT_FALSE(error.IsKeyViolation());

  TComponent query(nullptr);
  error.SetComponent(&query);
  EXPECT_EQ(error.Component(), &query);
  EXPECT_TRUE(error.InheritsFrom(EDatabaseError::StaticClass()));
}

TEST(DAError, ProviderTestsSurviveKeepingAndRaisingAgain) {
  struct Case {
    Integer code;
    bool fatal;
    bool keyViolation;
  };
  // The first case is a key violation through its code alone, the second is fatal through its flag
  // alone, and the third is neither.
  for (Case c : {Case{23505, false, true}, Case{57, true, false}, Case{0, false, false}}) {
    SCOPED_TRACE(c.code);
    TComponent query(nullptr);
    std::unique_ptr<Exception> pending;
    try {
      EServerError error(c.code, "failed", c.fatal);
      error.SetComponent(&query);
      throw error;
    } catch (const EDatabaseError& e) {
      // The caught object ends with this handler, so a clone has to outlive it.
      pending = e.Clone();
    }
    try {
      pending->Raise();
    } catch (const EDAError& e) {
      EXPECT_STREQ(e.ClassName(), "EServerError");
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.IsFatal(), c.fatal);
      EXPECT_EQ(e.IsKeyViolation(), c.keyViolation);
      EXPECT_EQ(e.Component(), &query);
    }
  }
}

}  // namespace
}  // namespace tervane
