/*
 * Checks TIniFile against real files in a TempDir, comparing both the values it returns and the
 * exact bytes it leaves on disk. Names compare without case, and a lookup uses the first section
 * and the first key that match. A write is on disk when the call returns and keeps the unrelated
 * lines. Reads fall back to the caller's default when nothing is found, whereas a write that
 * cannot be done raises EIniFileException.
 */
#include "platform/system/IniFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Files.h"
#include "platform/classes/Strings.h"
#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Copies the list into a vector so that one EXPECT_EQ can compare contents and order together.
std::vector<AnsiString> Lines(const TStrings& list) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// A settings file with the irregular lines real ones have.
const std::string kFixture =
    "orphan=before any section\r\n"
    "; comment line\r\n"
    "[PRGINFO]\r\n"
    "LoginIP=1234567001\r\n"
    "  DBLocate  =   S   \r\n"
    "Domain_Name=db.example.test\n"  // a bare line feed
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Path=c:\\Tervane\\main.exe ; not a comment\r\n"
    "Equation=a=b\r\n"
    "Empty=\r\n"
    "no separator here\r\n"
    ";LoginIP=commented out\r\n"
    "LoginIP=second occurrence\r\n"
    "\xBC\xB3\xC1\xA4=\xB0\xA1\xB3\xAA\r\n"  // Korean key and value
    "\r\n"
    "[ Other ]\r\n"
    "key=1\r\n"
    "\r\n"
    "[prginfo]\r\n"
    "Late=in a repeated section\r\n";

TEST(IniFile, ReadsValuesAsTheProfileApiDoes) {
  TempDir temp;
  const AnsiString name = temp / "settings.ini";
  WriteFileBytes(name, kFixture);
  TIniFile ini(name);
  struct Case {
    AnsiString section, key, expected;
  };
  const Case cases[] = {
      {"PRGINFO", "LoginIP", "1234567001"},                // the first occurrence wins
      {"prginfo", "loginip", "1234567001"},                // names compare without case
      {" PRGINFO ", " LoginIP ", "1234567001"},            // and without surrounding blanks
      {"PRGINFO", "DBLocate", "S"},                        // trimmed
      {"PRGINFO", "Domain_Name", "db.example.test"},
      {"PRGINFO", "Quoted", "  padded  "},                 // quotes dropped, inside kept
      {"PRGINFO", "Single", "x"},
      {"PRGINFO", "Half", "\"open"},                       // unmatched quotes stay
      {"PRGINFO", "Path", "c:\\Tervane\\main.exe ; not a comment"},
      {"PRGINFO", "Equation", "a=b"},
      {"PRGINFO", "Empty", ""},
      {"PRGINFO", "\xBC\xB3\xC1\xA4", "\xB0\xA1\xB3\xAA"},
      {"Other", "key", "1"},
      {"PRGINFO", "LocalPass", "ERROR"},                   // missing key
      {"PRGINFO", "orphan", "ERROR"},                      // lines before any section belong to none
      {"PRGINFO", "no separator here", "ERROR"},
      {"PRGINFO", "Late", "ERROR"},                        // only the first section counts
      {"Missing", "LoginIP", "ERROR"},                     // missing section
  };
  // "ERROR" is the default passed in, so a row expecting it means that no value was found. The key
  // Empty differs: it exists, so its empty value is returned and not the default.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "ERROR"), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(ReadFileBytes(name), kFixture);  // reading never writes
}

