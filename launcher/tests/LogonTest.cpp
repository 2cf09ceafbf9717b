// The logon form against the test cluster (fixture tools/db/fixture.sql) and the launcher's web
// server (tools/launcher-site, whose host the settings name): the shop list, the login in server
// and local mode, the start of the main application (the stub records its command line), and the
// settings file after each flow. Driven as a shop drives it, by clicks at the controls' screen
// positions and typed keys through the system's input queue; message boxes are read and closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "launcher/Deployment.h"
#include "launcher/LauncherSkinning.h"
#include "launcher/LauncherTexts.h"
#include "launcher/LocalLogOn.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/tests/XServerInput.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/menus/PopupMenuWnd.h"
#include "skin/windows/dialogs/DialogHook.h"

// After the project's own <windows.h>.
#include <tlhelp32.h>
#include <winsock2.h>

namespace tervane::test {
namespace {

namespace shop {
inline const char kGanada[] = "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";     // 가나다 판매점 (A000001, Y)
inline const char kRamaba[] = "\xB6\xF3\xB8\xB6\xB9\xD9 \xC6\xC7\xB8\xC5\xC1\xA1";     // 라마바 판매점 (A000002, Y)
inline const char kSaaja[] = "\xBB\xE7\xBE\xC6\xC0\xDA \xC6\xC7\xB8\xC5\xC1\xA1";      // 사아자 판매점 (A000003, N)
inline const char kChakata[] = "\xC2\xF7\xC4\xAB\xC5\xB8 \xC6\xC7\xB8\xC5\xC1\xA1";    // 차카타 판매점 (A000004, empty)
inline const char kGanadaBranch[] = "\xB0\xA1\xB3\xAA\xB4\xD9 2\xC8\xA3\xC1\xA1";       // 가나다 2호점 (branch 002)
}  // namespace shop

constexpr char kStartsFile[] = "C:\\Tervane\\Zulp.starts.txt";
// Nothing listens there: the central server is down.
constexpr char kDownHost[] = "127.0.0.2";

std::string SiteHost() {
  std::string host = FileBytes(SiteFile(".site-address"));
  host.erase(std::remove_if(host.begin(), host.end(), [](char c) { return c == '\r' || c == '\n'; }), host.end());
  return host;
}

std::string Settings(std::initializer_list<std::string> lines) {
  std::string text = "[PRGINFO]\r\n";
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

std::string AccessRefusedText() {
  std::string text = launcher_text::kAccessRefused;
  return text.append("\r").append(deployment::kMakerName).append("(").append(deployment::kCustomerCentreTelephone)
      .append(launcher_text::kContactSuffix);
}

std::string AccessNotSetText() {
  std::string text = launcher_text::kAccessNotSet;
  return text.append("\r").append(deployment::kMakerName).append("(").append(deployment::kCustomerCentreTelephone)
      .append(launcher_text::kContactSuffix);
}

std::string ServerUnreachableText() {
  std::string text = launcher_text::kServerUnreachable;
  return text.append("\r").append(launcher_text::kStoredPasswordDecides);
}

// A database server that takes connections and never answers (hung after accepting): a listening
// socket nobody accepts from; the system completes the connections.
class TSilentServer {
 public:
  explicit TSilentServer(u_short port, const char* address = "127.0.0.1") {
    WSADATA data{};
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = ::htons(port);
    local.sin_addr.s_addr = ::inet_addr(address);
    listening_ = socket_ != INVALID_SOCKET &&
                 ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                 ::listen(socket_, 16) == 0;
  }
  ~TSilentServer() {
    for (SOCKET client : clients_) ::closesocket(client);
    if (peer_ != INVALID_SOCKET) ::closesocket(peer_);
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    if (started_) ::WSACleanup();
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;
  bool Listening() const { return listening_; }
  // The connections clients have made so far (each is taken and kept open, unanswered).
  int Connections() {
    u_long nonBlocking = 1;
    ::ioctlsocket(socket_, FIONBIO, &nonBlocking);
    for (SOCKET client; (client = ::accept(socket_, nullptr, nullptr)) != INVALID_SOCKET;) clients_.push_back(client);
    return static_cast<int>(clients_.size());
  }
  // Takes the first connection a client made (waiting at most `timeoutMs` for one); answers whether
  // there was one.
  bool AcceptOne(int timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
    peer_ = ::accept(socket_, nullptr, nullptr);
    return peer_ != INVALID_SOCKET;
  }
  // Whether the client taken by AcceptOne still holds its connection (its request unanswered: it
  // closes the connection when its wait for the server's answer runs out).
  bool PeerStillThere() {
    u_long nonBlocking = 1;
    ::ioctlsocket(peer_, FIONBIO, &nonBlocking);
    char byte = 0;
    const int result = ::recv(peer_, &byte, 1, MSG_PEEK);
    return result > 0 || (result == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK);
  }

 private:
  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  SOCKET peer_ = INVALID_SOCKET;
  bool listening_ = false;
  std::vector<SOCKET> clients_;
};

// The database ports of the server away: nothing listens on the first; the second is a silent server's.
constexpr u_short kStoppedServerPort = 5597;
constexpr u_short kSilentServerPort = 5596;

// Whether a process of the main application's stub runs. The login starts it before its handler
// returns; it writes its command line and ends.
bool StubRunning() {
  const HANDLE taken = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) return true;
  const std::unique_ptr<void, decltype(&::CloseHandle)> snapshot(taken, &::CloseHandle);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry))
    if (::lstrcmpiA(entry.szExeFile, "Zulp.exe") == 0) return true;
  return false;
}

std::string WrongPasswordText() {
  std::string text = launcher_text::kWrongPassword;
  return text.append("\r").append(launcher_text::kCheckAndRetry);
}

class LogonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeUniProviders();
    RegisterPostgreSQLProvider();
    // As in the program: the logon form shows its stored skin, and the forms and boxes shown after
    // it are skinned through the hook.
    skinning = std::make_unique<TLauncherSkinning>();
  }
  static void TearDownTestSuite() {
    skinning.reset();
    FinalizeUniProviders();
  }
  static inline std::unique_ptr<TLauncherSkinning> skinning;

  void SetUp() override {
    ParkCursor();
    LoginId.clear();
    ShopCode.clear();
    ::CreateDirectoryA("C:\\Tervane", nullptr);
    Remove(kStartsFile);
    // Installed and served files agree, so no download interrupts the login.
    CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
    CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), product::kBillingLibrary);
    CopyTo(StubFile("Zulp-1.0.6.1.exe"), SiteFile("Zulp.exe"));
    CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), SiteFile("HiworksBillAPI.dll"));
    CopyTo(AssetFile("VersionList.txt"), SiteFile("VersionList.txt"));
    Remove(SiteFile("Zulp.exe.cut"));
  }

  void TearDown() override {
    EXPECT_TRUE(PumpUntilIdle());
    if (FindProcessWindow("TfrmLocalLogOn")) FreeComponent(form_);
    form_ = nullptr;
    EXPECT_TRUE(PumpUntilIdle());
  }

  // Writes the settings file (or removes it for an empty text), creates and shows the form, and
  // waits for its start-up (the queries, the versions, the download decision). `beforeShow` runs
  // between the creation and the show. The shop list then has the focus, unless a download form
  // took it (`downloads`).
  void Start(const std::string& settings, const std::function<void()>& beforeShow = {}, bool downloads = false) {
    if (settings.empty())
      Remove(product::kSettingsFile);
    else
      PutFile(product::kSettingsFile, settings);
    form_ = NewForm<TfrmLocalLogOn>(nullptr);
    if (beforeShow) beforeShow();
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->StartedUp(); }, 60000)) << "the start-up did not end";
    if (downloads) {
      ASSERT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; }, 60000));
      return;
    }
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); })) << "the shop list did not get the focus";
  }

  // Clicks the password edit and types `password` (the click leaves the shop list first).
  void TypePassword(const std::string& password) {
    Click(form_->EdtPass);
    ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); })) << "the click did not reach the password edit";
    TypeText(password);
    ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Text() == password; })) << form_->EdtPass->Text();
  }

  // Enter in the password edit presses the login button. The login runs inside the key's handling,
  // its message boxes answered there; what it set going by messages is done once the thread rests.
  void PressEnterInPassword() {
    ASSERT_TRUE(form_->EdtPass->Focused());
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntilIdle());
  }

  // Opens the shop list with its arrow button and clicks the row of `shop`.
  void ChooseShopWithTheMouse(const std::string& shop) {
    const Integer index = form_->CmbName->Items()->IndexOf(shop);
    ASSERT_GE(index, 0) << shop << " is not listed";
    ClickAt(ScreenPointOf(form_->CmbName, {form_->CmbName->Width() - 8, form_->CmbName->Height() / 2}));
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->DroppedDown(); })) << "the list did not drop down";
    HWND list = form_->CmbName->ListHandle();
    RECT row{};
    ASSERT_NE(::SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row)), LB_ERR);
    POINT centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    ::ClientToScreen(list, &centre);
    ClickAt({centre.x, centre.y});
    ASSERT_TRUE(PumpUntil([&] { return !form_->CmbName->DroppedDown(); }));
  }

  // Clicks into the shop list's text and types `text` over what it held.
  void TypeShopName(const std::string& text) {
    Click(form_->CmbName);
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); })) << "the click did not reach the shop list";
    PressKey(VK_HOME);
    PressKey(VK_END, TModifier::Shift);
    PressKey(VK_DELETE);
    TypeText(text);
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Text() == text; })) << form_->CmbName->Text();
  }

  bool FormClosed() { return FindProcessWindow("TfrmLocalLogOn") == nullptr; }

  // The command lines the main application's stub recorded. The login started it, if at all, before
  // its handler returned: once no stub runs, every line of one started is written.
  static std::string StartsRecorded(bool expectOne) {
    if (expectOne) PumpUntil([] { return FileBytes(kStartsFile) != "<missing>" && !StubRunning(); });
    else EXPECT_TRUE(PumpUntil([] { return !StubRunning(); })) << "a stub runs on";
    return FileBytes(kStartsFile);
  }

  TfrmLocalLogOn* form_ = nullptr;
};

