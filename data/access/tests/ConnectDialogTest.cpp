// The connect dialog service on every system: defaults, Execute's roads through the dialog hook
// (confirm, cancel, failure) with the connection's settings put back, the password shown to the
// form, the dialog's texts, and the server list through an enumerator or the history.

#include "data/access/components/ConnectDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/access/tests/ConnectDialogFixture.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(ConnectDialogTest, StartsWithItsDefaults) {
  TCustomConnectDialog fresh(nullptr);
  EXPECT_EQ(fresh.Connection(), nullptr);
  EXPECT_EQ(fresh.Count(), 3);
  EXPECT_FALSE(fresh.KeepPassword());
  EXPECT_TRUE(fresh.UseRegistry());
  EXPECT_TRUE(fresh.HistoryOnlyServerList());
  EXPECT_TRUE(fresh.DialogFlag());
  EXPECT_EQ(fresh.LabelSet(), 1);
  EXPECT_EQ(fresh.ServerEnumerator(), nullptr);
  EXPECT_EQ(fresh.GetKeyPath(), "");
  EXPECT_EQ(fresh.GetServerValueName(), "Server");
  EXPECT_EQ(fresh.GetServerListKey(), "Connect");
  EXPECT_EQ(fresh.GetApplicationKey(), "Connect\\TervaneDialogTest");
  EXPECT_EQ(dialog->GetServerListKey(), root + "Connect");
}

TEST_F(ConnectDialogTest, ExecuteWithoutAConnectionRaises) {
  TCustomConnectDialog alone(nullptr);
  EXPECT_THROW(alone.Execute(), EDatabaseError);
  EXPECT_EQ(RaisedMessage([&] { alone.Execute(); }), "Connection is not defined");
}

// A connection freed first clears itself from the dialog; a dialog freed first leaves nothing
// behind in its connection (ASan sees either on host).
TEST_F(ConnectDialogTest, ADialogAndItsConnectionMayGoInEitherOrder) {
  auto other = std::make_unique<TCustomDAConnection>(nullptr);
  dialog->SetConnection(other.get());
  other.reset();
  EXPECT_EQ(dialog->Connection(), nullptr);
  EXPECT_EQ(RaisedMessage([&] { dialog->Execute(); }), "Connection is not defined");

  other = std::make_unique<TCustomDAConnection>(nullptr);
  auto gone = std::make_unique<TCustomConnectDialog>(nullptr);
  gone->SetConnection(other.get());
  other->SetConnectDialog(gone.get());
  gone.reset();
  EXPECT_EQ(other->ConnectDialog(), nullptr);
  other.reset();
}

// Without a hook nothing shows: not confirmed, the connection as it was.
TEST_F(ConnectDialogTest, WithoutAHookTheDialogAnswersFalseAndChangesNothing) {
  EXPECT_FALSE(dialog->Execute());
  EXPECT_EQ(connection.Username(), "scott");
  EXPECT_EQ(connection.Password(), "tiger");
  EXPECT_EQ(connection.Server(), "db1");
  EXPECT_FALSE(connection.Connected());
}

// What the user changed stays when confirmed; a cancel or a failure puts everything back.
TEST_F(ConnectDialogTest, ACancelledOrFailedDialogPutsTheSettingsBack) {
  const struct Case {
    const char* name;
    bool confirm;
    bool fail;
    const char* username;
    const char* password;
    const char* server;
  } cases[] = {
      {"confirmed", true, false, "anna", "secret", "db7"},
      {"cancelled", false, false, "scott", "tiger", "db1"},
      {"failed", false, true, "scott", "tiger", "db1"},
  };
  Attend();
  for (const Case& c : cases) {
    connection.SetUsername("scott");
    connection.SetPassword("tiger");
    connection.SetServer("db1");
    user.confirm = c.confirm;
    user.act = [&c](TCustomDAConnection& target) {
      target.SetUsername("anna");
      target.SetPassword("secret");
      target.SetServer("db7");
      if (c.fail) throw EDatabaseError("the form failed");
    };
    if (c.fail)
      EXPECT_EQ(RaisedMessage([&] { dialog->Execute(); }), "the form failed") << c.name;
    else
      EXPECT_EQ(dialog->Execute(), c.confirm) << c.name;
    EXPECT_EQ(connection.Username(), c.username) << c.name;
    EXPECT_EQ(connection.Password(), c.password) << c.name;
    EXPECT_EQ(connection.Server(), c.server) << c.name;
  }
}

