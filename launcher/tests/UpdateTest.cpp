// The update road against the launcher's web server on 127.0.0.1:80 (tools/launcher-site): the
// installed versions, the version list, the choice of the one file to fetch, and the download form
// fetching it with its progress bar, putting it in place and reporting in a message box.

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "launcher/FileDown.h"
#include "launcher/FileVersionInfo.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/VersionCheck.h"
#include "launcher/tests/LauncherTestSupport.h"
#include "platform/internet/HttpClient.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"

namespace tervane::test {
namespace {

constexpr char kSiteHost[] = "127.0.0.1";
// Nothing listens on port 80 there.
constexpr char kUpdateDownHost[] = "127.0.0.2";

std::string FailureText() {
  std::string text = launcher_text::kDownloadFailed;
  return text.append("\r\n").append(launcher_text::kRunAgain);
}

struct TUpdateRun {
  TVersionCheck Check;
  AnsiString Choice;
  TAnswered Answered;
  // From the download form's show to its end.
  double Seconds = 0;
};

struct TRunOptions {
  bool Reactivate = false;
  // Applied to the download form before it is shown.
  std::function<void(TfrmFileDown&)> Prepare;
  // Run once the transfer has begun, with the form's window.
  std::function<void(HWND)> DuringTransfer;
};

// The web server sends a file in pieces (tools/launcher-site.py); with its gate file there it sends
// each only once the gate holds the piece's number. This gate lets the next piece go once the bar
// has shown the one before, so every piece arrives alone and moves the bar to its own end, however
// the socket would have batched them.
class TPieceGate {
 public:
  explicit TPieceGate(const std::string& name)
      : gate_(SiteFile(name + ".gate")), size_(FileBytes(SiteFile(name)).size()), step_(std::max<std::size_t>(1, (size_ + 15) / 16)) {
    Let(1);
    current_ = this;
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &SeeProgress, nullptr, ::GetCurrentThreadId());
  }
  ~TPieceGate() {
    ::UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    Remove(gate_);
  }
  TPieceGate(const TPieceGate&) = delete;
  TPieceGate& operator=(const TPieceGate&) = delete;

  // Lets every piece go.
  void Open() { Let(Pieces()); }
  // The bar positions each piece's end gives, in order.
  std::vector<int> PieceEnds() const {
    std::vector<int> ends;
    for (std::size_t end = step_; end < size_; end += step_) ends.push_back(static_cast<int>(end));
    ends.push_back(static_cast<int>(size_));
    return ends;
  }

