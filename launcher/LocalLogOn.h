#pragma once
// The logon form: reads the settings file, points the connection at the central database, lists
// the association's head shops, starts the version check, and on login checks the shop's access
// flag and password against the central database (server mode) or, when the server cannot be
// reached, against the password stored at the last check (local mode), then starts the main
// application and closes.
//
// The queries are set up inside the form's handlers; each connect and each query then waits for
// the server on a thread of its own, while the form goes on being drawn, moved and closed (the
// login button is off meanwhile, and nothing else touches the connection). The start-up queries run once the form
// is first shown and painted, followed by the version reading and the download decision. Only the
// domain query and the local-mode login are guarded; any other database failure leaves its
// handler and the application shows it. In local mode, a central server that cannot be reached
// at start is said once, and until the next start the shop list and the login no longer wait for
// it: the stored password decides.
//
// One login at a time, and one start of the main application: a login made while the version
// list or the download is still coming cancels that transfer, and the main application starts
// once the transfer has left the stack; after it the form fetches and starts nothing more and
// closes. A close asked for during a wait is carried out the same way (see FormClose).

#include <functional>
#include <initializer_list>
#include <utility>

#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "launcher/VersionCheck.h"
#include "platform/internet/HttpClient.h"
#include "platform/internet/IcmpClient.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

class TIniFile;
class TfrmFileDown;

// The login id ("LoginIP": shop code and branch code) and the shop code taken from it once at
// start-up; the access check uses the shop actually chosen (see BBOkClick).
extern AnsiString LoginId;
extern AnsiString ShopCode;

class TfrmLocalLogOn : public TForm {
  TERVANE_CLASS(TfrmLocalLogOn, TForm)

 public:
  explicit TfrmLocalLogOn(TComponent* owner);

  // Controls, in their creation order.
  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel5;
  TEdit* EdtLoginName;
  TEdit* Edit1;
  TComboBox* CmbName;
  TEdit* EdtPass;
  TPanel* Panel6;
  TSpeedButton* BBOK;
  TPanel* Panel7;
  TSpeedButton* BBCancel;
  TLabel* Label1;
  // Components.
  TIdIcmpClient* CmpClient;
  TsSkinManager* sSkinManager1;
  TsSkinProvider* sSkinProvider1;
  TIdHTTP* IdHTTP1;
  TUniConnection* UMain;
  TPostgreSQLUniProvider* PostgreSQLUniProvider1;
  TUniQuery* Query1;
  TUniQuery* QryCfgSave;
  TUniQuery* QryDomain;
  TUniQuery* QryShop;

  // Form state.
  AnsiString LocationMode;
  AnsiString DomainName;
  AnsiString AssociationId;
  AnsiString LocalPassword;
  // The installed and listed versions and the file chosen for download.
  TVersionCheck Versions;
  // Whether the start-up queries and the download decision have run.
  bool StartedUp() const { return startedUp_; }

  // Event handlers.
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDestroy(TObject* sender);
  void BBOkClick(TObject* sender);
  void BBCancelClick(TObject* sender);
  void EdtPassKeyPress(TObject* sender, char& key);
  void EdtPassEnter(TObject* sender);
  void EdtPassExit(TObject* sender);
  void EdtLoginNameKeyPress(TObject* sender, char& key);
  void EdtLoginNameEnter(TObject* sender);
  void Edit1KeyPress(TObject* sender, char& key);
  void CmbNameClick(TObject* sender);
  void CmbNameExit(TObject* sender);

  // The version routines of the update road, run at the end of FormCreate.
  void GetFileVersion(AnsiString& text);
  void versioncheck(TIdHTTP* http);
  void GetHiworksDllVersion(AnsiString& text);

  // Not wired to any event.
  AnsiString VDNetGetIP(const AnsiString& hostName);
  void CmbEmpKeyPress(TObject* sender, char& key);
  void CmbEmpSelect(TObject* sender);
  void DBAfterConnect(TObject* sender);

 protected:
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The start-up after the first show: the domain and shop queries, the version reading and the
  // download decision.
  void StartUp();
  void ReadShops();
  // Keeps the host the server names for the next start, when it is a bare host.
  void KeepServersDomain(TIniFile& settings);
  // Closes `query`, replaces its SQL with `lines` and opens it with the named parameters.
  void RunQuery(TUniQuery* query, std::initializer_list<const char*> lines,
                std::initializer_list<std::pair<const char*, AnsiString>> params);
  // The access query for `shopCode`; answers its first field.
  AnsiString ReadAccess(const AnsiString& shopCode);
  // The stored password of `loginId`; answers its first field.
  AnsiString ReadPassword(const AnsiString& loginId);
  // Starts the main application when `password` is the one typed, else says it is wrong.
  void CompareAndStart(const AnsiString& password);
  void ShowAccessRefused();
  void ShowAccessNotSet();
  void ShowWrongPassword();
  void LoadGlyph(TSpeedButton* button, const char* resourceName);

  // Runs `work` on UMain (a connect, a query) on a thread of its own while this thread processes
  // messages.
  void RunAside(const std::function<void()>& work);
  // Whether a connect, a query or a transfer of this form is under way (on the stack below a handler).
  bool Waiting() const;
  // A login has been accepted, or the form was closed: nothing more is started or fetched.
  bool Ending() const { return startAsked_ || closeAsked_; }
  // Cancels the version list's or the download's transfer under way.
  void CancelTransfers();
  // Starts the main application now, or once the transfer under way has been cancelled.
  void RequestStart();
  // Carries out a start or a close asked for during a wait, once nothing waits any more.
  void AfterWait();
  void DownloadEnded(TObject* sender);

  bool startUpPosted_ = false;
  bool startUpRan_ = false;
  bool startedUp_ = false;
  // Local mode, and the central server could not be reached at start.
  bool serverAway_ = false;

  // A thread of its own holds UMain and its queries (RunAside).
  bool databaseAside_ = false;
  // The version list is being fetched with IdHTTP1.
  bool fetchingVersions_ = false;
  // The download form of this start, until it is freed.
  TfrmFileDown* download_ = nullptr;
  bool loggingIn_ = false;
  // A login was asked for while the connection was another thread's: it runs once it is free.
  bool loginDeferred_ = false;
  // The password was right; the main application has been started.
  bool startAsked_ = false;
  bool started_ = false;
  // The form was closed while it waited; it has been closed for good.
  bool closeAsked_ = false;
  bool closed_ = false;
};

}  // namespace tervane
