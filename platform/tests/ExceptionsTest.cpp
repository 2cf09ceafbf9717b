/*
 * Checks that exceptions keep their class, message and extra data when they are cloned and raised
 * again or nested in another exception. It also checks the classes and texts raised for failed
 * assertions, aborts and operating-system errors. ECustomError adds an integer code to a database
 * error, so a copy cut down to its base would show up as a wrong class name or a lost code.
 */
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include "platform/core/OsError.h"

namespace tervane {
namespace {

class ECustomError : public EDatabaseError {
  TERVANE_EXCEPTION(ECustomError, EDatabaseError)
 public:
  ECustomError(const AnsiString& message, int code) : EDatabaseError(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

TEST(Exception, ClonedErrorRaisesAgainAsItsOwnClass) {
  std::unique_ptr<Exception> pending;
  try {
    throw ECustomError("server is not ready", 42);
  } catch (const Exception& e) {
    // The clone outlives this handler, while the caught object ends with it.
    pending = e.Clone();
  }
  ASSERT_TRUE(pending);
  EXPECT_STREQ(pending->ClassName(), "ECustomError");
  try {
    pending->Raise();
    FAIL() << "Raise returned";
  } catch (const ECustomError& e) {
    EXPECT_EQ(e.Message(), "server is not ready");
    EXPECT_EQ(e.Code(), 42);
  }
}

TEST(Exception, InnerExceptionIsOwnedAndCopiedWithItsClass) {
  EDatabaseError outer("could not open");
  outer.SetInnerException(std::make_unique<ECustomError>("refused", 7));
  EDatabaseError copy = outer;
  // Dropping the original's inner exception proves that the copy holds its own.
  outer.SetInnerException(nullptr);
  ASSERT_NE(copy.InnerException(), nullptr);
  EXPECT_STREQ(copy.InnerException()->ClassName(), "ECustomError");
  EXPECT_EQ(dynamic_cast<const ECustomError&>(*copy.InnerException()).Code(), 7);
  EXPECT_STREQ(copy.what(), "could not open");
}

TEST(Exception, AssertionNamesModuleAndLine) {
  try {
    Assert(false, "MemData", 123);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Assertion failure (MemData, line 123)");
    EXPECT_EQ(e.Module(), "MemData");
    EXPECT_EQ(e.Line(), 123);
  }
  EXPECT_NO_THROW(Assert(true, "MemData", 1));
}

TEST(Exception, AbortAndOSErrors) {
  EXPECT_THROW(Abort(), EAbort);
  try {
    RaiseLastOSError(os_error::FileNotFound);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), os_error::FileNotFound);
    // Just the prefix is compared, because the system's wording follows it.
    EXPECT_EQ(e.Message().rfind("System Error.  Code: 2.\r\n", 0), 0u) << e.Message();
  }
  SetLastOSError(os_error::AccessDenied);
  EXPECT_EQ(GetLastOSError(), os_error::AccessDenied);
}

}  // namespace
}  // namespace tervane
