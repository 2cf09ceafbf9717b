#include "launcher/LocalLogOn.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <exception>

#include "launcher/BackgroundWork.h"
#include "launcher/Deployment.h"
#include "launcher/FileDown.h"
#include "launcher/LauncherSkinning.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ScreenFit.h"
#include "launcher/WebAddress.h"
#include "platform/classes/Files.h"
#include "platform/core/ScopeExit.h"
#include "platform/system/IniFile.h"
#include "platform/system/ResourceStream.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/controls/Dialogs.h"

namespace tervane {

AnsiString LoginId;
AnsiString ShopCode;

namespace {

constexpr TColor kCaptionPanelColor = 13225610;
constexpr TColor kButtonPanelColor = 16436655;
constexpr TColor kFocusedEditColor = 13565951;  // light yellow

// Posted by the first show: the start-up runs once the form is on the screen.
constexpr Cardinal kStartUpMessage = WM_APP + 0x111;
// Posted once the connection is free again after a login asked for while it was not.
constexpr Cardinal kDeferredLoginMessage = WM_APP + 0x112;

bool SettingsFileExists() { return FileExists(product::kSettingsFile); }

AnsiString ReadSetting(TIniFile& settings, const char* key, const char* defaultValue) {
  return settings.ReadString(product::kSettingsSection, key, defaultValue);
}

void WriteSetting(TIniFile& settings, const char* key, const AnsiString& value) {
  settings.WriteString(product::kSettingsSection, key, value);
}

void UseFixedFont(TFont* font, Integer height) {
  font->SetName(launcher_text::kFixedFont);
  font->SetCharset(HANGEUL_CHARSET);
  font->SetHeight(height);
}

}  // namespace

TfrmLocalLogOn::TfrmLocalLogOn(TComponent* owner) : TForm(owner) {
  TComponentLoader loader;
  loader.Add(this);
  SetName("frmLocalLogOn");
  SetCaption(launcher_text::kLogonCaption);
  SetHint(launcher_text::kLogonHint);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu, biMinimize});
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetScaled(false);
  SetColor(clBtnFace);
  UseFixedFont(Font(), -13);
  SetClientWidth(340);
  SetClientHeight(184);
  OnCreate = TNotifyEvent(this, &TfrmLocalLogOn::FormCreate);
  OnShow = TNotifyEvent(this, &TfrmLocalLogOn::FormShow);
  OnClose = TCloseEvent(this, &TfrmLocalLogOn::FormClose);
  OnDestroy = TNotifyEvent(this, &TfrmLocalLogOn::FormDestroy);

  auto panel = [&](TPanel*& field, const char* name, TWinControl* parent, TRect bounds, TColor color,
                   const char* caption, Integer tabOrder) {
    field = loader.Add(new TPanel(this));
    field->SetName(name);
    field->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    field->SetColor(color);
    field->SetCaption(caption);
    field->SetTabOrder(tabOrder);
    field->SetParent(parent);
  };
  panel(Panel1, "Panel1", this, Rect(0, 0, 340, 184), 13434053, "", 0);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);
  panel(Panel2, "Panel2", Panel1, Bounds(25, 16, 80, 22), kCaptionPanelColor, launcher_text::kDbPath, 3);
  panel(Panel3, "Panel3", Panel1, Bounds(25, 41, 80, 22), kCaptionPanelColor, launcher_text::kShopId, 4);
  panel(Panel5, "Panel5", Panel1, Bounds(25, 66, 80, 22), kCaptionPanelColor, launcher_text::kPassword, 5);

  auto edit = [&](TEdit*& field, const char* name, TRect bounds, TColor color, Integer tabOrder) {
    field = loader.Add(new TEdit(this));
    field->SetName(name);
    field->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    field->SetColor(color);
    field->SetTabOrder(tabOrder);
    field->SetParent(Panel1);
  };
  edit(EdtLoginName, "EdtLoginName", Bounds(111, 16, 149, 21), clWhite, 0);
  // It lies under Edit1, out of sight: Tab must not take the keys there, where Enter would write
  // them to the settings file.
  EdtLoginName->SetTabStop(false);
  EdtLoginName->OnKeyPress = TKeyPressEvent(this, &TfrmLocalLogOn::EdtLoginNameKeyPress);
  EdtLoginName->OnEnter = TNotifyEvent(this, &TfrmLocalLogOn::EdtLoginNameEnter);
  edit(Edit1, "Edit1", Bounds(111, 16, 203, 21), kFocusedEditColor, 8);
  Edit1->SetEnabled(false);
  Edit1->SetText(launcher_text::kProductFolderText);
  Edit1->OnKeyPress = TKeyPressEvent(this, &TfrmLocalLogOn::Edit1KeyPress);

  CmbName = loader.Add(new TComboBox(this));
  CmbName->SetName("CmbName");
  CmbName->SetBounds(111, 41, 203, 21);
  CmbName->SetTabOrder(1);
  CmbName->SetParent(Panel1);
  CmbName->OnKeyPress = TKeyPressEvent(this, &TfrmLocalLogOn::Edit1KeyPress);
  CmbName->OnClick = TNotifyEvent(this, &TfrmLocalLogOn::CmbNameClick);
  CmbName->OnExit = TNotifyEvent(this, &TfrmLocalLogOn::CmbNameExit);

  edit(EdtPass, "EdtPass", Bounds(111, 66, 203, 21), clWhite, 2);
  EdtPass->SetPasswordChar('*');
  EdtPass->OnKeyPress = TKeyPressEvent(this, &TfrmLocalLogOn::EdtPassKeyPress);
  EdtPass->OnEnter = TNotifyEvent(this, &TfrmLocalLogOn::EdtPassEnter);
  EdtPass->OnExit = TNotifyEvent(this, &TfrmLocalLogOn::EdtPassExit);

  auto speedButton = [&](TPanel*& holder, const char* holderName, TRect holderBounds, Integer tabOrder,
                         TSpeedButton*& field, const char* name, const char* caption, const char* glyph) {
    panel(holder, holderName, Panel1, holderBounds, kButtonPanelColor, "", tabOrder);
    field = loader.Add(new TSpeedButton(this));
    field->SetName(name);
    field->SetBounds(1, 1, 104, 40);
    field->SetCaption(caption);
    field->SetFlat(true);
    LoadGlyph(field, glyph);
    field->SetParent(holder);
  };
  speedButton(Panel6, "Panel6", Bounds(89, 96, 107, 41), 6, BBOK, "BBOK", launcher_text::kLogin, "LOGIN_GLYPH");
  BBOK->OnClick = TNotifyEvent(this, &TfrmLocalLogOn::BBOkClick);
  speedButton(Panel7, "Panel7", Bounds(206, 96, 107, 41), 7, BBCancel, "BBCancel", launcher_text::kQuit, "QUIT_GLYPH");
  BBCancel->OnClick = TNotifyEvent(this, &TfrmLocalLogOn::BBCancelClick);

  Label1 = loader.Add(new TLabel(this));
  Label1->SetName("Label1");
  Label1->SetAutoSize(false);
  Label1->SetBounds(62, 150, 212, 16);
  Label1->SetParentFont(false);
  UseFixedFont(Label1->Font(), -16);
  Label1->Font()->SetStyle({fsBold});
  Label1->Font()->SetColor(clBlue);
  AnsiString customerCentre = launcher_text::kCustomerCentrePrefix;
  customerCentre.append(deployment::kCustomerCentreTelephone);
  Label1->SetCaption(customerCentre);
  Label1->SetParent(Panel1);

  // Creating the ICMP client starts the socket layer; nothing sends through it.
  CmpClient = loader.Add(new TIdIcmpClient(this));
  CmpClient->SetName("CmpClient");
  CmpClient->SetHost(deployment::kMakerWebHost);

  // The stored skin is the program's own: its packed data is the TERVANE_SKIN resource. Loaded
  // applies it once the whole form is read.
  sSkinManager1 = loader.Add(new TsSkinManager(this));
  sSkinManager1->SetName("sSkinManager1");
  ApplyStoredSkin(*sSkinManager1);

  sSkinProvider1 = loader.Add(new TsSkinProvider(this));
  sSkinProvider1->SetName("sSkinProvider1");
  sSkinProvider1->SkinData()->SetSkinSection("FORM");

  IdHTTP1 = loader.Add(new TIdHTTP(this));
  IdHTTP1->SetName("IdHTTP1");
  IdHTTP1->SetReadTimeout(0);
  IdHTTP1->SetAllowCookies(true);

  UMain = loader.Add(new TUniConnection(this));
  UMain->SetName("UMain");
  UMain->SetProviderName("PostgreSQL");
  UMain->SpecificOptions().Add("PostgreSQL.UseUnicode=True");
  UMain->SetLoginPrompt(false);

  PostgreSQLUniProvider1 = loader.Add(new TPostgreSQLUniProvider(this));
  PostgreSQLUniProvider1->SetName("PostgreSQLUniProvider1");

  auto query = [&](TUniQuery*& field, const char* name) {
    field = loader.Add(new TUniQuery(this));
    field->SetName(name);
    field->SetConnection(UMain);
  };
  query(Query1, "Query1");
  query(QryCfgSave, "QryCfgSave");
  query(QryDomain, "QryDomain");
  query(QryShop, "QryShop");

  SetActiveControl(CmbName);
  loader.Finish();
}