TEST_F(LogonTest, TheFormShowsItsStoredSkinWithTheExtendedBorder) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  ASSERT_TRUE(PumpUntil([&] {
    const auto* border = form_->sSkinProvider1->ExtBorderForm();
    return border && border->Window() && ::IsWindowVisible(border->Window());
  })) << "the extended-borders window did not show";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(form_->sSkinManager1->SkinName(), launcher_text::kStoredSkinName);
  EXPECT_EQ(form_->sSkinManager1->SkinInfo(), "7");
  EXPECT_TRUE(form_->sSkinProvider1->SkinData()->Skinned(true));
  // The frame, title and shadow are on the border window around the form; the form keeps its
  // client area, where the controls take the clicks.
  ASSERT_NE(form_->sSkinProvider1->ExtBorderForm(), nullptr);
  const HWND border = form_->sSkinProvider1->ExtBorderForm()->Window();
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(::IsWindowVisible(border));
  RECT formRect{}, borderRect{};
  ::GetWindowRect(form_->Handle(), &formRect);
  ::GetWindowRect(border, &borderRect);
  EXPECT_LT(borderRect.left, formRect.left);
  EXPECT_GT(borderRect.right, formRect.right);
  EXPECT_EQ(::GetWindowLongPtrA(form_->Handle(), GWL_STYLE) & WS_SYSMENU, 0) << "the skin draws the title buttons";
  EXPECT_TRUE(answerer.Answered().Messages.empty());
  SaveScreenshot("logon-skinned");
}

TEST_F(LogonTest, ShopListHoldsTheAssociationsHeadShopsAndTheStartUpShop) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));

  std::vector<std::string> items;
  for (Integer i = 0; i < form_->CmbName->Items()->Count(); ++i) items.push_back(form_->CmbName->Items()->Strings(i));
  std::sort(items.begin(), items.end());
  std::vector<std::string> expected = {shop::kGanada, shop::kRamaba, shop::kSaaja, shop::kChakata};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(items, expected);
  EXPECT_EQ(std::count(items.begin(), items.end(), std::string(shop::kGanadaBranch)), 0) << "a branch is no head shop";
  EXPECT_EQ(form_->CmbName->DropDownCount(), 4);
  EXPECT_EQ(form_->CmbName->Text(), shop::kGanada);
  EXPECT_EQ(form_->AssociationId, "J01");
  EXPECT_EQ(form_->Edit1->Text(), launcher_text::kServerMode);
  EXPECT_TRUE(answerer.Answered().Messages.empty());
  // The server names its own address for the next start.
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=127.0.0.1"}));
}

TEST_F(LogonTest, ServerModeLoginFollowsTheAccessFlagAndPassword) {
  struct Case {
    const char* name;
    const char* loginId;
    const char* password;
    std::string message;  // empty: none
    bool starts;
  };
  const Case cases[] = {
      {"allowed, right password", "A000001001", "1234", "", true},
      {"refused", "A000003001", "0000", AccessRefusedText(), false},
      {"no access flag", "A000004001", "4444", AccessNotSetText(), false},
      {"wrong password", "A000001001", "9999", WrongPasswordText(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TAnswerer answerer;
    answerer.OnMessage([&](const std::string&) {
      EXPECT_TRUE(PumpUntilIdle());
      SaveScreenshot(std::string("logon-message-") + c.loginId + "-" + c.password);
    });
    const std::string settings = Settings({std::string("LoginIP=") + c.loginId, "DBLocate=S", "Domain_Name=" + SiteHost()});
    Start(settings);
    TypePassword(c.password);
    PressEnterInPassword();

    const std::vector<std::string>& messages = answerer.Answered().Messages;
    if (c.message.empty()) {
      EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.message);
    }
    EXPECT_EQ(StartsRecorded(c.starts), c.starts ? "C:\\Tervane\\Zulp call\r\n" : "<missing>");
    EXPECT_EQ(FormClosed(), c.starts);
    if (c.message == WrongPasswordText()) {
      EXPECT_EQ(form_->EdtPass->SelStart(), 0);
      EXPECT_EQ(form_->EdtPass->SelLength(), 4) << "the wrong password is selected";
    }
    EXPECT_EQ(FileBytes(product::kSettingsFile),
              Settings({std::string("LoginIP=") + c.loginId, "DBLocate=S", "Domain_Name=127.0.0.1"}));
    TearDown();
  }
}

TEST_F(LogonTest, AShopChosenWithTheMouseLogsInWithItsPassword) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  ChooseShopWithTheMouse(shop::kRamaba);
  EXPECT_EQ(form_->CmbName->Text(), shop::kRamaba);
  EXPECT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); })) << "choosing a shop goes on to the password";
  EXPECT_EQ(LoginId, "A000002001");

  TypePassword("5678");
  EXPECT_EQ(form_->EdtLoginName->Text(), "") << "the keys went to the covered edit";
  SaveScreenshot("logon-password-typed");
  PressEnterInPassword();

  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
  EXPECT_TRUE(FormClosed());
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000002001", "DBLocate=S", "Domain_Name=127.0.0.1"}));
}

// By the mouse alone: a click into the password edit leaves the shop list, whose check waits for
// the server while that press is being handled; a click on the login button then logs in.
TEST_F(LogonTest, AClickOnTheLoginButtonAfterAClickIntoThePasswordLogsIn) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TypePassword("1234");
  Click(form_->BBOK);
  EXPECT_TRUE(PumpUntil([&] { return FormClosed(); })) << "the click on the login button was lost";
  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
}

TEST_F(LogonTest, TabFromTheShopListReachesThePasswordAndNeverTheCoveredEdit) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  TypeText("1234");
  EXPECT_EQ(form_->EdtPass->Text(), "1234");
  // Round the form and back: the covered EdtLoginName is no stop on the way.
  PressKey(VK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); }));
  PressKey(VK_TAB, TModifier::Shift);
  EXPECT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  PressKey(VK_TAB, TModifier::Shift);
  EXPECT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); }));
  PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  EXPECT_EQ(form_->EdtLoginName->Text(), "");
  PressEnterInPassword();

  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
  EXPECT_TRUE(FormClosed());
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=127.0.0.1"}));
}

TEST_F(LogonTest, DownAndUpInTheShopListChangeTheChosenShop) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TStrings* shops = form_->CmbName->Items();
  ChooseShopWithTheMouse(shops->Strings(0));
  // Each arrow chooses the neighbouring shop, which (as a click would) goes on to the password.
  struct Step {
    Word key;
    Integer index;
  };
  for (const Step& step : {Step{VK_DOWN, 1}, Step{VK_DOWN, 2}, Step{VK_UP, 1}}) {
    SCOPED_TRACE(step.index);
    Click(form_->CmbName);
    ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); }));
    PressKey(step.key);
    EXPECT_EQ(form_->CmbName->ItemIndex(), step.index);
    EXPECT_EQ(form_->CmbName->Text(), shops->Strings(step.index));
    EXPECT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  }
  EXPECT_EQ(form_->CmbName->Text(), shop::kRamaba);
  EXPECT_EQ(LoginId, "A000002001");
  TypePassword("5678");
  PressEnterInPassword();
  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000002001", "DBLocate=S", "Domain_Name=127.0.0.1"}));
}

TEST_F(LogonTest, TheQuitButtonClosesTheForm) {
  TAnswerer answerer;
  const std::string settings = Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()});
  Start(settings);
  Click(form_->BBCancel);
  EXPECT_TRUE(PumpUntil([&] { return FormClosed(); }));
  EXPECT_TRUE(answerer.Answered().Messages.empty());
  EXPECT_EQ(StartsRecorded(false), "<missing>");
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=127.0.0.1"}));
}

TEST_F(LogonTest, EmptyPasswordAsksForItAndEmptyShopDoesNothing) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  Click(form_->EdtPass);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  PressEnterInPassword();
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], launcher_text::kEnterPassword);
  EXPECT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); })) << "the password edit keeps the focus";

  // The shop name cleared, the login button (which takes no focus) does nothing.
  TypeText("1234");
  TypeShopName("");
  Click(form_->BBOK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_FALSE(FormClosed());
  EXPECT_EQ(StartsRecorded(false), "<missing>");
}

TEST_F(LogonTest, ARefusedShopChosenAfterAnAllowedStartUpShopIsRefused) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  // Choosing the refused shop and leaving the list stores its login id.
  ChooseShopWithTheMouse(shop::kSaaja);
  TypePassword("0000");
  EXPECT_EQ(LoginId, "A000003001");
  EXPECT_EQ(ShopCode, "A000001");
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000003001", "DBLocate=S", "Domain_Name=127.0.0.1"}));

  PressEnterInPassword();
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], AccessRefusedText());
  EXPECT_EQ(StartsRecorded(false), "<missing>");
  EXPECT_FALSE(FormClosed());
}

TEST_F(LogonTest, ChoosingAShopThatIsNotListedAsksAgain) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=L", "Domain_Name=" + SiteHost()}));
  // A name the list does not hold (Hangul cannot be typed into an ANSI edit under Wine).
  TypeShopName("Ganada 2");
  Click(form_->EdtPass);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], launcher_text::kChooseShopAgain);
  EXPECT_TRUE(PumpUntil([&] { return form_->CmbName->Focused(); })) << "the focus goes back to the shop list";
  EXPECT_EQ(FileBytes(product::kSettingsFile), Settings({"LoginIP=A000001001", "DBLocate=L", "Domain_Name=127.0.0.1"}));
}

TEST_F(LogonTest, LocalModeWithTheServerUpStoresTheServersPassword) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000002001", "DBLocate=L", "Domain_Name=" + SiteHost(), "LocalPass=old"}));
  EXPECT_EQ(form_->Edit1->Text(), launcher_text::kLocalMode);
  TypePassword("1111");
  PressEnterInPassword();
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], WrongPasswordText());
  // Stored even though the typed password was wrong. Leaving the shop list for the password wrote
  // the login id again, and "S" for the next start.
  EXPECT_EQ(FileBytes(product::kSettingsFile),
            Settings({"LoginIP=A000002001", "DBLocate=S", "Domain_Name=127.0.0.1", "LocalPass=5678"}));
  EXPECT_EQ(form_->LocationMode, "L") << "this start stays in local mode";

  // The wrong password is left selected in its edit: what is typed next replaces it.
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  EXPECT_EQ(form_->EdtPass->SelLength(), 4);
  TypeText("5678");
  EXPECT_EQ(form_->EdtPass->Text(), "5678");
  PressEnterInPassword();
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
  EXPECT_TRUE(FormClosed());
}

