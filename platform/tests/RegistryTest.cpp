/*
 * Exercises TRegistry against the real registry on Windows, and without an open key on every
 * platform. Each Windows test works under a root key named after its process, opens or creates it
 * first, then reads and writes through one or more registry objects. Where TRegistry cannot
 * produce a needed value, the test writes it with the Windows API.
 */
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include "platform/system/Process.h"
#include "platform/text/NumberText.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {
namespace {

#ifdef _WIN32

// Keys of this process's own under the current user, removed before and after each test.
class RegistryTest : public ::testing::Test {
 protected:
  // The process ID keeps runs at the same time apart. Removing first clears what an aborted run
  // with the same ID may have left.
  RegistryTest() : root("Software\\TervaneTest\\" + IntToStr(GetCurrentProcessId()) + "-registry") { Remove(); }
  ~RegistryTest() override { Remove(); }
  // Deletes the key with everything below it. The result is ignored, because the key often does
  // not exist yet.
  void Remove() { ::RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str()); }

  const AnsiString root;
};

TEST_F(RegistryTest, KeysOpenOnlyWhenTheyExistOrMayBeCreated) {
  TRegistry registry;
  EXPECT_EQ(registry.RootKey(), TRegistryRoot::CurrentUser);
  // Must come before the creating call below, while the key is still missing.
  EXPECT_FALSE(registry.OpenKey(root + "\\Connect", false));
  EXPECT_FALSE(registry.HasCurrentKey());
  ASSERT_TRUE(registry.OpenKey(root + "\\Connect", true));
  EXPECT_EQ(registry.CurrentPath(), root + "\\Connect");
  // Backslashes at either end change nothing.
  TRegistry again(registry_access::ReadWrite);
  ASSERT_TRUE(again.OpenKey("\\" + root + "\\Connect\\", false));
  EXPECT_EQ(again.CurrentPath(), root + "\\Connect");
  registry.CloseKey();
  EXPECT_FALSE(registry.HasCurrentKey());
  EXPECT_EQ(registry.CurrentPath(), "");
  // The explicit length 2 keeps the NUL in the string. Cut off at that NUL, the path would name
  // the existing root key, so it must be refused even with creation allowed.
  EXPECT_FALSE(registry.OpenKey(root + AnsiString("\0x", 2), true));
}

TEST_F(RegistryTest, StringsRoundTripAndMissingValuesReadEmpty) {
  TRegistry registry(registry_access::ReadWrite);
  ASSERT_TRUE(registry.OpenKey(root, true));
  const struct Case {
    const char* name;
    AnsiString value;
  } cases[] = {{"Username", "scott"}, {"Empty", ""}, {"Hangul", "\xC7\xD1\xB1\xDB db"}, {"", "default value"}};
  // An empty name stands for the key's default value. The "Empty" row must exist although it reads
  // as "", the same text a missing value gives.
  for (const Case& c : cases) {
    registry.WriteString(c.name, c.value);
    EXPECT_TRUE(registry.ValueExists(c.name)) << c.name;
    EXPECT_EQ(registry.ReadString(c.name), c.value) << c.name;
  }
  // A second object reads the values back from the registry itself, not from anything the writer
  // holds.
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKey(root, false));
  EXPECT_EQ(reader.ReadString("Hangul"), "\xC7\xD1\xB1\xDB db");
  EXPECT_FALSE(reader.ValueExists("Missing"));
  EXPECT_EQ(reader.ReadString("Missing"), "");
  // A NUL would name another value.
  const AnsiString withNul("Username\0x", 10);
  EXPECT_FALSE(reader.ValueExists(withNul));
  EXPECT_THROW(reader.WriteString(withNul, "x"), ERegistryException);
}

TEST_F(RegistryTest, AValueOfAnotherTypeIsNoString) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(root, true));
  // A raw handle, since a number and an unterminated string have to be stored here. The key must
  // already exist, which the OpenKey above ensures.
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const DWORD number = 7;
  ::RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  // Stored without its final NUL, as other programs may write a string.
  ::RegSetValueExA(key, "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
  ::RegCloseKey(key);
  EXPECT_TRUE(registry.ValueExists("Number"));
  try {
    registry.ReadString("Number");
    FAIL() << "read";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Number'");
  }
  // The stored size of 3 has to end the text, as no NUL follows it.
  EXPECT_EQ(registry.ReadString("Unterminated"), "abc");
}

#endif

// Without a current key nothing exists and nothing can be written; outside Windows no key opens.
TEST(Registry, WithoutACurrentKeyNothingIsReadOrWritten) {
  TRegistry registry;
#ifndef _WIN32
  EXPECT_FALSE(registry.OpenKey("Software\\Tervane", true));
  EXPECT_FALSE(registry.OpenKey("Software", false));
#endif
  EXPECT_FALSE(registry.HasCurrentKey());
  EXPECT_FALSE(registry.ValueExists("Username"));
  // Reading without a key gives an empty text, whereas writing throws, so a lost write cannot go
  // unnoticed.
  EXPECT_EQ(registry.ReadString("Username"), "");
  try {
    registry.WriteString("Username", "scott");
    FAIL() << "written";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Username'");
  }
  registry.SetRootKey(TRegistryRoot::LocalMachine);
  EXPECT_EQ(registry.RootKey(), TRegistryRoot::LocalMachine);
}

}  // namespace
}  // namespace tervane
