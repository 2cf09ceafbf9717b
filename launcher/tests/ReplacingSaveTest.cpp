// Saving over an installed file: complete bytes replace it; a save that cannot finish leaves it as
// it was and no temporary file behind.

#include <gtest/gtest.h>

#include "launcher/ReplacingSave.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"

namespace tervane::test {
namespace {

class ReplacingSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CreateDirectoryA(WindowsPath(TERVANE_LAUNCHER_SITE).c_str(), nullptr);
    Remove(target_);
    Remove(ReplacingSaveTempName(target_));
    PutFile(target_, "installed");
    content_.Write("fetched bytes", 13);
  }
  void TearDown() override {
    Remove(target_);
    Remove(ReplacingSaveTempName(target_));
  }

  const std::string target_ = SiteFile("replaced.bin");
  TMemoryStream content_;
};

TEST_F(ReplacingSaveTest, CompleteContentTakesTheTargetsPlace) {
  SaveReplacing(content_, target_);
  EXPECT_EQ(FileBytes(target_), "fetched bytes");
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(target_)), "<missing>");
}

TEST_F(ReplacingSaveTest, ATargetThatCannotBeReplacedStaysAsItWas) {
  // Held open without sharing, as a running program holds its executable.
  HANDLE held = ::CreateFileA(target_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(SaveReplacing(content_, target_), Exception);
  ::CloseHandle(held);
  EXPECT_EQ(FileBytes(target_), "installed");
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(target_)), "<missing>");
}

TEST_F(ReplacingSaveTest, ATemporaryFileThatCannotBeWrittenLeavesTheTarget) {
  // A folder in the temporary file's place: the save fails before the target is touched.
  ASSERT_TRUE(::CreateDirectoryA(ReplacingSaveTempName(target_).c_str(), nullptr));
  EXPECT_THROW(SaveReplacing(content_, target_), Exception);
  ::RemoveDirectoryA(ReplacingSaveTempName(target_).c_str());
  EXPECT_EQ(FileBytes(target_), "installed");
}

}  // namespace
}  // namespace tervane::test
