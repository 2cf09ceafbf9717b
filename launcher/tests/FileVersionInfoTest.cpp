// Reading an installed file's version from its Korean (949) string block.

#include <gtest/gtest.h>

#include "launcher/FileVersionInfo.h"
#include "launcher/tests/LauncherTestSupport.h"

namespace tervane::test {
namespace {

// Checks both results of ReadInstalledVersion, the returned text and the string passed as target,
// which differ when no version is found: the return is empty in each such case, while target tells
// the cases apart.
TEST(ReadInstalledVersion, ReadsTheKoreanBlocksFileVersion) {
  struct Case {
    const char* stub;
    const char* version;
  };
  const Case cases[] = {
      {"Zulp-1.0.6.0.exe", "1.0.6.0"},
      {"Zulp-1.0.6.1.exe", "1.0.6.1"},
      {"HiworksBillAPI-2.0.0.1.dll", "2.0.0.1"},
      {"HiworksBillAPI-2.0.0.2.dll", "2.0.0.2"},
      // Version information without a Korean block: an empty version.
      {"Zulp-english.exe", ""},
  };
  for (const Case& c : cases) {
    // Seeded anew for each case, so the English stub's empty result proves that target was
    // overwritten, not left alone.
    AnsiString target = "before";
    EXPECT_EQ(ReadInstalledVersion(StubFile(c.stub), target), c.version) << c.stub;
    EXPECT_EQ(target, c.version) << c.stub;
  }
}

TEST(ReadInstalledVersion, MissingFileIsVersionOneAndAFileWithoutVersionKeepsTheTarget) {
  AnsiString target = "before";
  EXPECT_EQ(ReadInstalledVersion(SiteFile("no-such-file.exe"), target), "");
  EXPECT_EQ(target, "1");

  const std::string plain = SiteFile("plain.txt");
  PutFile(plain, "no version information here");
  // The missing file left "1" here; without the reseed, an untouched target could not be
  // recognised.
  target = "before";
  EXPECT_EQ(ReadInstalledVersion(plain, target), "");
  EXPECT_EQ(target, "before");
  // Reached even when an EXPECT above fails, so the served folder does not keep the file.
  Remove(plain);
}

}  // namespace
}  // namespace tervane::test