void TfrmLocalLogOn::LoadGlyph(TSpeedButton* button, const char* resourceName) {
  TResourceStream stream(::GetModuleHandleA(nullptr), resourceName);
  TBitmap glyph;
  glyph.LoadFromStream(stream);
  button->SetGlyph(glyph);
}

void TfrmLocalLogOn::RunQuery(TUniQuery* query, std::initializer_list<const char*> lines,
                              std::initializer_list<std::pair<const char*, AnsiString>> params) {
  query->Close();
  query->SQL().Clear();
  for (const char* line : lines) query->SQL().Add(line);
  for (const auto& [name, value] : params) query->ParamByName(name)->SetAsString(value);
  // The open connects a closed connection first; both wait for the server aside.
  RunAside([query] { query->Open(); });
}

void TfrmLocalLogOn::FormCreate(TObject*) {
  TIniFile settings(product::kSettingsFile);
  if (SettingsFileExists()) {
    LoginId = ReadSetting(settings, "LoginIP", "ERROR");
    LocationMode = ReadSetting(settings, "DBLocate", "ERROR");
    DomainName = ReadSetting(settings, "Domain_Name", "ERROR");
    // The host goes into the connection and into the URL of the program that is fetched and run:
    // a stored value that is no bare host counts as none (as when the server names one, below).
    if (!IsHostName(DomainName)) DomainName = "ERROR";
    ShopCode = LoginId.substr(0, 7);
  }
  if (DomainName == "ERROR") {
    UMain->SetServer(deployment::kDefaultServerHost);
    DomainName = deployment::kDefaultServerHost;
  } else {
    UMain->SetServer(DomainName);
  }
  UMain->SetDatabase(product::kDatabase);
  UMain->SetPassword(product::kDatabasePassword);
  UMain->SetPort(product::kDatabasePort);
  UMain->SetUsername(product::kDatabaseUser);
}