TEST(IniFile, MissingFileAnswersDefaultsAndTheFirstWriteCreatesIt) {
  TempDir temp;
  const AnsiString name = temp / "delsl.dll";
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadString("PRGINFO", "LoginIP", "ERROR"), "ERROR");
  EXPECT_EQ(ini.ReadInteger("PRGINFO", "Count", 7), 7);
  EXPECT_FALSE(ini.SectionExists("PRGINFO"));
  TStringList list;
  // The stale entry shows that ReadSections clears the list even when there is no file to read.
  list.Add("stale");
  ini.ReadSections(list);
  EXPECT_EQ(list.Count(), 0);
  ini.EraseSection("PRGINFO");
  ini.DeleteKey("PRGINFO", "LoginIP");
  EXPECT_FALSE(FileExists(name));  // nothing read or erased makes a file

  ini.WriteString("PRGINFO", "LoginIP", "1234567001");
  // The bytes are compared while ini is still alive and without any flush, so the write must
  // already have reached the disk.
  EXPECT_EQ(ReadFileBytes(name), "[PRGINFO]\r\nLoginIP=1234567001\r\n");
  ini.WriteString("PRGINFO", "DBLocate", "S");
  ini.WriteString("Other", "x", "1");
  // A new key joins the end of its existing section, and an unknown section is appended at the end
  // of the file.
  EXPECT_EQ(ReadFileBytes(name), "[PRGINFO]\r\nLoginIP=1234567001\r\nDBLocate=S\r\n[Other]\r\nx=1\r\n");
  // A second object on the same name finds the value, so it cannot come from memory held by the
  // first.
  EXPECT_EQ(TIniFile(name).ReadString("prginfo", "dblocate", ""), "S");
}

TEST(IniFile, WritesKeepEveryOtherLine) {
  TempDir temp;
  const AnsiString name = temp / "settings.ini";
  WriteFileBytes(name,
                 "; keep me\r\n"
                 "[PRGINFO]\r\n"
                 "  LoginIP = old \r\n"
                 "DBLocate=S\r\n"
                 "\r\n"
                 "[Other]\r\n"
                 "a=1\r\n");
  TIniFile ini(name);
  // The changed line is rebuilt as key=value, so the blanks around the old key and value disappear
  // while LoginIP keeps its capitals.
  ini.WriteString("prginfo", "loginip", "new value");  // the key keeps its spelling
  ini.WriteString("PRGINFO", "Domain_Name", "host");     // after the last entry, before the blank line
  // Blanks around a value are written as given but trimmed on reading: the file holds "k= v " and
  // ReadString returns "v".
  ini.WriteString("Third", "k", " v ");
  EXPECT_EQ(ReadFileBytes(name),
            "; keep me\r\n"
            "[PRGINFO]\r\n"
            "LoginIP=new value\r\n"
            "DBLocate=S\r\n"
            "Domain_Name=host\r\n"
            "\r\n"
            "[Other]\r\n"
            "a=1\r\n"
            "[Third]\r\n"
            "k= v \r\n");
  EXPECT_EQ(ini.ReadString("Third", "k", ""), "v");
}

TEST(IniFile, SectionsKeysAndValuesLists) {
  TempDir temp;
  const AnsiString name = temp / "settings.ini";
  WriteFileBytes(name, kFixture);
  TIniFile ini(name);
  TStringList list;
  ini.ReadSections(list);
  // [PRGINFO] and [prginfo] count as one name, listed once in its first spelling, and [ Other ]
  // loses its inner blanks.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"PRGINFO", "Other"}));
  ini.ReadSection("prginfo", list);
  // LoginIP occurs twice in the section but is listed once. Comments and the line without an
  // equals sign are left out, and so is Late, which stands in the repeated section.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"LoginIP", "DBLocate", "Domain_Name", "Quoted", "Single", "Half",
                                                  "Path", "Equation", "Empty", "\xBC\xB3\xC1\xA4"}));
  ini.ReadSectionValues("Other", list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"key=1"}));
  ini.ReadSectionValues("PRGINFO", list);
  // The listed values have had their quotes removed, just as ReadString returns them.
  EXPECT_EQ(list.Values("Quoted"), "  padded  ");
  EXPECT_EQ(list.Values("LoginIP"), "1234567001");

  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("PRGINFO", "empty"));  // present, even with no value
  EXPECT_FALSE(ini.ValueExists("PRGINFO", "Late"));
}