 private:
  std::size_t Pieces() const { return (size_ + step_ - 1) / step_; }
  void Let(std::size_t pieces) {
    if (pieces <= let_) return;
    let_ = pieces;
    PutFile(gate_, std::to_string(pieces));
  }
  static LRESULT CALLBACK SeeProgress(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && current_ && message->message == PBM_SETPOS && ClassNameOf(message->hwnd) == "TProgressBar")
      current_->Let(static_cast<std::size_t>(message->wParam) / current_->step_ + 1);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static TPieceGate* current_;
  const std::string gate_;
  const std::size_t size_;
  const std::size_t step_;
  std::size_t let_ = 0;
  HHOOK hook_ = nullptr;
};
TPieceGate* TPieceGate::current_ = nullptr;

// Where a click closes `form`: the first point of its caption row, from the right, that the window
// itself calls its close button.
TPoint CloseButtonOf(HWND form) {
  RECT rect{};
  ::GetWindowRect(form, &rect);
  for (LONG y = rect.top + 2; y < rect.top + 40; y += 2) {
    for (LONG x = rect.right - 2; x > rect.right - 80; --x) {
      if (::SendMessageA(form, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return {x - 4, y + 2};
    }
  }
  ADD_FAILURE() << "no close button found";
  return {rect.right - 10, rect.top + 10};
}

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
    for (const char* name : {"Zulp.exe", "HiworksBillAPI.dll", "VersionList.txt", "Zulp.exe.cut", "Zulp.exe.stall",
                             "Zulp.exe.nolength", "Zulp.exe.gate", "HiworksBillAPI.dll.gate"})
      Remove(SiteFile(name));
    // The server offers the newer main application and library.
    CopyTo(StubFile("Zulp-1.0.6.1.exe"), SiteFile("Zulp.exe"));
    CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), SiteFile("HiworksBillAPI.dll"));
    CopyTo(AssetFile("VersionList.txt"), SiteFile("VersionList.txt"));
  }

  // What the logon form does at start-up and when it is shown: read the installed versions,
  // fetch the version list, choose, and show the download form until it has gone.
  static TUpdateRun Run(const char* host, const TRunOptions& options = {}) {
    TUpdateRun run;
    TIdHTTP http(nullptr);
    AnsiString text;
    run.Check.GetFileVersion(text);
    run.Check.versioncheck(http, host);
    run.Check.GetHiworksDllVersion(text);
    TAnswerer answerer(options.Reactivate);
    if (options.DuringTransfer) answerer.DuringTransfer(options.DuringTransfer);
    run.Choice = run.Check.ChooseDownload();
    if (!run.Choice.empty()) {
      const auto start = std::chrono::steady_clock::now();
      auto* form = NewForm<TfrmFileDown>(Application, run.Choice, host);
      if (options.Prepare) options.Prepare(*form);
      form->Show();
      EXPECT_TRUE(PumpUntil([] { return FindProcessWindow("TfrmFileDown") == nullptr; }))
          << "the download form did not close";
      run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The form answered its messages before it closed.
    EXPECT_TRUE(PumpUntilIdle());
    run.Answered = answerer.Answered();
    return run;
  }

  // The bar went up in order through the end of every piece the gate let go, to the whole size.
  static void ExpectProgressUpTo(const TAnswered& answered, std::size_t size, const TPieceGate& gate) {
    EXPECT_EQ(answered.Maximum, static_cast<int>(size));
    EXPECT_TRUE(std::is_sorted(answered.Positions.begin(), answered.Positions.end()));
    for (int end : gate.PieceEnds())
      EXPECT_NE(std::find(answered.Positions.begin(), answered.Positions.end(), end), answered.Positions.end())
          << "the bar never showed " << end << " bytes";
    ASSERT_FALSE(answered.Positions.empty());
    EXPECT_EQ(answered.Positions.back(), static_cast<int>(size));
  }
};

TEST_F(UpdateTest, MissingMainApplicationIsAnnouncedThenFetched) {
  const TPieceGate gate("Zulp.exe");
  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, kDownloadMainExe);
  EXPECT_EQ(run.Check.MainExePath, product::kMainExe);
  EXPECT_EQ(run.Check.LocalExeVersion, "1");
  ASSERT_EQ(run.Answered.Messages.size(), 2u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeMissing);
  EXPECT_EQ(run.Answered.Messages[1], launcher_text::kMainExeUpdated);
  const std::string served = FileBytes(SiteFile("Zulp.exe"));
  EXPECT_TRUE(FileBytes(product::kMainExe) == served) << "the fetched file differs from the served one";
  ExpectProgressUpTo(run.Answered, served.size(), gate);
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kMainExe, version), "1.0.6.1");
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
}

TEST_F(UpdateTest, DifferingMainVersionFetchesOnlyTheMainApplication) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.1.dll"), product::kBillingLibrary);
  const std::string oldLibrary = FileBytes(product::kBillingLibrary);
  const TPieceGate gate("Zulp.exe");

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
  ExpectProgressUpTo(run.Answered, served.size(), gate);
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kMainExe, version), "1.0.6.1");
  // One file per start: the library waits for the next one.
  EXPECT_TRUE(FileBytes(product::kBillingLibrary) == oldLibrary);
  EXPECT_EQ(FileBytes(product::kVersionList), FileBytes(AssetFile("VersionList.txt")));
}