void TfrmLocalLogOn::KeepServersDomain(TIniFile& settings) {
  RunQuery(QryDomain, {"select * from tb_version"}, {});
  const AnsiString domain = QryDomain->Fields().Fields(1)->AsString();
  // The host goes into the connection and into the URL of the program that is fetched and run:
  // a value carrying a port, a path or user information would change where that comes from.
  if (IsHostName(domain)) WriteSetting(settings, "Domain_Name", domain);
}

void TfrmLocalLogOn::ReadShops() {
  RunQuery(QryShop, {"select johap_cid from tb_usercfg", "where shop_code=:shop_code and johap='Yes'"},
           {{"shop_code", LoginId.substr(0, 7)}});
  if (QryShop->RecordCount() > 0) {
    AssociationId = QryShop->Fields().Fields(0)->AsString();
    RunQuery(QryShop,
             {"select a.shop_name from tb_user a,tb_usercfg b", "where a.shop_code=b.shop_code and",
              "a.shop_branch='001' and b.johap_cid=:johap_cid"},
             {{"johap_cid", AssociationId}});
    while (!QryShop->Eof()) {
      CmbName->Items()->Add(QryShop->Fields().Fields(0)->AsString());
      QryShop->Next();
    }
    // All shops while they fit on the work area; a long list scrolls instead of covering the
    // screen.
    const TPoint boxTop = CmbName->ClientToScreen(Point(0, 0));
    const TRect area = Screen->WorkAreaRect();
    CmbName->SetDropDownCount(DropDownRowsThatFit(QryShop->RecordCount(), boxTop.Y, boxTop.Y + CmbName->Height(),
                                                  area.Top, area.Bottom, CmbName->ItemHeight()));
  }
  RunQuery(QryShop, {"select shop_name from tb_user", "where shop_code=:shop_code and shop_branch='001'"},
           {{"shop_code", ShopCode}});
  CmbName->SetText(QryShop->Fields().Fields(0)->AsString());
}

