// The main of every test program. One program holds the tests of a whole test folder
// (TervaneTesting.cmake), and ctest runs it once for each `tervane_add_test` call of that folder,
// naming the call's sources: --tervane_sources=a/b/XTest.cpp,a/b/YTest.cpp runs the tests defined
// in those sources only, --tervane_sources=-a/b/XTest.cpp,... every test except those defined in
// them. The GoogleTest filter (GTEST_FILTER or --gtest_filter) narrows the run further, as it
// does in any program; without --tervane_sources the program runs all its tests. A test that
// runs for minutes ends the program (StuckTestWatchdog.h); a test that raised an access violation
// fails, even where Wine passed over it (AccessFaults.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "AccessFaults.h"
#include "StuckTestWatchdog.h"

namespace {

constexpr std::string_view kSourcesFlag = "--tervane_sources=";

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const auto end = text.find(separator);
    if (end != 0) parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// GoogleTest's wildcards: '*' any run of characters, '?' one character.
bool Matches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view name) {
  for (const auto& pattern : patterns)
    if (Matches(pattern, name)) return true;
  return false;
}

// "POSITIVE-NEGATIVE", each a ':'-separated list of patterns; an empty positive part means all.
bool FilterAccepts(std::string_view filter, std::string_view name) {
  const auto dash = filter.find('-');
  auto positive = Split(filter.substr(0, dash), ':');
  if (positive.empty()) positive.emplace_back("*");
  const auto negative = dash == std::string_view::npos ? std::vector<std::string>{}
                                                       : Split(filter.substr(dash + 1), ':');
  return MatchesAny(positive, name) && !MatchesAny(negative, name);
}

// A source named relative to the project root matches a test's file, which the compiler names
// by its full path.
bool DefinedIn(std::string_view file, const std::vector<std::string>& sources) {
  for (const auto& source : sources) {
    if (file.size() < source.size() + 1) continue;
    if (file.substr(file.size() - source.size()) == source &&
        (file[file.size() - source.size() - 1] == '/' || file[file.size() - source.size() - 1] == '\\'))
      return true;
  }
  return false;
}

// Narrows the filter to the tests of the named sources: the exact names of those that the
// filter accepts (none left: a pattern no test matches).
void SelectBySource(std::string_view selection) {
  const bool except = !selection.empty() && selection.front() == '-';
  if (except) selection.remove_prefix(1);
  const auto sources = Split(selection, ',');
  const std::string filter = GTEST_FLAG_GET(filter);
  std::string chosen;
  const auto& unitTest = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unitTest.total_test_suite_count(); ++s) {
    const auto& suite = *unitTest.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const auto& test = *suite.GetTestInfo(t);
      if (DefinedIn(test.file(), sources) == except) continue;
      std::string name = std::string(suite.name()) + "." + test.name();
      if (!FilterAccepts(filter, name)) continue;
      if (!chosen.empty()) chosen += ':';
      chosen += name;
    }
  }
  GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
}

}  // namespace

int main(int argc, char** argv) {
  std::string selection;
  bool selected = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kSourcesFlag)) {
      selection = arg.substr(kSourcesFlag.size());
      selected = true;
    } else if (i == 0 || !arg.empty()) {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  argc = kept;
  ::testing::InitGoogleMock(&argc, argv);
  if (selected) SelectBySource(selection);
  tervane::testing_support::InstallStuckTestWatchdog(tervane::testing_support::StuckTestLimit());
  tervane::testing_support::InstallAccessFaultWatch();
  const int result = RUN_ALL_TESTS();
  if (!tervane::testing_support::AccessFaultsEndTheProgram()) return tervane::testing_support::kAccessFaultExitCode;
  return result;
}