// Local mode is for a central server that cannot be reached, stopped or hung after accepting: the
// form is on the screen, painted, while the start-up waits; one Korean message says why; the shop
// of the settings file is in the list, leaving it checks nothing, and the stored password logs in
// at once. The settings file keeps its server address for the next start.
TEST_F(LogonTest, LocalModeWithTheServerAwayShowsTheFormAndTheStoredPasswordLogsIn) {
  struct Away {
    const char* name;
    u_short port;
    bool silent;
  };
  const Away cases[] = {{"stopped", kStoppedServerPort, false}, {"accepting and never answering", kSilentServerPort, true}};
  for (const Away& away : cases) {
    SCOPED_TRACE(away.name);
    SetUp();
    std::unique_ptr<TSilentServer> silent;
    if (away.silent) {
      silent = std::make_unique<TSilentServer>(away.port);
      ASSERT_TRUE(silent->Listening());
    }
    TAnswerer answerer;
    std::string messageShot;
    std::atomic<bool> told{false};
    answerer.OnMessage([&](const std::string& text) {
      if (text == ServerUnreachableText()) told = true;
      if (text != ServerUnreachableText() || !messageShot.empty()) return;
      EXPECT_TRUE(PumpUntilIdle());
      messageShot = SaveScreenshot(std::string("local-mode-server-away-") + (away.silent ? "silent" : "stopped"));
    });
    const std::string settings =
        Settings({"LoginIP=A000002001", "DBLocate=L", "Domain_Name=" + SiteHost(), "LocalPass=abcd"});
    // From another thread (the form's thread may be waiting for the server), until the start-up
    // is over: the form comes on the screen and its panel is painted. A silent server holds the
    // start-up until it gives up on it and says so: the form is painted before that message.
    std::atomic<bool> formShown{false};
    std::atomic<int> paintedPoints{0};
    std::atomic<bool> startUpOver{false};
    std::atomic<bool> paintedBeforeTheMessage{false};
    const COLORREF panel = 13434053;
    {
      TWatcher watcher([&] {
        WaitUntil([&] {
          const bool over = told || startUpOver;
          HWND form = FindProcessWindow("TfrmLocalLogOn");
          if (!form || !::IsWindowVisible(form)) return startUpOver.load();
          formShown = true;
          HDC screen = ::GetDC(nullptr);
          // Points of the form's own panel, clear of its controls (and of a message box centred on
          // the screen).
          int painted = 0;
          for (POINT point : {POINT{8, 100}, POINT{8, 170}, POINT{330, 100}, POINT{330, 170}, POINT{170, 8}}) {
            ::ClientToScreen(form, &point);
            if (Near(::GetPixel(screen, point.x, point.y), panel)) ++painted;
          }
          ::ReleaseDC(nullptr, screen);
          paintedPoints = painted;
          if (painted == 5 && !over) paintedBeforeTheMessage = true;
          return painted == 5 || startUpOver;
        });
      });
      Start(settings, [&] { form_->UMain->SetPort(away.port); });
      startUpOver = true;
    }
    EXPECT_TRUE(formShown) << "the form was not on the screen while the start-up waited";
    EXPECT_EQ(paintedPoints, 5) << "the form was not painted while the start-up waited";
    if (away.silent) {
      EXPECT_TRUE(paintedBeforeTheMessage) << "the form was painted only once the server was given up";
    }
    const std::vector<std::string> atStart = answerer.Answered().Messages;
    ASSERT_EQ(atStart.size(), 1u);
    EXPECT_EQ(atStart[0], ServerUnreachableText());
    EXPECT_FALSE(messageShot.empty());
    EXPECT_EQ(form_->CmbName->Text(), "A000002") << "the shop of the settings file";
    EXPECT_EQ(FileBytes(product::kSettingsFile), settings) << "the server's address is kept";

    // Leaving the list for the password checks nothing (and says nothing); a wrong password is
    // wrong, the stored one logs in, each without going to the server (the silent one counts the
    // connections it was asked for).
    const int connections = silent ? silent->Connections() : 0;
    TypePassword("wrong");
    PressEnterInPassword();
    PumpUntil([&] { return answerer.Answered().Messages.size() > 1; });
    ASSERT_EQ(answerer.Answered().Messages.size(), 2u);
    EXPECT_EQ(answerer.Answered().Messages[1], WrongPasswordText());
    ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
    TypeText("abcd");
    PressEnterInPassword();
    EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
    if (silent) {
      EXPECT_EQ(silent->Connections(), connections) << "the login went to the server";
    }
    EXPECT_TRUE(FormClosed());
    EXPECT_EQ(answerer.Answered().Messages.size(), 2u);
    EXPECT_EQ(FileBytes(product::kSettingsFile), settings);
    TearDown();
  }
}

// The left button pressed or let go at `at`, through the system's input queue.
void LeftButton(TPoint at, bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>(at.X * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1));
  input.mi.dy = static_cast<LONG>(at.Y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1));
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  ::SendInput(1, &input, sizeof input);
}

// While the connect waits on a database server that accepts and never answers (on a thread of
// its own), the form is alive: seen from another thread, it paints again what a window covered
// and follows a drag of its title, all before the connect gives up. Then local mode takes over as
// ever: the box, and the stored password logs in by the keyboard.
TEST_F(LogonTest, TheFormRepaintsAndMovesWhileTheConnectWaits) {
  TSilentServer silent(kSilentServerPort);
  ASSERT_TRUE(silent.Listening());
  TAnswerer answerer;
  PutFile(product::kSettingsFile,
          Settings({"LoginIP=A000002001", "DBLocate=L", "Domain_Name=" + SiteHost(), "LocalPass=abcd"}));
  form_ = NewForm<TfrmLocalLogOn>(nullptr);
  form_->UMain->SetPort(kSilentServerPort);
  form_->Show();
  const HWND form = form_->Handle();
  // The title is on the skin's border window around the form.
  const HWND border = form_->sSkinProvider1->ExtBorderForm() ? form_->sSkinProvider1->ExtBorderForm()->Window() : nullptr;
  const Integer titleOffset = form_->sSkinProvider1->ShadowMargins().Top + form_->sSkinProvider1->CaptionHeight(true) * 2 / 3;
  // Points of the form's own panel, clear of its controls.
  const COLORREF panel = 13434053;
  std::vector<POINT> probes = {{8, 100}, {8, 170}, {60, 100}, {60, 170}};
  for (POINT& point : probes) ::ClientToScreen(form, &point);
  auto painted = [&] {
    HDC screen = ::GetDC(nullptr);
    int matching = 0;
    for (const POINT& point : probes)
      if (Near(::GetPixel(screen, point.x, point.y), panel)) ++matching;
    ::ReleaseDC(nullptr, screen);
    return matching == static_cast<int>(probes.size());
  };
  const DWORD formThread = ::GetCurrentThreadId();
  bool connected = false, covered = false, repainted = false, titleFound = false, moved = false, waitingStill = false;
  std::string shot;
  std::atomic<bool> done{false};
  {
    // Everything on the watcher: the form's thread is inside the start-up from the first message on.
    TWatcher watcher([&] {
      const TScopeExit finished([&] { done = true; });
      connected = silent.AcceptOne(10000);
      if (!connected || !WaitUntil(painted)) return;
      // A window of this thread over the panel, in a colour of its own, then taken away.
      WNDCLASSA cover{};
      cover.lpfnWndProc = &::DefWindowProcA;
      cover.hInstance = ::GetModuleHandleA(nullptr);
      cover.hbrBackground = ::CreateSolidBrush(RGB(255, 0, 0));
      cover.lpszClassName = "LogonTestCover";
      ::RegisterClassA(&cover);
      HWND over = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "LogonTestCover", "", WS_POPUP | WS_VISIBLE,
                                    probes[0].x - 4, probes[0].y - 4, 64, 80, nullptr, nullptr, cover.hInstance, nullptr);
      // This thread draws it (and has the system show it) as it processes its own messages.
      covered = WaitUntil([&] {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
        return !painted();
      }, 5000);
      ::DestroyWindow(over);
      ::UnregisterClassA("LogonTestCover", cover.hInstance);
      ::DeleteObject(cover.hbrBackground);
      repainted = WaitUntil(painted);
      // A drag of the title (the skin's border window's) moves the form, through the system's
      // move loop on the form's thread.
      RECT before{};
      ::GetWindowRect(form, &before);
      std::optional<TPoint> title;
      RECT borderRect{};
      if (border && ::GetWindowRect(border, &borderRect))
        title = TPoint{(borderRect.left + borderRect.right) / 2 - 40, borderRect.top + titleOffset};
      titleFound = title.has_value();
      if (titleFound) {
        MoveTo(*title);
        LeftButton(*title, true);
        WaitUntil([&] { return InMoveSizeLoop(formThread); });
        for (int step = 1; step <= 4; ++step) MoveTo({title->X + 10 * step, title->Y + 8 * step});
        LeftButton({title->X + 40, title->Y + 32}, false);
        moved = WaitUntil([&] {
          RECT now{};
          ::GetWindowRect(form, &now);
          return now.left > before.left && now.top > before.top;
        }, 10000);
      }
      shot = SaveScreenshot("logon-waiting-for-the-server");
      waitingStill = silent.PeerStillThere();
    });
    PumpUntil([&] { return done.load(); }, 60000);
  }
  EXPECT_TRUE(connected) << "the launcher did not connect to the silent server";
  EXPECT_TRUE(covered) << "the window over the form did not show";
  EXPECT_TRUE(repainted) << "the covered part of the form was not painted again: " << shot;
  EXPECT_TRUE(titleFound) << "no title found on the form's border window";
  EXPECT_TRUE(moved) << "the form did not follow the drag of its title";
  EXPECT_TRUE(waitingStill) << "the connect had given up by then: the form only came alive after it";

  ASSERT_TRUE(PumpUntil([&] { return form_->StartedUp(); }, 60000));
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], ServerUnreachableText());
  TypePassword("abcd");
  PressEnterInPassword();
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
}