TEST(IniFile, EraseSectionAndDeleteKey) {
  TempDir temp;
  const AnsiString name = temp / "settings.ini";
  // [A] and [a] are the same section written twice, each with its own x.
  WriteFileBytes(name, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nx=4\r\n");
  TIniFile ini(name);
  ini.DeleteKey("A", "X");  // from every occurrence, so no older value shows through
  // The [a] header stays although its only key is gone: deleting keys does not remove a section.
  EXPECT_EQ(ReadFileBytes(name), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\n");
  EXPECT_EQ(ini.ReadString("A", "x", "none"), "none");
  // Erasing also covers every occurrence: [A] with y=2 and the empty [a] both go.
  ini.EraseSection("a");
  EXPECT_EQ(ReadFileBytes(name), "[B]\r\nz=3\r\n");
  // Erasing a section or key that is not there raises nothing and leaves the bytes as they were.
  ini.EraseSection("Missing");
  ini.DeleteKey("B", "missing");
  EXPECT_EQ(ReadFileBytes(name), "[B]\r\nz=3\r\n");
}

TEST(IniFile, NumbersAndBooleans) {
  TempDir temp;
  TIniFile ini(temp / "numbers.ini");
  struct Case {
    AnsiString text;
    Integer expected;
  };
  // -99 is the default and so marks refused text. Hexadecimal, after $ or 0x, may fill all 32
  // bits, so $FFFFFFFF reads as -1, while $100000000 needs a 33rd bit and is refused. Decimal must
  // fit the signed range, which 2147483648 exceeds by one.
  const Case cases[] = {
      {"12", 12},          {"-5", -5},          {"+3", 3},         {"$1F", 31},       {"0x10", 16},
      {"-$10", -16},       {"$FFFFFFFF", -1},   {"2147483647", 2147483647},         {"-2147483648", INT32_MIN},
      {"2147483648", -99}, {"$100000000", -99}, {"abc", -99},      {"", -99},         {"12a", -99},
      {"0x", -99},         {"-", -99},
  };
  for (const auto& c : cases) {
    ini.WriteString("N", "v", c.text);
    EXPECT_EQ(ini.ReadInteger("N", "v", -99), c.expected) << c.text;
  }
  ini.WriteInteger("N", "i", -42);
  EXPECT_EQ(ini.ReadString("N", "i", ""), "-42");
  ini.WriteBool("N", "b", true);
  EXPECT_EQ(ini.ReadString("N", "b", ""), "1");
  EXPECT_TRUE(ini.ReadBool("N", "b", false));
  ini.WriteBool("N", "b", false);
  EXPECT_FALSE(ini.ReadBool("N", "b", true));
  // Text that is no number is read with both defaults, since one check alone could not tell a
  // default from a fixed answer.
  ini.WriteString("N", "b", "yes");
  EXPECT_TRUE(ini.ReadBool("N", "b", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("N", "b", false));
  // 2 is true as well, so the stored number is not compared with 1 alone.
  ini.WriteString("N", "b", "2");
  EXPECT_TRUE(ini.ReadBool("N", "b", false));
}

TEST(IniFile, WritesThatCannotBeDoneRaise) {
  TempDir temp;
  // Creating the object and reading through it do not raise although the parent directory is
  // absent; only the write does.
  TIniFile unreachable(temp / ("missing" + AnsiString(1, PathDelim) + "settings.ini"));
  EXPECT_EQ(unreachable.ReadString("S", "k", "d"), "d");
  try {
    unreachable.WriteString("S", "k", "v");
    FAIL() << "wrote into a missing directory";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + unreachable.FileName());
  }

  // Text that would change the file's structure is refused and the file stays as it was.
  const AnsiString name = temp / "settings.ini";
  TIniFile ini(name);
  ini.WriteString("S", "k", "v");
  // Kept for the comparison after the refused writes, which must not leave even part of their text
  // behind.
  const std::string before = ReadFileBytes(name);
  // Written as it stands, this value would end its own line and add a second [S] section with
  // another k.
  EXPECT_THROW(ini.WriteString("S", "k", "v\r\n[S]\r\nk=injected"), EIniFileException);
  // The line a=b=v would be read back as key a with the value b=v.
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "", "v"), EIniFileException);
  // The line ;k=v would be read back as a comment, so the value would be lost.
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]", "k", "v"), EIniFileException);
  EXPECT_EQ(ReadFileBytes(name), before);

  // A directory in the file's place cannot be read, so it must not be written either.
  ASSERT_TRUE(ForceDirectories(temp / "dir.ini"));
  TIniFile directory(temp / "dir.ini");
  EXPECT_EQ(directory.ReadString("S", "k", "d"), "d");
  // A read can answer its default here, but a write must not take the failed read for an empty
  // file: it would then replace contents it never saw.
  EXPECT_THROW(directory.WriteString("S", "k", "v"), EIniFileException);
}

}  // namespace
}  // namespace tervane
