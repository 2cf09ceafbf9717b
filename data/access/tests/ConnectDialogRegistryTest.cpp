// The connect dialog service with the real registry and string table (Windows): the label sets'
// string-table ids, the server history, the application key with the user name and server, and
// the key under the maker's former word.

#include "data/access/components/ConnectDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/tests/ConnectDialogFixture.h"
#include "platform/system/Registry.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The test program's string table holds "label <id>" for every id a label set may read.
TEST_F(ConnectDialogTest, EachLabelSetReadsTheIdsOfItsBlock) {
  const struct Case {
    Byte labelSet;
    Integer block;
  } cases[] = {{1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}, {7, 0}, {8, 700}, {9, 100}, {255, 100}};
  for (const Case& c : cases) {
    dialog->SetLabelSet(c.labelSet);
    EXPECT_EQ(dialog->LabelSet(), c.labelSet);
    const auto label = [&](Integer offset) { return "label " + IntToStr(c.block + offset); };
    EXPECT_EQ(dialog->Caption(), label(0)) << int{c.labelSet};
    EXPECT_EQ(dialog->UsernameLabel(), label(1)) << int{c.labelSet};
    EXPECT_EQ(dialog->PasswordLabel(), label(2)) << int{c.labelSet};
    EXPECT_EQ(dialog->ServerLabel(), label(3)) << int{c.labelSet};
    EXPECT_EQ(dialog->ConnectButton(), label(4)) << int{c.labelSet};
    EXPECT_EQ(dialog->CancelButton(), label(5)) << int{c.labelSet};
  }
  TCustomConnectDialog fresh(nullptr);
  EXPECT_EQ(fresh.Caption(), "label 100");
  EXPECT_EQ(fresh.CancelButton(), "label 105");
}

class ConnectDialogRegistryTest : public ConnectDialogTest {
 protected:
  void WriteHistory(const std::vector<AnsiString>& servers, const AnsiString& key) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(key, true));
    for (std::size_t i = 0; i < servers.size(); ++i)
      registry.WriteString("Server " + IntToStr(static_cast<Int64>(i) + 1), servers[i]);
  }
  std::vector<AnsiString> History() {
    TStringList list;
    dialog->LoadServerList(list);
    return ListLines(list);
  }
  AnsiString Value(const AnsiString& key, const AnsiString& name) {
    TRegistry registry;
    if (!registry.OpenKey(key, false)) return "(no key)";
    if (!registry.ValueExists(name)) return "(no value)";
    return registry.ReadString(name);
  }
  // The user confirms the dialog with `server`.
  void Confirm(const AnsiString& server) {
    Attend();
    user.confirm = true;
    user.act = [server](TCustomDAConnection& target) { target.SetServer(server); };
    ASSERT_TRUE(dialog->Execute());
  }
};

// The confirmed server becomes Server 1 and the history follows without its equals (ignoring
// case); values past the written ones stay as they were.
TEST_F(ConnectDialogRegistryTest, TheHistoryPutsTheConfirmedServerFirstOnce) {
  const struct Case {
    const char* name;
    std::vector<AnsiString> before;
    AnsiString server;
    std::vector<AnsiString> after;
  } cases[] = {
      {"first server", {}, "A", {"A"}},
      {"new server first", {"A"}, "B", {"B", "A"}},
      {"same server", {"A", "B"}, "A", {"A", "B"}},
      {"same server in another case", {"A", "B"}, "a", {"a", "B"}},
      {"from the middle", {"A", "B", "C"}, "b", {"b", "A", "C"}},
      {"equals past the written ones stay", {"A", "a", "B"}, "A", {"A", "B", "B"}},
      {"no server writes nothing", {"A"}, "", {"A"}},
  };
  for (const Case& c : cases) {
    DeleteUserRegistryTree(root);
    WriteHistory(c.before, dialog->GetServerListKey());
    Confirm(c.server);
    EXPECT_THAT(History(), ElementsAreArray(c.after)) << c.name;
  }
}

