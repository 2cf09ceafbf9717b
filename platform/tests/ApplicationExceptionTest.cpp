/*
 * Checks how an exception caught at the top of the application is passed on.
 * HandleApplicationException is called inside a catch block and hands the sender to the installed
 * handler, which gets at the exception itself by rethrowing it. The handler setting is shared
 * between the tests, so each one that replaces it puts the previous one back, either through
 * THandlerProbe or by hand.
 */
#include "platform/core/ApplicationException.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

// Installs itself as the application's handler for the test and records what reaches it.
class THandlerProbe {
 public:
  // The setter answers the handler it replaces, which the destructor puts back, so nested probes
  // must end in reverse order of creation.
  THandlerProbe() : previous_(SetApplicationExceptionHandler(TApplicationExceptionHandler(this, &THandlerProbe::Handle))) {}
  ~THandlerProbe() { SetApplicationExceptionHandler(previous_); }

  void Handle(TObject* sender) {
    Sender = sender;
    ++Calls;
    try {
      // Only the sender is passed, so the handler rethrows to learn the exception; with no
      // exception being handled this would end the program.
      throw;
    } catch (const std::exception& error) {
      Message = error.what();
    }
  }

  TObject* Sender = nullptr;
  int Calls = 0;
  AnsiString Message;

 private:
  TApplicationExceptionHandler previous_;
};

TEST(ApplicationExceptionTest, TheInstalledHandlerGetsTheSenderAndTheCurrentException) {
  THandlerProbe probe;
  Exception sender("the sender");
  try {
    throw EDatabaseError("lost connection");
  } catch (...) {
    HandleApplicationException(&sender);
  }
  EXPECT_EQ(probe.Calls, 1);
  EXPECT_EQ(probe.Sender, &sender);
  EXPECT_EQ(probe.Message, "lost connection");
}

TEST(ApplicationExceptionTest, OutsideACatchBlockNothingIsHandedOn) {
  THandlerProbe probe;
  HandleApplicationException(nullptr);
  EXPECT_EQ(probe.Calls, 0);
}

TEST(ApplicationExceptionTest, SettingAHandlerAnswersTheOneItReplaces) {
  THandlerProbe outer;
  {
    THandlerProbe inner;
    try {
      throw Exception("inner");
    } catch (...) {
      HandleApplicationException(nullptr);
    }
    EXPECT_EQ(inner.Calls, 1);
  }
  try {
    throw Exception("outer");
  } catch (...) {
    HandleApplicationException(nullptr);
  }
  EXPECT_EQ(outer.Calls, 1);
  EXPECT_EQ(outer.Message, "outer");
}

TEST(ApplicationExceptionTest, AHandlerThatRaisesDoesNotUnwindFurther) {
  struct TRaising {
    void Handle(TObject*) { throw std::runtime_error("handler failed"); }
  } raising;
  const auto previous = SetApplicationExceptionHandler(TApplicationExceptionHandler(&raising, &TRaising::Handle));
  EXPECT_NO_THROW({
    try {
      throw Exception("first");
    } catch (...) {
      HandleApplicationException(nullptr);
    }
  });
  // The handler points at the local raising, so it must be replaced before the test returns.
  SetApplicationExceptionHandler(previous);
}

#ifndef _WIN32
// Without an application the message goes to standard error (a message box under Windows).
TEST(ApplicationExceptionTest, WithoutAHandlerTheMessageIsShownAndEAbortStaysSilent) {
  const auto previous = SetApplicationExceptionHandler({});
  ::testing::internal::CaptureStderr();
  try {
    throw Exception("disk full");
  } catch (...) {
    HandleApplicationException(nullptr);
  }
  try {
    Abort();
  } catch (...) {
    HandleApplicationException(nullptr);
  }
  // The one line stands for both calls: the first message gets its class name in front, and the
  // Abort adds nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception: disk full\n");
  SetApplicationExceptionHandler(previous);
}
#endif

}  // namespace
}  // namespace tervane
