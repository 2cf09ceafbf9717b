#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/system/IniFile.h"
#include "platform/text/NumberText.h"

namespace tervane {
namespace {

std::vector<AnsiString> ListOf(const TStrings& list) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// A description with the irregular lines skin descriptions have.
const char* const kDescription =
    "VERSION=before any section\r\n"
    "; a comment\r\n"
    "\r\n"
    "[GLOBALINFO]\r\n"
    "  VERSION  =  7.54  \r\n"
    "\tAUTHOR=\tsomeone\t\r\n"  // tabs are trimmed like blanks
    "MASTERBITMAP=MASTER.BMP ; not a comment\r\n"
    "GRADIENTDATA=a=b;c\r\n"
    "QUOTED=\"  kept  \"\r\n"
    "NOVALUE\r\n"
    "EMPTY=\r\n"
    ";TITLEHEIGHT=30\r\n"
    "VERSION=second occurrence\r\n"
    "[ BUTTON ]\r\n"
    "COLOR=255\r\n"
    "color=lower case key\r\n"
    "[button]\r\n"
    "Color=other spelling\r\n"
    "[NOKEYS]\r\n"
    "[GLOBALINFO]\r\n"
    "VERSION=third occurrence\r\n"
    "LATE=in a repeated section\r\n"
    "[unclosed\r\n"
    "TAIL=1\n";

std::unique_ptr<TMemIniFile> MakeIni(bool caseSensitive) {
  auto ini = std::make_unique<TMemIniFile>();
  ini->SetCaseSensitive(caseSensitive);
  TStringList lines;
  lines.SetText(kDescription);
  ini->SetStrings(lines);
  return ini;
}

TEST(MemIniFile, LineRulesAndLookups) {
  struct Case {
    bool caseSensitive;
    AnsiString section, key, expected;
  };
  const Case cases[] = {
      {true, "GLOBALINFO", "VERSION", "7.54"},                 // trimmed; the first occurrence wins
      {true, "GLOBALINFO", "AUTHOR", "someone"},               // control characters trimmed too
      {true, "GLOBALINFO", "MASTERBITMAP", "MASTER.BMP ; not a comment"},
      {true, "GLOBALINFO", "GRADIENTDATA", "a=b;c"},           // split at the first '='
      {true, "GLOBALINFO", "QUOTED", "\"  kept  \""},          // quotes stay
      {true, "GLOBALINFO", "NOVALUE", ""},                     // a key without value
      {true, "GLOBALINFO", "EMPTY", ""},
      {true, "GLOBALINFO", "TITLEHEIGHT", "?"},                // commented out
      {true, "GLOBALINFO", "LATE", "in a repeated section"},   // repeated sections merge
      {true, "BUTTON", "COLOR", "255"},                        // a trimmed section name
      {true, "BUTTON", "color", "lower case key"},
      {true, "button", "Color", "other spelling"},
      {true, "button", "COLOR", "?"},
      {true, "globalinfo", "VERSION", "?"},                    // case-sensitive names
      {true, "unclosed", "TAIL", "?"},                         // "[unclosed" is a key
      {true, "GLOBALINFO", "[unclosed", ""},
      {true, "GLOBALINFO", "TAIL", "1"},
      {false, "globalinfo", "version", "7.54"},
      {false, "button", "COLOR", "255"},                       // [button] merged into [ BUTTON ]
      {false, "BUTTON", "Color", "255"},                       // and its keys into the first
      {false, "Missing", "VERSION", "?"},
  };
  for (const auto& c : cases) {
    auto ini = MakeIni(c.caseSensitive);
    EXPECT_EQ(ini->ReadString(c.section, c.key, "?"), c.expected)
        << (c.caseSensitive ? "sensitive " : "insensitive ") << c.section << "/" << c.key;
  }
}

TEST(MemIniFile, SectionsAndKeysInTextOrder) {
  auto ini = MakeIni(true);
  TMemIniFile& sensitive = *ini;
  TStringList list;
  sensitive.ReadSections(list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"GLOBALINFO", "BUTTON", "button", "NOKEYS"}));
  sensitive.ReadSection("GLOBALINFO", list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"VERSION", "AUTHOR", "MASTERBITMAP", "GRADIENTDATA", "QUOTED",
                                                    "NOVALUE", "EMPTY", "LATE", "[unclosed", "TAIL"}));
  sensitive.ReadSectionValues("BUTTON", list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"COLOR=255", "color=lower case key"}));
  EXPECT_TRUE(sensitive.SectionExists("BUTTON"));
  EXPECT_FALSE(sensitive.SectionExists("Button"));
  EXPECT_FALSE(sensitive.SectionExists("NOKEYS"));  // listed, but without keys

  auto other = MakeIni(false);
  TMemIniFile& insensitive = *other;
  insensitive.ReadSections(list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"GLOBALINFO", "BUTTON", "NOKEYS"}));
  insensitive.ReadSection("Button", list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"COLOR"}));

  // Switching to case-insensitive merges what now counts as one name, keeping the first values.
  sensitive.SetCaseSensitive(false);
  sensitive.ReadSections(list);
  EXPECT_EQ(ListOf(list), (std::vector<AnsiString>{"GLOBALINFO", "BUTTON", "NOKEYS"}));
  EXPECT_EQ(sensitive.ReadString("button", "color", "?"), "255");
}