// A login while the start-up still fetches (the version list, or the newer main application in
// the download form) from a server that has stalled: the transfer is cancelled and lets go of the
// server, the main application starts once, after the transfer has ended; a second Enter or click
// starts nothing more, nothing more is fetched, and the installed file is never replaced.
TEST_F(LogonTest, ALoginDuringAStalledFetchStartsTheMainApplicationOnce) {
  struct Case {
    const char* name;
    const char* stalled;
    const char* installed;
    int mainExeFetches;
  };
  const Case cases[] = {{"version list", "VersionList.txt", "Zulp-1.0.6.1.exe", 0},
                        {"download", "Zulp.exe", "Zulp-1.0.6.0.exe", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CopyTo(StubFile(c.installed), product::kMainExe);
    const std::string installed = FileBytes(product::kMainExe);
    const std::string stallMark = SiteFile(std::string(c.stalled) + ".stall");
    PutFile(stallMark, "");
    const TScopeExit unstall([&] { Remove(stallMark); });
    const std::size_t logged = RequestLogSize();
    const std::string stalledRequest = std::string("\"GET /tervane/") + c.stalled + " HTTP/1.1\" 200";
    TAnswerer answerer;
    PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
    form_ = NewForm<TfrmLocalLogOn>(nullptr);
    form_->Show();
    // Taken now: the form's thread is inside the start-up from the first message on, and the form
    // may be gone after the login.
    const HWND password = form_->EdtPass->Handle();
    const TPoint passwordPoint = ScreenCenterOf(form_->EdtPass);
    const TPoint loginPoint = ScreenCenterOf(form_->BBOK);
    const DWORD formThread = ::GetCurrentThreadId();
    bool stalled = false, typed = false;
    std::atomic<bool> done{false};
    {
      TWatcher watcher([&] {
        const TScopeExit finished([&] { done = true; });
        stalled = WaitUntil([&] { return RequestsSince(logged).find(stalledRequest) != std::string::npos; });
        if (!stalled) return;
        ClickAt(passwordPoint);
        WaitUntil([&] {
          GUITHREADINFO info{};
          info.cbSize = sizeof info;
          return ::GetGUIThreadInfo(formThread, &info) && info.hwndFocus == password;
        });
        TypeText("1234");
        typed = WaitUntil([&] { return WindowText(password) == "1234"; });
        if (!typed) return;
        PressKey(VK_RETURN);
        ClickAt(loginPoint);
        PressKey(VK_RETURN);
      });
      PumpUntil([&] { return done.load(); }, 90000);
    }
    ASSERT_TRUE(stalled) << "the transfer did not begin";
    ASSERT_TRUE(typed) << "the password did not reach its edit during the transfer";
    // The transfer cancelled, not left to run out (a minute without data), the form closes.
    EXPECT_TRUE(PumpUntil([&] { return FormClosed() && FindProcessWindow("TfrmFileDown") == nullptr; }));
    EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n") << "started other than once";
    EXPECT_TRUE(FileBytes(product::kMainExe) == installed) << "the main application was replaced";
    // The web server may be shared with another checkout's tests: only the main application's
    // requests count.
    const std::string requests = RequestsSince(logged);
    EXPECT_EQ(CountOf(requests, "\"GET /tervane/Zulp.exe "), c.mainExeFetches) << requests;
    EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
    TearDown();
  }
}

// A stored address that is no bare host counts as none: the connection and the web server are the
// default host's, nothing is fetched from the stored address, and the file gets the default host
// when the server cannot name one. The stored password still logs in.
TEST_F(LogonTest, AStoredAddressThatIsNoBareHostCountsAsNone) {
  const std::size_t logged = RequestLogSize();
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000002001", "DBLocate=L", "Domain_Name=" + SiteHost() + "/elsewhere", "LocalPass=abcd"}),
        {}, true);
  EXPECT_EQ(form_->DomainName, deployment::kDefaultServerHost);
  EXPECT_EQ(form_->UMain->Server(), deployment::kDefaultServerHost);
  EXPECT_EQ(RequestsSince(logged).find("/elsewhere"), std::string::npos) << "fetched from the stored address";
  EXPECT_EQ(FileBytes(product::kSettingsFile),
            Settings({"LoginIP=A000002001", "DBLocate=L", std::string("Domain_Name=") + deployment::kDefaultServerHost,
                      "LocalPass=abcd"}));
  TypePassword("abcd");
  PressEnterInPassword();
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
}

// A version list saved as UTF-16 names the installed versions: the start-up fetches nothing more,
// and the login goes on at once.
TEST_F(LogonTest, AVersionListInUtf16FetchesNothingMore) {
  std::string list = "\xFF\xFE";
  for (char ch : std::string("1.0.6.1\r\n-\r\n2.0.0.2\r\n")) list.append({ch, '\0'});
  PutFile(SiteFile("VersionList.txt"), list);
  const std::size_t logged = RequestLogSize();
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  EXPECT_EQ(form_->Versions.ServerExeVersion, "1.0.6.1");
  EXPECT_EQ(form_->Versions.ServerDllVersion, "2.0.0.2");
  EXPECT_EQ(form_->Versions.DownloadName, "");
  const std::string requests = RequestsSince(logged);
  EXPECT_EQ(CountOf(requests, "\"GET /tervane/Zulp.exe "), 0) << requests;
  EXPECT_EQ(CountOf(requests, "\"GET /tervane/HiworksBillAPI.dll "), 0) << requests;
  TypePassword("1234");
  PressEnterInPassword();
  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
}

// Server mode with the server stopped keeps the application's report of the failure, and the
// settings file keeps its address too.
TEST_F(LogonTest, AFailedDomainQueryKeepsTheSettingsAddress) {
  TAnswerer answerer;
  const std::string settings = Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()});
  Start(settings, [&] { form_->UMain->SetPort(kStoppedServerPort); });
  EXPECT_EQ(FileBytes(product::kSettingsFile), settings);
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0].rfind("exception: ", 0), 0u) << answerer.Answered().Messages[0];
}

// The launcher's copy of the central database (tools/db/fixture.sql), whose version row these
// tests change; the form is pointed at it between its creation and its start-up.
constexpr char kVariantDatabase[] = "Tervane_Launcher";

// Names `host` as the server's address in the copy's version row.
void NameTheServersAddress(const std::string& host) {
  TUniConnection connection(nullptr);
  connection.SetProviderName("PostgreSQL");
  connection.SetLoginPrompt(false);
  connection.SetServer("127.0.0.1");
  connection.SetPort(product::kDatabasePort);
  connection.SetDatabase(kVariantDatabase);
  connection.SetUsername(product::kDatabaseUser);
  connection.SetPassword(product::kDatabasePassword);
  connection.Open();
  connection.ExecSQL("update tb_version set domain_name = '" + host + "'", {});
  connection.Close();
}

// Ends every session of the launcher's user on `database` but this one (the user may end its own
// sessions), as a server restarting under a connected form does.
void EndSessionsOf(const char* database) {
  TUniConnection connection(nullptr);
  connection.SetProviderName("PostgreSQL");
  connection.SetLoginPrompt(false);
  connection.SetServer("127.0.0.1");
  connection.SetPort(product::kDatabasePort);
  connection.SetDatabase(database);
  connection.SetUsername(product::kDatabaseUser);
  connection.SetPassword(product::kDatabasePassword);
  connection.Open();
  connection.ExecSQL(std::string("select pg_terminate_backend(pid) from pg_stat_activity where datname = '") +
                         database + "' and pid <> pg_backend_pid()",
                     {});
  connection.Close();
}

// The server is up at start and fails at login (its session ended under the form): local mode
// checks the typed password against the stored one, says nothing of the failure, and keeps the
// stored password.
TEST_F(LogonTest, LocalModeWithTheServerFailingAtLoginUsesTheStoredPassword) {
  TAnswerer answerer;
  const std::string settings =
      Settings({"LoginIP=A000001001", "DBLocate=L", "Domain_Name=" + SiteHost(), "LocalPass=abcd"});
  Start(settings, [&] { form_->UMain->SetDatabase(kVariantDatabase); });
  ASSERT_TRUE(answerer.Answered().Messages.empty()) << "the server was up at start: " << answerer.Answered().Messages[0];
  EXPECT_TRUE(form_->UMain->Connected());
  TypePassword("abcd");
  EndSessionsOf(kVariantDatabase);
  PressEnterInPassword();
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
  EXPECT_TRUE(FormClosed());
  EXPECT_TRUE(answerer.Answered().Messages.empty()) << answerer.Answered().Messages[0];
  // Leaving the shop list wrote its login id and "S"; the stored password (not the server's, 1234)
  // is not touched.
  EXPECT_EQ(FileBytes(product::kSettingsFile),
            Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=127.0.0.1", "LocalPass=abcd"}));
}

// The address the server names is kept for the next start only when it is a bare host: one that
// would change where the program is fetched from (a port, a path, user information, a fragment)
// is refused, and an empty one leaves the file as it is.
TEST_F(LogonTest, TheServersAddressIsTakenOnlyWhenItIsABareHost) {
  struct Case {
    const char* named;
    const char* kept;
  };
  const Case cases[] = {
      {"db.tervane.example", "db.tervane.example"},
      {"", "127.0.0.1"},
      {"evil.example:8080", "127.0.0.1"},
      {"evil.example/tervane", "127.0.0.1"},
      {"user@evil.example", "127.0.0.1"},
      {"evil.example#x", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    SetUp();
    NameTheServersAddress(c.named);
    TAnswerer answerer;
    Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=127.0.0.1"}),
          [&] { form_->UMain->SetDatabase(kVariantDatabase); });
    EXPECT_EQ(FileBytes(product::kSettingsFile),
              Settings({"LoginIP=A000001001", "DBLocate=S", std::string("Domain_Name=") + c.kept}));
    EXPECT_EQ(form_->CmbName->Text(), shop::kGanada) << "the start-up read the copy";
    EXPECT_TRUE(answerer.Answered().Messages.empty());
    TearDown();
  }
  NameTheServersAddress("127.0.0.1");
}

// No settings file at all: every key empty, so the server name is empty and the mode neither; the
// start-up leaves a settings file with a server address for the next start.
TEST_F(LogonTest, NoSettingsFileLeavesEveryKeyEmptyAndWritesAnAddress) {
  TAnswerer answerer;
  // The version list cannot be fetched from an empty host: the installed program is fetched again.
  Start("", {}, true);
  EXPECT_EQ(form_->DomainName, "");
  EXPECT_EQ(form_->UMain->Server(), "");
  EXPECT_EQ(form_->LocationMode, "");
  EXPECT_EQ(LoginId, "");
  EXPECT_EQ(form_->Edit1->Text(), launcher_text::kServerMode);
  const std::string written = FileBytes(product::kSettingsFile);
  EXPECT_NE(written.find("Domain_Name="), std::string::npos) << written;
}

// "ERROR" names the default host, for the connection and the web server alike; the file keeps it.
TEST_F(LogonTest, DomainNameErrorUsesTheDefaultHost) {
  TAnswerer answerer;
  const std::string settings = Settings({"LoginIP=A000001001", "DBLocate=L", "Domain_Name=ERROR", "LocalPass=1234"});
  Start(settings, [&] { form_->UMain->SetPort(kStoppedServerPort); }, true);
  EXPECT_EQ(form_->DomainName, deployment::kDefaultServerHost);
  EXPECT_EQ(form_->UMain->Server(), deployment::kDefaultServerHost);
  EXPECT_EQ(FileBytes(product::kSettingsFile), settings);
}

TEST_F(LogonTest, LocalModeRefusesAShopWhoseAccessIsN) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000003001", "DBLocate=L", "Domain_Name=" + SiteHost(), "LocalPass=0000"}));
  TypePassword("0000");
  PressEnterInPassword();
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], AccessRefusedText());
  EXPECT_EQ(StartsRecorded(false), "<missing>");
  EXPECT_FALSE(FormClosed());
}

