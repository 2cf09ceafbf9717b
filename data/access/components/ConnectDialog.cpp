/*
 * Runs a login for a connection: Execute loads the last user name and server from the registry
 * into the connection, lets the hook show the dialog, and then either saves the confirmed values
 * or puts the old ones back. The connection itself carries the values between these steps, so it
 * must be set first. Registry keys and value names come from small getters, and reading can fall
 * back to a key under a former maker word. The list of servers on offer comes from an enumerator
 * or, failing that, from the saved history.
 */
#include "data/access/components/ConnectDialog.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DAConnection.h"
#include "data/memory/store/RecordStore.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/system/Registry.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "platform/text/ResourceStrings.h"

namespace tervane {

// With no hook set, Execute counts the login as not confirmed and restores the connection's
// values.
TConnectDialogHook ConnectDialogHook;

namespace {

constexpr const char* kModule = "DBAccess";
constexpr const char* kUsernameValue = "Username";

// The dialog holds each text in a field of 49 characters: longer texts are cut, never inside a
// double-byte character.
AnsiString DialogText(const AnsiString& text) {
  constexpr std::size_t kLimit = 49;
  if (text.size() <= kLimit) return text;
  const unsigned codePage = GetAnsiCodePage();
  std::size_t end = 0;
  while (end < text.size()) {
    // A lead byte is measured together with its trail byte: with 48 bytes taken and a double-byte
    // character next, 48 + 2 exceeds 49 and the text ends at 48.
    const std::size_t width = IsDBCSLeadByte(codePage, static_cast<Byte>(text[end])) ? 2 : 1;
    if (end + width > kLimit) break;
    end += width;
  }
  return text.substr(0, end);
}

// The string-table block of a label set: caption, user name, password, server, connect and
// cancel are block + 0 to 5. Negative for set 0, which keeps the texts.
Integer LabelBlock(Byte labelSet) {
  switch (labelSet) {
    case 0: return -1;
    case 2: return 200;  // French
    case 3: return 300;  // German
    case 4: return 400;  // Italian
    case 5: return 500;  // Polish
    case 6: return 600;  // Portuguese
    case 7: return 0;    // Russian
    case 8: return 700;  // Spanish
    // Set 1 lands here, and so does a number above 8; the English cancel text is then string 105.
    default: return 100;  // English
  }
}

// "Server 1", "Server 2", ...
AnsiString HistoryValueName(const AnsiString& serverValueName, Integer number) {
  return Format("%s %d", {serverValueName, number});
}

}  // namespace

TCustomConnectDialog::TCustomConnectDialog(TComponent* owner) : TComponent(owner) {
  // The base's texts: a descendant's SetLabelSet does not exist yet.
  TCustomConnectDialog::SetLabelSet(1);
}

TCustomConnectDialog::~TCustomConnectDialog() = default;

void TCustomConnectDialog::SetConnection(TCustomDAConnection* value) {
  if (value == connection_) return;
  connection_ = value;
  // The link goes both ways and may be the connection's own (its ConnectDialog): it is never
  // removed here, only made.
  if (connection_) FreeNotification(connection_);
}

void TCustomConnectDialog::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Without this the pointer would outlive a destroyed connection; once cleared, Execute reports
  // an undefined connection instead.
  if (operation == opRemove && connection_ && component == connection_) connection_ = nullptr;
}

// Replaces all six texts, so a caller's own texts must be assigned after the set is chosen. Set 0
// only stores the number.
void TCustomConnectDialog::SetLabelSet(Byte value) {
  labelSet_ = value;
  const Integer block = LabelBlock(value);
  if (block < 0) return;
  SetCaption(LoadStr(block));
  SetUsernameLabel(LoadStr(block + 1));
  SetPasswordLabel(LoadStr(block + 2));
  SetServerLabel(LoadStr(block + 3));
  SetConnectButton(LoadStr(block + 4));
  SetCancelButton(LoadStr(block + 5));
}

void TCustomConnectDialog::SetCaption(const AnsiString& value) { caption_ = DialogText(value); }
void TCustomConnectDialog::SetUsernameLabel(const AnsiString& value) { usernameLabel_ = DialogText(value); }
void TCustomConnectDialog::SetPasswordLabel(const AnsiString& value) { passwordLabel_ = DialogText(value); }
void TCustomConnectDialog::SetServerLabel(const AnsiString& value) { serverLabel_ = DialogText(value); }
void TCustomConnectDialog::SetConnectButton(const AnsiString& value) { connectButton_ = DialogText(value); }
void TCustomConnectDialog::SetCancelButton(const AnsiString& value) { cancelButton_ = DialogText(value); }

// Takes ownership; the enumerator held before is destroyed.
void TCustomConnectDialog::SetServerEnumerator(std::unique_ptr<TCRServerEnumerator> value) {
  serverEnumerator_ = std::move(value);
}

TCRServerEnumeratorClass TCustomConnectDialog::GetServerEnumeratorClass() {
  Assert(false, kModule, __LINE__, da_text::SMustBeOverrided);
  return TCRServerEnumeratorClass::Of<TCRServerEnumerator>();
}

// A path given here must end in a backslash, because the key getters append "Connect" to it
// directly.
AnsiString TCustomConnectDialog::GetKeyPath() { return {}; }

AnsiString TCustomConnectDialog::GetServerValueName() { return "Server"; }

AnsiString TCustomConnectDialog::GetServerListKey() { return GetKeyPath() + "Connect"; }

// The login values lie one level below the server list, so applications with the same key path
// share the history but not the last login.
AnsiString TCustomConnectDialog::GetApplicationKey() { return GetKeyPath() + "Connect\\" + GetApplicationName(); }

