// What only the system can answer: the Korean locale's order and the profile API's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/system/IniFile.h"
#include "platform/text/Locale.h"
#include "platform/core/Win32.h"
#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(WindowsLocale, KoreanLocaleOrder) {
  ASSERT_EQ(::GetACP(), 949u);
  // Digits, Latin (lower case before upper), Greek, Cyrillic, then Hangul in syllable order.
  const std::vector<AnsiString> expected = {
      "1",  "9",  "a",  "A",  "ab", "b",  "z",
      "\xA5\xE1",  // α
      "\xAC\xD1",  // а
      "\xB0\xA1",  // 가
      "\x81\x41",  // 갂
      "\xB3\xAA",  // 나
      "\xB4\xD9",  // 다
  };
  std::vector<AnsiString> sorted = expected;
  std::reverse(sorted.begin(), sorted.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const AnsiString& a, const AnsiString& b) { return AnsiCompareStr(a, b) < 0; });
  EXPECT_EQ(sorted, expected);
}

// The same writes through the profile API and through TIniFile give the same file. (The start
// has no blank lines: Wine's profile API drops them when it rewrites a file; Windows and we keep
// them.)
TEST(WindowsIniFile, WritesTheFilesTheProfileApiWrites) {
  TempDir temp;
  const AnsiString system = temp / "system.ini", ours = temp / "ours.ini";
  const std::string start =
      "; comment\r\n"
      "[PRGINFO]\r\n"
      "LoginIP=old\r\n"
      "DBLocate=S\r\n"
      "[Other]\r\n"
      "a=1\r\n";
  struct Write {
    const char *section, *key, *value;
  };
  const Write writes[] = {
      {"PRGINFO", "LoginIP", "1234567001"},
      {"PRGINFO", "Domain_Name", "db.example.test"},
      {"Other", "b", "2"},
      {"New", "LoginAddress", "\xB0\xA1\xB3\xAA"},
  };
  for (bool fromEmpty : {false, true}) {
    SCOPED_TRACE(fromEmpty ? "new file" : "existing file");
    ::DeleteFileA(system.c_str());
    ::DeleteFileA(ours.c_str());
    if (!fromEmpty) {
      WriteFileBytes(system, start);
      WriteFileBytes(ours, start);
    }
    TIniFile ini(ours);
    for (const auto& w : writes) {
      ASSERT_TRUE(::WritePrivateProfileStringA(w.section, w.key, w.value, system.c_str()));
      ini.WriteString(w.section, w.key, w.value);
    }
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, system.c_str());  // flush the cache
    EXPECT_EQ(ReadFileBytes(ours), ReadFileBytes(system));

    char buffer[256];
    for (const auto& w : writes) {
      ::GetPrivateProfileStringA(w.section, w.key, "", buffer, sizeof buffer, system.c_str());
      EXPECT_EQ(ini.ReadString(w.section, w.key, ""), buffer);
    }
  }
}

// Reading irregular lines answers what the profile API answers.
TEST(WindowsIniFile, ReadsWhatTheProfileApiReads) {
  TempDir temp;
  const AnsiString name = temp / "read.ini";
  WriteFileBytes(name,
                 "orphan=1\r\n"
                 "[PRGINFO]\r\n"
                 "  DBLocate  =   S   \r\n"
                 "Domain_Name=db.example.test\n"
                 "Quoted=\"  padded  \"\r\n"
                 "Single='x'\r\n"
                 "Half=\"open\r\n"
                 "Path=c:\\Tervane\\main.exe ; not a comment\r\n"
                 "Equation=a=b\r\n"
                 "Empty=\r\n"
                 ";Commented=1\r\n"
                 "Twice=first\r\n"
                 "Twice=second\r\n"
                 "\xBC\xB3\xC1\xA4=\xB0\xA1\xB3\xAA\r\n"
                 "[ Spaced ]\r\n"
                 "key=1\r\n");
  const std::pair<const char*, const char*> lookups[] = {
      {"PRGINFO", "dblocate"}, {"prginfo", "Domain_Name"}, {"PRGINFO", "Quoted"}, {"PRGINFO", "Single"},
      {"PRGINFO", "Half"},     {"PRGINFO", "Path"},        {"PRGINFO", "Equation"}, {"PRGINFO", "Empty"},
      {"PRGINFO", "Twice"},    {"PRGINFO", "\xBC\xB3\xC1\xA4"}, {"Spaced", "key"},  {"PRGINFO", "orphan"},
      {"PRGINFO", "Missing"},  {"Missing", "key"},
  };
  TIniFile ini(name);
  char buffer[256];
  for (const auto& [section, key] : lookups) {
    ::GetPrivateProfileStringA(section, key, "default", buffer, sizeof buffer, name.c_str());
    EXPECT_EQ(ini.ReadString(section, key, "default"), buffer) << section << "/" << key;
  }
}

}  // namespace
}  // namespace tervane
