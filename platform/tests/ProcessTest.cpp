#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text/CodePage.h"

namespace tervane {
namespace {

TEST(Process, SplitCommandLine) {
  struct Case {
    const char* line;
    std::vector<AnsiString> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"prog", {"prog"}},
      {"prog /acver  /ACTEST\t x", {"prog", "/acver", "/ACTEST", "x"}},
      {"\"C:\\Program Files\\Tervane\\logon.exe\" /acpreview", {"C:\\Program Files\\Tervane\\logon.exe", "/acpreview"}},
      {"prog a\"b c\"d", {"prog", "ab cd"}},           // quotes group inside an element and are dropped
      {"prog \"\" x", {"prog", "x"}},                  // an empty pair is no element
      {"prog \"\"\"\"x", {"prog", "x"}},               // leading empty pairs are skipped
      {"prog \"unclosed quote", {"prog", "unclosed quote"}},
      {"prog a\\\"b", {"prog", "a\\b"}},               // no escapes: the backslash stays
      {"prog \xC7\xD1\xB1\xDB", {"prog", "\xC7\xD1\xB1\xDB"}},  // code page 949 text passes as it is
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(Process, ParamStrOfThisProgram) {
  // The test runner starts this program without parameters, unless a filter is given.
  const Integer count = ParamCount();
  EXPECT_GE(count, 0);
  EXPECT_EQ(ParamStr(0), WideToAnsi(GetModuleFileNameText()));
  EXPECT_FALSE(ParamStr(0).empty());
  EXPECT_EQ(ParamStr(count + 1), "");
  EXPECT_EQ(ParamStr(-1), "");
  for (Integer i = 1; i <= count; ++i) EXPECT_FALSE(ParamStr(i).empty()) << i;
}

}  // namespace
}  // namespace tervane