// What the bar showed while a transfer without a length ran: sampled on a timer of the main thread
// (inside the transfer's message processing), once the download form has been up for a moment;
// the rest of the body comes once it was sampled.
struct TBarSeen {
  TPieceGate* Gate = nullptr;
  int Ticks = 0;
  int DarkPixels = -1;
  int BarPixels = 0;
  std::string Screenshot;
};
TBarSeen* barSeen = nullptr;

void CALLBACK LookAtTheBar(HWND, UINT, UINT_PTR, DWORD) {
  HWND form = FindProcessWindow("TfrmFileDown");
  HWND bar = form ? ::FindWindowExA(form, nullptr, "TProgressBar", nullptr) : nullptr;
  if (!barSeen || !bar || !::IsWindowVisible(bar) || ++barSeen->Ticks != 2) return;
  const TPixels pixels = CaptureWindow(bar);
  barSeen->BarPixels = pixels.Width * pixels.Height;
  barSeen->DarkPixels = 0;
  for (Integer y = 2; y < pixels.Height - 2; ++y)
    for (Integer x = 2; x < pixels.Width - 2; ++x)
      if (Near(pixels.At(x, y), RGB(0, 0, 0))) ++barSeen->DarkPixels;
  barSeen->Screenshot = SaveScreenshot("download-without-length");
  barSeen->Gate->Open();
}

// A server that sends no length: the bar has nothing to measure against and stays empty (it was
// drawn full, a solid black bar, from the first byte); the file still arrives whole.
TEST_F(UpdateTest, WithoutALengthTheBarStaysEmptyAndTheFileArrives) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), product::kBillingLibrary);
  PutFile(SiteFile("Zulp.exe.nolength"), "");
  TPieceGate gate("Zulp.exe");
  TBarSeen seenBar;
  seenBar.Gate = &gate;
  barSeen = &seenBar;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &LookAtTheBar);
  const TUpdateRun run = Run(kSiteHost);
  ::KillTimer(nullptr, timer);
  barSeen = nullptr;

  EXPECT_EQ(run.Choice, kDownloadMainExe);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeUpdated);
  EXPECT_TRUE(FileBytes(product::kMainExe) == FileBytes(SiteFile("Zulp.exe")));
  EXPECT_NE(run.Answered.Maximum, 0) << "an empty range draws the bar full";
  for (int position : run.Answered.Positions) EXPECT_EQ(position, 0);
  ASSERT_GE(seenBar.Ticks, 2) << "the bar was not sampled during the transfer";
  EXPECT_GT(seenBar.BarPixels, 0);
  EXPECT_LT(seenBar.DarkPixels, seenBar.BarPixels / 20) << "the bar is drawn dark: " << seenBar.Screenshot;
}

TEST_F(UpdateTest, EqualMainVersionAndDifferingLibraryFetchesTheLibrary) {
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.1.dll"), product::kBillingLibrary);
  const std::string installedMain = FileBytes(product::kMainExe);
  const TPieceGate gate("HiworksBillAPI.dll");

  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, kDownloadBillingLibrary);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kBillingLibraryUpdated);
  const std::string served = FileBytes(SiteFile("HiworksBillAPI.dll"));
  EXPECT_TRUE(FileBytes(product::kBillingLibrary) == served);
  ExpectProgressUpTo(run.Answered, served.size(), gate);
  AnsiString version;
  EXPECT_EQ(ReadInstalledVersion(product::kBillingLibrary, version), "2.0.0.2");
  EXPECT_TRUE(FileBytes(product::kMainExe) == installedMain);
}

TEST_F(UpdateTest, EqualVersionsFetchNothing) {
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), product::kBillingLibrary);
  const std::size_t logged = RequestLogSize();

  const TUpdateRun run = Run(kSiteHost);

  EXPECT_EQ(run.Choice, "");
  EXPECT_EQ(run.Check.DownloadName, "");
  EXPECT_TRUE(run.Answered.Messages.empty());
  // As the web server saw it: the version list, and nothing else.
  const std::string requests = RequestsSince(logged);
  EXPECT_EQ(CountOf(requests, "\"GET /tervane/VersionList.txt HTTP/1.1\" 200"), 1) << requests;
  EXPECT_EQ(CountOf(requests, "GET "), 1) << requests;
}