void TfrmLocalLogOn::StartUp() {
  // The form and its controls are painted before anything waits for the server.
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Whichever way it ends; a start or close asked for during its waits is carried out then.
  const TScopeExit ended([this] {
    startedUp_ = true;
    AfterWait();
  });
  TIniFile settings(product::kSettingsFile);
  try {
    // The server names its own address for the next start; any failure here is silent. What the
    // settings file holds stays: a server down for one start must not cost the shop its address.
    try {
      KeepServersDomain(settings);
    } catch (const std::exception&) {
      if (Ending()) return;
      if (!IsHostName(ReadSetting(settings, "Domain_Name", "")))
        WriteSetting(settings, "Domain_Name", deployment::kDefaultServerHost);
      serverAway_ = LocationMode == "L" && !UMain->Connected();
    }
    if (Ending()) return;
    if (serverAway_) {
      // Local mode is for this: the shop of the settings file logs in with the stored password.
      CmbName->SetText(ShopCode);
      AnsiString message = launcher_text::kServerUnreachable;
      message.append("\r").append(launcher_text::kStoredPasswordDecides);
      ShowMessage(message);
    } else {
      ReadShops();
    }
    if (Ending()) return;
    AnsiString version;
    GetFileVersion(version);
    {
      fetchingVersions_ = true;
      const TScopeExit fetched([this] { fetchingVersions_ = false; });
      versioncheck(IdHTTP1);
    }
    if (Ending()) return;
    GetHiworksDllVersion(version);
  } catch (const std::exception&) {
    if (Ending()) return;
    // As a create handler's failure: shown by the application, the rest of the start-up skipped.
    Application->HandleException(this);
  }
  if (Ending()) return;
  startedUp_ = true;
  const AnsiString choice = Versions.ChooseDownload();
  if (choice.empty() || Ending()) return;
  download_ = NewForm<TfrmFileDown>(Application, choice, DomainName);
  download_->FreeNotification(this);
  download_->OnTransferEnd = TNotifyEvent(this, &TfrmLocalLogOn::DownloadEnded);
  download_->Show();
  if (Ending()) return;
  // The download ran as its form became active and that form has closed: the keyboard comes back
  // to this form, which was on the screen before it.
  ::SetForegroundWindow(Handle());
}

void TfrmLocalLogOn::RunAside(const std::function<void()>& work) {
  databaseAside_ = true;
  BBOK->SetEnabled(false);
  const TScopeExit done([this] {
    databaseAside_ = false;
    BBOK->SetEnabled(!startAsked_);
    // After the handler that waited has returned.
    if (loginDeferred_) ::PostMessageA(Handle(), kDeferredLoginMessage, 0, 0);
  });
  TBackgroundWork::Run(work, [this] {
    // Closed during the wait, or the program told to end: the launcher ends now. Neither a connect
    // nor a query can be interrupted, and the connection they hold must not be freed under them:
    // the process ends with that thread.
    if ((closeAsked_ || Application->Terminated()) && Application->MainForm() == this) ::ExitProcess(0);
  });
}

bool TfrmLocalLogOn::Waiting() const {
  return databaseAside_ || fetchingVersions_ || (download_ && download_->Transferring());
}

void TfrmLocalLogOn::CancelTransfers() {
  if (fetchingVersions_) IdHTTP1->Disconnect();
  // Also one whose transfer has not begun: it begins none afterwards.
  if (download_) download_->Close();
}

void TfrmLocalLogOn::RequestStart() {
  startAsked_ = true;
  BBOK->SetEnabled(false);
  CancelTransfers();
  AfterWait();
}

void TfrmLocalLogOn::AfterWait() {
  if (Waiting()) return;
  if (startAsked_) {
    if (started_) return;
    started_ = true;
    Close();
    ::WinExec(product::kMainExeCommandLine, SW_SHOW);
    return;
  }
  if (closeAsked_ && !closed_) {
    closed_ = true;
    Close();
  }
}

void TfrmLocalLogOn::DownloadEnded(TObject*) { AfterWait(); }

void TfrmLocalLogOn::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == opRemove && component == download_) download_ = nullptr;
}

void TfrmLocalLogOn::Dispatch(TMessage& message) {
  if (message.Msg == kStartUpMessage) {
    // Once, from the first show: another program can post the same number.
    if (!startUpRan_) {
      startUpRan_ = true;
      StartUp();
    }
    return;
  }
  if (message.Msg == kDeferredLoginMessage) {
    if (loginDeferred_ && !databaseAside_) {
      loginDeferred_ = false;
      BBOkClick(BBOK);
    }
    return;
  }
  TForm::Dispatch(message);
}