// An empty word switches off the fallback in OpenKeyForReading.
AnsiString TCustomConnectDialog::GetMakerWord() { return {}; }

AnsiString TCustomConnectDialog::GetFormerMakerWord() { return {}; }

// Creates no key. The fallback replaces the first occurrence of the maker word, found regardless
// of case, and serves reading only: saving goes to the current key, so a confirmed login carries
// old settings over.
bool TCustomConnectDialog::OpenKeyForReading(TRegistry& registry, const AnsiString& key) {
  if (registry.OpenKey(key, false)) return true;
  const AnsiString maker = GetMakerWord();
  if (maker.empty()) return false;
  // Case mapping keeps the byte length of 8-bit text, so the place found is the place in `key`.
  const auto at = AnsiLowerCase(key).find(AnsiLowerCase(maker));
  if (at == AnsiString::npos) return false;
  AnsiString former = key;
  former.replace(at, maker.size(), GetFormerMakerWord());
  return registry.OpenKey(former, false);
}

void TCustomConnectDialog::SaveServerList() {
  if (!connection_) return;
  const AnsiString server = connection_->Server();
  if (server.empty()) return;
  TStringList history;
  // Read completely before the first write, since the loop below reuses the same numbered value
  // names.
  LoadServerList(history);
  TRegistry registry(registry_access::ReadWrite);
  if (!registry.OpenKey(GetServerListKey(), true)) return;
  const AnsiString valueName = GetServerValueName();
  Integer number = 1;
  registry.WriteString(HistoryValueName(valueName, number++), server);
  for (Integer i = 0; i < history.Count(); ++i) {
    const AnsiString entry = history.Strings(i);
    // The current server moves to the front without appearing twice: with history A, B, C and
    // server B, the values become 1 = B, 2 = A, 3 = C.
    if (!AnsiSameText(entry, server)) registry.WriteString(HistoryValueName(valueName, number++), entry);
  }
}

// Leaves the list untouched when no key opens; otherwise its former contents are replaced.
void TCustomConnectDialog::LoadServerList(TStrings& list) {
  TRegistry registry(registry_access::ReadWrite);
  if (!OpenKeyForReading(registry, GetServerListKey())) return;
  list.Clear();
  const AnsiString valueName = GetServerValueName();
  for (Integer number = 1;; ++number) {
    const AnsiString name = HistoryValueName(valueName, number);
    // The numbering must have no gaps: with values 1, 2 and 4 present, only the first two are
    // read.
    if (!registry.ValueExists(name)) break;
    list.Add(registry.ReadString(name));
  }
}

// The password is not written, so it has to come from the connection or the dialog each time.
void TCustomConnectDialog::SaveInfoToRegistry(TRegistry& registry) {
  if (!connection_) return;
  registry.WriteString(kUsernameValue, connection_->Username());
  registry.WriteString(GetServerValueName(), connection_->Server());
}

void TCustomConnectDialog::LoadInfoFromRegistry(TRegistry& registry) {
  if (!connection_) return;
  // A missing value leaves the connection's own setting in place.
  if (registry.ValueExists(kUsernameValue)) connection_->SetUsername(registry.ReadString(kUsernameValue));
  const AnsiString serverValueName = GetServerValueName();
  if (registry.ValueExists(serverValueName)) connection_->SetServer(registry.ReadString(serverValueName));
}

bool TCustomConnectDialog::Execute() {
  if (!connection_) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  TCustomDAConnection& connection = *connection_;
  // Copied before the registry values overwrite them, so that restore can bring back the state
  // before the call.
  const AnsiString oldUsername = connection.Username();
  const AnsiString oldPassword = connection.Password();
  const AnsiString oldServer = connection.Server();
  const auto restore = [&] {
    connection.SetUsername(oldUsername);
    connection.SetPassword(oldPassword);
    connection.SetServer(oldServer);
  };
  // The program never runs inside a development environment, whose special cases (keeping the
  // user name and password of the form, a second hook for its own dialog) therefore never apply.
  bool confirmed = false;
  try {
    if (useRegistry_) {
      TRegistry registry(registry_access::ReadWrite);
      if (OpenKeyForReading(registry, GetApplicationKey())) LoadInfoFromRegistry(registry);
      // A kept password must still belong to the same user: if "admin" was set and "ADMIN" is
      // loaded it stays, but if "guest" is loaded it is emptied.
      if (!keepPassword_ || !AnsiSameText(connection.Username(), oldUsername)) connection.SetPassword(AnsiString());
    }
    if (ConnectDialogHook) confirmed = ConnectDialogHook(*this);
    if (confirmed && useRegistry_) {
      SaveServerList();
      TRegistry registry(registry_access::ReadWrite);
      if (registry.OpenKey(GetApplicationKey(), true)) SaveInfoToRegistry(registry);
    }
  } catch (...) {
    // A failure while saving comes after confirmation and leaves the new login in the connection;
    // an earlier one undoes the changes. Either way the caller gets the exception.
    if (!confirmed) restore();
    throw;
  }
  if (!confirmed) restore();
  return confirmed;
}

void TCustomConnectDialog::GetServerList(TStrings& list) {
  if (!historyOnlyServerList_) {
    const TCRServerEnumeratorClass enumeratorClass = GetServerEnumeratorClass();
    // The enumerator is kept between calls and replaced when its class, compared by the address of
    // its description, is not the one currently asked for.
    if (!serverEnumerator_ || &serverEnumerator_->ClassType() != &enumeratorClass.Info())
      SetServerEnumerator(enumeratorClass.Create());
    serverEnumerator_->GetServerList(list);
    // An empty result falls through to the saved history.
    if (list.Count() > 0) return;
  }
  LoadServerList(list);
}

}  // namespace tervane
