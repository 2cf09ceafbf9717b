#include "launcher/FileDown.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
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

void TfrmFileDown::FormActivate(TObject*) {
  if (downloadStarted_) return;
  downloadStarted_ = true;

  const bool mainExe = downloadName_ == kDownloadMainExe;
  LFileName->SetCaption(mainExe ? "Zulp.exe" : "HiWorksBillAPI.dll");
  const char* path = mainExe ? product::kMainExePath : product::kBillingLibraryPath;
  const char* target = mainExe ? product::kMainExe : product::kBillingLibrary;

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
  Close();
}

void TfrmFileDown::FormClose(TObject*, TCloseAction& action) {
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
  P->SetMax(ProgressValue(workCountMax));
}

void TfrmFileDown::IdHttpWork(TObject*, TWorkMode, Int64 workCount) {
  // The client reports the bytes read so far, so the bar shows that count.
  P->SetPosition(ProgressValue(workCount));
  Application->ProcessMessages();
}

}  // namespace tervane
