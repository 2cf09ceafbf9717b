#include "launcher/FileDown.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/ScreenFit.h"
#include "launcher/VersionCheck.h"
#include "launcher/WebAddress.h"
#include "platform/classes/Streams.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/controls/Dialogs.h"

namespace tervane {

namespace {

// The progress bar counts in Integer; a length beyond it is shown as full.
Integer ProgressValue(Int64 bytes) {
  return static_cast<Integer>(std::clamp<Int64>(bytes, 0, std::numeric_limits<Integer>::max()));
}

// The colour stored for the two skinned labels (their text colour comes from the skin).
constexpr TColor kSkinnedLabelColour = 2171169;

}  // namespace

TfrmFileDown::TfrmFileDown(TComponent* owner, AnsiString downloadName, AnsiString domainName)
    : TForm(owner), downloadName_(std::move(downloadName)), domainName_(std::move(domainName)) {
  TComponentLoader loader;
  loader.Add(this);
  SetName("frmFileDown");
  SetBounds(3, 1, 393, 190);
  SetBorderIcons({biSystemMenu});
  SetCaption(launcher_text::kDownloadCaption);
  SetColor(clActiveBorder);
  Font()->SetName(launcher_text::kFixedFont);
  Font()->SetCharset(HANGEUL_CHARSET);
  Font()->SetHeight(-13);
  OnActivate = TNotifyEvent(this, &TfrmFileDown::FormActivate);
  OnClose = TCloseEvent(this, &TfrmFileDown::FormClose);

  Label1 = loader.Add(new TLabel(this));
  Label1->SetName("Label1");
  Label1->SetBounds(56, 24, Label1->Width(), Label1->Height());
  Label1->SetCaption(launcher_text::kFileNameLabel);
  Label1->SetParent(this);

  LFileName = loader.Add(new TsLabelFX(this));
  LFileName->SetName("LFileName");
  LFileName->SetBounds(118, 23, 60, 17);
  LFileName->SetColor(kSkinnedLabelColour);
  LFileName->SetCaption("");
  LFileName->SetParent(this);

  L_Size = loader.Add(new TLabel(this));
  L_Size->SetName("L_Size");
  L_Size->SetBounds(120, 48, L_Size->Width(), L_Size->Height());
  L_Size->SetCaption("");
  L_Size->SetParent(this);

  P = loader.Add(new TProgressBar(this));
  P->SetName("P");
  P->SetBounds(24, 56, 337, 33);
  P->SetParent(this);

  LResult = loader.Add(new TsLabelFX(this));
  LResult->SetName("LResult");
  LResult->SetBounds(88, 112, 221, 17);
  LResult->SetColor(kSkinnedLabelColour);
  LResult->SetCaption(launcher_text::kDownloading);
  LResult->SetParent(this);

  IdHTTP = loader.Add(new TIdHTTP(this));
  IdHTTP->SetName("IdHTTP");
  IdHTTP->SetReadTimeout(0);
  IdHTTP->SetAllowCookies(true);
  IdHTTP->OnWorkBegin = TWorkBeginEvent(this, &TfrmFileDown::IdHttpWorkBegin);
  IdHTTP->OnWork = TWorkEvent(this, &TfrmFileDown::IdHttpWork);

  loader.Finish();
}

namespace {

struct TOwnedWindows {
  HWND Owner;
  RECT Bounds;
};

// Adds the visible windows `owner` owns (a skin's border window drawn around the form) to the
// bounds.
BOOL CALLBACK AddOwnedWindow(HWND window, LPARAM data) {
  auto* owned = reinterpret_cast<TOwnedWindows*>(data);
  if (::GetWindow(window, GW_OWNER) == owned->Owner && ::IsWindowVisible(window)) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::UnionRect(&owned->Bounds, &owned->Bounds, &rect);
  }
  return TRUE;
}

}  // namespace

void TfrmFileDown::KeepOnWorkArea() {
  TOwnedWindows owned{Handle(), {}};
  ::GetWindowRect(Handle(), &owned.Bounds);
  ::EnumThreadWindows(::GetCurrentThreadId(), &AddOwnedWindow, reinterpret_cast<LPARAM>(&owned));
  const RECT& whole = owned.Bounds;
  const TPoint shift = MoveOntoArea(Rect(whole.left, whole.top, whole.right, whole.bottom), Screen->WorkAreaRect());
  if (shift.X != 0 || shift.Y != 0) SetBounds(Left() + shift.X, Top() + shift.Y, Width(), Height());
}

void TfrmFileDown::FormActivate(TObject*) {
  if (downloadStarted_) return;
  downloadStarted_ = true;
  // The form stands near the screen's top-left corner; the skin's frame, put on as it became
  // active, can be taller than the system's it replaced and push the title above the screen (a
  // border window drawn around the form: every window the form owns counts).
  KeepOnWorkArea();

  const bool mainExe = downloadName_ == kDownloadMainExe;
  LFileName->SetCaption(mainExe ? "Zulp.exe" : "HiWorksBillAPI.dll");
  const char* path = mainExe ? product::kMainExePath : product::kBillingLibraryPath;
  const char* target = mainExe ? product::kMainExe : product::kBillingLibrary;

  // Drawn empty before the transfer holds the thread: one that fails at once (no server) would
  // otherwise leave the bar unpainted, a black block, under its message.
  P->Repaint();

  bool updated = false;
  transferring_ = true;
  try {
    TMemoryStream stream;
    IdHTTP->Get(ProductUrl(domainName_, path), stream);
    ::Sleep(1000);
    SaveReplacing(stream, target);
    updated = true;
  } catch (const std::exception&) {
  }
  transferring_ = false;
  if (updated) {
    ShowMessage(mainExe ? launcher_text::kMainExeUpdated : launcher_text::kBillingLibraryUpdated);
  } else if (!cancelled_) {
    AnsiString message = launcher_text::kDownloadFailed;
    message.append("\r\n").append(launcher_text::kRunAgain);
    ShowMessage(message);
  }
  const TNotifyEvent ended = OnTransferEnd;
  Close();
  // Still here: the form is freed from the message loop.
  if (ended) ended(this);
}

void TfrmFileDown::FormClose(TObject*, TCloseAction& action) {
  // Closed before it became active (the logon form ending), it starts no transfer afterwards.
  downloadStarted_ = true;
  if (!transferring_) {
    action = caFree;
    return;
  }
  // Closed by the user while the file comes: the transfer stops, the installed file stays as it
  // is, and the form closes once its handler has left the transfer (freed now, it would be gone
  // under that handler).
  cancelled_ = true;
  IdHTTP->Disconnect();
  action = caNone;
}

void TfrmFileDown::IdHttpWorkBegin(TObject*, TWorkMode, Int64 workCountMax) {
  // A server that sends no length gives 0: with nothing to measure against, the bar stays empty
  // (a range of 0 would draw it full from the first byte).
  lengthKnown_ = workCountMax > 0;
  // By now the skin's border window is up around the form.
  KeepOnWorkArea();
  if (lengthKnown_) P->SetMax(ProgressValue(workCountMax));
}

void TfrmFileDown::IdHttpWork(TObject*, TWorkMode, Int64 workCount) {
  // The client reports the bytes read so far, so the bar shows that count.
  if (lengthKnown_) P->SetPosition(ProgressValue(workCount));
  Application->ProcessMessages();
}

}  // namespace tervane