// `text` (ASCII) as UTF-16 with its mark, in either byte order.
std::string Utf16(const std::string& text, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) {
    if (littleEndian) bytes.append({c, '\0'});
    else bytes.append({'\0', c});
  }
  return bytes;
}

// However the list was saved (a UTF-8 mark in front, UTF-16 in either byte order, CR LF or LF line
// ends), equal versions fetch nothing: a mark left in the first version, or the zero bytes of
// UTF-16 read as bytes, would fetch the main application on every start.
TEST_F(UpdateTest, TheVersionListReadsAlikeWithAByteOrderMarkCrLfOrLf) {
  CopyTo(StubFile("Zulp-1.0.6.1.exe"), product::kMainExe);
  CopyTo(StubFile("HiworksBillAPI-2.0.0.2.dll"), product::kBillingLibrary);
  struct Case {
    const char* name;
    std::string list;
  };
  const Case cases[] = {
      {"CR LF", "1.0.6.1\r\n-\r\n2.0.0.2\r\n"},
      {"LF", "1.0.6.1\n-\n2.0.0.2\n"},
      {"mark and CR LF", "\xEF\xBB\xBF" "1.0.6.1\r\n-\r\n2.0.0.2\r\n"},
      {"mark and LF, no last line end", "\xEF\xBB\xBF" "1.0.6.1\n-\n2.0.0.2"},
      {"UTF-16, little end first", Utf16("1.0.6.1\r\n-\r\n2.0.0.2\r\n", true)},
      {"UTF-16, big end first, LF", Utf16("1.0.6.1\n-\n2.0.0.2\n", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(SiteFile("VersionList.txt"), c.list);
    TVersionCheck check;
    TIdHTTP http(nullptr);
    AnsiString text;
    check.GetFileVersion(text);
    check.versioncheck(http, kSiteHost);
    check.GetHiworksDllVersion(text);
    EXPECT_EQ(check.ServerExeVersion, "1.0.6.1");
    EXPECT_EQ(check.ServerDllVersion, "2.0.0.2");
    TAnswerer answerer;
    EXPECT_EQ(check.ChooseDownload(), "");
  }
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
  check.versioncheck(http, kUpdateDownHost);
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
    void (*bound)(TfrmFileDown&);
  };
  const Case cases[] = {
      {"not found (404)", kSiteHost, [] { Remove(SiteFile("Zulp.exe")); }, nullptr},
      {"server stops mid-body", kSiteHost, [] { PutFile(SiteFile("Zulp.exe.cut"), ""); }, nullptr},
      {"server down", kUpdateDownHost, [] {}, nullptr},
      // The bounds shortened for the test: a minute of silence, 256 MB of body.
      {"server silent after the headers", kSiteHost, [] { PutFile(SiteFile("Zulp.exe.stall"), ""); },
       [](TfrmFileDown& form) { form.IdHTTP->SetStallLimit(1500); }},
      {"body over the size bound", kSiteHost, [] {}, [](TfrmFileDown& form) { form.IdHTTP->SetMaxBodySize(4096); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
    const std::string installed = FileBytes(product::kMainExe);
    c.prepare();

    TRunOptions options;
    if (c.bound) options.Prepare = c.bound;
    const TUpdateRun run = Run(c.host, options);
    Remove(SiteFile("Zulp.exe.stall"));

    EXPECT_EQ(run.Choice, kDownloadMainExe);
    ASSERT_EQ(run.Answered.Messages.size(), 1u);
    EXPECT_EQ(run.Answered.Messages[0], FailureText());
    EXPECT_TRUE(FileBytes(product::kMainExe) == installed) << "the installed file changed";
    EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
  }
}

TEST_F(UpdateTest, ActivatingTheFormAgainDuringTheTransferFetchesOnce) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);

  TRunOptions options;
  options.Reactivate = true;
  const TUpdateRun run = Run(kSiteHost, options);

  EXPECT_EQ(run.Answered.Reactivations, 1);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], launcher_text::kMainExeUpdated);
  EXPECT_TRUE(FileBytes(product::kMainExe) == FileBytes(SiteFile("Zulp.exe")));
}

