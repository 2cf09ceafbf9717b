#pragma once
// A connect dialog with a key path of the test's own (removed afterwards), a dialog hook that
// plays the user, enumerators that list fixed machines, and the application's name.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/access/components/ConnectDialog.h"
#include "data/access/components/DAConnection.h"
#include "data/access/network/ServerEnumerator.h"
#include "data/access/tests/ListLines.h"
#include "data/memory/store/RecordStore.h"
#include "platform/classes/Strings.h"
#include "platform/system/Process.h"
#include "platform/text/NumberText.h"

namespace tervane::testing {

// Deletes a key of the current user with everything under it (Windows; nothing elsewhere).
void DeleteUserRegistryTree(const AnsiString& key);

class TListingEnumerator : public TCRServerEnumerator {
  TERVANE_CLASS(TListingEnumerator, TCRServerEnumerator)
 public:
  void GetServerList(TStrings& list) override {
    list.Clear();
    list.Add("db2");
    list.Add("db1");
  }
};

class TSilentEnumerator : public TCRServerEnumerator {
  TERVANE_CLASS(TSilentEnumerator, TCRServerEnumerator)
};

class TTestConnectDialog : public TCustomConnectDialog {
  TERVANE_CLASS(TTestConnectDialog, TCustomConnectDialog)

 public:
  using TCustomConnectDialog::TCustomConnectDialog;

  AnsiString GetKeyPath() override { return keyPath; }
  TCRServerEnumeratorClass GetServerEnumeratorClass() override { return enumeratorClass; }
  using TCustomConnectDialog::OpenKeyForReading;

  AnsiString keyPath;
  AnsiString makerWord;
  AnsiString formerMakerWord;
  TCRServerEnumeratorClass enumeratorClass = TCRServerEnumeratorClass::Of<TListingEnumerator>();

 protected:
  AnsiString GetMakerWord() override { return makerWord; }
  AnsiString GetFormerMakerWord() override { return formerMakerWord; }
};

// The user at the dialog form: sees the connection as the form would, may change it, answers.
struct TDialogUser {
  bool Show(TCustomConnectDialog& dialog) {
    ++shown;
    auto& connection = *dialog.Connection();
    seenUsername = connection.Username();
    seenPassword = connection.Password();
    seenServer = connection.Server();
    if (act) act(connection);
    return confirm;
  }

  bool confirm = false;
  std::function<void(TCustomDAConnection&)> act;
  Integer shown = 0;
  AnsiString seenUsername;
  AnsiString seenPassword;
  AnsiString seenServer;
};

inline AnsiString TestApplicationName() { return "TervaneDialogTest"; }

class ConnectDialogTest : public ::testing::Test {
 protected:
  ConnectDialogTest()
      : root("Software\\TervaneTest\\" + IntToStr(GetCurrentProcessId()) + "\\"),
        connection(nullptr),
        dialog(std::make_unique<TTestConnectDialog>(nullptr)) {
    DeleteUserRegistryTree(root);
    savedApplicationName = ApplicationNameProc;
    ApplicationNameProc = &TestApplicationName;
    connection.SetUsername("scott");
    connection.SetPassword("tiger");
    connection.SetServer("db1");
    dialog->keyPath = root;
    dialog->SetConnection(&connection);
  }
  ~ConnectDialogTest() override {
    ConnectDialogHook.Clear();
    ApplicationNameProc = savedApplicationName;
    DeleteUserRegistryTree(root);
  }

  // Installs the user as the process's dialog hook.
  void Attend() { ConnectDialogHook = TConnectDialogHook(&user, &TDialogUser::Show); }

  const AnsiString root;
  TApplicationNameProc savedApplicationName = nullptr;
  TCustomDAConnection connection;
  std::unique_ptr<TTestConnectDialog> dialog;
  TDialogUser user;
};

}  // namespace tervane::testing
