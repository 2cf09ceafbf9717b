// The update road against the launcher's web server on 127.0.0.1:80 (tools/launcher-site): the
// installed versions, the version list, the choice of the one file to fetch, and the download form
// fetching it with its progress bar, putting it in place and reporting in a message box.

#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/FileDown.h"
#include "launcher/FileVersionInfo.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/VersionCheck.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/internet/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

constexpr char kSiteHost[] = "127.0.0.1";
// Nothing listens on port 80 there.
constexpr char kDownHost[] = "127.0.0.2";

std::string FailureText() {
  std::string text = launcher_text::kDownloadFailed;
  return text.append("\r\n").append(launcher_text::kRunAgain);
}

struct TUpdateRun {
  TVersionCheck Check;
  AnsiString Choice;
  TAnswered Answered;
};

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    ::CreateDirectoryA("C:\\Tervane", nullptr);
    ::CreateDirectoryA(WindowsPath(TERVANE_LAUNCHER_SITE).c_str(), nullptr);
    for (const char* name : {product::kMainExe, product::kBillingLibrary, product::kVersionList}) {
      Remove(name);
      Remove(ReplacingSaveTempName(name));
    }
    for (const char* name : {"Zulp.exe", "HiworksBillAPI.dll", "VersionList.txt", "Zulp.exe.cut"}) Remove(SiteFile(name));
    // The server offers the newer main application and library.
    CopyTo(StubFile("Zulp-1.0.6.1.exe"), SiteFile("Zulp.exe"));
    CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), SiteFile("HiworksBillAPI.dll"));
    CopyTo(AssetFile("VersionList.txt"), SiteFile("VersionList.txt"));
  }

  // What the logon form does at start-up and when it is shown: read the installed versions,
  // fetch the version list, choose, and show the download form until it has gone.
  static TUpdateRun Run(const char* host, bool reactivate = false) {
    TUpdateRun run;
    TIdHTTP http(nullptr);
    AnsiString text;
    run.Check.GetFileVersion(text);
    run.Check.versioncheck(http, host);
    run.Check.GetHiworksDllVersion(text);
    TAnswerer answerer(reactivate);
    run.Choice = run.Check.ChooseDownload();
    if (!run.Choice.empty()) {
      auto* form = NewForm<TfrmFileDown>(Application, run.Choice, host);
      form->Show();
      EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; }, 30000))
          << "the download form did not close";
    }
    PumpFor(50);
    run.Answered = answerer.Answered();
    return run;
  }

  static void ExpectProgressUpTo(const TAnswered& answered, std::size_t size) {
    EXPECT_EQ(answered.Maximum, static_cast<int>(size));
    EXPECT_GE(answered.Positions.size(), 4u) << "the bar should move in several steps";
    EXPECT_TRUE(std::is_sorted(answered.Positions.begin(), answered.Positions.end()));
    ASSERT_FALSE(answered.Positions.empty());
    EXPECT_EQ(answered.Positions.back(), static_cast<int>(size));
  }
};

TEST_F(UpdateTest, MissingMainApplicationIsAnnouncedThenFetched) {
  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, kDownloadMainExe);
  EXPECT_EQ(run.Check.MainExePath, product::kMainExe);
  EXPECT_EQ(run.Check.LocalExeVersion, "1");
  ASSERT_EQ(run.Answered.Messages.size(), 2u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeMissing);
  EXPECT_EQ(run.Answered.Messages[1], launcher_text::kMainExeUpdated);
  const std::string served = FileBytes(SiteFile("Zulp.exe"));
  EXPECT_TRUE(FileBytes(product::kMainExe) == served) << "the fetched file differs from the served one";
  ExpectProgressUpTo(run.Answered, served.size());
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kMainExe, version), "1.0.6.1");
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
}