// The logon form's own update calls: its start-up reads the installed versions and the served list
// and fetches the newer main application in the download form.
TEST_F(LogonTest, TheFormsStartUpFetchesANewerMainApplication) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  TAnswerer answerer;
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  form_ = NewForm<TfrmLocalLogOn>(nullptr);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return form_->StartedUp(); }));
  EXPECT_EQ(form_->Versions.LocalExeVersion, "1.0.6.0");
  EXPECT_EQ(form_->Versions.ServerExeVersion, "1.0.6.1");
  EXPECT_EQ(form_->Versions.DownloadName, kDownloadMainExe);
  EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; }));
  // The download form answered its message before it closed.
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(answerer.Answered().Messages.size(), 1u);
  EXPECT_EQ(answerer.Answered().Messages[0], launcher_text::kMainExeUpdated);
  EXPECT_TRUE(FileBytes(product::kMainExe) == FileBytes(SiteFile("Zulp.exe")));
  // The keyboard is the logon form's again: Tab, the password and Enter log in.
  EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form_->Handle(); }));
  PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return form_->EdtPass->Focused(); }));
  TypeText("1234");
  PressEnterInPassword();
  EXPECT_EQ(StartsRecorded(true), "C:\\Tervane\\Zulp call\r\n");
}

// The shop list drops down no further than the work area lets it: with the work area cut to a
// band around the list's box, only the rows that fit on its larger side are shown.
// The work area as it was, put back when this goes.
class TWorkAreaKept {
 public:
  TWorkAreaKept() { ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved_, 0); }
  ~TWorkAreaKept() { ::SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved_, 0); }
  TWorkAreaKept(const TWorkAreaKept&) = delete;
  TWorkAreaKept& operator=(const TWorkAreaKept&) = delete;
  const RECT& Saved() const { return saved_; }

 private:
  RECT saved_{};
};

TEST_F(LogonTest, TheShopListDropsDownWithinTheWorkArea) {
  const TWorkAreaKept kept;
  const RECT saved = kept.Saved();
  // Where the box is (the form shows centred on the screen, the same place each time).
  RECT box{};
  Integer rowHeight = 0;
  {
    TAnswerer answerer;
    Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
    ::GetWindowRect(form_->CmbName->Handle(), &box);
    rowHeight = form_->CmbName->ItemHeight();
    TearDown();
  }
  ASSERT_GT(rowHeight, 0);
  // Room for two rows below the box and one above.
  RECT band{saved.left, box.top - 2 - rowHeight - 3, saved.right, box.bottom + 2 + 2 * rowHeight + 5};
  ASSERT_TRUE(::SystemParametersInfoA(SPI_SETWORKAREA, 0, &band, 0));
  SetUp();
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  RECT now{};
  ::GetWindowRect(form_->CmbName->Handle(), &now);
  EXPECT_EQ(now.top, box.top) << "the form moved";
  EXPECT_EQ(form_->CmbName->Items()->Count(), 4);
  EXPECT_EQ(form_->CmbName->DropDownCount(), 2);
  ClickAt(ScreenPointOf(form_->CmbName, {form_->CmbName->Width() - 8, form_->CmbName->Height() / 2}));
  EXPECT_TRUE(PumpUntil([&] { return form_->CmbName->DroppedDown(); }));
  ASSERT_TRUE(PumpUntilIdle());
  RECT list{};
  ::GetWindowRect(form_->CmbName->ListHandle(), &list);
  EXPECT_LE(list.bottom, band.bottom) << "the list reaches past the work area";
  PressKey(VK_ESCAPE);
  PumpUntil([&] { return !form_->CmbName->DroppedDown(); });
}

// Whether line `y` of `rect` (window coordinates) shows only `background`.
bool BlankLine(const TPixels& pixels, const TRect& rect, Integer y, COLORREF background) {
  return CountPixelsUnlike(pixels, Rect(rect.Left, y, rect.Right, y + 1), background) == 0;
}

TEST_F(LogonTest, TheShopListsRowsLeaveSpaceBetweenTheirGlyphs) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  HWND list = form_->CmbName->ListHandle();
  TEXTMETRICA metrics{};
  {
    HDC dc = ::GetDC(list);
    HGDIOBJ previous = ::SelectObject(dc, form_->CmbName->Font()->Handle());
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
  }
  const LRESULT rowHeight = ::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  EXPECT_GT(rowHeight, metrics.tmHeight) << "rows no higher than the font's cell";

  ClickAt(ScreenPointOf(form_->CmbName, {form_->CmbName->Width() - 8, form_->CmbName->Height() / 2}));
  ASSERT_TRUE(PumpUntil([&] { return form_->CmbName->DroppedDown(); }));
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("logon-shop-list-dropped");
  // Between two rows that are not chosen (white), a line of white: the glyphs do not meet.
  const TPixels pixels = CaptureWindow(list);
  RECT window{};
  ::GetWindowRect(list, &window);
  POINT origin{0, 0};
  ::ClientToScreen(list, &origin);
  const Integer chosen = form_->CmbName->ItemIndex();
  int checked = 0;
  for (Integer upper = 0; upper + 1 < form_->CmbName->Items()->Count(); ++upper) {
    if (upper == chosen || upper + 1 == chosen) continue;
    RECT row{};
    ::SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(upper + 1), reinterpret_cast<LPARAM>(&row));
    const TRect line = Rect(row.left + origin.x - window.left, 0, row.right + origin.x - window.left, 0);
    const Integer top = row.top + origin.y - window.top;
    bool blank = false;
    for (Integer y = top - 1; y <= top + 1 && !blank; ++y) blank = BlankLine(pixels, line, y, RGB(255, 255, 255));
    EXPECT_TRUE(blank) << "the glyphs of rows " << upper << " and " << upper + 1 << " meet";
    ++checked;
  }
  EXPECT_GE(checked, 1);
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !form_->CmbName->DroppedDown(); }));
}

// The glyph cells of `text` (code page 949) drawn black on white in the shop list's font.
std::vector<COLORREF> Drawn(TFont* font, const std::string& text) {
  TBitmap bitmap(64, 32, pf24bit);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 64, 32));
  canvas->Font()->Assign(font);
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(2, 2, text);
  std::vector<COLORREF> pixels;
  for (Integer y = 0; y < 32; ++y)
    for (Integer x = 0; x < 64; ++x) pixels.push_back(::GetPixel(canvas->Handle(), x, y));
  return pixels;
}

std::string Cp949(const wchar_t* text) {
  char bytes[16] = {};
  const int length = ::WideCharToMultiByte(949, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return std::string(bytes, length > 0 ? static_cast<std::size_t>(length - 1) : 0);
}

TEST_F(LogonTest, HanjaInShopNamesAreDrawnAsTheirGlyphs) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  // Two different Hanja: a font without them draws the same empty box for both.
  const std::vector<COLORREF> korea = Drawn(form_->CmbName->Font(), Cp949(L"\u97D3"));
  const std::vector<COLORREF> country = Drawn(form_->CmbName->Font(), Cp949(L"\u570B"));
  const std::vector<COLORREF> blank = Drawn(form_->CmbName->Font(), "");
  EXPECT_NE(korea, blank);
  EXPECT_NE(korea, country) << "the Hanja are drawn as the same box";
}

// ---- the program's end ----------------------------------------------------------------------------

BOOL CALLBACK FindLogonFormOf(HWND window, LPARAM data) {
  auto* context = reinterpret_cast<std::pair<DWORD, HWND>*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == context->first && ClassNameOf(window) == "TfrmLocalLogOn" && ::IsWindowVisible(window)) {
    context->second = window;
    return FALSE;
  }
  return TRUE;
}

// The program itself, its logon form shown and then closed by a click on its quit button, ends with
// exit code 0: the form and its skinning go while what they unregister from still exists.
TEST_F(LogonTest, TheProgramEndsCleanlyAfterItsQuitButton) {
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TLauncherProcess launcher(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(launcher.Started());
  std::pair<DWORD, HWND> found{launcher.Id(), nullptr};
  const bool shown = PumpUntil([&] {
    ::EnumWindows(&FindLogonFormOf, reinterpret_cast<LPARAM>(&found));
    return found.second != nullptr;
  }, 20000);
  EXPECT_TRUE(shown) << "no logon form";
  if (shown) {
    // The quit button fills its panel at (206, 96), 107 x 41, in the form's client area: the click
    // goes once a window of the form lies there, the form placed and its controls made.
    POINT quit{206 + 53, 96 + 20};
    const bool there = PumpUntil([&] {
      POINT at = quit;
      ::ClientToScreen(found.second, &at);
      const HWND under = ::WindowFromPoint(at);
      return under && under != found.second && ::IsChild(found.second, under);
    });
    EXPECT_TRUE(there) << "no control of the form under the quit button's place";
    ::ClientToScreen(found.second, &quit);
    ClickAt({quit.x, quit.y});
  }
  EXPECT_TRUE(launcher.WaitForEnd(10000)) << "the program did not end (a crash leaves it to the debugger)";
  EXPECT_EQ(launcher.ExitCode(), 0u);
}

// The process of a window (0 for none).
DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  if (window) ::GetWindowThreadProcessId(window, &process);
  return process;
}

// The window that takes the keyboard: the active window of the foreground thread, with the class
// and process of it and of its focus, for a failure's message.
struct TKeyboardWindow {
  HWND Active = nullptr;
  HWND Focus = nullptr;
  std::string Describe() const {
    return "active " + ClassNameOf(Active) + " of " + std::to_string(ProcessOf(Active)) + ", focus " +
           ClassNameOf(Focus) + " of " + std::to_string(ProcessOf(Focus));
  }
};

TKeyboardWindow KeyboardWindow() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(0, &info)) return {};
  return {info.hwndActive, info.hwndFocus};
}

