/*
 * Checks a read-only stream over data compiled into the running program. A missing name must raise
 * an error that quotes it. On Windows the content is compared with the source file, read by a test
 * helper instead of the stream, before the end, a seek and a refused write are tried.
 */
#include "platform/system/ResourceStream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

TEST(ResourceStream, AMissingResourceIsNotFound) {
  try {
    TResourceStream stream(nullptr, "NO_SUCH_RESOURCE");
    FAIL() << "found";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource NO_SUCH_RESOURCE not found");
  }
}

#ifdef _WIN32
// This program carries the file TERVANE_RESOURCE_FILE as the RCDATA resource "TESTDATA".
TEST(ResourceStream, ReadsTheCompiledInDataByteForByte) {
  const std::string expected = testing::ReadFileBytes(TERVANE_RESOURCE_FILE);
  // ReadFileBytes gives an empty string for a file it cannot open; this stops such a run and makes
  // offset 10 below valid.
  ASSERT_GT(expected.size(), 100u);
  // Both spellings must find the data, as Windows resource names ignore case.
  for (const char* name : {"TESTDATA", "testdata"}) {
    TResourceStream stream(nullptr, name);
    ASSERT_EQ(stream.Size(), static_cast<Int64>(expected.size())) << name;
    std::string read(expected.size(), '\0');
    stream.ReadBuffer(read.data(), static_cast<Int64>(read.size()));
    EXPECT_TRUE(read == expected) << name;
    EXPECT_EQ(stream.Read(read.data(), 1), 0);  // at the end
    stream.SetPosition(10);
    char byte = 0;
    stream.ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, expected[10]);
    EXPECT_THROW(stream.Write("x", 1), EStreamError);
  }
}
#endif

}  // namespace
}  // namespace tervane