void TfrmLocalLogOn::GetFileVersion(AnsiString& text) { Versions.GetFileVersion(text); }

void TfrmLocalLogOn::versioncheck(TIdHTTP* http) { Versions.versioncheck(*http, DomainName); }

void TfrmLocalLogOn::GetHiworksDllVersion(AnsiString& text) { Versions.GetHiworksDllVersion(text); }

void TfrmLocalLogOn::FormShow(TObject*) {
  Edit1->SetText(LocationMode == "L" ? launcher_text::kLocalMode : launcher_text::kServerMode);
  if (startUpPosted_) return;
  startUpPosted_ = true;
  ::PostMessageA(Handle(), kStartUpMessage, 0, 0);
}

void TfrmLocalLogOn::CmbNameExit(TObject*) {
  // The connection is another thread's, or the form is ending: nothing is checked (the start-up
  // sets the list's text once it has the shops).
  if (databaseAside_ || Ending()) return;
  // Nothing to check the shop against: the login id of the settings file stays.
  if (serverAway_) {
    SelectNext(CmbName, true, true);
    return;
  }
  RunQuery(QryShop,
           {"select a.shop_code                ", "from tb_user a                    ",
            "    ,tb_usercfg b                 ", "where a.shop_code=b.shop_code and ",
            "      a.shop_name=:shop_name and  ", "      b.johap_cid=:johap_cid and  ",
            "      a.shop_branch='001'       "},
           {{"shop_name", CmbName->Text()}, {"johap_cid", AssociationId}});
  if (QryShop->RecordCount() != 1) {
    ShowMessage(launcher_text::kChooseShopAgain);
    CmbName->SetFocus();
    return;
  }
  AnsiString loginId = QryShop->Fields().Fields(0)->AsString();
  loginId.append(product::kHeadBranch);
  TIniFile settings(product::kSettingsFile);
  WriteSetting(settings, "LoginIP", loginId);
  LoginId = loginId;
  // Written as "S" whatever the mode: the next start runs in server mode.
  WriteSetting(settings, "DBLocate", "S");
  // On from the shop list, not from the control the focus is moving to (the active control by
  // now): from the password edit the next control would be the covered EdtLoginName, so a click on
  // the password or a Tab would put the typed password there.
  SelectNext(CmbName, true, true);
}

AnsiString TfrmLocalLogOn::ReadAccess(const AnsiString& shopCode) {
  RunQuery(Query1, {"select access_yn,work_gubun from tb_user", "where shop_code =:shop_code and shop_branch=:shop_branch"},
           {{"shop_code", shopCode}, {"shop_branch", product::kHeadBranch}});
  return Query1->Fields().Fields(0)->AsString();
}

AnsiString TfrmLocalLogOn::ReadPassword(const AnsiString& loginId) {
  RunQuery(Query1, {"select branch_pass from tb_password", "where shop_no=:shop_no"}, {{"shop_no", loginId}});
  return Query1->Fields().Fields(0)->AsString();
}

void TfrmLocalLogOn::ShowAccessRefused() {
  AnsiString message = launcher_text::kAccessRefused;
  message.append("\r").append(deployment::kMakerName).append("(").append(deployment::kCustomerCentreTelephone);
  message.append(launcher_text::kContactSuffix);
  ShowMessage(message);
}

void TfrmLocalLogOn::ShowAccessNotSet() {
  AnsiString message = launcher_text::kAccessNotSet;
  message.append("\r").append(deployment::kMakerName).append("(").append(deployment::kCustomerCentreTelephone);
  message.append(launcher_text::kContactSuffix);
  ShowMessage(message);
}

void TfrmLocalLogOn::ShowWrongPassword() {
  AnsiString message = launcher_text::kWrongPassword;
  message.append("\r").append(launcher_text::kCheckAndRetry);
  ShowMessage(message);
  EdtPass->SelectAll();
}

void TfrmLocalLogOn::CompareAndStart(const AnsiString& password) {
  if (password != EdtPass->Text()) {
    ShowWrongPassword();
    return;
  }
  RequestStart();
}