// Beside a running launcher, two more started together each say that one runs already. Each box
// has the keyboard once it is up, an Enter typed by the user closes it, and its program ends; then
// the other's, whether the key comes through the system's queue or from the X server (a viewer,
// xdotool). Both programs have settled before the first Enter: shown together, the later box
// would take the keyboard and give it back to the running launcher as it closed.
TEST_F(LogonTest, TwoLaunchersStartedTogetherBesideARunningOneEachTakeEnter) {
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TLauncherProcess running(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(running.Started());
  ASSERT_TRUE(PumpUntil([&] { return VisibleWindowOf(running.Id(), "TfrmLocalLogOn") != nullptr; }))
      << "no logon form";
  struct Road {
    const char* name;
    bool throughX;
  };
  for (const Road road : {Road{"system input", false}, Road{"X keyboard", true}}) {
    SCOPED_TRACE(road.name);
    if (road.throughX && !XServerInputAvailable()) continue;
    ASSERT_TRUE(PumpUntil([&] { return ProcessOf(KeyboardWindow().Active) == running.Id(); }))
        << "the running launcher does not have the keyboard: " << KeyboardWindow().Describe();
    TLauncherProcess first(TERVANE_LAUNCHER_EXE), second(TERVANE_LAUNCHER_EXE);
    ASSERT_TRUE(first.Started() && second.Started());
    ASSERT_TRUE(first.Idle(20000) && second.Idle(20000)) << "the launchers did not settle";
    std::vector<TLauncherProcess*> waiting = {&first, &second};
    while (!waiting.empty()) {
      // The box that has the keyboard, of a program still waiting.
      TLauncherProcess* shown = nullptr;
      HWND box = nullptr;
      const bool hasKeyboard = PumpUntil([&] {
        box = KeyboardWindow().Active;
        if (ClassNameOf(box) != "TMessageForm") return false;
        for (TLauncherProcess* launcher : waiting)
          if (launcher->Id() == ProcessOf(box)) shown = launcher;
        return shown != nullptr;
      }, 20000);
      ASSERT_TRUE(hasKeyboard) << "box " << 3 - waiting.size() << " of 2 never had the keyboard: "
                               << KeyboardWindow().Describe();
      EXPECT_EQ(WindowText(box), launcher_text::kApplicationTitle);
      if (road.throughX)
        XKey("Return");
      else
        PressKey(VK_RETURN);
      ASSERT_TRUE(shown->WaitForEnd(10000)) << "Enter did not close the box: " << KeyboardWindow().Describe();
      EXPECT_EQ(shown->ExitCode(), 0u);
      waiting.erase(std::find(waiting.begin(), waiting.end(), shown));
    }
  }
  // The running one took neither Enter: it shows no box and runs on.
  EXPECT_FALSE(running.Ended());
  EXPECT_EQ(VisibleWindowOf(running.Id(), "TMessageForm"), nullptr);
}

// Tells the program `process` that the session ends, as the system does: its application window
// hears it. Answers whether the program has one.
bool TellTheSessionEnds(DWORD process) {
  HWND application = nullptr;
  while ((application = ::FindWindowExA(nullptr, application, "TApplication", nullptr)) != nullptr)
    if (ProcessOf(application) == process) return ::PostMessageA(application, WM_ENDSESSION, TRUE, 0) != FALSE;
  return false;
}

// The program told to end while its start-up connect waits on a database server that accepts and
// never answers, by a click on its title's close button or by the session's end: it ends with no
// box. Had the end waited for the connect instead, the connect's time-out would have shown the
// server-away box before it.
TEST_F(LogonTest, TheProgramEndedWhileItsConnectWaitsEndsWithoutABox) {
  struct Road {
    const char* name;
    // The program's database port is fixed: the silent server takes it on a loopback address of
    // its own, which the settings name.
    const char* silentHost;
    bool sessionEnd;
  };
  for (const Road road : {Road{"close button", "127.0.0.3", false}, Road{"session end", "127.0.0.4", true}}) {
    SCOPED_TRACE(road.name);
    TSilentServer silent(product::kDatabasePort, road.silentHost);
    ASSERT_TRUE(silent.Listening()) << road.silentHost << ":" << product::kDatabasePort << " is taken";
    PutFile(product::kSettingsFile,
            Settings({"LoginIP=A000001001", "DBLocate=S", std::string("Domain_Name=") + road.silentHost}));
    TLauncherProcess launcher(TERVANE_LAUNCHER_EXE);
    ASSERT_TRUE(launcher.Started());
    ASSERT_TRUE(silent.AcceptOne(20000)) << "the launcher did not connect to the silent server";
    ASSERT_TRUE(PumpUntil([&] { return VisibleWindowOf(launcher.Id(), "TfrmLocalLogOn") != nullptr; }, 60000))
        << "no logon form";
    std::optional<TPoint> close;
    ASSERT_TRUE(PumpUntil([&] { return (close = CloseButtonOfProgram(launcher.Id())).has_value(); }, 60000))
        << "no close button found";
    ASSERT_TRUE(silent.PeerStillThere()) << "the connect had given up before the end was asked";
    if (road.sessionEnd) {
      ASSERT_TRUE(TellTheSessionEnds(launcher.Id())) << "the program has no application window";
    } else {
      ClickAt(*close);
    }
    auto boxShown = [&] {
      return VisibleWindowOf(launcher.Id(), "TMessageForm") != nullptr ||
             VisibleWindowOf(launcher.Id(), "#32770") != nullptr;
    };
    bool box = false;
    const bool ended = PumpUntil([&] {
      box = box || boxShown();
      return launcher.Ended();
    }, 60000);
    EXPECT_TRUE(ended) << "the program did not end while its connect waited";
    EXPECT_FALSE(box) << "the program showed a box";
    EXPECT_EQ(launcher.ExitCode(), 0u);
  }
}

// The child window of `parent` (at any depth) with the class `className`, or null.
HWND ChildOfClass(HWND parent, const char* className) {
  std::pair<const char*, HWND> found{className, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* context = reinterpret_cast<std::pair<const char*, HWND>*>(data);
        if (ClassNameOf(child) != context->first) return TRUE;
        context->second = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.second;
}

// Launchers started beside a running one while its "already running" box stays unanswered wait
// for their turn only so long: each ends without a box of its own, the box stays. One told that
// the session ends meanwhile ends at once, before one that began waiting earlier gives up. And the
// turn's end checks again: a launcher whose turn comes after the running one has ended says
// nothing and ends.
TEST_F(LogonTest, ALauncherWaitingForItsTurnGivesUpAndSaysNothingOnceTheRunningOneHasEnded) {
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TLauncherProcess running(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(running.Started());
  HWND form = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (form = VisibleWindowOf(running.Id(), "TfrmLocalLogOn")) != nullptr; }))
      << "no logon form";
  TLauncherProcess saying(TERVANE_LAUNCHER_EXE);
  HWND box = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (box = VisibleWindowOf(saying.Id(), "TMessageForm")) != nullptr; }))
      << "the second launcher showed no box";

  // Each of these waits behind the box that stays up; none may show a box of its own.
  auto endsWithoutABox = [&](TLauncherProcess& waiting, const char* what) {
    bool boxShown = false;
    const bool ended = PumpUntil([&] {
      boxShown = boxShown || VisibleWindowOf(waiting.Id(), "TMessageForm") != nullptr;
      return waiting.Ended();
    });
    EXPECT_TRUE(ended) << what << ": the waiting launcher did not end";
    EXPECT_FALSE(boxShown) << what << ": the waiting launcher showed a box";
    EXPECT_EQ(waiting.ExitCode(), 0u) << what;
  };
  {
    TLauncherProcess late(TERVANE_LAUNCHER_EXE);
    ASSERT_TRUE(late.Started());
    ASSERT_TRUE(late.Idle(20000)) << "the launcher did not settle";
    TLauncherProcess told(TERVANE_LAUNCHER_EXE);
    ASSERT_TRUE(told.Started());
    ASSERT_TRUE(told.Idle(20000)) << "the launcher told to end did not settle";
    ASSERT_TRUE(TellTheSessionEnds(told.Id())) << "the launcher told to end has no application window";
    endsWithoutABox(told, "session ended");
    // Had it waited on, its bound would have run out after that of the one started before it.
    EXPECT_FALSE(late.Ended()) << "the launcher told that the session ends waited for its turn all the same";
    endsWithoutABox(late, "box left unanswered");
    EXPECT_TRUE(::IsWindowVisible(box)) << "the box up went meanwhile";
  }

  // The running launcher quits; one more waits behind the box, whose Enter hands it the turn.
  TLauncherProcess afterwards(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(afterwards.Started());
  ASSERT_TRUE(afterwards.Idle(20000)) << "the last launcher did not settle";
  POINT quit{206 + 53, 96 + 20};
  ::ClientToScreen(form, &quit);
  ClickAt({quit.x, quit.y});
  ASSERT_TRUE(running.WaitForEnd(20000)) << "the running launcher did not quit";
  ASSERT_FALSE(afterwards.Ended()) << "the last launcher did not wait for its turn";
  const HWND ok = ChildOfClass(box, "TButton");
  ASSERT_NE(ok, nullptr) << "the box has no button";
  ClickAt(ScreenCenterOf(ok));
  ASSERT_TRUE(saying.WaitForEnd(20000)) << "a click on its button did not close the box";
  endsWithoutABox(afterwards, "running launcher ended");
}

// The pixels of the whole screen, rows from the top.
TPixels ScreenPixels() {
  TPixels pixels;
  pixels.Width = ::GetSystemMetrics(SM_CXSCREEN);
  pixels.Height = ::GetSystemMetrics(SM_CYSCREEN);
  TBitmap bitmap(pixels.Width, pixels.Height, pf32bit);
  TScreenDC screen;
  ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, pixels.Width, pixels.Height, screen.Handle(), 0, 0, SRCCOPY);
  pixels.Data.resize(static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height));
  for (Integer y = 0; y < pixels.Height; ++y) {
    const auto* row = static_cast<const DWORD*>(bitmap.ScanLine(y));
    std::copy(row, row + pixels.Width, pixels.Data.begin() + static_cast<std::ptrdiff_t>(y) * pixels.Width);
  }
  return pixels;
}

// Where a program's logon form shows its panels, buttons and label, in screen coordinates: the
// ground of the form's own panel clear of its controls, the three caption panels, the two button
// panels and the customer-centre label (their places as the form lays them out).
struct TLookRegion {
  const char* Name;
  TRect Client;
};
const TLookRegion kLookRegions[] = {{"panel ground", Rect(4, 92, 60, 146)},     {"path caption", Bounds(25, 16, 80, 22)},
                                    {"shop caption", Bounds(25, 41, 80, 22)},   {"password caption", Bounds(25, 66, 80, 22)},
                                    {"login button", Bounds(89, 96, 107, 41)},  {"quit button", Bounds(206, 96, 107, 41)},
                                    {"customer centre", Bounds(62, 150, 212, 16)}};

