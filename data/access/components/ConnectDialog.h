#pragma once
// TCustomConnectDialog: the non-visual part of the login dialog a connection shows when it
// connects with its login prompt on. It remembers each application's user name and server in
// the current user's registry, keeps a history of servers for the server list, gives the
// dialog's texts in one of eight languages from the program's string table, supplies the server
// list, and puts the connection's settings back when the user cancels.
//
// The dialog form itself is not part of the components: Execute shows it through
// ConnectDialogHook, which a dialog module installs; without one the dialog answers that it was
// not confirmed.
//
// Registry layout under the current user's root, for a dialog class whose key path is P:
//   P + "Connect\" + application name   "Username", and the server value ("Server")
//   P + "Connect"                       the history "Server 1", "Server 2", ... newest first
// A key that cannot be opened for reading is tried once more with the maker's former word in
// place of its current one (a provider's dialog names both).

#include <memory>

#include "data/access/network/ServerEnumerator.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

class TCustomDAConnection;
class TCustomConnectDialog;
class TRegistry;

// Shows the dialog form for `dialog` and answers whether the user confirmed it.
using TConnectDialogHook = TDelegate<bool(TCustomConnectDialog& dialog)>;
// Process-wide; empty unless a dialog module installs one.
extern TConnectDialogHook ConnectDialogHook;

class TCustomConnectDialog : public TComponent {
  TERVANE_CLASS(TCustomConnectDialog, TComponent)

 public:
  // The texts of label set 1 (English).
  explicit TCustomConnectDialog(TComponent* owner);
  ~TCustomConnectDialog() override;

  // Not owned; the connection sets it before Execute. Cleared when that connection is freed.
  TCustomDAConnection* Connection() const { return connection_; }
  void SetConnection(TCustomDAConnection* value);

  // For the dialog form; not read here.
  SmallInt Count() const { return count_; }
  void SetCount(SmallInt value) { count_ = value; }
  bool DialogFlag() const { return dialogFlag_; }
  void SetDialogFlag(bool value) { dialogFlag_ = value; }

  // Off: Execute clears the connection's password before the dialog shows.
  bool KeepPassword() const { return keepPassword_; }
  void SetKeepPassword(bool value) { keepPassword_ = value; }
  // Whether Execute reads and writes the registry.
  bool UseRegistry() const { return useRegistry_; }
  void SetUseRegistry(bool value) { useRegistry_ = value; }
  // On: the server list is the history alone, without asking the network.
  bool HistoryOnlyServerList() const { return historyOnlyServerList_; }
  void SetHistoryOnlyServerList(bool value) { historyOnlyServerList_ = value; }

  // 0 keeps the texts; 1 (or any value without its own block) English, 2 French, 3 German,
  // 4 Italian, 5 Polish, 6 Portuguese, 7 Russian, 8 Spanish.
  Byte LabelSet() const { return labelSet_; }
  virtual void SetLabelSet(Byte value);

  // The dialog's texts, each at most 49 characters.
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  const AnsiString& UsernameLabel() const { return usernameLabel_; }
  void SetUsernameLabel(const AnsiString& value);
  const AnsiString& PasswordLabel() const { return passwordLabel_; }
  void SetPasswordLabel(const AnsiString& value);
  const AnsiString& ServerLabel() const { return serverLabel_; }
  void SetServerLabel(const AnsiString& value);
  const AnsiString& ConnectButton() const { return connectButton_; }
  void SetConnectButton(const AnsiString& value);
  const AnsiString& CancelButton() const { return cancelButton_; }
  void SetCancelButton(const AnsiString& value);

  // Owned; made on demand by GetServerList.
  TCRServerEnumerator* ServerEnumerator() const { return serverEnumerator_.get(); }
  virtual void SetServerEnumerator(std::unique_ptr<TCRServerEnumerator> value);
  // A provider's dialog names its enumerator class; the base asserts "Must be overrided".
  virtual TCRServerEnumeratorClass GetServerEnumeratorClass();

  // Registry keys and names.
  virtual AnsiString GetKeyPath();
  virtual AnsiString GetServerValueName();
  virtual AnsiString GetServerListKey();
  AnsiString GetApplicationKey();

  // Writes the connection's server as Server 1 and the history after it, without the entries
  // that equal it (ignoring case). Only when the connection has a server.
  virtual void SaveServerList();
  // Replaces `list` with the history; leaves it as it is when the history key cannot be opened.
  virtual void LoadServerList(TStrings& list);
  // The connection's user name and server into, and out of, the open application key.
  virtual void SaveInfoToRegistry(TRegistry& registry);
  virtual void LoadInfoFromRegistry(TRegistry& registry);

  // Shows the dialog for the connection and answers whether the user confirmed; the database
  // error "Connection is not defined" without a connection. Unless confirmed, the connection's
  // user name, password and server are as before, whatever happened in between.
  virtual bool Execute();

  // The machines the enumerator finds (unless HistoryOnlyServerList), else the history.
  virtual void GetServerList(TStrings& list);

 protected:
  // The word of the maker in a provider's key path, and the word it replaced; the base has none.
  virtual AnsiString GetMakerWord();
  virtual AnsiString GetFormerMakerWord();

  // Opens `key` for reading, falling back to the key under the maker's former word.
  bool OpenKeyForReading(TRegistry& registry, const AnsiString& key);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TCustomDAConnection* connection_ = nullptr;
  SmallInt count_ = 3;
  bool keepPassword_ = false;
  bool useRegistry_ = true;
  bool historyOnlyServerList_ = true;
  bool dialogFlag_ = true;
  Byte labelSet_ = 0;
  AnsiString caption_;
  AnsiString usernameLabel_;
  AnsiString passwordLabel_;
  AnsiString serverLabel_;
  AnsiString connectButton_;
  AnsiString cancelButton_;
  std::unique_ptr<TCRServerEnumerator> serverEnumerator_;
};

using TConnectDialogClass = TMetaClass<TCustomConnectDialog, TComponent*>;

}  // namespace tervane