TEST_F(UpdateTest, DifferingMainVersionFetchesOnlyTheMainApplication) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.1.dll"), product::kBillingLibrary);
  const std::string oldLibrary = FileBytes(product::kBillingLibrary);

  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Check.LocalExeVersion, "1.0.6.0");
  EXPECT_EQ(run.Check.ServerExeVersion, "1.0.6.1");
  EXPECT_EQ(run.Check.ServerDllVersion, "2.0.0.2");
  EXPECT_EQ(run.Check.LocalDllVersion, "2.0.0.1");
  EXPECT_EQ(run.Choice, kDownloadMainExe);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeUpdated);
  const std::string served = FileBytes(SiteFile("Zulp.exe"));
  EXPECT_TRUE(FileBytes(product::kMainExe) == served);
  ExpectProgressUpTo(run.Answered, served.size());
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kMainExe, version), "1.0.6.1");
  // One file per start: the library waits for the next one.
  EXPECT_TRUE(FileBytes(product::kBillingLibrary) == oldLibrary);
  EXPECT_EQ(FileBytes(product::kVersionList), FileBytes(AssetFile("VersionList.txt")));
}

TEST_F(UpdateTest, EqualMainVersionAndDifferingLibraryFetchesTheLibrary) {
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.1.dll"), product::kBillingLibrary);
  const std::string installedMain = FileBytes(product::kMainExe);

  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, kDownloadBillingLibrary);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kBillingLibraryUpdated);
  const std::string served = FileBytes(SiteFile("HiworksBillAPI.dll"));
  EXPECT_TRUE(FileBytes(product::kBillingLibrary) == served);
  ExpectProgressUpTo(run.Answered, served.size());
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kBillingLibrary, version), "2.0.0.2");
  EXPECT_TRUE(FileBytes(product::kMainExe) == installedMain);
}

TEST_F(UpdateTest, EqualVersionsFetchNothing) {
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), product::kBillingLibrary);

  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, "");
  EXPECT_EQ(run.Check.DownloadName, "");
  EXPECT_TRUE(run.Answered.Messages.empty());
}

TEST_F(UpdateTest, AVersionListOfTwoLinesLeavesTheLibraryVersionEmpty) {
  CopyTo(AssetFile("VersionList-two-lines.txt"), SiteFile("VersionList.txt"));
  TVersionCheck check;
  TIdHTTP http(nullptr);
  check.versioncheck(http, kSiteHost);
  EXPECT_EQ(check.ServerExeVersion, "1.0.6.1");
  EXPECT_EQ(check.ServerDllVersion, "");
}

TEST_F(UpdateTest, AnUnreachableVersionListLeavesTheServerVersionsEmpty) {
  PutFile(product::kVersionList, "9.9.9.9\r\n-\r\n9.9.9.9\r\n");
  TVersionCheck check;
  TIdHTTP http(nullptr);
  check.versioncheck(http, kDownHost);
  EXPECT_EQ(check.ServerExeVersion, "");
  EXPECT_EQ(check.ServerDllVersion, "");
  // The list kept from an earlier start is not read in its place.
  EXPECT_EQ(FileBytes(product::kVersionList), "9.9.9.9\r\n-\r\n9.9.9.9\r\n");
}

// A failed fetch reports the failure and leaves the installed file as it was.
TEST_F(UpdateTest, FailedFetchesLeaveTheInstalledFileByteIdentical) {
  struct Case {
    const char* name;
    const char* host;
    void (*prepare)();
  };
  const Case cases[] = {
      {"not found (404)", kSiteHost, [] { Remove(SiteFile("Zulp.exe")); }},
      {"server stops mid-body", kSiteHost, [] { PutFile(SiteFile("Zulp.exe.cut"), ""); }},
      {"server down", kDownHost, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
    const std::string installed = FileBytes(product::kMainExe);
    c.prepare();

    const TUpdateRun run = Run(c.host);

    EXPECT_EQ(run.Choice, kDownloadMainExe);
    ASSERT_EQ(run.Answered.Messages.size(), 1u);
    EXPECT_EQ(run.Answered.Messages[0], FailureText());
    EXPECT_TRUE(FileBytes(product::kMainExe) == installed) << "the installed file changed";
    EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
  }
}

TEST_F(UpdateTest, ActivatingTheFormAgainDuringTheTransferFetchesOnce) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);

  const TUpdateRun run = Run(kSiteHost, true);

  EXPECT_EQ(run.Answered.Reactivations, 1);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeUpdated);
  EXPECT_TRUE(FileBytes(product::kMainExe) == FileBytes(SiteFile("Zulp.exe")));
}

}  // namespace
}  // namespace tervane::test