TEST_F(ConnectDialogRegistryTest, TheHistoryIsTheServerListAndStaysWhenThereIsNone) {
  TStringList list;
  list.Add("kept");
  dialog->LoadServerList(list);
  EXPECT_THAT(ListLines(list), ElementsAre("kept"));
  dialog->GetServerList(list);
  EXPECT_THAT(ListLines(list), ElementsAre("kept"));

  // Read up to the first missing number.
  WriteHistory({"db3", "db1"}, dialog->GetServerListKey());
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(dialog->GetServerListKey(), false));
  registry.WriteString("Server 4", "db4");
  dialog->GetServerList(list);
  EXPECT_THAT(ListLines(list), ElementsAre("db3", "db1"));
}

// A confirmed dialog stores the user name and server for the application; the next dialog
// shows them, and a cancel still leaves the connection as it was before.
TEST_F(ConnectDialogRegistryTest, TheApplicationKeyRemembersTheUserAndServer) {
  Attend();
  user.confirm = true;
  user.act = [](TCustomDAConnection& target) {
    target.SetUsername("anna");
    target.SetServer("db9");
  };
  ASSERT_TRUE(dialog->Execute());
  const AnsiString key = root + "Connect\\TervaneDialogTest";
  EXPECT_EQ(dialog->GetApplicationKey(), key);
  EXPECT_EQ(Value(key, "Username"), "anna");
  EXPECT_EQ(Value(key, "Server"), "db9");

  connection.SetUsername("scott");
  connection.SetPassword("tiger");
  connection.SetServer("db1");
  dialog->SetKeepPassword(true);
  user.confirm = false;
  user.act = nullptr;
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(user.seenUsername, "anna");
  EXPECT_EQ(user.seenServer, "db9");
  // Another user's password is never shown, kept or not.
  EXPECT_EQ(user.seenPassword, "");
  EXPECT_EQ(connection.Username(), "scott");
  EXPECT_EQ(connection.Password(), "tiger");
  EXPECT_EQ(connection.Server(), "db1");

  // The same user (in another case) keeps the password.
  connection.SetUsername("ANNA");
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(user.seenPassword, "tiger");
}

TEST_F(ConnectDialogRegistryTest, WithoutTheRegistryNothingIsReadOrWritten) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(root + "Connect\\TervaneDialogTest", true));
  registry.WriteString("Username", "anna");
  dialog->SetUseRegistry(false);
  Confirm("db6");
  EXPECT_EQ(user.seenUsername, "scott");
  EXPECT_THAT(History(), IsEmpty());
  EXPECT_EQ(Value(root + "Connect\\TervaneDialogTest", "Server"), "(no value)");
}

// Keys written under the maker's former word are read when the current ones are missing; what
// is confirmed goes under the current word.
TEST_F(ConnectDialogRegistryTest, KeysUnderTheFormerMakerWordAreRead) {
  dialog->keyPath = root + "NewMaker\\Access\\";
  dialog->makerWord = "newmaker";
  dialog->formerMakerWord = "OldMaker";
  WriteHistory({"old1", "old2"}, root + "OldMaker\\Access\\Connect");
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(root + "OldMaker\\Access\\Connect\\TervaneDialogTest", true));
    registry.WriteString("Username", "olduser");
  }
  EXPECT_THAT(History(), ElementsAre("old1", "old2"));
  TRegistry registry;
  EXPECT_TRUE(dialog->OpenKeyForReading(registry, dialog->GetApplicationKey()));
  EXPECT_EQ(registry.CurrentPath(), root + "OldMaker\\Access\\Connect\\TervaneDialogTest");

  Confirm("new1");
  EXPECT_EQ(user.seenUsername, "olduser");
  EXPECT_EQ(Value(root + "NewMaker\\Access\\Connect", "Server 1"), "new1");
  EXPECT_EQ(Value(root + "NewMaker\\Access\\Connect", "Server 2"), "old1");
  EXPECT_EQ(Value(root + "NewMaker\\Access\\Connect\\TervaneDialogTest", "Username"), "olduser");
  // Without a maker word there is no second try.
  dialog->makerWord = "";
  DeleteUserRegistryTree(root + "NewMaker");
  EXPECT_FALSE(dialog->OpenKeyForReading(registry, dialog->GetApplicationKey()));
}

}  // namespace
}  // namespace tervane::testing