// The form sees the password only when it is kept, or when the registry is not used at all.
TEST_F(ConnectDialogTest, TheFormSeesThePasswordOnlyWhenItIsKept) {
  const struct Case {
    bool keepPassword;
    bool useRegistry;
    const char* seen;
  } cases[] = {{false, true, ""}, {true, true, "tiger"}, {false, false, "tiger"}};
  Attend();
  for (const Case& c : cases) {
    dialog->SetKeepPassword(c.keepPassword);
    dialog->SetUseRegistry(c.useRegistry);
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(user.seenPassword, c.seen) << c.keepPassword << c.useRegistry;
    EXPECT_EQ(user.seenUsername, "scott");
    EXPECT_EQ(connection.Password(), "tiger");
  }
}

TEST_F(ConnectDialogTest, TextsKeepAtMost49CharactersAndLabelSet0KeepsThem) {
  dialog->SetCaption("Login");
  dialog->SetLabelSet(0);
  EXPECT_EQ(dialog->LabelSet(), 0);
  EXPECT_EQ(dialog->Caption(), "Login");

  const AnsiString longText(60, 'x');
  dialog->SetServerLabel(longText);
  EXPECT_EQ(dialog->ServerLabel(), longText.substr(0, 49));
  // A double-byte character (code page 949) that would end past the 49th byte goes whole.
  const AnsiString hangul = AnsiString(48, 'a') + "\xC7\xD1";
  dialog->SetCancelButton(hangul);
  EXPECT_EQ(dialog->CancelButton(), AnsiString(48, 'a'));
  dialog->SetConnectButton(AnsiString(47, 'a') + "\xC7\xD1" + "b");
  EXPECT_EQ(dialog->ConnectButton(), AnsiString(47, 'a') + "\xC7\xD1");
}

// The base names no enumerator: asking the network for servers asserts.
TEST_F(ConnectDialogTest, TheBaseDialogNamesNoEnumerator) {
  TCustomConnectDialog base(nullptr);
  base.SetHistoryOnlyServerList(false);
  TStringList list;
  EXPECT_THAT(RaisedMessage([&] { base.GetServerList(list); }), StartsWith("Must be overrided"));
  EXPECT_THROW(base.GetServerEnumeratorClass(), EAssertionFailed);
}

// The enumerator of the dialog's class is made once and kept; another class replaces it; an
// empty answer leaves the list to the history (none here).
TEST_F(ConnectDialogTest, TheServerListComesFromTheEnumeratorOrTheHistory) {
  TStringList list;
  dialog->GetServerList(list);
  EXPECT_EQ(dialog->ServerEnumerator(), nullptr);
  EXPECT_THAT(ListLines(list), IsEmpty());

  dialog->SetHistoryOnlyServerList(false);
  dialog->GetServerList(list);
  EXPECT_THAT(ListLines(list), ElementsAre("db2", "db1"));
  TCRServerEnumerator* made = dialog->ServerEnumerator();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(IsExactly<TListingEnumerator>(*made));
  dialog->GetServerList(list);
  EXPECT_EQ(dialog->ServerEnumerator(), made);

  dialog->enumeratorClass = TCRServerEnumeratorClass::Of<TSilentEnumerator>();
  dialog->GetServerList(list);
  ASSERT_NE(dialog->ServerEnumerator(), nullptr);
  EXPECT_TRUE(IsExactly<TSilentEnumerator>(*dialog->ServerEnumerator()));
  EXPECT_THAT(ListLines(list), IsEmpty());
}

}  // namespace
}  // namespace tervane::testing