// Has the program's thread paint `window` and its children anew, now (the paint is sent to it, so
// this returns once it has painted).
void PaintNow(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The pixels of `region` of the form `form` that differ between two screens.
int ChangedPixels(const TPixels& before, const TPixels& after, HWND form, const TRect& client) {
  POINT origin{0, 0};
  ::ClientToScreen(form, &origin);
  int changed = 0;
  for (Integer y = client.Top; y < client.Bottom; ++y)
    for (Integer x = client.Left; x < client.Right; ++x)
      if (!Near(before.At(origin.x + x, origin.y + y), after.At(origin.x + x, origin.y + y))) ++changed;
  return changed;
}

// While the download form is up, another program comes to the front: a second launcher, whose box
// takes the keyboard (and covers part of the logon form). Once that program has ended, the running
// launcher's logon form shows its panels, buttons and label as before.
TEST_F(LogonTest, TheLogonFormKeepsItsLookWhenAnotherProgramComesToTheFrontDuringADownload) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  const std::string stallMark = SiteFile("Zulp.exe.stall");
  PutFile(stallMark, "");
  const TScopeExit unstall([&] { Remove(stallMark); });
  const std::size_t logged = RequestLogSize();
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TLauncherProcess running(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(running.Started());
  HWND form = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    form = VisibleWindowOf(running.Id(), "TfrmLocalLogOn");
    return form && VisibleWindowOf(running.Id(), "TfrmFileDown") &&
           RequestsSince(logged).find("\"GET /tervane/Zulp.exe HTTP/1.1\" 200") != std::string::npos;
  })) << "no download under way";
  const DWORD thread = ::GetWindowThreadProcessId(form, nullptr);
  auto active = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndActive : nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return active() != nullptr; })) << "the launcher is not in front";
  PaintNow(form);
  const TPixels before = ScreenPixels();
  SaveScreenshot("logon-downloading");
  {
    POINT origin{0, 0};
    ::ClientToScreen(form, &origin);
    EXPECT_EQ(CountPixelsUnlike(before, Bounds(origin.x + 4, origin.y + 92, 56, 54), 13434053), 0)
        << "the form's panel is not where it is looked at";
  }

  TLauncherProcess other(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(PumpUntil([&] { return ProcessOf(KeyboardWindow().Active) == other.Id(); }))
      << "the other program did not come to the front: " << KeyboardWindow().Describe();
  // The launcher has let go of its active window: it has taken in the change.
  ASSERT_TRUE(PumpUntil([&] { return active() == nullptr; })) << "the launcher still has an active window";
  SaveScreenshot("logon-downloading-behind-another-program");
  PressKey(VK_RETURN);
  ASSERT_TRUE(other.WaitForEnd(20000)) << "the other program's box did not close";
  PaintNow(form);
  const TPixels after = ScreenPixels();
  SaveScreenshot("logon-downloading-after-another-program");
  for (const TLookRegion& region : kLookRegions)
    EXPECT_EQ(ChangedPixels(before, after, form, region.Client), 0) << region.Name;
  EXPECT_TRUE(VisibleWindowOf(running.Id(), "TfrmFileDown")) << "the download ended meanwhile";
}

// A database session holding a table locked: every other session's query of it waits until this
// goes (the transaction is rolled back as the session closes).
class TTableLock {
 public:
  explicit TTableLock(const std::string& table) : table_(table) {
    connection_.SetProviderName("PostgreSQL");
    connection_.SetLoginPrompt(false);
    connection_.SetServer("127.0.0.1");
    connection_.SetPort(product::kDatabasePort);
    connection_.SetDatabase(product::kDatabase);
    connection_.SetUsername(product::kDatabaseUser);
    connection_.SetPassword(product::kDatabasePassword);
    connection_.Open();
    connection_.StartTransaction();
    connection_.ExecSQL("lock table " + table + " in access exclusive mode", {});
  }
  ~TTableLock() {
    try {
      connection_.Rollback();
      connection_.Close();
    } catch (const std::exception&) {
    }
  }
  TTableLock(const TTableLock&) = delete;
  TTableLock& operator=(const TTableLock&) = delete;
  // Whether another session waits for the table.
  bool Awaited() {
    TUniQuery query(nullptr);
    query.SetConnection(&connection_);
    query.SQL().Add("select count(*) from pg_locks l join pg_class c on c.oid = l.relation");
    query.SQL().Add("where not l.granted and c.relname = '" + table_ + "'");
    query.Open();
    return query.Fields().Fields(0)->AsInteger() > 0;
  }

 private:
  std::string table_;
  TUniConnection connection_{nullptr};
};

// The program's login waits for a query the server holds (its table locked by another session),
// after the start-up and the access query went through: meanwhile the form paints again what
// another window covered and follows a drag of its title, and a click on its title's close button
// ends the program with no box, the query waiting still.
TEST_F(LogonTest, TheProgramStaysAliveAndClosesWhileItsLoginQueryWaits) {
  PutFile(product::kSettingsFile, Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  TTableLock lock("tb_password");
  TLauncherProcess launcher(TERVANE_LAUNCHER_EXE);
  ASSERT_TRUE(launcher.Started());
  HWND form = nullptr, shops = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    form = VisibleWindowOf(launcher.Id(), "TfrmLocalLogOn");
    shops = form ? ChildOfClass(form, "TComboBox") : nullptr;
    return shops && WindowText(shops) == shop::kGanada;
  })) << "the start-up did not name the shop";
  const DWORD thread = ::GetWindowThreadProcessId(form, nullptr);
  POINT password{111 + 100, 66 + 10};
  ::ClientToScreen(form, &password);
  ClickAt({password.x, password.y});
  const HWND passwordEdit = ::WindowFromPoint(password);
  ASSERT_TRUE(PumpUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) && info.hwndFocus == passwordEdit;
  })) << "the click did not reach the password edit";
  TypeText("1234");
  PressKey(VK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return lock.Awaited(); }))
      << "the login's query did not come to the locked table: " << SaveScreenshot("logon-query-not-waiting")
      << (launcher.Ended() ? ", the program ended" : "");

  // Points of the form's own panel, clear of its controls; a window of this program over them, in a
  // colour of its own, then taken away.
  std::vector<POINT> probes = {{8, 100}, {8, 170}, {50, 100}, {50, 140}};
  for (POINT& point : probes) ::ClientToScreen(form, &point);
  auto showing = [&](COLORREF colour) {
    HDC screen = ::GetDC(nullptr);
    int matching = 0;
    for (const POINT& point : probes)
      if (Near(::GetPixel(screen, point.x, point.y), colour)) ++matching;
    ::ReleaseDC(nullptr, screen);
    return matching == static_cast<int>(probes.size());
  };
  ASSERT_TRUE(PumpUntil([&] { return showing(13434053); })) << "the form's panel is not where it is looked at";
  WNDCLASSA cover{};
  cover.lpfnWndProc = &::DefWindowProcA;
  cover.hInstance = ::GetModuleHandleA(nullptr);
  cover.hbrBackground = ::CreateSolidBrush(RGB(255, 0, 0));
  cover.lpszClassName = "LogonTestQueryCover";
  ::RegisterClassA(&cover);
  HWND over = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cover.lpszClassName, "",
                                WS_POPUP | WS_VISIBLE, probes[0].x - 4, probes[0].y - 4, 56, 80, nullptr, nullptr,
                                cover.hInstance, nullptr);
  const bool covered = PumpUntil([&] { return showing(RGB(255, 0, 0)); });
  ::DestroyWindow(over);
  ::UnregisterClassA(cover.lpszClassName, cover.hInstance);
  ::DeleteObject(cover.hbrBackground);
  EXPECT_TRUE(covered) << "the window over the form did not show";
  EXPECT_TRUE(PumpUntil([&] { return showing(13434053); }))
      << "the covered part of the form was not painted again: " << SaveScreenshot("logon-query-waits-uncovered");

  // A drag of the title moves the form through the system's move loop, once the form is in front
  // again (a click on its panel).
  ClickAt({probes[2].x, probes[2].y});
  ASSERT_TRUE(PumpUntil([&] { return ProcessOf(KeyboardWindow().Active) == launcher.Id(); }))
      << "the form did not come to the front: " << KeyboardWindow().Describe();
  std::optional<TPoint> close;
  ASSERT_TRUE(PumpUntil([&] { return (close = CloseButtonOfProgram(launcher.Id())).has_value(); }))
      << "no close button found: the program does not answer";
  RECT start{};
  ::GetWindowRect(form, &start);
  // Halfway between the form's left edge and the close button: clear of the caption's text and of
  // the other title buttons.
  const TPoint title{(start.left + close->X) / 2, close->Y};
  MoveTo(title);
  LeftButton(title, true);
  EXPECT_TRUE(PumpUntil([&] { return InMoveSizeLoop(thread); }))
      << "the press on the title began no move: " << SaveScreenshot("logon-query-waits-title-pressed");
  for (int step = 1; step <= 4; ++step) MoveTo({title.X - 10 * step, title.Y + 8 * step});
  LeftButton({title.X - 40, title.Y + 32}, false);
  EXPECT_TRUE(PumpUntil([&] {
    RECT now{};
    ::GetWindowRect(form, &now);
    return now.left < start.left && now.top > start.top;
  })) << "the form did not follow the drag of its title";
  SaveScreenshot("logon-query-waits-moved");

  ASSERT_TRUE(PumpUntil([&] { return (close = CloseButtonOfProgram(launcher.Id())).has_value(); }))
      << "no close button found after the move";
  ASSERT_TRUE(lock.Awaited()) << "the query had ended before the close";
  ClickAt(*close);
  bool box = false;
  const bool ended = PumpUntil([&] {
    box = box || VisibleWindowOf(launcher.Id(), "TMessageForm") || VisibleWindowOf(launcher.Id(), "#32770");
    return launcher.Ended();
  });
  EXPECT_TRUE(ended) << "the close did not end the program while its query waited";
  EXPECT_FALSE(box) << "the program showed a box";
  EXPECT_EQ(launcher.ExitCode(), 0u);
}

// ---- the system menu's popup ------------------------------------------------------------------------