// While the server is silent the form goes on with its messages: it is drawn, and it moves when
// its caption is dragged. At the bound the download fails as any other.
TEST_F(UpdateTest, AStalledTransferLeavesTheFormDrawnAndMovable) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  const std::string installed = FileBytes(product::kMainExe);
  PutFile(SiteFile("Zulp.exe.stall"), "");
  int labelPixels = -1;
  POINT moved{-1, -1};
  POINT expected{};
  TRunOptions options;
  options.Prepare = [](TfrmFileDown& form) { form.IdHTTP->SetStallLimit(3000); };
  options.DuringTransfer = [&](HWND form) {
    PumpUntilIdle();  // drawn
    TfrmFileDown* down = dynamic_cast<TfrmFileDown*>(TWinControl::FindControl(form));
    ASSERT_NE(down, nullptr);
    const TPixels pixels = CaptureWindow(form);
    const TRect bounds = down->LResult->BoundsRect();
    const TPoint origin = down->ClientToScreen({0, 0});
    RECT window{};
    ::GetWindowRect(form, &window);
    const TRect label = Bounds(bounds.Left + origin.X - window.left, bounds.Top + origin.Y - window.top,
                               bounds.Width(), bounds.Height());
    labelPixels = CountPixelsUnlike(pixels, label, ColorToRGB(down->Color()));
    SaveScreenshot("download-stalled");
    const TPoint grip{window.left + 40, window.top + (origin.Y - window.top) / 2};
    expected = {window.left + 60, window.top + 45};
    Drag(grip, {grip.X + 60, grip.Y + 45});
    PumpUntil([&] {
      RECT now{};
      ::GetWindowRect(form, &now);
      return now.left == expected.x && now.top == expected.y;
    });
    ::GetWindowRect(form, &window);
    moved = {window.left, window.top};
    SaveScreenshot("download-stalled-moved");
  };

  const TUpdateRun run = Run(kSiteHost, options);

  EXPECT_GT(labelPixels, 20) << "the form was not drawn during the stall";
  EXPECT_EQ(moved.x, expected.x) << "the form did not move";
  EXPECT_EQ(moved.y, expected.y);
  ASSERT_EQ(run.Answered.Messages.size(), 1u);
  EXPECT_EQ(run.Answered.Messages[0], FailureText());
  EXPECT_GE(run.Seconds, 2.9) << "failed before the stall's bound";
  EXPECT_TRUE(FileBytes(product::kMainExe) == installed);
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
}

// The form's close button during a transfer stops it: the form goes at once, without a message,
// and the installed file stays as it was.
TEST_F(UpdateTest, ClosingTheFormDuringTheTransferCancelsIt) {
  CopyTo(StubFile("Zulp-1.0.6.0.exe"), product::kMainExe);
  const std::string installed = FileBytes(product::kMainExe);
  PutFile(SiteFile("Zulp.exe.stall"), "");
  TRunOptions options;
  // A bound beyond the hang ceiling: a close that waited for it would leave the form open there.
  options.Prepare = [](TfrmFileDown& form) { form.IdHTTP->SetStallLimit(10 * 60000); };
  options.DuringTransfer = [](HWND form) { ClickAt(CloseButtonOf(form)); };

  const TUpdateRun run = Run(kSiteHost, options);

  EXPECT_TRUE(run.Answered.Messages.empty()) << run.Answered.Messages[0];
  EXPECT_TRUE(FileBytes(product::kMainExe) == installed);
  EXPECT_EQ(FileBytes(ReplacingSaveTempName(product::kMainExe)), "<missing>");
}

}  // namespace
}  // namespace tervane::test
