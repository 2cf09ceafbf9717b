// The finally block: the action runs on every way out; its own exception propagates only when no
// other one is on its way.

#include "platform/core/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tervane {
namespace {

TEST(ScopeExit, TheActionRunsOnEveryWayOut) {
  int runs = 0;
  { TScopeExit count([&runs] { ++runs; }); }
  EXPECT_THROW(
      {
        TScopeExit count([&runs] { ++runs; });
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, TheBodysExceptionWinsOverTheActions) {
  try {
    TScopeExit failing([] { throw std::logic_error("action"); });
    throw std::runtime_error("body");
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "body");
  }
  // Without one from the body, the action's propagates.
  EXPECT_THROW({ TScopeExit failing([] { throw std::logic_error("action"); }); }, std::logic_error);
}

}  // namespace
}  // namespace tervane