BOOL CALLBACK CollectMenuWindow(HWND window, LPARAM list) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && ClassNameOf(window) == "#32768")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The visible popup menu windows of the process.
std::vector<HWND> OpenMenuWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(&CollectMenuWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// What the main thread saw of the open menu, inside the menu's loop.
struct TSeenMenu {
  std::atomic<bool> Ready{false};
  bool Busy = false;
  bool Handled = false;
  bool Framed = false;
  int SkinnedPopups = 0;
  // Pixels of the menu on the screen in the skin's key colour (a divider painted with its
  // transparent key showing).
  int KeyColourPixels = -1;
  // Places where a disabled item or the divider does not show the ground an enabled item shows.
  std::vector<std::string> GroundMismatches;
  int ProbedItems = 0;
};

int KeyColourPixelsOn(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  TBitmap copy(width, height, pf24bit);
  const TScreenDC screen;
  ::BitBlt(copy.Canvas()->Handle(), 0, 0, width, height, screen.Handle(), rect.left, rect.top, SRCCOPY);
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (::GetPixel(copy.Canvas()->Handle(), x, y) == RGB(255, 0, 255)) ++count;
  return count;
}

// Compares, on the screen, each disabled item and each divider of the open menu with the enabled
// item without a glyph: every item paints its whole rectangle on the same ground, so a row free of
// text (the top one of a disabled item, the middle of a divider left and right of its line) shows
// what the enabled item shows at the same column.
void ProbeMenuGround(HWND window, TSeenMenu& seen) {
  const auto menu = reinterpret_cast<HMENU>(::SendMessageA(window, MN_GETHMENU, 0, 0));
  if (menu == nullptr) return;
  const int count = ::GetMenuItemCount(menu);
  std::vector<RECT> rects(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &rects[i]);
  RECT whole{};
  ::GetWindowRect(window, &whole);
  const int width = whole.right - whole.left, height = whole.bottom - whole.top;
  TBitmap copy(width, height, pf24bit);
  const TScreenDC screen;
  ::BitBlt(copy.Canvas()->Handle(), 0, 0, width, height, screen.Handle(), whole.left, whole.top, SRCCOPY);
  auto at = [&](LONG x, LONG y) { return ::GetPixel(copy.Canvas()->Handle(), x - whole.left, y - whole.top); };
  // The reference: the enabled "이동" (second item), which has no glyph.
  const int reference = 1;
  const UINT referenceState = ::GetMenuState(menu, reference, MF_BYPOSITION);
  if (count < 5 || (referenceState & (MF_GRAYED | MF_DISABLED))) return;
  const RECT& ref = rects[reference];
  const LONG refMiddle = (ref.top + ref.bottom) / 2;
  for (int i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    const bool disabled = (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
    const bool divider = r.bottom - r.top < (ref.bottom - ref.top) / 2;
    if (!disabled && !divider) continue;
    ++seen.ProbedItems;
    // A divider's line runs from past the icon column to before the right edge: probe its ends.
    const std::vector<LONG> columns = divider ? std::vector<LONG>{r.left + 1, r.left + 4, r.left + 10, r.right - 1}
                                              : [&] {
                                                  std::vector<LONG> all;
                                                  for (LONG x = r.left; x < r.right; ++x) all.push_back(x);
                                                  return all;
                                                }();
    const LONG row = divider ? (r.top + r.bottom) / 2 : r.top + 1;
    const LONG refRow = divider ? refMiddle : ref.top + 1;
    for (LONG x : columns) {
      const COLORREF shown = at(x, row), wanted = at(x, refRow);
      if (shown != wanted)
        seen.GroundMismatches.push_back("item " + std::to_string(i) + " at x+" + std::to_string(x - r.left) + ": " +
                                        std::to_string(shown) + " for " + std::to_string(wanted));
    }
  }
}

TSeenMenu* seenMenu = nullptr;

void CALLBACK LookAtTheMenu(HWND, UINT, UINT_PTR, DWORD) {
  if (!seenMenu || seenMenu->Ready || seenMenu->Busy) return;
  const std::vector<HWND> open = OpenMenuWindows();
  if (open.empty()) return;
  seenMenu->Busy = true;  // the pump below runs this tick's timer again
  // The handler frames the menu as it paints its frame; then the items are drawn.
  EXPECT_TRUE(PumpUntil([&] {
    auto* framing = dynamic_cast<TacMnuWnd*>(GetWindowHandler(open.front()));
    return !::IsWindowVisible(open.front()) || (framing && framing->WasShown);
  })) << "the menu's frame was not painted";
  EXPECT_TRUE(PumpUntilIdle());
  auto* handler = dynamic_cast<TacMnuWnd*>(GetWindowHandler(open.front()));
  seenMenu->Handled = handler != nullptr;
  seenMenu->Framed = handler && handler->WasShown;
  seenMenu->SkinnedPopups = SkinnedPopupMenuCount();
  seenMenu->KeyColourPixels = KeyColourPixelsOn(open.front());
  ProbeMenuGround(open.front(), *seenMenu);
  SaveScreenshot("logon-system-menu");
  seenMenu->Ready = true;
}

// The logon form's popup menus are skinned: its system menu, opened by Alt+Space typed on the form,
// is a popup window that the registered popup-menu handler frames; Escape closes it.
TEST_F(LogonTest, TheSystemMenusPopupIsSkinned) {
  TAnswerer answerer;
  Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
  ASSERT_TRUE(PumpUntilIdle());

  TSeenMenu seen;
  seenMenu = &seen;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &LookAtTheMenu);
  std::atomic<bool> done{false};
  {
    TWatcher watcher([&] {
      PressKey(VK_SPACE, TModifier::Alt);
      WaitUntil([&] { return seen.Ready.load(); });
      PressKey(VK_ESCAPE);
      WaitUntil([] { return OpenMenuWindows().empty(); });
      done = true;
    });
    PumpUntil([&] { return done.load(); });
  }
  ::KillTimer(nullptr, timer);
  seenMenu = nullptr;
  ASSERT_TRUE(PumpUntilIdle());

  ASSERT_TRUE(seen.Ready) << "no popup menu opened";
  EXPECT_TRUE(seen.Handled) << "the menu window has no handler";
  EXPECT_TRUE(seen.Framed) << "the handler did not paint the menu's frame";
  EXPECT_GE(seen.SkinnedPopups, 1);
  EXPECT_EQ(seen.KeyColourPixels, 0) << "the menu shows the skin's key colour";
  // 복원 and 크기 are disabled on the logon form; the divider stands before 닫기.
  EXPECT_GE(seen.ProbedItems, 3);
  EXPECT_TRUE(seen.GroundMismatches.empty())
      << seen.GroundMismatches.size() << " pixels differ, first " << seen.GroundMismatches.front();
  EXPECT_TRUE(OpenMenuWindows().empty()) << "Escape did not close the menu";
  EXPECT_EQ(SkinnedPopupMenuCount(), 0) << "the menu's handler stayed after its window went";
  EXPECT_FALSE(FormClosed());
  EXPECT_TRUE(answerer.Answered().Messages.empty());
}

// A right click on the title (the extended-borders window's) opens the same skinned system menu as
// Alt+Space does; Escape closes it. Given through the system's input queue, and through the X
// server's pointer as a remote viewer gives it: moved there, or resting there while the form shows
// (the X server keeps the window it found under a resting pointer until the pointer moves or the
// stacking changes: the click may reach the form's own window, whose shape leaves the title out,
// instead of the extended-borders window's).
enum class TPointerRoad { SystemInput, XPointer, XPointerResting };

struct TRightClickRoad {
  const char* Name;
  TPointerRoad Road;
};

const TRightClickRoad kRightClickRoads[] = {
    {"system input", TPointerRoad::SystemInput},
    {"X pointer", TPointerRoad::XPointer},
    {"X pointer resting on the title as the form shows", TPointerRoad::XPointerResting},
};

TEST_F(LogonTest, ARightClickOnTheTitleOpensTheSkinnedSystemMenu) {
  // The form shows centred at the same place every time: the title's point from one show is the
  // place to rest the pointer on before the next.
  std::optional<TPoint> shownTitle;
  for (const TRightClickRoad& road : kRightClickRoads) {
    SCOPED_TRACE(road.Name);
    const bool throughX = road.Road != TPointerRoad::SystemInput;
    if (throughX && !XServerInputAvailable()) continue;
    if (road.Road == TPointerRoad::XPointerResting) {
      ASSERT_TRUE(shownTitle.has_value());
      XMoveTo(*shownTitle);
    }
    TAnswerer answerer;
    Start(Settings({"LoginIP=A000001001", "DBLocate=S", "Domain_Name=" + SiteHost()}));
    ASSERT_NE(form_->sSkinProvider1->ExtBorderForm(), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      const HWND window = form_->sSkinProvider1->ExtBorderForm()->Window();
      return window && ::IsWindowVisible(window);
    })) << "the extended-borders window did not show";
    RECT borderRect{};
    ::GetWindowRect(form_->sSkinProvider1->ExtBorderForm()->Window(), &borderRect);
    // Between the icon and the title buttons, on the title's lower half.
    const TRect shadow = form_->sSkinProvider1->ShadowMargins();
    const TPoint title{(borderRect.left + borderRect.right) / 2 - 40,
                       borderRect.top + shadow.Top + form_->sSkinProvider1->CaptionHeight(true) * 2 / 3};
    ASSERT_EQ(form_->sSkinProvider1->ExtBorderForm()->HitTest(title), HTCAPTION);
    if (shownTitle) {
      ASSERT_EQ(title, *shownTitle) << "the form showed elsewhere";
    }
    shownTitle = title;

    TSeenMenu seen;
    seenMenu = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &LookAtTheMenu);
    std::atomic<bool> done{false};
    {
      TWatcher watcher([&] {
        switch (road.Road) {
          case TPointerRoad::SystemInput: RightClickAt(title); break;
          case TPointerRoad::XPointer: XRightClickAt(title); break;
          case TPointerRoad::XPointerResting: XRightClickHere(); break;
        }
        WaitUntil([&] { return seen.Ready.load(); });
        if (throughX)
          XKey("Escape");
        else
          PressKey(VK_ESCAPE);
        WaitUntil([] { return OpenMenuWindows().empty(); });
        done = true;
      });
      PumpUntil([&] { return done.load(); });
    }
    ::KillTimer(nullptr, timer);
    seenMenu = nullptr;
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_TRUE(seen.Ready) << "no popup menu opened";
    EXPECT_TRUE(seen.Handled) << "the menu window has no handler";
    EXPECT_TRUE(seen.Framed) << "the handler did not paint the menu's frame";
    EXPECT_EQ(seen.KeyColourPixels, 0) << "the menu shows the skin's key colour";
    EXPECT_TRUE(OpenMenuWindows().empty()) << "Escape did not close the menu";
    EXPECT_FALSE(FormClosed());
    EXPECT_TRUE(answerer.Answered().Messages.empty());
    FreeComponent(form_);
    form_ = nullptr;
    ASSERT_TRUE(PumpUntilIdle());
  }
}

}  // namespace
}  // namespace tervane::test