void TfrmLocalLogOn::BBOkClick(TObject*) {
  // One login at a time (its queries wait for the server while the messages are processed), and
  // none once the form is ending. Asked for while another handler's query holds the connection
  // (an Enter typed right after the click that left the shop list), it runs once that is done.
  if (loggingIn_ || Ending()) return;
  if (databaseAside_) {
    loginDeferred_ = true;
    return;
  }
  loggingIn_ = true;
  const TScopeExit loggedIn([this] { loggingIn_ = false; });
  TIniFile settings(product::kSettingsFile);
  if (EdtPass->Text().empty()) {
    ShowMessage(launcher_text::kEnterPassword);
    EdtPass->SetFocus();
    return;
  }
  if (CmbName->Text().empty()) return;
  // The access flag is that of the shop chosen now (its login id), not of the start-up shop: a
  // refused shop must not log in on the strength of another shop's flag.
  const AnsiString chosenShop = LoginId.substr(0, 7);
  if (LocationMode == "S") {
    const AnsiString access = ReadAccess(chosenShop);
    if (access == "N") {
      ShowAccessRefused();
      return;
    }
    // Neither allowed nor refused: the shop is told, rather than left with a button that does
    // nothing.
    if (access != "Y") {
      ShowAccessNotSet();
      return;
    }
    CompareAndStart(ReadPassword(LoginId));
  } else if (LocationMode == "L") {
    AnsiString password;
    // The password stored at the last check decides when the server cannot be reached.
    auto compareWithStored = [&] {
      if (SettingsFileExists()) LocalPassword = ReadSetting(settings, "LocalPass", "");
      CompareAndStart(LocalPassword);
    };
    if (serverAway_) {
      compareWithStored();
      return;
    }
    try {
      if (ReadAccess(chosenShop) == "N") {
        ShowAccessRefused();
        return;
      }
      password = ReadPassword(LoginId);
      if (SettingsFileExists()) WriteSetting(settings, "LocalPass", password);
    } catch (const std::exception&) {
      compareWithStored();
      return;
    }
    CompareAndStart(password);
  }
}

void TfrmLocalLogOn::BBCancelClick(TObject*) { Close(); }

void TfrmLocalLogOn::EdtPassKeyPress(TObject*, char& key) {
  if (key != '\r') return;
  key = 0;
  BBOkClick(EdtPass);
}

void TfrmLocalLogOn::Edit1KeyPress(TObject*, char& key) {
  if (key != '\r') return;
  key = 0;
  SelectNext(ActiveControl(), true, true);
}

void TfrmLocalLogOn::CmbEmpKeyPress(TObject* sender, char& key) { Edit1KeyPress(sender, key); }

void TfrmLocalLogOn::EdtLoginNameKeyPress(TObject*, char& key) {
  if (key != '\r') return;
  key = 0;
  TIniFile settings(product::kSettingsFile);
  WriteSetting(settings, "LoginAddress", EdtLoginName->Text());
  SelectNext(ActiveControl(), true, true);
}

void TfrmLocalLogOn::EdtPassEnter(TObject*) { EdtPass->SetColor(kFocusedEditColor); }

void TfrmLocalLogOn::EdtPassExit(TObject*) { EdtPass->SetColor(clWhite); }

void TfrmLocalLogOn::EdtLoginNameEnter(TObject*) { EdtLoginName->SetColor(kFocusedEditColor); }

void TfrmLocalLogOn::CmbNameClick(TObject*) { EdtPass->SetFocus(); }

void TfrmLocalLogOn::FormClose(TObject*, TCloseAction& action) {
  if (!Waiting()) {
    action = caFree;
    return;
  }
  // Closed while a connect, a query or a transfer waits below a handler: the form goes from the
  // screen now, the transfer is cancelled, and the form closes once the wait has left the stack
  // (freed now, it would be gone under the handler that waits). A connect or a query cannot be
  // cancelled: in the program the launcher ends at once instead (RunAside).
  closeAsked_ = true;
  CancelTransfers();
  Hide();
  action = caNone;
}

// The socket layer is released by the ICMP client that started it: a WSACleanup of our own on top
// would end a start made by another part of the program.
void TfrmLocalLogOn::FormDestroy(TObject*) {
  FreeComponent(CmpClient);
  CmpClient = nullptr;
}

AnsiString TfrmLocalLogOn::VDNetGetIP(const AnsiString& hostName) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  AnsiString result = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) ? text : "";
  ::freeaddrinfo(found);
  return result;
}

void TfrmLocalLogOn::CmbEmpSelect(TObject*) {}

void TfrmLocalLogOn::DBAfterConnect(TObject*) {}

}  // namespace tervane