TEST(MemIniFile, IntegersWithHexadecimalPrefixes) {
  struct Case {
    const char* value;
    Integer expected;
  };
  const Case cases[] = {
      {"255", 255},      {"-1", -1},         {"+7", 7},          {"0xFF", 255},      {"0XfF", 255},
      {"$1F", 31},       {"-$10", -16},      {"$FFFFFFFF", -1},  {"0x", 99},         {"$", 99},
      {"12x", 99},       {"", 99},           {"1 2", 99},        {"2147483648", 99}, {"-2147483648", -2147483647 - 1},
      {"0x100000000", 99}, {"16777215", 16777215},
  };
  for (const auto& c : cases) {
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(AnsiString("[S]\r\nK=") + c.value);
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.expected) << c.value;
  }
}

// Strict numbers of a description are read as text and converted with StrToInt, whose error
// stops a load with the value in its message.
TEST(MemIniFile, StrictNumbersRaiseTheConversionError) {
  TMemIniFile ini;
  TStringList lines;
  lines.SetText("[GLOBALINFO]\r\nSHADOW1OFFSET=abc\r\nSHADOW1BLUR=$10\r\n");
  ini.SetStrings(lines);
  EXPECT_EQ(StrToInt(ini.ReadString("GLOBALINFO", "SHADOW1BLUR", "-1")), 16);
  try {
    StrToInt(ini.ReadString("GLOBALINFO", "SHADOW1OFFSET", "0"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

TEST(MemIniFile, WritesEraseAndGetStrings) {
  TMemIniFile ini("1.tmp");
  ini.SetCaseSensitive(true);
  ini.WriteString("A", "K1", "v1");
  ini.WriteString("B", "K", "b");
  ini.WriteString("A", "K2", "v2");
  ini.WriteString("A", "K1", "changed");
  ini.WriteInteger("A", "N", -5);
  EXPECT_EQ(ini.ReadInteger("A", "N", 0), -5);
  TStringList lines;
  ini.GetStrings(lines);
  EXPECT_EQ(ListOf(lines), (std::vector<AnsiString>{"[A]", "K1=changed", "K2=v2", "N=-5", "[B]", "K=b"}));

  ini.DeleteKey("A", "K1");
  ini.EraseSection("B");
  ini.GetStrings(lines);
  EXPECT_EQ(ListOf(lines), (std::vector<AnsiString>{"[A]", "K2=v2", "N=-5"}));
  EXPECT_EQ(ini.ReadString("A", "N", "?"), "-5");  // the index follows the deletion

  // What the line rules could not read back is refused.
  EXPECT_THROW(ini.WriteString("A", "K=1", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "K", "line\r\nbreak"), EIniFileException);
  EXPECT_THROW(ini.WriteString(" A", "K", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "", "v"), EIniFileException);

  // The name is only a name: a file of that name is neither read nor written.
  ini.UpdateFile();
  EXPECT_EQ(ini.FileName(), "1.tmp");
  ini.Clear();
  ini.ReadSections(lines);
  EXPECT_EQ(lines.Count(), 0);
}

}  // namespace
}  // namespace tervane
